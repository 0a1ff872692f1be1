# What every benchmark shares: the release build it times, and the median.
# Sourced from the project's root folder.

# Installs the packages of the groups given (tools/deps), builds the release
# tree and sets `build` to it.
bench_build() {
  tools/deps build "$@"
  build=build/release
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  fi
  cmake --build "$build" >/dev/null
}

# The median of the numbers in $1 (separated by blanks).
median() {
  tr ' ' '\n' <<<"$1" | grep . | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
