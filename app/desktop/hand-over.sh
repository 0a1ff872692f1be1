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

# Another window, started with more than paths ("abc" names none), opens on
# its own. It leaves the first window's socket alone: once it is closed,
# paths still go to the first window, and no third window opens.
start_other() {
  (exec env -u LC_ALL -u LC_MESSAGES LOCPATH="$work/locales" LANG=ru_RU.UTF-8 "$work/bin/nirvok" "$@" \
     2>"$work/other.err") &
  other=$!
  AT_EXIT+=("kill $other 2>/dev/null || true")
}
# The visible window of process PID whose name matches REGEX (the main
# window unless given), waiting up to 10 s for it.
window_of() {
  local deadline=$((SECONDS + 10)) id
  until id=$(xdotool search --all --onlyvisible --pid "$1" --name "${2:-^Нирвок 2.2\$}" 2>/dev/null | head -n 1) &&
    [ -n "$id" ]; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
  echo "$id"
}
# Answers the other window's message box with Enter, pressed in that box.
answer_other() {
  local box
  # Whatever its title ("Ошибка", "Предупреждение"): the window that is not
  # the main one.
  box=$(window_of "$other" '^(Ошибка|Предупреждение)$') || fail "no message box of the other window"
  press_until "$box" Return window_gone_of "$box" || fail "Enter did not close the other window's message box"
}
window_gone_of() {
  local deadline=$((SECONDS + 10))
  while xdotool getwindowname "$1" >/dev/null 2>&1 && xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}
# Closes the other window and waits (up to 30 s) for its end.
close_other() {
  close_window "$(window_of "$other")"
  local deadline=$((SECONDS + 30))
  while kill -0 "$other" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the other window did not end"
    sleep 0.05
  done
  wait "$other" || fail "the other window did not end cleanly"
}
echo c >"$work/items/c"
start_other abc "$work/items/b"
shown '^message Не найдено, в список не внесено:\\nabc — ' || fail "the other window said nothing of 'abc'"
answer_other
second=$(window_of "$other") || fail "the other window did not open"
[ "$second" != "$main" ] || fail "the other start showed the first window"
close_other
# Bounded: a start that opens a window instead would never end by itself.
timeout 30 "$work/bin/nirvok" "$work/items/c" || fail "the hand-over after the other window opened a window or failed"
shown "^list $work/items/c\$" 5 || fail "the first window did not get the paths once the other was closed"
[ "$(xdotool search --onlyvisible --name '^Нирвок 2.2$' | wc -l)" = 1 ] || fail "a third window opened"

# A first window that does not answer (stopped here) gets nothing: the
# start opens a window of its own and says why, on the screen and to its
# caller. The stopped window, once it goes on, does not list the paths too.
echo d >"$work/items/d"
kill -STOP "$APP"
start_other "$work/items/d"
shown '^message Пути не переданы уже открытому окну Нирвок, поэтому открыто это окно' 20 ||
  { kill -CONT "$APP"; fail "the start whose paths were not taken did not say so"; }
kill -CONT "$APP"
grep -q 'не ответило' "$work/other.err" || fail "nothing on the start's standard error: $(cat "$work/other.err")"
answer_other
window_of "$other" >/dev/null || fail "no window for the paths that were not handed over"
shown "^list $work/items/d\$" 5 || fail "the paths were not listed in the new window"
close_other
# Hand-overs come in the order they were made: one made now is listed after
# the stopped one's, had that been listed at all (and the window shows its
# whole list again at each).
echo e >"$work/items/e"
timeout 30 "$work/bin/nirvok" "$work/items/e" || fail "the hand-over after the stop failed"
shown "^list $work/items/e\$" 5 || fail "the hand-over after the stop was not listed"
grep '^list ' "$NIRVOK_PROBE_LOG" | grep -c "^list $work/items/d\$" | grep -qx 1 ||
  fail "the stopped window listed the paths the other window took"
close_window "$main"
app_wait_exit
