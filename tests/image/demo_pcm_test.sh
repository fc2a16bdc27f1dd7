#!/usr/bin/env bash
# The demo card's tracks through the media engine (zelio-capture), equaliser off and on
# (the Rock preset), by the build machine's engine and by the target's under the emulator:
# the lossless formats (FLAC, WAV, and the CUE album's FLAC) give the same samples, where
# the engine's own arithmetic makes every one of them; the lossy ones (MP3, AAC, Vorbis)
# differ only by their decoders' per-CPU rounding, held to -90 dBFS. The build machine's
# engine runs at its baseline (ZELIO_SIMD=baseline): without the fused multiply-adds its
# 32-bit equaliser takes where the CPU has them, which the device's ARMv7 has not.
# usage: demo_pcm_test.sh IMAGE TARGET_TOOLS HOST_TOOLS EMULATOR...
set -euo pipefail
image=$1 tools=$2 hostTools=$3
shift 3
emulator=("$@")
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
rock=(-2 3 4 1 -2 -2 0 0 4 4)
status=0
count=0
while IFS= read -r -d '' track; do
  for eq in off on; do
    levels=()
    [ $eq = on ] && levels=("${rock[@]}")
    ZELIO_SIMD=baseline "$hostTools/zelio-capture" "$track" "$out/host.wav" "${levels[@]}" 2>/dev/null
    "${emulator[@]}" "$tools/zelio-capture" "$track" "$out/target.wav" "${levels[@]}" 2>/dev/null
    result=$(python3 "$here/pcm_compare.py" "$out/host.wav" "$out/target.wav") || status=1
    case "$track" in
      *.flac|*.wav) [ "$result" = same ] || status=1 ;;
      *) [ "$result" = same ] || awk -v r="${result% dBFS}" 'BEGIN { exit !(r < -90) }' || status=1 ;;
    esac
    echo "${track#"$image/sim/cards/demo/"}, equaliser $eq: $result"
    count=$((count + 1))
  done
done < <(find "$image/sim/cards/demo" -type f \( -name '*.flac' -o -name '*.mp3' -o -name '*.m4a' \
  -o -name '*.ogg' -o -name '*.wav' \) -print0 | sort -z)
[ $count -gt 0 ] || { echo "no tracks on the demo card" >&2; status=1; }
exit $status
