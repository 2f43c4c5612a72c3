# The Debian package: `cpack -G DEB` in a build folder packs what
# `cmake --install` lays out, under /usr whatever CMAKE_INSTALL_PREFIX the
# build was configured with. The library dependencies come from
# dpkg-shlibdeps; deb_prepare.cmake adds what Debian asks of every package
# (its copyright and changelog, compressed manual pages, binaries without
# comment sections) to the staged tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Team Mirrowen")
set(VELMORA_DEB_MAINTAINER "Team Mirrowen <velmora@mirrowen.com>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMORA_DEB_MAINTAINER}")
set(CPACK_PACKAGE_CONTACT "${VELMORA_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "search the shape text of many Visio drawings at once")
# The long description; CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmora finds text in many Visio drawings at once, with no Visio installed.
Drawings are collected in a file list (file dialog, folder scan, drag and
drop); every occurrence of a search text in a shape's text becomes a row
(file, page, excerpt) that can be saved, copied or exported as a
spreadsheet.
.
A built-in drawing engine reads .vsd, .vdx and .vsdx drawings and their
stencils and templates. The command velmora-search runs the same search
without a window, for scripts and large batches.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.mirrowen.com/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugins are loaded at run time, so dpkg-shlibdeps cannot see
# them; without one the window does not start.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_prepare.cmake)
# Read by deb_prepare.cmake through the generated CPack configuration.
set(CPACK_VELMORA_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)

include(CPack)
