# Sourced by tests/windows/run. A file another Windows program holds open
# without sharing is kept whole and named as not destroyed; the file named
# after it is destroyed all the same.
held=$(marker held)
fill "$DRIVE/held.txt" "$held" 30000
cp "$DRIVE/held.txt" "$work/held.copy"
fill "$DRIVE/free.txt" "$(marker free)" 30000
(cd "$DRIVE" && exec "$WINE" "$HOLD" 'D:\held.txt' 'D:\release' </dev/null >"$work/hold.out" 2>&1) &
holder=$!
# Until it has the file (or has ended without it).
until grep -q holding "$work/hold.out" 2>/dev/null || ! kill -0 "$holder" 2>/dev/null; do
  sleep 0.05
done
grep -q holding "$work/hold.out" || fail "hold-open.exe could not open d:\\held.txt: $(cat "$work/hold.out")"

cli 'D:\held.txt' 'D:\free.txt'
touch "$DRIVE/release"
wait "$holder" || fail "hold-open.exe ended with status $?"
[ "$STATUS" -eq 1 ] || fail "status $STATUS, not 1, for a run with a file it could not destroy"
grep -qF 'held.txt' <<<"$OUT" || fail "the file held open is not named"
cmp -s "$DRIVE/held.txt" "$work/held.copy" || fail "the file held open was changed"
[ ! -e "$DRIVE/free.txt" ] || fail "the file not held open was left"
