#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that every path a
# Debian package takes (its debian/*.install) is there, and that man finds
# each manual page in English and in Russian as a user of either language
# asks for it. Exit 77: skipped.
# Usage: installed.sh BUILD_DIR PACKAGE.install... -- PAGE...
set -euo pipefail
build=$1; shift
lists=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do lists+=("$1"); shift; done
[ $# -gt 0 ] && shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/usr" >"$work/log" 2>&1 </dev/null ||
  { echo "FAIL: cmake --install:"; cat "$work/log"; exit 1; }

status=0
for list in "${lists[@]}"; do
  while read -r path; do
    [ -n "$path" ] || continue
    [ -e "$work/$path" ] || { echo "FAIL: $(basename "$list") names $path, which the build does not install"; status=1; }
  done <"$list"
done

if [ $# -gt 0 ]; then
  command -v man >/dev/null || { echo "SKIP: man is not installed (man-db)"; exit 77; }
  # man takes the language from the locale; -L names it without needing the
  # Russian locale on this machine. MANPATH, unlike -M, is searched in the
  # language's subfolder too.
  export MANPAGER=cat MANWIDTH=80 LC_ALL=C.UTF-8 MANPATH=$work/usr/share/man
  unset LANGUAGE
  for page in "$@"; do
    for want in "C:NAME" "ru:ИМЯ"; do
      got=$(man -L "${want%%:*}" "$page" 2>&1 </dev/null | head -3 || true)
      case $got in
        *"${want#*:}"*) ;;
        *) echo "FAIL: man -L ${want%%:*} $page shows:"; echo "$got"; status=1 ;;
      esac
    done
  done
fi
[ $status -eq 0 ] && echo "the packages' files are installed, and man finds every page in both languages"
exit $status
