# An item the overwrite cannot fully reach (here on tmpfs, whose pages may
# be in swap) is named in a question before the run, above the main window.
# Enter takes the default, Cancel: nothing is touched. Going on takes a
# deliberate choice of «Продолжить».
skip_unless_sandboxed
echo "secret" >"$work/secret.txt"
echo "$work/secret.txt" >"$work/list.txt"
app_start 1 "$work/list.txt"
main=$(window '^Нирвок 2.2$') || fail "no main window"
shown "^list $work/secret.txt" || fail "the list was not loaded"
click "$main" 340 204   # Удалить
shown '^message Перезапись на месте не может ручаться' 5 || fail "no question before the run"
top_other_than "$main" >/dev/null || fail "the question is below the main window"
xdotool key Return
for _ in $(seq 40); do [ "$(stacking | tail -n 1)" = "$main" ] && break; sleep 0.05; done
[ "$(stacking | tail -n 1)" = "$main" ] || fail "Enter did not close the question"
sleep 0.5
[ "$(cat "$work/secret.txt")" = secret ] || fail "the item was touched after Cancel"
if grep -q '^list Удаление' "$NIRVOK_PROBE_LOG"; then fail "a run started after Cancel"; fi

click "$main" 340 204   # Удалить, once more
for _ in $(seq 40); do [ "$(stacking | tail -n 1)" != "$main" ] && break; sleep 0.05; done
xdotool key shift+Tab Return   # «Продолжить»
shown '^list Удаление успешно завершено\.' 10 || fail "the run did not go on after «Продолжить»"
[ ! -e "$work/secret.txt" ] || fail "the item is still there"
close_window "$main"
app_wait_exit
