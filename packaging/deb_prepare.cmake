# Run by CPack on the staged tree of the Debian package, after the install
# and before packing: adds what Debian asks of every binary package and that
# a plain `cmake --install` has no use for.
#
#   <prefix>/share/doc/velmora/copyright
#   <prefix>/share/doc/velmora/changelog.gz   (the package is native: its
#                                            source is Velmora's own)
#   manual pages compressed with gzip, links renamed to match
#   programs (stripped by CPack) without their .comment and .note sections
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(debian "${CPACK_VELMORA_DEBIAN_DIR}")
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

find_program(GZIP gzip REQUIRED)
find_program(OBJCOPY objcopy REQUIRED)

# gzip -9n: the best compression, with no name or time stamp in the header,
# so the same input always gives the same bytes.
function(gzip_to input output)
  execute_process(COMMAND "${GZIP}" -9nc "${input}"
    OUTPUT_FILE "${output}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${input}: ${status}")
  endif()
  file(CHMOD "${output}" FILE_PERMISSIONS ${readable})
endfunction()

set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${debian}/copyright" "${doc}/copyright")
file(CHMOD "${doc}/copyright" FILE_PERMISSIONS ${readable})
gzip_to("${debian}/changelog" "${doc}/changelog.gz")

file(GLOB_RECURSE pages LIST_DIRECTORIES false "${root}/share/man/*")
foreach(page IN LISTS pages)
  if(page MATCHES "\\.gz$")
    continue()
  endif()
  if(IS_SYMLINK "${page}")
    file(READ_SYMLINK "${page}" target)
    file(REMOVE "${page}")
    file(CREATE_LINK "${target}.gz" "${page}.gz" SYMBOLIC)
  else()
    gzip_to("${page}" "${page}.gz")
    file(REMOVE "${page}")
  endif()
endforeach()

file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/*")
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${OBJCOPY}" --remove-section=.comment --remove-section=.note "${file}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "objcopy ${file}: ${status}")
    endif()
  endif()
endforeach()
