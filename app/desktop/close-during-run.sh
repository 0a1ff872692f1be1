# Closing the main window during a run asks first, above the main window;
# Enter answers yes: the item being destroyed is cancelled, the next ones are
# left, and the program ends.
skip_unless_sandboxed
start_long_gutmann_run
window '^Уничтожение.*large1' 10 >/dev/null || fail "no progress window"
close_window "$main"
shown '^message Идёт удаление\. Остановить его и закрыть программу\?' 5 || fail "no question"
progress=$(window '^Уничтожение') || fail "no progress window"
top_other_than "$main" "$progress" >/dev/null || fail "the question is not above the main and the progress window"
xdotool key Return
app_wait_exit 5
for n in 1 2; do
  [ "$(stat -c %s "$work/vol/large$n.bin" 2>/dev/null)" = 67108864 ] || fail "large$n.bin did not stay"
done
