# On a small screen (1024 x 600) at twice the size, every window opens whole
# on the screen, title bar and all: the main window's list gives up lines,
# the help window is made smaller to fit, its text scrolling, and so is the
# free-space dialog, its list of volumes shorter.
# With NIRVOK_DESKTOP_OUTPUT set, each is also kept as a screenshot.
export QT_SCALE_FACTOR=2
read -r screen_w screen_h < <(xwininfo -root | awk '/^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print w, h}')
# Window ID with its frame: "X Y WIDTH HEIGHT".
framed() {
  local x y w h l r t b
  read -r x y w h < <(inside "$1")
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}
shot() {
  [ -d /mnt/output ] || return 0
  sleep 0.7
  import -window root "/mnt/output/$1.png"
}
# Saved where its inside began at the screen's corner, as a start under a
# window manager without frames leaves it: here the title bar would be off.
mkdir -p "$XDG_CONFIG_HOME/nirvok"
printf '[Position]\nLeft=0\nTop=0\nState=Normal\n' >"$XDG_CONFIG_HOME/nirvok/Nirvok.ini"
app_start
main=$(window '^Нирвок 2.2$') || fail "no main window"
deadline=$((SECONDS + 5))
until read -r x y w h < <(framed "$main") && [ "$x" -ge 0 ] && [ "$y" -ge 0 ]; do
  [ $SECONDS -lt $deadline ] || fail "the main window's frame begins at $x,$y, off the screen"
  sleep 0.1
done
read -r x y w h < <(framed "$main")
[ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ] ||
  fail "the main window ($w x $h at $x,$y with its frame) is not whole on the $screen_w x $screen_h screen"
shot small-screen-main
# By keys: where the buttons are depends on how much the window had to give up.
press_until "$main" F1 window '^Справка$' 5 >/dev/null || fail "no help window"
help=$(window '^Справка$')
sleep 0.5
read -r x y w h < <(framed "$help")
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ] ||
  fail "the help window ($w x $h at $x,$y with its frame) is not whole on the $screen_w x $screen_h screen"
shot small-screen-help
xdotool key Escape
window_gone '^Справка$' || fail "Escape did not close the help"
# The main window has the keyboard again before the key, as after a
# user's own look back at it.
press_until "$main" alt+Cyrillic_o window '^Очистка дисков$' 5 >/dev/null ||   # «Очистка дисков»
  fail "no free-space dialog"
dialog=$(window '^Очистка дисков$')
sleep 0.5
read -r x y w h < <(framed "$dialog")
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ] ||
  fail "the free-space dialog ($w x $h at $x,$y with its frame) is not whole on the $screen_w x $screen_h screen"
shot small-screen-free-space
xdotool key Escape
window_gone '^Очистка дисков$' || fail "Escape did not close the free-space dialog"
close_window "$main"
app_wait_exit
