#!/usr/bin/env bash
# The desktop entry as a desktop reads it. Exit 77: skipped.
# Usage: desktop-entry.sh ENTRY
set -euo pipefail
entry=$1
command -v desktop-file-validate >/dev/null ||
  { echo "SKIP: desktop-file-validate is not installed (desktop-file-utils)"; exit 77; }

# Clean: no error, no warning and no hint either.
report=$(desktop-file-validate "$entry" 2>&1) || { echo "$report"; exit 1; }
[ -z "$report" ] || { echo "FAIL: desktop-file-validate says:"; echo "$report"; exit 1; }

# A file type claimed here would put the program under "Open with" for it,
# and a document opened that way would be queued for destruction.
if grep -n '^MimeType' "$entry"; then
  echo "FAIL: the desktop entry claims file types"; exit 1
fi
# The Dolphin service menu is not checked here: desktop-file-validate knows
# only applications and refuses a KDE service's keys and its all/allfiles.
echo "desktop entry: clean, no file types"
