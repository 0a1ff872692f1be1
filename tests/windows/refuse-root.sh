# Sourced by tests/windows/run. The root of drive d:, however it is written,
# is refused as a usage error before anything is touched, a file named
# beside it included.
kept=$(marker kept)
printf '%s' "$kept" >"$DRIVE/kept.txt"
for root in 'd:\' 'D:\' 'D:' 'd:/' 'D:\.' 'D:\kept.txt\..'; do
  cli 'D:\kept.txt' "$root"
  [ "$STATUS" -eq 2 ] || fail "$root: status $STATUS, not 2"
  grep -qxF "nirvok-cli: $root: refusing to shred the root folder" <<<"$OUT" ||
    fail "$root: not refused as the root folder"
  [ "$(cat "$DRIVE/kept.txt")" = "$kept" ] || fail "$root: the file named beside it was touched"
done
