#!/usr/bin/env bash
# Completes nirvok-cli command lines with bash-completion's helpers, as an
# interactive shell would, in a folder with a file, a folder whose name has a
# space and a file whose name starts with a dash. Exit 77: skipped.
# Usage: completion.sh COMPLETION
set -uo pipefail
completion=$(realpath "$1")
bash -n "$completion" || { echo "FAIL: bash -n $completion"; exit 1; }
helpers=/usr/share/bash-completion/bash_completion
[ -r "$helpers" ] || { echo "SKIP: bash-completion is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/a dir"
touch "$work/file" "$work/-x"
cd "$work" || exit 1

# shellcheck source=/dev/null
source "$helpers"
# shellcheck source=/dev/null
source "$completion"
complete -p nirvok-cli >/dev/null || { echo "FAIL: no completion for nirvok-cli"; exit 1; }

# The words as bash splits the line, the word completed last; "=" is a word
# of its own, as COMP_WORDBREAKS makes it.
offers() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_LINE=${COMP_LINE// = /=}
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _nirvok_cli nirvok-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|'
}

status=0
check() {  # EXPECTED WORD...
  local expected=$1 got
  shift
  got=$(offers "$@")
  if [ "$got" != "$expected" ]; then
    echo "FAIL: '$*' offers '$got', not '$expected'"; status=1
  fi
}
check '1|2|3|4|5|dod-e|dod-ece|gutmann|ones|random|rcmp|zeros' nirvok-cli --method ''
check 'gutmann' nirvok-cli -m gu
check 'dod-e|dod-ece' nirvok-cli --method = dod
check '--verbose|--verify|--version' nirvok-cli --ver
check '--dry-run' nirvok-cli --dr
check '--null' nirvok-cli --nu
check '-0' nirvok-cli -k -0
check '-mgutmann' nirvok-cli -mgu
check '-mdod-e|-mdod-ece' nirvok-cli -q -mdod
check '--free-space=' nirvok-cli --free
check '' nirvok-cli --passes ''
check 'a dir' nirvok-cli -f ''
check 'a dir' nirvok-cli --free-space = ''
check 'file' nirvok-cli --report = 'fi'
check '-|-x' nirvok-cli --report = -
check '-|-x|a dir|file' nirvok-cli -0 -l ''
check '-|-x' nirvok-cli --list -
check '-x|a dir|file' nirvok-cli -k ''
check '-x' nirvok-cli -- -
[ $status -eq 0 ] && echo "nirvok-cli completes its options, methods and paths"
exit $status
