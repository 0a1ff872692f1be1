# Paths handed over while the window is open (as a file manager's action or
# a second start does) are added to its list: no second window opens, and a
# start without paths brings the open window forward.
mkdir "$work/items"
for name in a b 'with space'; do echo "$name" >"$work/items/$name"; done
app_start
main=$(window '^Нирвок 2.2$') || fail "no main window"
sleep 0.3
"$work/bin/nirvok" "$work/items/a" "$work/items/b" || fail "the first hand-over failed"
shown "^list $work/items/b\$" 5 || fail "the first hand-over was not listed"
"$work/bin/nirvok" "$work/items/with space" "$work/items/a" || fail "the second hand-over failed"
shown "^list $work/items/with space\$" 5 || fail "the second hand-over was not added"
# The list holds each path once, in the order they came.
grep '^list ' "$NIRVOK_PROBE_LOG" | tail -n 3 >"$work/last"
printf 'list %s\n' "$work/items/a" "$work/items/b" "$work/items/with space" | cmp -s - "$work/last" ||
  fail "the list is not a, b, 'with space': $(cat "$work/last")"
"$work/bin/nirvok" || fail "a second start failed"
[ "$(xdotool search --onlyvisible --name '^Нирвок 2.2$' | wc -l)" = 1 ] || fail "a second window opened"
close_window "$main"
app_wait_exit
