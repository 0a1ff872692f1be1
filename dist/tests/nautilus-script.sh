#!/usr/bin/env bash
# Runs the Nautilus script as Nautilus does, in the folder shown with the
# selected names as arguments, with a stand-in nirvok that records the
# arguments it gets.
# Usage: nautilus-script.sh SCRIPT
set -euo pipefail
script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/shown"
cat >"$work/bin/nirvok" <<'STANDIN'
#!/bin/sh
printf '%s\0' "$@" >"$NIRVOK_ARGS"
STANDIN
chmod +x "$work/bin/nirvok"
export PATH="$work/bin:$PATH" NIRVOK_ARGS="$work/args"

status=0
got() { tr '\0' '|' <"$work/args"; }

# Names Nautilus passes relative to the folder shown; each reaches nirvok as
# one absolute path, however it is spelt. A bare "3" or "--version" would
# otherwise be an algorithm or an option to nirvok.
nl=$'\n'
names=("name with  spaces" "new${nl}line" "3" "--version" "-" "*" "\$(touch pwned)" "sub/dir" "/abs/path")
(cd "$work/shown" && "$script" "${names[@]}")
expected=""
for n in "${names[@]}"; do
  case $n in /*) expected+="$n|" ;; *) expected+="$work/shown/$n|" ;; esac
done
[ "$(got)" = "$expected" ] || { echo "FAIL: nirvok got '$(got)'${nl}not '$expected'"; status=1; }
[ ! -e "$work/shown/pwned" ] || { echo "FAIL: a name was run as a command"; status=1; }

# Selected in the root folder: no doubled slash.
(cd / && "$script" tmp)
[ "$(got)" = "/tmp|" ] || { echo "FAIL: from / nirvok got '$(got)'"; status=1; }

# Nothing selected: nirvok is not started.
rm -f "$work/args"
(cd "$work/shown" && "$script")
[ ! -e "$work/args" ] || { echo "FAIL: nirvok started with nothing selected"; status=1; }

[ $status -eq 0 ] && echo "the script hands every selected name to nirvok as one absolute path"
exit $status
