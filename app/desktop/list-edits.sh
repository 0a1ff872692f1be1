# The list as the user edits it. A start names a path that is not there: the
# window says so and lists the others. A file manager then hands over more;
# «Удалить» first asks, naming how many items and bytes will go, and Enter
# answers no. Ctrl+click and Delete take two items out, the context menu a
# third; the run destroys only what is left, and «Очистить список» clears
# its outcome. What was taken out is still on disk.
skip_unless_sandboxed
ext4_volume "$work/vol" 16   # no question about the medium: only the list's
head -c 3000 /dev/urandom >"$work/vol/a"
head -c 1000 /dev/urandom >"$work/vol/b"
head -c 2000 /dev/urandom >"$work/vol/c"
mkdir "$work/vol/dir"
head -c 5000 /dev/urandom >"$work/vol/dir/x"
head -c 5384 /dev/urandom >"$work/vol/dir/y"
reason='Нет такого файла или каталога'
[ -f /usr/share/locale/ru/LC_MESSAGES/libc.mo ] || reason='No such file or directory'
shot() { [ -d /mnt/output ] && import -window root "/mnt/output/$1.png" || true; }
# What the list shows now: its lines since it was last filled.
lines() { awk '/^list-reset$/ {n = 0; delete l; next} /^list / {l[++n] = substr($0, 6)} END {for (i = 1; i <= n; i++) print l[i]}' "$NIRVOK_PROBE_LOG"; }
expect_lines() {
  local want
  want=$(printf '%s\n' "$@")
  for _ in $(seq 100); do [ "$(lines)" = "$want" ] && return 0; sleep 0.05; done
  fail "the list shows [$(lines | tr '\n' '|')], not [$(echo "$want" | tr '\n' '|')]"
}
# The centre of the list's line N (from 1) in the main window; lines of a
# path are one text line high.
row() { echo $((32 + 2 + 10 + 20 * ($1 - 1))); }

app_start "$work/vol/a" "$work/vol/nope"
main=$(window '^Нирвок 2.2$') || fail "no main window"
shown "^message Не найдено, в список не внесено:\\\\n$work/vol/nope — $reason\$" ||
  fail "the missing path was not named"
top=$(top_other_than "$main") || fail "the message is below the main window"
press_until "$top" Return on_top "$main" || fail "Enter did not close the message"
expect_lines "$work/vol/a"

"$work/bin/nirvok" "$work/vol/b" "$work/vol/dir" "$work/vol/c" || fail "the hand-over failed"
expect_lines "$work/vol/a" "$work/vol/b" "$work/vol/dir" "$work/vol/c"
click "$main" 340 204   # Удалить
shown '^message Уничтожить 4 ' 5 || fail "no question before a run of handed-over items"
shown '^detail .*Файлов: 5, папок: 1, всего 16,0 КиБ\.$' 1 || fail "the question does not name the files and bytes"
top_other_than "$main" >/dev/null || fail "the question is below the main window"
shot question-before-run
xdotool key Return   # the default: no
for _ in $(seq 40); do [ "$(stacking | tail -n 1)" = "$main" ] && break; sleep 0.05; done
[ "$(stacking | tail -n 1)" = "$main" ] || fail "Enter did not close the question"
sleep 0.3
for f in a b c dir/x; do [ -e "$work/vol/$f" ] || fail "$f went although the answer was no"; done

click "$main" 60 "$(row 1)"   # a
xdotool keydown ctrl mousemove --window "$main" 60 "$(row 4)" click 1 keyup ctrl   # and c
xdotool key Delete
expect_lines "$work/vol/b" "$work/vol/dir"
xdotool mousemove --window "$main" 60 "$(row 1)" click 3   # b's context menu
shown '^menu &Удалить из списка \| &Очистить список$' 5 || fail "no context menu with both entries on"
shot list-context-menu
xdotool key Down Return
expect_lines "$work/vol/dir"

click "$main" 340 204   # Удалить: no question, the user has edited the list since
shown '^list Удаление успешно завершено\.$' 10 || fail "the run did not end"
[ "$(grep -c '^message Уничтожить' "$NIRVOK_PROBE_LOG")" = 1 ] || fail "the run asked again after the list was edited"
[ ! -e "$work/vol/dir" ] || fail "dir is still there"
for f in a b c; do [ -e "$work/vol/$f" ] || fail "$f, taken out of the list, did not stay"; done
expect_lines 'Удаление успешно завершено.' "Уничтожено: $work/vol/dir" 'Перетащите сюда файлы или папки для удаления'

xdotool mousemove --window "$main" 200 "$(row 3)" click 3   # on the placeholder
shown '^menu &Удалить из списка \(off\) \| &Очистить список$' 5 || fail "no context menu to clear the outcome"
xdotool key Down Down Return
expect_lines 'Перетащите сюда файлы или папки для удаления'
close_window "$main"
app_wait_exit
