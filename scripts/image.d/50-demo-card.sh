# The demo memory card of ./scripts/run: a few minutes of real, freely licensed music from
# Debian packages, cut into short excerpts with the ffmpeg command line, in every format the
# player plays (FLAC 16 and 24 bit, MP3, WAV, M4A/AAC, Ogg Vorbis), tagged, with covers drawn
# by ffmpeg's filters (embedded in some files, folder pictures for others, none for one),
# one album as a single FLAC file with its CUE sheet and one M3U playlist. The card is the
# host folder sim/cards/demo, which the simulator puts in the external slot
# (/mnt/external_sd). Made once; the stamp records the version of this step.
#
#   singularity-music  Endgame: Singularity soundtrack, Maxstack, CC BY-SA 3.0
#   asc-music          Advanced Strategic Command music, Michael Kievernagel, GPL-2+
#   fb-music-high      Frozen Bubble two-player music, Matthias Le Bidan, GPL-2+
set -euo pipefail
card="$ZELIO_IMAGE/sim/cards/demo"
version=5
stamp="$card/.demo-card"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
  exit 0
fi
if ! command -v ffmpeg >/dev/null; then
  echo "50-demo-card: ffmpeg is missing; no demo card" >&2
  exit 0
fi
singularity=/usr/share/games/singularity/music
asc=/usr/share/games/asc/music
bubble=/usr/share/games/frozen-bubble/snd/frozen-mainzik-2p.xm
for source in "$singularity/Awakening.ogg" "$asc/frontiers.mp3" "$bubble"; do
  if [ ! -f "$source" ]; then
    echo "50-demo-card: $source is missing (scripts/packages.txt installs it); no demo card" >&2
    exit 0
  fi
done
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
mkdir -p "$ZELIO_IMAGE/sim"
work=$(mktemp -d "$ZELIO_IMAGE/sim/.demo-card.XXXXXX")
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# The same sources give the same card every time (a fixed gradient seed and Ogg stream
# serial), so the screenshots of two builds can be compared.
# cover OUT SOURCE TEXT SIZE: a 500 x 500 picture of a video source with a title in its upper
# part: below the status bar on the now-playing screen, clear of the album grid's name along
# the bottom.
cover() {
  local text="drawtext=fontfile=$font:text='$3':fontcolor=white:fontsize=$4"
  text+=":box=1:boxcolor=black@0.55:boxborderw=14:x=(w-text_w)/2:y=90"
  ff -f lavfi -i "$2" -vf "$text" -frames:v 1 "$1"
}
cover "$work/singularity.jpg" "mandelbrot=size=500x500:start_scale=0.4:start_x=-0.745:start_y=0.11" \
  "Endgame\: Singularity" 34
cover "$work/asc.jpg" "gradients=size=500x500:c0=0x12325a:c1=0xd07a1e:c2=0x1e7a4c:speed=0.02:seed=1" \
  "Advanced Strategic Command" 27

# [bits=24] excerpt OUT SOURCE START SECONDS COVER|- TAG...: one tagged clip fading in and
# out, its format by the extension of OUT (FLAC in 16 bits at 44.1 kHz, or 24 bits at
# 48 kHz with bits=24); COVER (or - for none) is embedded.
excerpt() {
  local out=$1 source=$2 start=$3 seconds=$4 picture=$5
  shift 5
  local tags=() codec=()
  for tag in "$@"; do tags+=(-metadata "$tag"); done
  local fade="afade=t=in:d=1,afade=t=out:st=$((seconds - 2)):d=2"
  local inputs=(-ss "$start" -t "$seconds" -i "$source")
  local maps=(-map 0:a)
  if [ "$picture" != - ]; then
    inputs+=(-i "$picture")
    maps+=(-map 1:v -disposition:v attached_pic)
  fi
  case "$out" in
    *.flac) if [ "${bits:-16}" = 24 ]; then
      codec=(-c:a flac -sample_fmt s32 -bits_per_raw_sample 24 -ar 48000)
    else
      codec=(-c:a flac -sample_fmt s16 -ar 44100)
    fi ;;
    *.mp3) codec=(-c:a libmp3lame -b:a 192k -ar 44100 -id3v2_version 3) ;;
    *.m4a) codec=(-c:a aac -b:a 160k -ar 44100) ;;
    *.ogg) codec=(-c:a libvorbis -q:a 5 -ar 44100 -fflags +bitexact) ;;  # a fixed stream serial
    *.wav) codec=(-c:a pcm_s16le -ar 44100) ;;
  esac
  [ "$picture" = - ] || codec+=(-c:v copy)
  mkdir -p "$(dirname "$out")"
  ff "${inputs[@]}" "${maps[@]}" -map_metadata -1 -af "$fade" "${codec[@]}" "${tags[@]}" "$out"
}

# Endgame: Singularity: one format per track, covers embedded, the folder picture for the
# formats without one.
album="$work/Maxstack/Endgame Singularity"
tags=("artist=Maxstack" "album=Endgame: Singularity" "genre=Soundtrack" "date=2012")
excerpt "$album/01 Awakening.flac" "$singularity/Awakening.ogg" 20 30 "$work/singularity.jpg" \
  "title=Awakening" "track=1/6" "${tags[@]}"
