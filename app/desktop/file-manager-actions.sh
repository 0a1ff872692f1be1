# Each file-manager action, run the way its file manager runs it, hands the
# selection to the open window, which lists it (and destroys nothing).
actions="$here/../../dist/filemanagers"
export PATH="$work/bin:$PATH"  # where the file managers find nirvok
mkdir -p "$work/sel"
for name in dolphin 'nemo item' nautilus 'thunar "quoted"'; do echo x >"$work/sel/$name"; done
app_start
main=$(window '^Нирвок 2.2$') || fail "no main window"
sleep 0.3
# Dolphin: the Exec line's words, %F standing for each path as its own word.
read -r -a words <<<"$(sed -n 's/^Exec=//p' "$actions/nirvok-shred.desktop")"
command=()
for w in "${words[@]}"; do
  if [ "$w" = %F ]; then command+=("$work/sel/dolphin"); else command+=("$w"); fi
done
"${command[@]}" || fail "the Dolphin action failed"
shown "^list $work/sel/dolphin\$" 5 || fail "the Dolphin action's path was not listed"
# Nemo (Quote=double) and Thunar: the line is split as a shell splits it,
# each path in double quotes with its own double quotes escaped.
quoted() { local p=${1//\\/\\\\}; p=${p//\"/\\\"}; printf '"%s"' "${p//\$/\\\$}"; }
nemo=$(sed -n 's/^Exec=//p' "$actions/nirvok.nemo_action")
bash -c "${nemo//%F/$(quoted "$work/sel/nemo item")}" || fail "the Nemo action failed"
shown "^list $work/sel/nemo item\$" 5 || fail "the Nemo action's path was not listed"
bash -c "nirvok $(quoted "$work/sel/thunar \"quoted\"")" || fail "the Thunar action failed"
shown "^list $work/sel/thunar \"quoted\"\$" 5 || fail "the Thunar action's path was not listed"
# Nautilus: the script runs in the folder with the selected names.
(cd "$work/sel" && "$actions/nautilus-script" nautilus) || fail "the Nautilus script failed"
shown "^list $work/sel/nautilus\$" 5 || fail "the Nautilus script's path was not listed"
[ "$(xdotool search --onlyvisible --name '^Нирвок 2.2$' | wc -l)" = 1 ] || fail "a second window opened"
for name in dolphin 'nemo item' nautilus 'thunar "quoted"'; do
  [ -f "$work/sel/$name" ] || fail "$name was touched"
done
close_window "$main"
app_wait_exit
