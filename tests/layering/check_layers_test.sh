#!/usr/bin/env bash
# The layering check against small source trees made here: a sound tree
# passes, and each kind of breach (an include cycle inside one folder or
# across libraries, counted by unit; a format family including one not
# below it) fails with a line naming it.
#
#   check_layers_test.sh SCRIPT
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# tree NAME FILE=INCLUDES... : a source tree under $work/NAME/src, each FILE
# holding an #include line for each of its comma-separated INCLUDES.
tree() {
  local root=$work/$1
  shift
  local spec file includes header
  for spec in "$@"; do
    file=${spec%%=*}
    includes=${spec#*=}
    mkdir -p "$root/src/$(dirname "$file")"
    : > "$root/src/$file"
    IFS=, read -ra headers <<< "$includes"
    for header in "${headers[@]}"; do
      [ -n "$header" ] && echo "#include \"$header\"" >> "$root/src/$file"
    done
  done
  echo "$root"
}

# expect NAME STATUS PATTERN TREE-SPEC... : the check over the tree exits
# with STATUS and prints a line matching PATTERN.
expect() {
  local name=$1 status=$2 pattern=$3
  shift 3
  local root out got
  root=$(tree "$name" "$@")
  out=$(bash "$script" "$root" 2>&1)
  got=$?
  if [ "$got" -ne "$status" ] || ! grep -qE -- "$pattern" <<< "$out"; then
    echo "FAIL $name: exit $got (wanted $status), output:"
    sed 's/^/  /' <<< "$out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

sound=(common/a.h= common/a.cpp=common/a.h drawing/drawing.h=common/a.h drawing/values/rows.h=drawing/drawing.h
       drawing/xml/scanner.h=drawing/values/rows.h drawing/package/package.cpp=drawing/xml/scanner.h
       drawing/vsd/text.cpp=drawing/values/rows.h search/run.h=drawing/drawing.h)

expect sound 0 'layering holds' "${sound[@]}"
# b.cpp includes c.h, c.cpp includes b.h: units b and c include each other,
# though no header includes a header that includes it back.
expect cycle-in-a-folder 1 'include cycle: common/b -> common/c -> common/b' "${sound[@]}" \
  common/b.h= common/b.cpp=common/b.h,common/c.h common/c.h= common/c.cpp=common/b.h
expect cycle-through-three 1 'include cycle: .*search/x -> search/y -> search/z' "${sound[@]}" \
  search/x.h=search/y.h search/y.h=search/z.h search/z.cpp=search/x.h search/z.h=
expect xml-includes-vsd 1 'xml family includes "drawing/vsd/text.h"' "${sound[@]}" \
  drawing/vsd/text.h= drawing/xml/walk.cpp=drawing/vsd/text.h
expect values-includes-xml 1 'values family includes "drawing/xml/scanner.h"' "${sound[@]}" \
  drawing/values/display.cpp=drawing/xml/scanner.h
expect library-below 1 'drawing includes "search/run.h" of search' "${sound[@]}" \
  drawing/registry.cpp=search/run.h
expect engine-inside 1 '"drawing/xml/scanner.h" is the drawing engine'"'"'s own' "${sound[@]}" \
  search/walk.cpp=drawing/xml/scanner.h

exit $((failures > 0))
