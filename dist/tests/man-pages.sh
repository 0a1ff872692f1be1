#!/usr/bin/env bash
# Each manual page rendered by man as a user reads it, with no warning from
# the formatter, and showing each phrase given. A phrase may be broken over
# lines: it is looked for in the page rendered without hyphenation or
# justification, its lines joined and its runs of spaces made one. Exit 77:
# skipped.
# Usage: man-pages.sh PAGE PHRASE [PHRASE...] [-- PAGE PHRASE...]...
set -euo pipefail
command -v man >/dev/null || { echo "SKIP: man is not installed (man-db)"; exit 77; }
command -v groff >/dev/null || { echo "SKIP: groff is not installed (groff-base)"; exit 77; }
export MANPAGER=cat MANWIDTH=80 LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
while [ $# -gt 0 ]; do
  page=$1; shift
  if [ ! -s "$page" ]; then
    echo "FAIL: $page was not made"; status=1
  elif ! man -l "$page" >"$work/out" 2>"$work/err" </dev/null || [ -s "$work/err" ]; then
    echo "FAIL: man -l $page:"; cat "$work/err"; status=1
  fi
  man --nh --nj -l "$page" 2>/dev/null </dev/null | tr -s ' \n' '  ' >"$work/flat" || true
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    grep -qF -- "$1" "$work/flat" || { echo "FAIL: $page does not show: $1"; status=1; }
    shift
  done
  [ $# -gt 0 ] && shift
  [ -s "$work/out" ] && echo "$page: $(wc -l <"$work/out") lines"
  rm -f "$work/out" "$work/flat"
done
exit $status
