# Escape during a long Gutmann run cancels the item being destroyed within
# two seconds, whether the keyboard is with the progress window (which takes
# it when it opens) or with the main window; while the run goes on, nothing
# that starts other work can be pressed.
skip_unless_sandboxed
start_long_gutmann_run
progress=$(window '^Уничтожение.*large1' 10) || fail "no progress window"
sleep 0.3
[ "$(xdotool getwindowfocus)" = "$progress" ] || fail "the progress window does not have the keyboard"
pressed=$SECONDS
xdotool key Escape
window '^Уничтожение.*large2' 3 >/dev/null || fail "Escape in the progress window did not cancel the first item"
[ $((SECONDS - pressed)) -le 2 ] || fail "the first cancel took $((SECONDS - pressed)) s"
click "$main" 340 268   # Очистка дисков, which must stay disabled
sleep 0.5
if window '^Очистка дисков$' 0 >/dev/null; then fail "the free-space dialog opened during a run"; fi
pressed=$SECONDS
xdotool key Escape
shown '^list Отменено пользователем\.' 3 || fail "Escape in the main window did not cancel the run"
[ $((SECONDS - pressed)) -le 2 ] || fail "the second cancel took $((SECONDS - pressed)) s"
window_gone '^Уничтожение' 3 || fail "the progress window stayed on screen"
for n in 1 2; do  # cancelled before a whole pass covered them: kept, at full length
  [ "$(stat -c %s "$work/vol/large$n.bin" 2>/dev/null)" = 67108864 ] || fail "large$n.bin did not stay"
done
close_window "$main"
app_wait_exit
