# Not a test: screenshots of the free-space dialog, its question before a
# wipe and a failed wipe's message, in Russian and in English, into the
# folder named by NIRVOK_DESKTOP_OUTPUT.
skip_unless_sandboxed
out=/mnt/output
[ -d "$out" ] || fail "no output folder"
shot() { sleep 0.7; import -window root "$out/$1.png"; echo "took $1.png"; }
ext4_volume "$work/data" 64
mkdir -p "$work/Архив проектов/резервные копии за 2026 год"
ext4_volume "$work/Архив проектов/резервные копии за 2026 год/том для долгого хранения" 48
ext4_volume "$work/stick" 24
mount -o remount,ro "$work/stick"

for language in ru en; do
  if [ "$language" = ru ]; then
    APP_CWD="$work/data" app_start
    main=$(window '^Нирвок 2.2$') || fail "no main window"
    title='^Очистка дисков$'
  else
    (cd "$work/data" && exec env -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 "$work/bin/nirvok") &
    APP=$!
    main=$(window '^Nirvok 2.2$') || fail "no main window"
    title='^Wipe free space$'
  fi
  click "$main" 340 268   # the free-space dialog
  dialog=$(window "$title") || fail "no free-space dialog"
  shot "free-space-dialog-$language"
  xdotool key Return
  top_other_than "$dialog" "$main" >/dev/null || fail "no question"
  shot "free-space-question-$language"
  xdotool key Escape
  on_top "$dialog" || fail "the question stayed"
  mount -o remount,ro "$work/data"
  xdotool key Return
  top_other_than "$dialog" "$main" >/dev/null || fail "no question"
  sleep 0.3
  xdotool key shift+Tab Return
  sleep 1
  shot "free-space-failed-$language"
  xdotool key Return
  mount -o remount,rw "$work/data"
  on_top "$dialog" || fail "the message stayed"
  xdotool key Escape
  window_gone "$title" || fail "the dialog stayed"
  close_window "$main"
  app_wait_exit
done
