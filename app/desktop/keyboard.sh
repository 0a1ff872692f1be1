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
press_until "$main" alt+g shown '^pass в 35 проходов$' 3 || fail "Alt+G did not pick Gutmann"
press_until "$main" alt+Cyrillic_de shown '^pass в 1 проход$' 3 || fail "Alt+Д did not pick «Случайные данные»"

press_until "$main" F1 window '^Справка$' 5 >/dev/null || fail "F1 did not open the help"
xdotool key Escape
window_gone '^Справка$' || fail "Escape did not close the help"

xdotool windowactivate --sync "$main" 2>/dev/null || true
tab_to Справка || fail "Tab never reached «Справка» (the keyboard is with '$(focused)')"
xdotool key Return
window '^Справка$' >/dev/null || fail "Enter on «Справка» did not open the help"
xdotool key Escape
window_gone '^Справка$' || fail "Escape did not close the help"

press_until "$main" alt+Cyrillic_o window '^Очистка дисков$' 5 >/dev/null ||
  fail "Alt+О did not open the free-space window"
dialog=$(window '^Очистка дисков$')
press_until "$dialog" F1 window '^Справка$' 5 >/dev/null || fail "F1 in the free-space window did not open the help"
help=$(window '^Справка$')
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
