# A folder of many small files: counted before the run, so that from its
# first file on the progress window and the status bar show the way through
# it (file k of n, the bar, the time left), not an empty bar and an unknown
# time.
skip_unless_sandboxed
ext4_volume "$work/vol" 64
export NIRVOK_PROBE_SLOW_WRITES=4
mkdir "$work/vol/tree" "$work/vol/tree/sub"
for i in $(seq 1 600); do
  [ $((i % 2)) = 0 ] && dir=tree/sub || dir=tree
  head -c 8192 /dev/urandom >"$work/vol/$dir/f$i"
done
echo "$work/vol/tree" >"$work/list.txt"
app_start 1 "$work/list.txt"
main=$(window '^Нирвок 2.2$') || fail "no main window"
shown "^list $work/vol/tree" || fail "the list was not loaded"
click "$main" 340 204   # Удалить
window '^Уничтожение' 10 >/dev/null || fail "no progress window"
if [ -d /mnt/output ]; then
  shown '^progress файл 2[0-9][0-9] из 600' 30 || fail "file 200 never came"
  import -window root /mnt/output/folder-progress.png
fi
shown '^list Удаление успешно завершено\.' 120 || fail "the run did not end"
[ -d /mnt/output ] && cp "$NIRVOK_PROBE_LOG" /mnt/output/folder-progress.log
[ ! -e "$work/vol/tree" ] || fail "the folder is still there"

files=$(grep -Eo '^progress файл [0-9]+ из 600 · проход 1 из 1' "$NIRVOK_PROBE_LOG" | sort -u | wc -l)
[ "$files" -ge 20 ] || fail "the progress window named only $files files of 600"
known=$(grep -Ec '^progress файл [0-9]+ из 600 .* \| [0-9]' "$NIRVOK_PROBE_LOG" || true)
# Unknown only for the first second of the run: never again once known.
unknown=$(grep -E '^progress ' "$NIRVOK_PROBE_LOG" | sed -n '/| [0-9]/,$p' | grep -c '| <' || true)
echo "window: $files files named, $known estimates, $unknown unknown after the first"
[ "$known" -ge 10 ] || fail "the window's estimate stayed unknown"
[ "$unknown" -eq 0 ] || fail "the window's estimate fell back to unknown $unknown times"
counted=$(grep -Ec '^status Элемент 1 из 1 · файл [0-9]+ из 600 · [0-9,]+ (КиБ|МиБ) из 4,7 МиБ' "$NIRVOK_PROBE_LOG" || true)
[ "$counted" -ge 20 ] || fail "the status bar counted the folder's files $counted times"
grep -q '^status Элемент 1 из 1 · файл [0-9]* из 600 · .* · ещё [0-9]' "$NIRVOK_PROBE_LOG" ||
  fail "the status bar never told the time left"
close_window "$main"
app_wait_exit
