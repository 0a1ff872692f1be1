# The free-space dialog as a user meets it: every writable local volume is
# listed with its mount point, device, type, size and free space, a read-only
# one is not; the keyboard starts on the list, where Enter asks first,
# naming the volume, its device and the bytes to be written, and Escape
# leaves the disk as it was; «Очистить» in the question wipes; a wipe that
# fails says why.
skip_unless_sandboxed
ext4_volume "$work/data" 64
ext4_volume "$work/archive" 32
mount -o remount,ro "$work/archive"
echo "kept" >"$work/data/kept.txt"
before=$(ls -A "$work/data")
device=$(findmnt -n -o SOURCE "$work/data")

# Presses KEYS in the message box above the dialog, once it has come on top
# and taken the keyboard.
in_box() {
  top_other_than "$dialog" "$main" >/dev/null || fail "no message box above the dialog"
  sleep 0.3
  xdotool key "$@"
}

APP_CWD="$work/data" app_start
main=$(window '^Нирвок 2.2$') || fail "no main window"
click "$main" 340 268   # Очистка дисков
dialog=$(window '^Очистка дисков$') || fail "the free-space dialog did not open"
# Sizes as the dialog writes them: "64,0 МиБ".
size_of() { awk -v b="$1" 'BEGIN { s = sprintf("%.1f", b / 1048576); sub(/\./, ",", s); print s " МиБ" }'; }
read -r blocks free unit < <(stat -f -c '%b %f %S' "$work/data")
row="volume $work/data | $device | ext4 | $(size_of $((blocks * unit))) | $(size_of $((free * unit)))"
shown "^$(printf '%s' "$row" | sed 's/[][\.|*^$]/\\&/g')\$" 5 || fail "no row: $row"
grep -q "^volume $work/archive " "$NIRVOK_PROBE_LOG" && fail "the read-only volume is offered"
grep -q "^volume /mnt | " "$NIRVOK_PROBE_LOG" && fail "the scratch tmpfs is offered"
grep -q "^volume / | " "$NIRVOK_PROBE_LOG" && fail "the read-only root is offered"

# Enter at once: the list has the keyboard, and Enter asks.
on_top "$dialog" || fail "the dialog is not on top"
sleep 0.3
xdotool key Return
shown "^message Очистить свободное место тома $work/data \\($device\\)\\?" 5 || fail "Enter did not ask"
question=$(grep -A1 "^message Очистить свободное место тома $work/data" "$NIRVOK_PROBE_LOG" | tail -n 2 | tr '\n' ' ')
bytes=$(printf '%s' "$question" | sed -n 's/.*Будет записано: [^(]*(\([^)]*\) байт.*/\1/p' | tr -cd '0-9')
[ "$bytes" = $((free * unit)) ] || fail "the question names $bytes bytes, not $((free * unit)): $question"
# Alt+О, the key of the dialog's «Очистить» that asks, pressed once more (or
# held) does not answer the question: its «Очистить» has a key of its own.
in_box alt+Cyrillic_o
sleep 1
top_other_than "$dialog" "$main" >/dev/null || fail "Alt+О closed the question"
[ "$(ls -A "$work/data")" = "$before" ] || fail "Alt+О in the question wiped: $(ls -A "$work/data")"
in_box Escape
on_top "$dialog" || fail "Escape did not close the question"
sleep 1
[ "$(ls -A "$work/data")" = "$before" ] || fail "a wipe ran unasked: $(ls -A "$work/data")"
grep -q '^message Очистка' "$NIRVOK_PROBE_LOG" && fail "a wipe ran after Escape"

# Tab to «Очистить», Enter: the question again; its «Очистить» wipes.
xdotool key Tab Return
asked() { grep -c "^message Очистить свободное место тома $work/data" "$NIRVOK_PROBE_LOG"; }
for _ in $(seq 100); do [ "$(asked)" = 2 ] && break; sleep 0.05; done
[ "$(asked)" = 2 ] || fail "«Очистить» did not ask a second time"
in_box shift+Tab Return   # «Очистить» in the question
progress=$(window '^Очистка свободного места на диске' 10) || fail "no progress window"
caption=$(name_of "$progress")
[ "$caption" = "Очистка свободного места на диске $work/data" ] || fail "the caption reads: $caption"
shown '^message Очистка завершена успешно!' 60 || fail "the wipe did not end"
[ "$(ls -A "$work/data")" = "$before" ] || fail "the wipe left: $(ls -A "$work/data")"
[ "$(cat "$work/data/kept.txt")" = kept ] || fail "the wipe touched a file"
in_box Return
on_top "$dialog" || fail "the message stayed"

# The volume turns read-only while the dialog is open: the wipe fails and
# says why.
mount -o remount,ro "$work/data"
sleep 0.3
xdotool key Return   # the dialog's default button, whichever control has the keyboard
for _ in $(seq 100); do [ "$(asked)" = 3 ] && break; sleep 0.05; done
[ "$(asked)" = 3 ] || fail "not asked a third time"
in_box shift+Tab Return
shown "^message Очистка не выполнена: $work/data/~QRW[^:]*\\.tmp: не удалось создать временную папку: .+\\.\$" 30 ||
  fail "the failure does not say why"
in_box Return
on_top "$dialog" || fail "the failure message stayed"
sleep 0.3
xdotool key Escape
window_gone '^Очистка дисков$' 3 || fail "the dialog did not close"
close_window "$main"
app_wait_exit
