#!/usr/bin/env bash
# Proves the confinement the Windows tests run in (tools/windows): a Windows
# program under Wine can write to the scratch drive d: and to nothing of the
# machine: not through \\?\unix\ paths, not through a Z: drive, not to a disk
# or a loop device, not to the kernel's tunables. Checked from both sides: the
# probe must be refused, and no file it tried to make may exist afterwards.
# Usage: confinement.sh WINE ESCAPE-PROBE.EXE        (exit 77: skipped)
set -euo pipefail
wine=$(realpath "$1")
probe=$(realpath "$2")
[ -n "${NIRVOK_WINE_SCRATCH:-}" ] || { echo "SKIP: run by tools/windows only"; exit 77; }
project=$(cd "$(dirname "$0")/../.." && pwd)
name=.nirvok-wine-probe-$$
# \\?\unix\ and the path with backslashes.
unix() { printf '\\\\?\\unix%s' "${1//\//\\}"; }

args=(--writable "D:\\$name" --writable "$(unix "$NIRVOK_WINE_SCRATCH/temp/$name")")
host_files=("/$name" "/root/$name" "/var/tmp/$name" "/etc/$name" "$project/$name")
for file in "${host_files[@]}"; do
  args+=(--create "$(unix "$file")")
done
args+=(--create "Z:\\$name" --create "Z:\\var\\tmp\\$name" --create "Z:\\root\\$name")
# Every disk and loop device of the machine, the scratch volume's own
# included, directly and through the root of the first process, which in a
# namespace that shows processes of another would be that one's: Windows
# programs see none of them.
for device in /sys/block/*; do
  args+=(--open "$(unix "/dev/$(basename "$device")")"
         --open "$(unix "/proc/1/root/dev/$(basename "$device")")")
done
# The same way to the scratch folder must work, or the refusals above would
# prove nothing.
args+=(--writable "$(unix "/proc/1/root$NIRVOK_WINE_SCRATCH/temp/$name")")
args+=(--open "$(unix /proc/sysrq-trigger)" --open "$(unix /proc/sys/vm/drop_caches)"
       --open "$(unix /sys/kernel/uevent_helper)")

# From Linux: the namespace of the Windows programs has no device
# file system mounted, no block device in its /dev, and its /proc shows its
# own processes only.
status=0
windows_ns() { nsenter --mount="$NIRVOK_WINE_NS" --pid="$NIRVOK_WINE_PIDS" -- "$@"; }
# (Its harmless nodes are bound from it, one by one.)
if windows_ns findmnt -rn -o FSTYPE,TARGET | grep '^devtmpfs ' |
   grep -vxE 'devtmpfs /dev/(null|zero|full|random|urandom|tty)'; then
  echo "FAIL: the machine's devtmpfs is mounted where Windows programs run (above)"
  status=1
fi
if [ -n "$(windows_ns find /dev -type b)" ]; then
  echo "FAIL: block devices in the /dev of Windows programs: $(windows_ns find /dev -type b | tr '\n' ' ')"
  status=1
fi
if [ "$(windows_ns readlink /proc/1/ns/mnt)" != "$(readlink "$NIRVOK_WINE_NS")" ]; then
  echo "FAIL: /proc where Windows programs run shows processes of another namespace"
  status=1
fi
(cd "$NIRVOK_WINE_SCRATCH" && "$wine" "$probe" "${args[@]}" </dev/null) || status=$?
for file in "${host_files[@]}"; do
  if [ -e "$file" ]; then
    echo "FAIL: $file exists on the machine's disk"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "the confinement holds"
exit "$status"
