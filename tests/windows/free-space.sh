# Sourced by tests/windows/run. The free space of d: is wiped until the
# drive is full (what a deleted file left there is gone from the raw image)
# and the wipe's folder is removed: d: holds what it held before.
kept=$(marker kept)
gone=$(marker gone)
printf '%s' "$kept" >"$DRIVE/kept.txt"
fill "$DRIVE/deleted/old.bin" "$gone" 3000000
sync
rm -r "$DRIVE/deleted"
expect_in_image "$gone"
before=$(cd "$DRIVE" && find . | sort)

cli -m zeros --free-space 'D:\'
[ "$STATUS" -eq 0 ] || fail "the free-space wipe ended with status $STATUS"
after=$(cd "$DRIVE" && find . | sort)
[ "$after" = "$before" ] || fail "d: holds other names than before: $(diff <(echo "$before") <(echo "$after"))"
[ "$(cat "$DRIVE/kept.txt")" = "$kept" ] || fail "a file on d: was touched"
expect_in_image --none "$gone"
