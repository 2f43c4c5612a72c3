#!/usr/bin/env bash
# Checks the layering of src/: every library includes headers only of itself
# and of the libraries below it, other libraries use the drawing engine only
# through its interface (drawing.h, limits.h), inside the engine each format
# family includes only the families below it, no unit (a header and its
# source, foo.h + foo.cpp) includes a unit that includes it back, directly or
# through others, and only the window includes Qt Gui or Qt Widgets headers.
# Prints each breach and exits 1 if there is one.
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

# The drawing engine's format families (its folders; "core" is src/drawing
# itself) and the families each may include besides itself: the XML and the
# binary families never include each other, a cell's values include no
# format family, and a package is read with the XML family.
declare -A family_below=(
  [core]=""
  [values]="core"
  [xml]="values core"
  [vsd]="values core"
  [package]="xml values core"
)

# The family of a path below drawing/ ("drawing/xml/scanner.h" is xml),
# in $family.
family_of() {
  local rest=${1#drawing/}
  if [[ $rest == */* ]]; then family=${rest%%/*}; else family=core; fi
}

# What an #include names, from the text of its line.
quoted_include='#[[:space:]]*include[[:space:]]*"([^"]+)"'
angle_include='#[[:space:]]*include[[:space:]]*<([^>]+)>'

# Splits a hit of grep -n (FILE:LINE:TEXT) into $file and $line, and puts
# what its #include names (by the pattern given) in $header.
read_hit() {
  file=${1%%:*}
  local rest=${1#*:}
  line=${rest%%:*}
  header=
  if [[ ${rest#*:} =~ $2 ]]; then header=${BASH_REMATCH[1]}; fi
}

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
    read_hit "$hit" "$quoted_include"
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
      read_hit "$hit" "$angle_include"
      name=${header##*/}
      if [[ -e $qt_include/QtGui/$name || -e $qt_include/QtWidgets/$name ]]; then
        breach "src/$file:$line: $lib includes <$header> of Qt Gui or Qt Widgets"
      fi
    done < <(grep -rnE '^\s*#\s*include <Q' "$lib" || true)
  fi
done

# Inside the engine: each family includes only itself and the families
# below it.
for dir in drawing/*/; do
  family=${dir#drawing/}
  family=${family%/}
  [[ -v family_below[$family] ]] || breach "src/drawing/$family: a format family the layering does not know; add it to scripts/check-layers.sh"
done
while IFS= read -r hit; do
  read_hit "$hit" "$quoted_include"
  [[ $header == drawing/* ]] || continue
  family_of "$file"
  from=$family
  family_of "$header"
  to=$family
  [[ -v family_below[$from] && -v family_below[$to] ]] || continue
  if [[ $from != "$to" && " ${family_below[$from]} " != *" $to "* ]]; then
    breach "src/$file:$line: the engine's $from family includes \"$header\" of its $to family, which is not below it"
  fi
done < <(grep -rnE '^\s*#\s*include "drawing/' drawing || true)

# Include cycles among units, over all of src/: a header and its source
# (foo.h + foo.cpp) are one unit, and a unit must not include one that
# includes it back, directly or through others. The walk goes depth first
# through the units in name order; every include that leads back to a unit
# on its path closes a cycle, printed with the includes that make it.
while IFS= read -r cycle; do
  breach "$cycle"
done < <(
  {
    find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||'
    echo '--'
    grep -rnE '^\s*#\s*include "' --include='*.h' --include='*.cpp' . | sed 's|^\./||' | LC_ALL=C sort -t: -k1,1 -k2,2n
  } | awk '
    function unit(name) { sub(/\.(h|cpp)$/, "", name); return name }
    function walk(u,    i, v, k, text) {
      state[u] = 1; path[++depth] = u; at[u] = depth
      for (i = 1; i <= count[u]; i++) {
        v = next_unit[u, i]
        if (state[v] == 1) {
          text = "include cycle: " v
          for (k = at[v] + 1; k <= depth; k++) text = text " -> " path[k]
          text = text " -> " v " ("
          for (k = at[v]; k < depth; k++) text = text where[path[k], path[k + 1]] ", "
          print text where[u, v] ")"
        } else if (!state[v]) {
          walk(v)
        }
      }
      depth--; state[u] = 2
    }
    $0 == "--" { listing = 1; next }
    !listing { exists[$0] = 1; next }
    {
      file = $0; sub(/:.*/, "", file)
      line = $0; sub(/^[^:]*:/, "", line); sub(/:.*/, "", line)
      header = $0; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
      if (!(header in exists)) next
      u = unit(file); v = unit(header)
      if (u == v || ((u, v) in where)) next
      where[u, v] = "src/" file ":" line " includes \"" header "\""
      next_unit[u, ++count[u]] = v
      if (!(u in seen)) { seen[u] = 1; units[++unit_count] = u }
    }
    END { for (n = 1; n <= unit_count; n++) if (!state[units[n]]) walk(units[n]) }
  '
)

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
echo "layering holds: $(ls -d */ | wc -l) libraries, ${#family_below[@]} engine families, no include cycle"
