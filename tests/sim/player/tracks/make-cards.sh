#!/usr/bin/env bash
# The cards of the track, sound and system screen scripts in this folder, made with the
# ffmpeg command line below a device root ROOT (the scripts name them relative to it):
#   ROOT/sim/cards/tones      six tagged one-minute tones (WAV and FLAC, 16 bit / 44.1 kHz) of
#                             the album "Road Tones" and the playlist Road.m3u of three
#   ROOT/sim/cards/wallpaper  a 480 x 800 picture wallpaper.png (blue and yellow halves)
# Usage: make-cards.sh ROOT   (safe to run again; existing cards are made anew)
set -euo pipefail
. "$(dirname "$0")/../card-args.sh"
check_card_root "ROOT/sim/cards/tones and ROOT/sim/cards/wallpaper" "$@"
cards="$1/sim/cards"

tones="$cards/tones"
rm -rf "$tones"
mkdir -p "$tones/Road Tones"
n=0
for tone in "A 220 wav" "B 330 flac" "C 440 wav" "D 550 flac" "E 660 wav" "F 770 flac"; do
  read -r name hz ext <<<"$tone"
  n=$((n + 1))
  codec=(-c:a pcm_s16le)
  [ "$ext" = flac ] && codec=(-c:a flac -sample_fmt s16)
  ff -f lavfi -i "sine=frequency=$hz:sample_rate=44100:duration=60" -ac 2 "${codec[@]}" \
    -metadata "title=Tone $name" -metadata "artist=Zelio Tones" \
    -metadata "album=Road Tones" -metadata "track=$n" -metadata "genre=Test" \
    "$tones/Road Tones/0$n Tone $name.$ext"
done
printf '%s\r\n' "#EXTM3U" "Road Tones/02 Tone B.flac" "Road Tones/03 Tone C.wav" \
  "Road Tones/04 Tone D.flac" >"$tones/Road.m3u"

wallpaper="$cards/wallpaper"
rm -rf "$wallpaper"
mkdir -p "$wallpaper"
ff -f lavfi -i "color=c=0x2040c0:s=480x400" -f lavfi -i "color=c=0xe0c020:s=480x400" \
  -filter_complex vstack -frames:v 1 "$wallpaper/wallpaper.png"
