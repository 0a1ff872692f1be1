# A run over a file that cannot be destroyed (immutable, deep in folders
# with long names) and a good one. Before it, the long path is read whole in
# its hint. During it, a file manager hands over another file and a click on
# another algorithm changes nothing. After it, the list says what became of
# each item, the failed one with its reason; the failed one and the
# handed-over one wait below for another try, which asks first and then
# destroys both.
skip_unless_sandboxed
ext4_volume "$work/vol" 160   # no question about the medium
long="$work/vol/$(printf 'a%.0s' $(seq 90))/$(printf 'b%.0s' $(seq 60))"
mkdir -p "$long"
echo locked >"$long/locked.txt"
chattr +i "$long/locked.txt"
head -c 96M /dev/urandom >"$work/vol/big.bin"
echo handed >"$work/vol/handed.txt"
export NIRVOK_PROBE_SLOW_WRITES=600   # some seven seconds for big.bin, written 8 MiB at a time
printf '%s\n' "$work/vol/big.bin" "$long/locked.txt" >"$work/list.txt"
shot() { [ -d /mnt/output ] && import -window root "/mnt/output/$1.png" || true; }
# What the list shows now: its lines since it was last filled.
lines() { awk '/^list-reset$/ {n = 0; delete l; next} /^list / {l[++n] = substr($0, 6)} END {for (i = 1; i <= n; i++) print l[i]}' "$NIRVOK_PROBE_LOG"; }

app_start 1 "$work/list.txt"
main=$(window '^Нирвок 2.2$') || fail "no main window"
shown "^list $long/locked.txt\$" || fail "the list was not loaded"
shown '^algorithm Случайные данные$' 2 || fail "the algorithm of the command line is not checked"
xdotool mousemove --window "$main" 150 64   # the second line
shown "^tooltip $long/locked.txt\$" 5 || fail "the long path has no hint with all of it"
shot list-long-path
algorithms=$(grep -c '^algorithm' "$NIRVOK_PROBE_LOG")
click "$main" 340 204   # Удалить
window '^Уничтожение.*big' 10 >/dev/null || fail "no progress window"
"$work/bin/nirvok" "$work/vol/handed.txt" || fail "the hand-over failed"
click "$main" 60 274   # Gutmann, which must stay off during the run
sleep 0.3
window '^Уничтожение.*big' 0 >/dev/null || fail "the run was over before the test could click during it"
shown '^list Ошибка удаления\. Err# -1$' 60 || fail "the run did not end with a failure"
shown '^status Будьте внимательны' 5 || fail "the status bar did not come back"
sleep 0.3
lines >"$work/shown"
want_head=("Ошибка удаления. Err# -1" "Уничтожено: $work/vol/big.bin")
want_tail=("Список для следующего удаления:" "$long/locked.txt" "$work/vol/handed.txt")
[ "$(sed -n 1,2p "$work/shown")" = "$(printf '%s\n' "${want_head[@]}")" ] &&
  [ "$(sed -n '4,$p' "$work/shown")" = "$(printf '%s\n' "${want_tail[@]}")" ] &&
  grep -q "^Не уничтожено: $long/locked.txt — .\\+" <(sed -n 3p "$work/shown") ||
  fail "the outcome is not shown with the waiting items under it: [$(tr '\n' '|' <"$work/shown")]"
echo "the failed item's line: $(sed -n 3p "$work/shown")"
[ "$(grep -c '^algorithm' "$NIRVOK_PROBE_LOG")" = "$algorithms" ] || fail "the algorithm changed during the run"
[ ! -e "$work/vol/big.bin" ] || fail "big.bin is still there"
[ -e "$long/locked.txt" ] || fail "locked.txt went"
shot outcome-list
click "$main" 60 274   # Gutmann, now that the run is over
shown '^algorithm Gutmann' 2 || fail "the algorithm cannot be chosen after the run"

chattr -i "$long/locked.txt"
click "$main" 340 204   # Удалить: handed.txt came by hand-over since the last edit
shown '^message Уничтожить 2 ' 5 || fail "no question before a run with a handed-over item"
top_other_than "$main" >/dev/null || fail "the question is below the main window"
xdotool key shift+Tab Return   # «Уничтожить»
shown '^list Удаление успешно завершено\.$' 60 || fail "the second try did not succeed"
[ ! -e "$long/locked.txt" ] || fail "locked.txt is still there"
[ ! -e "$work/vol/handed.txt" ] || fail "handed.txt is still there"
close_window "$main"
app_wait_exit
