# A seven-pass run over one file, slowed down: the progress window names the
# pass in a line of its own ("проход k из 7", which no window manager cuts
# off as it cuts a caption), and its estimate, made over all the passes,
# goes down steadily instead of starting again at each pass. The status bar
# counts the file's bytes as they go.
skip_unless_sandboxed
ext4_volume "$work/vol" 64
export NIRVOK_PROBE_SLOW_WRITES=300
head -c 24M /dev/urandom >"$work/vol/big.bin"
echo "$work/vol/big.bin" >"$work/list.txt"
app_start 4 "$work/list.txt"   # US DoD 5220.22-M (ECE): seven passes
main=$(window '^Нирвок 2.2$') || fail "no main window"
shown "^list $work/vol/big.bin" || fail "the list was not loaded"
click "$main" 340 204   # Удалить
window '^Уничтожение' 10 >/dev/null || fail "no progress window"
if [ -d /mnt/output ]; then  # screenshots asked for: the window mid-run
  shown '^progress проход 3 из 7' 30 || fail "pass 3 never came"
  import -window root /mnt/output/progress-passes.png
fi
shown '^list Удаление успешно завершено\.' 90 || fail "the run did not end"
[ ! -e "$work/vol/big.bin" ] || fail "big.bin is still there"

for k in 1 2 3 4 5 6 7; do
  grep -q "^progress проход $k из 7 | " "$NIRVOK_PROBE_LOG" || fail "the window never said pass $k of 7"
done
# The estimates in seconds, in the order shown, from the first one known.
seconds() {
  awk -F' [|] ' '/^progress / {
      t = $2; s = 0; n = split(t, w, /[ ,]+/)
      if (t ~ /^</) { print "unknown"; next }
      for (i = 1; i < n; i += 2) {
        u = w[i + 1]
        if (u ~ /^д/) s += w[i] * 86400; else if (u ~ /^час/) s += w[i] * 3600
        else if (u ~ /^мин/) s += w[i] * 60; else s += w[i]
      }
      print s
    }' "$NIRVOK_PROBE_LOG" | sed -n '/^[0-9]/,$p'
}
seconds >"$work/estimates"
echo "estimates: $(tr '\n' ' ' <"$work/estimates")"
[ "$(wc -l <"$work/estimates")" -ge 5 ] || fail "too few estimates to judge"
! grep -q unknown "$work/estimates" || fail "the estimate fell back to unknown mid-run"
# Steady: never up by more than a few seconds, never zero before the end.
awk 'NR > 1 && $1 > prev + 3 { print "jump from " prev " to " $1; bad = 1 } { prev = $1 }
     END { exit bad }' "$work/estimates" || fail "the estimate jumped up"
[ "$(head -n -1 "$work/estimates" | grep -c '^0$')" -le 1 ] || fail "the estimate read 0 mid-run"
# The status bar's bytes (over every pass) moved during the one file, with
# its pass, and it told the time left.
moving=$(grep -Ec '^status Элемент 1 из 1 · проход [1-7] из 7 · [0-9,]+ МиБ из 168,0 МиБ' "$NIRVOK_PROBE_LOG" || true)
[ "$moving" -ge 5 ] || fail "the status bar's byte count moved only $moving times"
grep -q '^status Элемент 1 из 1 · .* · ещё [0-9]' "$NIRVOK_PROBE_LOG" ||
  fail "the status bar never told the time left"
close_window "$main"
app_wait_exit
