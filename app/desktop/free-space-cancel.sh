# The free-space wipe of a scratch loop volume, cancelled with a mouse click
# on the progress window's «Отмена»: the cancel message shows above the
# dialog, and nothing of the wipe is left on the volume.
skip_unless_sandboxed
export NIRVOK_PROBE_SLOW_WRITES=30
ext4_volume "$work/volume" 96
before=$(ls -A "$work/volume")
APP_CWD="$work/volume" app_start
main=$(window '^Нирвок 2.2$') || fail "no main window"
click "$main" 340 268   # Очистка дисков
dialog=$(window '^Очистка дисков$') || fail "the free-space dialog did not open"
on_top "$dialog" || fail "the free-space dialog is not on top"
sleep 0.3
xdotool key Return   # the list has the keyboard: Enter asks first
shown '^message Очистить свободное место тома' 5 || fail "no question before the wipe"
top_other_than "$dialog" "$main" >/dev/null || fail "the question is not on top"
sleep 0.3
xdotool key shift+Tab Return   # «Очистить» in the question
progress=$(window '^Очистка свободного места' 10) || fail "no progress window"
on_top "$progress" || fail "the progress window is not on top"
click "$progress" 338 67   # Отмена, under the bar and the line above it
shown '^message Очистка отменена пользователем!' 10 || fail "no cancel message"
top_other_than "$dialog" "$main" "$progress" >/dev/null || fail "the message is not on top"
[ "$(ls -A "$work/volume")" = "$before" ] || fail "the wipe left: $(ls -A "$work/volume")"
xdotool key Return
window_gone '^Очистка свободного места' 3 || fail "the progress window stayed"
xdotool key Escape
window_gone '^Очистка дисков$' 3 || fail "the dialog did not close"
close_window "$main"
app_wait_exit
