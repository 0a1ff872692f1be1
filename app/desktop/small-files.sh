# A run over a few hundred small files shows each file's caption as it goes,
# and the count of the run in the status bar; the progress window leaves
# when the run ends.
skip_unless_sandboxed
ext4_volume "$work/vol" 64
export NIRVOK_PROBE_SLOW_WRITES=4
mkdir "$work/vol/files"
for i in $(seq -w 1 300); do
  head -c 65536 /dev/urandom >"$work/vol/files/file$i.dat"
  echo "$work/vol/files/file$i.dat"
done >"$work/list.txt"
app_start 1 "$work/list.txt"
main=$(window '^Нирвок 2.2$') || fail "no main window"
shown "^list $work/vol/files/file300.dat" || fail "the list was not loaded"
click "$main" 340 204   # Удалить
progress=$(window '^Уничтожение' 10) || fail "no progress window"
: >"$work/captions"
until grep -q '^list Удаление успешно завершено\.' "$NIRVOK_PROBE_LOG"; do
  xdotool getwindowname "$progress" >>"$work/captions" 2>/dev/null || true
  sleep 0.03
  [ $SECONDS -lt 120 ] || fail "the run did not end"
done
samples=$(wc -l <"$work/captions")
files=$(grep -o 'file[0-9]*\.dat' "$work/captions" | sort -u | wc -l)
blank=$(grep -c '^Ход работы$' "$work/captions" || true)
echo "$samples samples of the caption, $files files named, $blank blank"
[ "$files" -ge 10 ] || fail "the progress window named only $files files"
# Blank only for its first moment, before the first file is named.
[ $((blank * 10)) -le "$samples" ] || fail "the progress window was blank in $blank samples"
counted=$(grep -Ec '^status Элемент [0-9]+ из 300 · .* из 18,8 МиБ( · |$)' "$NIRVOK_PROBE_LOG" || true)
[ "$counted" -ge 30 ] || fail "the status bar counted the items $counted times"
window_gone '^Уничтожение' 3 || fail "the progress window stayed on screen"
[ -z "$(ls "$work/vol/files")" ] || fail "files are left: $(ls "$work/vol/files" | head -n 3)"
shown '^status Будьте внимательны' || fail "the status bar did not come back"
close_window "$main"
app_wait_exit
