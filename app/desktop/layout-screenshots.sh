# Not a test: screenshots of the main window in Russian and in English, and
# of the question before a run with its Alt keys, into the folder named by
# NIRVOK_DESKTOP_OUTPUT.
skip_unless_sandboxed
out=/mnt/output
[ -d "$out" ] || fail "no output folder"
shot() { sleep 0.7; import -window "${2:-root}" "$out/$1.png"; echo "took $1.png"; }
echo "data" >"$work/notes.txt"
mkdir -p "$work/Документы"
echo "отчёт" >"$work/Документы/квартал.txt"
printf '%s\n' "$work/notes.txt" "$work/Документы" >"$work/list.txt"

app_start 3 "$work/list.txt"
main=$(window '^Нирвок 2.2$') || fail "no main window"
shown "^list $work/Документы" || fail "the list was not loaded"
shot main-ru "$main"
xdotool key --clearmodifiers alt+Cyrillic_el   # «Удалить» by its key
shown '^message Перезапись на месте' || fail "no question about the items on tmpfs"
shot question-ru
xdotool key Escape
close_window "$main"
app_wait_exit

(cd "$work" && exec env -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 "$work/bin/nirvok" 3 "$work/list.txt") &
APP=$!
main=$(window '^Nirvok 2.2$') || fail "no English main window"
shown "^list $work/Документы" || fail "the list was not loaded"
shot main-en "$main"
xdotool key --clearmodifiers alt+s   # Shred
shown '^message Overwriting in place' || fail "no English question"
shot question-en
xdotool key Escape
close_window "$main"
app_wait_exit
