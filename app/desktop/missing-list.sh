# A start with a list file that is not there: the message says so, above the
# main window (which stays on top of everything), and takes the keyboard.
# Under a Russian locale the system's reason is Russian too.
reason='Нет такого файла или каталога'
[ -f /usr/share/locale/ru/LC_MESSAGES/libc.mo ] || reason='No such file or directory'
app_start 2 /no/such/list.txt
main=$(window '^Нирвок 2.2$') || fail "no main window"
shown "^message Не удалось открыть список /no/such/list.txt: $reason\$" || fail "no message about the list"
top=$(top_other_than "$main") || fail "the message box is stacked below the main window"
xprop -id "$top" WM_TRANSIENT_FOR | grep -q "$(printf '0x%x' "$main")" ||
  fail "the window on top ($(name_of "$top")) is not the main window's message"
xdotool key Return
for _ in $(seq 40); do [ "$(stacking | tail -n 1)" = "$main" ] && break; sleep 0.05; done
[ "$(stacking | tail -n 1)" = "$main" ] || fail "Enter did not close the message"
close_window "$main"
app_wait_exit
