# Four starts and closes keep the main window where the user left it, and
# the help and free-space windows open in the middle of the screen, in the
# same place each time. Run under openbox and under icewm (whose new windows
# land lower by the title bar than asked, unless moved back).
# Not beside the program: a copy without a "portable" marker keeps its
# settings in the user's folder.
ini="$XDG_CONFIG_HOME/nirvok/Nirvok.ini"
position() { grep -E '^(Left|Top)=' "$ini" | tr '\n' ' '; }
client_origin() { inside "$1" | cut -d' ' -f1,2; }
centre_offset() {  # how far window ID's middle lies from the screen's
  local x y w h
  read -r x y w h < <(inside "$1")
  local dx=$((x + w / 2 - 512)) dy=$((y + h / 2 - 384))
  echo $((dx < 0 ? -dx : dx)) $((dy < 0 ? -dy : dy))
}
first=""
for start in 1 2 3 4; do
  app_start
  main=$(window '^Нирвок 2.2$') || fail "no main window at start $start"
  sleep 0.5
  if [ "$start" = 1 ]; then
    xdotool windowmove --sync "$main" 180 240
    sleep 0.3
  fi
  if [ "$start" = 2 ]; then
    for title in Справка 'Очистка дисков'; do
      places=()
      for open in 1 2; do
        case "$title" in Справка) click "$main" 460 268 ;; *) click "$main" 340 268 ;; esac
        w=$(window "^$title\$") || fail "$title did not open"
        sleep 0.4
        read -r dx dy < <(centre_offset "$w")
        [ "$dx" -le 16 ] && [ "$dy" -le 16 ] || fail "$title is off the screen's middle by $dx,$dy"
        places+=("$(client_origin "$w")")
        xdotool key Escape
        window_gone "^$title\$" || fail "Escape did not close $title"
      done
      [ "${places[0]}" = "${places[1]}" ] || fail "$title moved from ${places[0]} to ${places[1]}"
    done
  fi
  here_now=$(client_origin "$main")
  close_window "$main"
  app_wait_exit
  [ -f "$ini" ] || fail "no placement file after start $start"
  [ ! -e "$work/bin/Nirvok.ini" ] && [ ! -e "$work/bin/nirvok-cfg" ] ||
    fail "the program wrote its settings beside itself"
  if [ -z "$first" ]; then
    # Where the user put the window's inside, not its frame.
    [ "$(position)" = "Left=180 Top=240 " ] || fail "moved to 180,240, the window saved '$(position)'"
    first=$(position)
    first_place=$here_now
  else
    [ "$(position)" = "$first" ] || fail "start $start saved '$(position)', the first '$first'"
    [ "$here_now" = "$first_place" ] || fail "start $start showed the window at $here_now, the first at $first_place"
  fi
done
