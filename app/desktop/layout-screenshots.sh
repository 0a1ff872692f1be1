# Not a test: screenshots of the main window in Russian and in English, and
# of the question before a run of handed-over items, with its Alt keys, into the folder named by
# NIRVOK_DESKTOP_OUTPUT.
skip_unless_sandboxed
out=/mnt/output
[ -d "$out" ] || fail "no output folder"
shot() { sleep 0.7; import -window "${2:-root}" "$out/$1.png"; echo "took $1.png"; }
echo "data" >"$work/notes.txt"
mkdir -p "$work/Документы"
echo "отчёт" >"$work/Документы/квартал.txt"
printf '%s\n' "$work/notes.txt" "$work/Документы" >"$work/list.txt"

app_start 3
main=$(window '^Нирвок 2.2$') || fail "no main window"
sleep 0.5
# Handed over by a second start, as a file manager does: the count shows.
(cd "$work" && env -u LC_ALL -u LC_MESSAGES LOCPATH="$work/locales" LANG=ru_RU.UTF-8 \
   "$work/bin/nirvok" "$work/notes.txt" "$work/Документы")
shown "^list $work/Документы" || fail "the items were not handed over"
shot main-ru "$main"
press_until "$main" alt+Cyrillic_el shown '^message Уничтожить 2 элемента' 3 ||   # «Удалить» by its key
  fail "no question about the handed-over items"
sleep 1; shot question-ru
xdotool key Escape
sleep 0.5
press_until "$main" alt+Cyrillic_o window '^Очистка дисков$' 3 >/dev/null || fail "no free-space window"
shot free-space-ru
xdotool key Escape
window_gone '^Очистка дисков$' || fail "the free-space window stayed"
close_window "$main"
app_wait_exit

(cd "$work" && exec env -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 "$work/bin/nirvok" 3) &
APP=$!
main=$(window '^Nirvok 2.2$') || fail "no English main window"
sleep 0.5
(cd "$work" && env -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 "$work/bin/nirvok" "$work/notes.txt")
shown "^list $work/notes.txt" || fail "the item was not handed over"
shot main-en "$main"
press_until "$main" alt+s shown '^message Destroy 1 item' 3 || fail "no English question"   # Shred
sleep 1; shot question-en
xdotool key Escape
close_window "$main"
app_wait_exit
