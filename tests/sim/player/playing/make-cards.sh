#!/usr/bin/env bash
# The card of the now-playing scripts in this folder, made with the ffmpeg command line below
# a device root ROOT (the scripts name it relative to it):
#   ROOT/sim/cards/transport/Tones  three tagged one-minute tones (FLAC, 16 bit / 44.1 kHz),
#                                   titles "Alpha Tone" (500 Hz), "Bravo Tone" (600 Hz) and
#                                   "Charlie Tone" (700 Hz) of the album "Transport Tones"
#   ROOT/sim/cards/transport/Marks  Marks.flac, 36 s, and its CUE sheet of three tracks
#                                   starting at 0, 6 and 26 s: "Delta Mark" (300 Hz fading
#                                   into 400 Hz over its 6 s: the share of 400 Hz tells the
#                                   place in it), "Echo Mark" (1000 Hz for its first second,
#                                   then 1200 Hz), "Foxtrot Mark" (1400 Hz)
# All tracks sorted by title play in that order. Usage: make-cards.sh ROOT (safe to run
# again; the card is made anew).
set -euo pipefail
. "$(dirname "$0")/../card-args.sh"
check_card_root "ROOT/sim/cards/transport" "$@"
card="$1/sim/cards/transport"
sine() { echo "sine=frequency=$1:sample_rate=44100:duration=$2"; }

rm -rf "$card"
mkdir -p "$card/Tones" "$card/Marks"
n=0
for tone in "Alpha 500" "Bravo 600" "Charlie 700"; do
  read -r name hz <<<"$tone"
  n=$((n + 1))
  ff -f lavfi -i "$(sine "$hz" 60)" -ac 2 -c:a flac -sample_fmt s16 \
    -metadata "title=$name Tone" -metadata "artist=Zelio Tones" \
    -metadata "album=Transport Tones" -metadata "track=$n" -metadata "genre=Test" \
    "$card/Tones/0$n $name.flac"
done

# The CUE album: one file, the sheet's lines ending with CR LF.
fade="0.125*((1-t/6)*sin(2*PI*300*t)+t/6*sin(2*PI*400*t))"
ff -f lavfi -i "aevalsrc=$fade:s=44100:d=6" -f lavfi -i "$(sine 1000 1)" \
  -f lavfi -i "$(sine 1200 19)" -f lavfi -i "$(sine 1400 10)" \
  -filter_complex "[0:a][1:a][2:a][3:a]concat=n=4:v=0:a=1" \
  -ac 2 -c:a flac -sample_fmt s16 -metadata "title=Marks" -metadata "artist=Zelio Marks" \
  -metadata "album=Marks" "$card/Marks/Marks.flac"
{
  printf 'PERFORMER "Zelio Marks"\r\nTITLE "Marks"\r\nFILE "Marks.flac" WAVE\r\n'
  number=1
  for mark in "Delta 00:00" "Echo 00:06" "Foxtrot 00:26"; do
    read -r title at <<<"$mark"
    printf '  TRACK %02d AUDIO\r\n    TITLE "%s Mark"\r\n' "$number" "$title"
    printf '    PERFORMER "Zelio Marks"\r\n    INDEX 01 %s:00\r\n' "$at"
    number=$((number + 1))
  done
} >"$card/Marks/Marks.cue"
