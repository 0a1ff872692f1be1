# Not a test: takes a screenshot of every window, and of message boxes, as a
# user meets them, into the folder named by NIRVOK_DESKTOP_OUTPUT.
skip_unless_sandboxed
out=/mnt/output
[ -d "$out" ] || fail "no output folder"
shot() { sleep 0.7; import -window root "$out/$1.png"; echo "took $1.png"; }
export NIRVOK_PROBE_SLOW_WRITES=40
mkdir -p "$work/Документы/Отчёты"
echo "отчёт" >"$work/Документы/Отчёты/квартал.txt"
echo "data" >"$work/notes.txt"
head -c 256M /dev/zero >"$work/large.bin"
printf '%s\n' "$work/large.bin" "$work/Документы" "$work/notes.txt" >"$work/list.txt"
ext4_volume "$work/volume" 64

APP_CWD="$work/volume" app_start 4 "$work/list.txt"
main=$(window '^Нирвок 2.2$') || fail "no main window"
shown "^list $work/notes.txt" || fail "the list was not loaded"
shot main-window
click "$main" 460 268   # Справка
window '^Справка$' >/dev/null || fail "no help window"
shot help-window
xdotool key Escape
window_gone '^Справка$' || fail "the help stayed"
click "$main" 340 268   # Очистка дисков
dialog=$(window '^Очистка дисков$') || fail "no free-space dialog"
shot free-space-dialog
xdotool key Return   # the list has the keyboard: Enter asks first
shown '^message Очистить свободное место тома' 5 || fail "no question before the wipe"
top_other_than "$dialog" "$main" >/dev/null || fail "the question is not on top"
sleep 0.3
shot free-space-question
xdotool key shift+Tab Return   # «Очистить» in the question
window '^Очистка свободного места' >/dev/null || fail "no wipe progress window"
shot free-space-progress
shown '^message Очистка завершена успешно' 60 || fail "the wipe did not end"
shot free-space-message
xdotool key Return
sleep 0.3
xdotool key Escape
window_gone '^Очистка дисков$' || fail "the dialog stayed"
click "$main" 340 204   # Удалить
shown '^message Перезапись на месте' || fail "no question about the items on tmpfs"
shot reach-warning
xdotool key shift+Tab Return   # «Продолжить»
window '^Уничтожение' >/dev/null || fail "no progress window"
sleep 1
shot progress-window
shown '^list Удаление успешно завершено' 120 || fail "the run did not end"
shot main-window-after-run
close_window "$main"
app_wait_exit
# A message box at start: a list file that is not there.
app_start 2 /no/such/list.txt
shown '^message ' || fail "no message"
shot message-box
