# The windows driven by the keyboard alone: Alt+letter picks an algorithm
# (a Latin and a Cyrillic one), F1 opens the help from the main window and
# from the free-space window, Tab reaches «Справка» and Enter presses it,
# Alt+О opens the free-space window. The algorithm picked by key is the one
# kept for the next start.
# The control that has the keyboard now, as the program last said.
focused() { grep '^focus ' "$NIRVOK_PROBE_LOG" | tail -n 1 | cut -d' ' -f2-; }
# Presses Tab until the control named NAME has the keyboard; false after
# ten presses.
tab_to() {
  local before
  for _ in $(seq 10); do
    [ "$(focused)" = "$1" ] && return 0
    before=$(grep -c '^focus ' "$NIRVOK_PROBE_LOG" || true)
    xdotool key Tab
    for _ in $(seq 40); do
      [ "$(grep -c '^focus ' "$NIRVOK_PROBE_LOG" || true)" != "$before" ] && break
      sleep 0.05
    done
  done
  [ "$(focused)" = "$1" ]
}
app_start
main=$(window '^Нирвок 2.2$') || fail "no main window"
shown '^pass в 3 прохода$' || fail "the default algorithm's pass text is missing"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key alt+g
shown '^pass в 35 проходов$' 5 || fail "Alt+G did not pick Gutmann"
xdotool key alt+Cyrillic_de
shown '^pass в 1 проход$' 5 || fail "Alt+Д did not pick «Случайные данные»"

xdotool key F1
help=$(window '^Справка$') || fail "F1 did not open the help"
xdotool key Escape
window_gone '^Справка$' || fail "Escape did not close the help"

tab_to Справка || fail "Tab never reached «Справка» (the keyboard is with '$(focused)')"
xdotool key Return
window '^Справка$' >/dev/null || fail "Enter on «Справка» did not open the help"
xdotool key Escape
window_gone '^Справка$' || fail "Escape did not close the help"

xdotool key alt+Cyrillic_o
dialog=$(window '^Очистка дисков$') || fail "Alt+О did not open the free-space window"
sleep 0.3
xdotool key F1
help=$(window '^Справка$') || fail "F1 in the free-space window did not open the help"
on_top "$help" || fail "the help opened under the free-space window"
xdotool key Escape
window_gone '^Справка$' || fail "Escape did not close the help"
xdotool search --onlyvisible --name '^Очистка дисков$' >/dev/null || fail "the free-space window closed with the help"
xdotool key Escape
window_gone '^Очистка дисков$' || fail "Escape did not close the free-space window"

close_window "$main"
app_wait_exit
[ "$(tr -d '\r\n' <"$XDG_CONFIG_HOME/nirvok/nirvok-cfg")" = 1 ] ||
  fail "the choice kept is '$(cat "$XDG_CONFIG_HOME/nirvok/nirvok-cfg")', not 1"
