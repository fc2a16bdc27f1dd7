#!/usr/bin/env bash
# scripts/board-image lays out a board's tree from this cross build: the player is an
# executable of the target's kind (as `file` names it), with its start-up script, the
# device programs and the player's data beside it.
# usage: board_image_test.sh SOURCE_DIR BUILD_DIR IMAGE ARCH FILE_PATTERN
set -euo pipefail
src=$1 build=$2 image=$3 arch=$4 pattern=$5
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$src/scripts/board-image" "$out/board" --arch "$arch" --build "$build" --image "$image" >/dev/null
kind=$(file -b "$out/board/system/bin/player")
status=0
[[ $kind =~ $pattern ]] || { echo "system/bin/player is \"$kind\", not $pattern" >&2; status=1; }
for program in start-player hifiEmpty reboot busybox; do
  [ -x "$out/board/system/bin/$program" ] || { echo "no system/bin/$program" >&2; status=1; }
done
for data in apps/player.data font/msyh.ttf font/arial.ttf font/DroidSansFallback.ttf \
  cwidth/cwidth16.dat codepage/c_936.bin packages.txt; do
  [ -s "$out/board/system/zelio/$data" ] || { echo "no system/zelio/$data" >&2; status=1; }
done
grep -qx 'libavformat[0-9]*' "$out/board/system/zelio/packages.txt" ||
  { echo "packages.txt lacks libavformat" >&2; status=1; }
for folder in data cache/recovery mnt/firstsd mnt/external_sd mnt/usb_storage; do
  [ -d "$out/board/$folder" ] || { echo "no $folder" >&2; status=1; }
done
sh -n "$out/board/system/bin/start-player" || status=1
echo "player: $kind"
exit $status
