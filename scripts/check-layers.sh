#!/usr/bin/env bash
# Checks the layering of src/: every library includes headers only of itself
# and of the libraries below it, other libraries use the drawing engine only
# through its interface (drawing.h, limits.h), and only the window includes
# Qt Gui or Qt Widgets headers. Prints each breach and exits 1 if there is one.
#
#   bash scripts/check-layers.sh [SOURCE_DIR]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root/src"

# Each library and the libraries it may include, from the bottom up.
declare -A below=(
  [common]=""
  [shell]="common"
  [drawing]="common"
  [folderwalk]="shell common"
  [search]="drawing shell common"
  [filelist]="folderwalk shell common"
  [results]="search shell common"
  [cli]="search results folderwalk drawing shell common"
  [app]="search results filelist folderwalk drawing shell common"
)
engine_interface="drawing/drawing.h drawing/limits.h"

qt_include=$(dirname "$(find /usr/include -path '*/qt6/QtCore/QObject' -print -quit 2>/dev/null)")
qt_include=${qt_include%/QtCore}

breaches=0
breach() { echo "$1"; breaches=$((breaches + 1)); }

for dir in */; do
  lib=${dir%/}
  if [[ ! -v below[$lib] ]]; then
    breach "src/$lib: a folder the layering does not know; add it to scripts/check-layers.sh"
    continue
  fi
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    header=$(sed -E 's/^.*#include "([^"]+)".*$/\1/' <<<"${rest#*:}")
    target=${header%%/*}
    if [[ $header != */* ]]; then
      breach "src/$file:$line: \"$header\" is not rooted at src/"
    elif [[ $target == "$lib" ]]; then
      :
    elif [[ " ${below[$lib]} " != *" $target "* ]]; then
      breach "src/$file:$line: $lib includes \"$header\" of $target, which is not below it"
    elif [[ $target == drawing && " $engine_interface " != *" $header "* ]]; then
      breach "src/$file:$line: \"$header\" is the drawing engine's own"
    fi
  done < <(grep -rnE '^\s*#\s*include "' "$lib" || true)

  if [[ $lib != app && -n $qt_include ]]; then
    while IFS= read -r hit; do
      file=${hit%%:*}
      rest=${hit#*:}
      line=${rest%%:*}
      header=$(sed -E 's/^.*#include <([^>]+)>.*$/\1/' <<<"${rest#*:}")
      name=${header##*/}
      if [[ -e $qt_include/QtGui/$name || -e $qt_include/QtWidgets/$name ]]; then
        breach "src/$file:$line: $lib includes <$header> of Qt Gui or Qt Widgets"
      fi
    done < <(grep -rnE '^\s*#\s*include <Q' "$lib" || true)
  fi
done

# Link lines: Qt Widgets and Qt Gui only for the window.
while IFS= read -r hit; do
  case $hit in
    app/*) ;;
    *) breach "src/$hit: only the window links Qt Gui or Qt Widgets" ;;
  esac
done < <(grep -rnE 'Qt6::(Gui|Widgets)' --include=CMakeLists.txt . | sed 's|^\./||' || true)

if ((breaches)); then
  echo "$breaches breaches of the layering"
  exit 1
fi
echo "layering holds: $(ls -d */ | wc -l) libraries"
