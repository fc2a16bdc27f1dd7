#!/usr/bin/env bash
# The device image of a cross build is made by the build machine's tools; its data (code
# pages, width tables, the resource file) is the same for every little-endian CPU. This
# makes the same files with the target's own tools, under the emulator, and compares them
# byte for byte with the image's.
# usage: target_tools_test.sh IMAGE TARGET_TOOLS HOST_TOOLS SOURCE_DIR EMULATOR...
set -euo pipefail
image=$1 tools=$2 hostTools=$3 src=$4
shift 4
emulator=("$@")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"${emulator[@]}" "$tools/zelio-codepage" "$out/codepage" >/dev/null
mkdir -p "$out/cwidth"
"${emulator[@]}" "$tools/widthtable" "$image/system/zelio/font" "$out/cwidth" >/dev/null
# The pictures the host's respack rendered (rsvg-convert runs on the host either way).
cp -a "$hostTools/../respack-cache" "$out/cache"
"${emulator[@]}" "$tools/respack" --assets "$src/assets" --out "$out/player.data" \
  --cache "$out/cache" >/dev/null

status=0
for part in codepage cwidth; do
  if ! diff -r "$image/system/zelio/$part" "$out/$part" >/dev/null; then
    echo "the target's $part differs from the image's" >&2
    status=1
  fi
done
if ! cmp -s "$image/system/zelio/apps/player.data" "$out/player.data"; then
  echo "the target's resource file differs from the image's" >&2
  status=1
fi
count=$(find "$out/codepage" "$out/cwidth" -type f | wc -l)
echo "$((count + 1)) files compared"
exit $status
