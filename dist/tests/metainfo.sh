#!/usr/bin/env bash
# The AppStream metainfo as software centres read it. Exit 77: skipped.
# Usage: metainfo.sh METAINFO
set -euo pipefail
command -v appstreamcli >/dev/null ||
  { echo "SKIP: appstreamcli is not installed (appstream)"; exit 77; }
# A warning fails the validation as an error does.
appstreamcli validate --no-net "$1"