bits=24 excerpt "$album/02 Coherence.flac" "$singularity/Coherence.ogg" 30 30 "$work/singularity.jpg" \
  "title=Coherence" "track=2/6" "${tags[@]}"
excerpt "$album/03 Inevitable.mp3" "$singularity/Inevitable.ogg" 30 30 "$work/singularity.jpg" \
  "title=Inevitable" "track=3/6" "${tags[@]}"
excerpt "$album/04 Nebula.m4a" "$singularity/Nebula.ogg" 40 30 "$work/singularity.jpg" \
  "title=Nebula" "track=4/6" "${tags[@]}"
excerpt "$album/05 Orbital Elevator.ogg" "$singularity/Orbital Elevator.ogg" 30 30 - \
  "title=Orbital Elevator" "track=5/6" "${tags[@]}"
excerpt "$album/06 Through Space.wav" "$singularity/Through Space.ogg" 30 20 - \
  "title=Through Space" "track=6/6" "${tags[@]}"
cp "$work/singularity.jpg" "$album/folder.jpg"

# Advanced Strategic Command: three excerpts in one FLAC file, split by its CUE sheet
# (lines end with CR LF, as the sheet reader expects).
asc_album="$work/Michael Kievernagel/Advanced Strategic Command"
mkdir -p "$asc_album"
ff -ss 60 -t 35 -i "$asc/frontiers.mp3" -ss 40 -t 35 -i "$asc/machine_wars.mp3" \
  -ss 30 -t 35 -i "$asc/time_to_strike.mp3" -filter_complex \
  "[0:a]afade=t=out:st=33:d=2[a];[1:a]afade=t=out:st=33:d=2[b];[2:a]afade=t=out:st=33:d=2[c];[a][b][c]concat=n=3:v=0:a=1" \
  -map_metadata -1 -c:a flac -sample_fmt s16 -ar 44100 -metadata "title=Advanced Strategic Command" \
  -metadata "artist=Michael Kievernagel" -metadata "album=Advanced Strategic Command" \
  -metadata "genre=Soundtrack" -metadata "date=2002" "$asc_album/Advanced Strategic Command.flac"
{
  printf 'REM GENRE Soundtrack\r\nREM DATE 2002\r\n'
  printf 'PERFORMER "Michael Kievernagel"\r\nTITLE "Advanced Strategic Command"\r\n'
  printf 'FILE "Advanced Strategic Command.flac" WAVE\r\n'
  number=1
  for title in "Frontiers" "Machine Wars" "Time to Strike"; do
    printf '  TRACK %02d AUDIO\r\n    TITLE "%s"\r\n' "$number" "$title"
    printf '    PERFORMER "Michael Kievernagel"\r\n    INDEX 01 %02d:%02d:00\r\n' \
      $(((number - 1) * 35 / 60)) $(((number - 1) * 35 % 60))
    number=$((number + 1))
  done
} >"$asc_album/Advanced Strategic Command.cue"
cp "$work/asc.jpg" "$asc_album/cover.jpg"

# Frozen Bubble: a tracker module rendered to MP3, tagged, no cover at all (the player
# shows its default picture).
excerpt "$work/Frozen Bubble/Frozen Bubble Theme.mp3" "$bubble" 0 45 - \
  "title=Two Players" "artist=Matthias Le Bidan" "album=Frozen Bubble" "track=1/1" \
  "genre=Game" "date=2002"

# A playlist across the folders, with the device paths of the external card.
{
  for track in "Maxstack/Endgame Singularity/01 Awakening.flac" \
    "Frozen Bubble/Frozen Bubble Theme.mp3" "Maxstack/Endgame Singularity/04 Nebula.m4a" \
    "Michael Kievernagel/Advanced Strategic Command/Advanced Strategic Command.flac"; do
    printf '/mnt/external_sd/%s\r\n' "$track"
  done
} >"$work/Demo Mix.m3u"

cat >"$work/CREDITS.txt" <<'EOF'
The music on this card is cut from Debian packages, unchanged except for the excerpts,
fades and formats:

Maxstack/Endgame Singularity: from singularity-music, the soundtrack of Endgame:
Singularity, (C) 2007-2008, 2012 Max McCracken, licensed under Creative Commons
Attribution-ShareAlike 3.0 (http://creativecommons.org/licenses/by-sa/3.0/).

Michael Kievernagel/Advanced Strategic Command: from asc-music, (C) 2002 Michael
Kievernagel, licensed under the GNU General Public License, version 2 or later.

Frozen Bubble: from fb-music-high, by Matthias Le Bidan, licensed under the GNU General
Public License, version 2 or later.

The covers are drawn by ffmpeg's filters. The full texts of the licences are in
/usr/share/doc/singularity-music/copyright and /usr/share/common-licenses/GPL-2.
EOF

rm -f "$work"/singularity.jpg "$work"/asc.jpg
rm -rf "$card"
mkdir -p "$(dirname "$card")"
mv "$work" "$card"
trap - EXIT
echo "$version" >"$stamp"
