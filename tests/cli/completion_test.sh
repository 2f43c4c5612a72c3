#!/usr/bin/env bash
# The shell completions of velmora-search, as the build wrote them: the bash
# script, sourced into a plain bash, completes option names, the values of
# the options that take one of a few words, and file names where a path
# goes; every option --help lists is offered. The zsh script names every
# option too, and parses when zsh is at hand.
#
#   completion_test.sh VELMORA_SEARCH BASH_COMPLETION ZSH_COMPLETION
set -u
velmora_search=$(realpath "$1")
bash_completion=$(realpath "$2")
zsh_completion=$(realpath "$3")

fail=0
# check WHAT EXPECTED ACTUAL
check() {
  if [ "$2" != "$3" ]; then
    printf 'FAIL: %s\n  expected: %q\n  offered:  %q\n' "$1" "$2" "$3"
    fail=1
  fi
}

# shellcheck source=/dev/null
source "$bash_completion" || { echo "FAIL: the bash completion does not load"; exit 1; }
check "registered for velmora-search" "complete -F _velmora_search velmora-search" "$(complete -p velmora-search)"

# What the completion offers for a command line whose last word is being
# typed, sorted, one per line.
offers() {
  COMP_WORDS=(velmora-search "$@")
  COMP_CWORD=${#COMP_WORDS[@]}
  COMP_CWORD=$((COMP_CWORD - 1))
  COMPREPLY=()
  _velmora_search 2>/dev/null
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
}

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/plans"
touch "$work/plans/a b.vsd" "$work/plans/-dash.vsdx" "$work/plans/sets.txt"
cd "$work/plans" || exit 1

check "--fo" "--format" "$(offers --fo)"
check "--format's values" $'json\ntsv' "$(offers --format '')"
check "--format=j, split at = by bash" "json" "$(offers --format = j)"
check "--format= , split at = by bash" $'json\ntsv' "$(offers --format =)"
check "--encoding's values" $'utf-8\nwindows-1252' "$(offers -t x --encoding '')"
check "--ext's extensions" $'vsd\nvsdm\nvsdx' "$(offers --ext vsd)"
check "-o takes a file name" "a b.vsd" "$(offers -t x -o a)"
check "--sets-file takes a file name" "sets.txt" "$(offers --sets-file s)"
check "a search text is not a file name" "" "$(offers -t '')"
check "a path" "a b.vsd" "$(offers -t x a)"
check "after --, a dash starts a path" "-dash.vsdx" "$(offers -t x -- -)"
check "options after a path" "--match-case" "$(offers -t x a.vsd --match)"

# Every option --help lists, short and long.
mapfile -t listed < <("$velmora_search" --help |
  grep -E '^(  -|      --)' | sed -E 's/^ +//; s/  .*//; s/ [^-][^ ,]*$//' | tr ',' '\n' |
  sed -E 's/^ +//; s/ .*//' | grep -vx -- '--')
[ ${#listed[@]} -ge 10 ] || { echo "FAIL: only ${#listed[@]} options found in --help"; fail=1; }
for option in "${listed[@]}"; do
  case $'\n'"$(offers "$option")"$'\n' in
    *$'\n'"$option"$'\n'*) ;;
    *) echo "FAIL: --help lists $option, the bash completion does not offer it"; fail=1 ;;
  esac
  grep -qF -- "'$option" "$zsh_completion" || grep -qF -- "'*$option" "$zsh_completion" ||
    { echo "FAIL: --help lists $option, the zsh completion does not"; fail=1; }
done

if command -v zsh >/dev/null 2>&1; then
  zsh -n "$zsh_completion" || { echo "FAIL: the zsh completion does not parse"; fail=1; }
fi
[ $fail = 0 ] && echo "passed: ${#listed[@]} options offered"
exit $fail
