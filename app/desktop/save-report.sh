# After a delete, «Сохранить отчёт…» saves the run's certificate as a PDF of
# one page; a picture of it goes to $NIRVOK_DESKTOP_OUTPUT when that is set.
skip_unless_sandboxed
command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null ||
  { echo "SKIP: pdfinfo and pdftoppm are not installed (poppler-utils)"; exit 77; }
ext4_volume "$work/vol" 16
echo secret >"$work/vol/a.txt"
mkdir "$work/vol/tree"
echo secret >"$work/vol/tree/b.txt"
printf '%s\n' "$work/vol/a.txt" "$work/vol/tree" >"$work/list.txt"
app_start 1 "$work/list.txt"
main=$(window '^Нирвок 2.2$') || fail "no main window"
shown "^list $work/vol/tree" || fail "the list was not loaded"
click "$main" 340 204   # Удалить
shown '^list Удаление успешно завершено\.' 30 || fail "the run did not end"
[ ! -e "$work/vol/a.txt" ] && [ ! -e "$work/vol/tree" ] || fail "the items are still there"
click "$main" 472 240   # Сохранить отчёт…
window '^Сохранить отчёт' 10 >/dev/null || fail "no save dialog"
xdotool type --delay 20 "$work/report.pdf"
xdotool key Return
window_gone '^Сохранить отчёт' 10 || fail "the save dialog stayed"
for _ in $(seq 100); do pdfinfo "$work/report.pdf" >/dev/null 2>&1 && break; sleep 0.05; done
pages=$(pdfinfo "$work/report.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
[ "$pages" = 1 ] || fail "the certificate is not one page: pages=${pages:-none}"
if [ -d /mnt/output ]; then
  pdftoppm -png -r 60 -singlefile "$work/report.pdf" /mnt/output/report-certificate ||
    fail "the certificate could not be drawn as a picture"
fi
close_window "$main"
app_wait_exit
