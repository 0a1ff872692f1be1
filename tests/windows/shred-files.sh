# Sourced by tests/windows/run. Files and a tree on d:, each destroyed with
# each method and --verify: the program says nothing wrong, the items are
# gone, their folder stays, and the raw image keeps neither their content
# nor their names.
contents=()
names=()
for method in random rcmp dod-e dod-ece gutmann; do
  file="nirvokname-$method-file.txt"
  leaf="nirvokname-$method-leaf-тайна.txt"
  folder="nirvokname-$method-tree"
  for what in file leaf deep; do
    contents+=("$(marker "$method-$what")")
  done
  n=${#contents[@]}
  fill "$DRIVE/$method/$file" "${contents[n - 3]}" 40000
  fill "$DRIVE/$method/$folder/sub/$leaf" "${contents[n - 2]}" 70000
  fill "$DRIVE/$method/$folder/sub/deeper/nirvokname-$method-deep.bin" "${contents[n - 1]}" 9000
  names+=("$file" "$leaf" "$folder" "nirvokname-$method-deep.bin")
done
expect_in_image "${contents[@]}" "${names[@]}"

for method in random rcmp dod-e dod-ece gutmann; do
  cli -m "$method" --verify "D:\\$method\\nirvokname-$method-file.txt" "D:\\$method\\nirvokname-$method-tree"
  [ "$STATUS" -eq 0 ] || fail "-m $method --verify ended with status $STATUS"
  [ -d "$DRIVE/$method" ] || fail "-m $method removed the folder that held the items"
  [ -z "$(ls -A "$DRIVE/$method")" ] || fail "-m $method left $(ls -A "$DRIVE/$method")"
done
expect_in_image --none "${contents[@]}" "${names[@]}"
