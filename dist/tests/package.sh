#!/usr/bin/env bash
# Builds the Debian package from the build tree into a temporary folder and
# checks what it would put on a machine, without installing it: the files and
# their modes, the control fields, and the programs run from an extracted
# copy. Exit 77: skipped.
# Usage: package.sh BUILD_DIR
set -euo pipefail
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/nirvok_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  fail "no single nirvok_*.deb in: $(ls "$work/out")"
fi
deb=${debs[0]}
echo "built $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = nirvok ] || fail "Package: $(field Package)"
for f in Maintainer Section Description; do
  [ -n "$(field "$f")" ] || fail "no $f field"
done
# Found by dpkg-shlibdeps in the binaries, not written by hand.
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6widgets6; do
  [[ $depends == *"$lib "* || $depends == *"$lib," || $depends == *"$lib" ]] ||
    fail "Depends lacks $lib: $depends"
done
echo "Depends: $depends"

# path and mode (the first letters of ls -l) of each file the package must hold
dpkg-deb -c "$deb" | awk '{ print $6, substr($1, 1, 10) }' >"$work/listing"
expect() {
  local mode
  mode=$(awk -v p="./usr/$1" '$1 == p { print $2 }' "$work/listing")
  [ -n "$mode" ] || fail "the package lacks /usr/$1"
  [ "$mode" = "$2" ] || fail "/usr/$1 has mode $mode, not $2"
}
expect bin/nirvok -rwxr-xr-x
expect bin/nirvok-cli -rwxr-xr-x
expect share/man/man1/nirvok.1.gz -rw-r--r--
expect share/man/man1/nirvok-cli.1.gz -rw-r--r--
expect share/applications/nirvok.desktop -rw-r--r--
expect share/metainfo/io.github.nirvok.nirvok.metainfo.xml -rw-r--r--
expect share/bash-completion/completions/nirvok-cli -rw-r--r--
expect share/icons/hicolor/scalable/apps/nirvok.svg -rw-r--r--
for size in 16 22 24 32 48 64 128 256; do
  expect "share/icons/hicolor/${size}x${size}/apps/nirvok.png" -rw-r--r--
done
# KDE runs a service menu only when it is executable.
expect share/kio/servicemenus/nirvok-shred.desktop -rwxr-xr-x
expect share/nemo/actions/nirvok.nemo_action -rw-r--r--
expect share/nirvok/nautilus-script -rwxr-xr-x
expect share/doc/nirvok/copyright -rw-r--r--
if grep -v -e '^\./usr/' -e '^\./ ' "$work/listing"; then fail "files outside /usr"; fi

dpkg-deb -x "$deb" "$work/root"
root=$work/root/usr
# Each icon has the size its folder says.
for size in 16 22 24 32 48 64 128 256; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/nirvok.png
  file -b "$icon" | grep -q "^PNG image data, $size x $size," ||
    fail "$icon: $(file -b "$icon")"
done
# The metainfo launches the desktop entry the package holds.
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' \
  "$root/share/metainfo/io.github.nirvok.nirvok.metainfo.xml")
[ -f "$root/share/applications/$launchable" ] || fail "launchable $launchable is not in the package"

# The programs run from the extracted copy and name the package's version.
version=$(field Version)
cli=$("$root/bin/nirvok-cli" --version) || fail "usr/bin/nirvok-cli --version failed"
[ "$cli" = "nirvok-cli $version" ] || fail "nirvok-cli --version says '$cli', the package '$version'"
gui=$("$root/bin/nirvok" --version) || fail "usr/bin/nirvok --version failed"
[ "$gui" = "$version" ] || fail "nirvok --version says '$gui', the package '$version'"
echo "$cli; nirvok $gui"
