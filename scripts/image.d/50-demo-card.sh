# A demo memory card for ./scripts/run: a few short tagged tracks with covers, made with
# the ffmpeg command line into sim/cards/demo (a host folder the simulator inserts as a
# card). Made once; a stamp records the version of this step.
set -euo pipefail
card="$ZELIO_IMAGE/sim/cards/demo"
version=1
stamp="$card/.demo-card"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
  exit 0
fi
if ! command -v ffmpeg >/dev/null; then
  echo "50-demo-card: ffmpeg is missing; no demo card" >&2
  exit 0
fi
work=$(mktemp -d "$ZELIO_IMAGE/sim/.demo-card.XXXXXX")
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# Covers: generated test patterns.
ff -f lavfi -i "testsrc2=size=300x300" -frames:v 1 "$work/cover-tones.png"
ff -f lavfi -i "mandelbrot=size=300x300" -frames:v 1 "$work/cover-chords.jpg"
ff -f lavfi -i "smptebars=size=320x320" -frames:v 1 "$work/cover-steps.jpg"

# tone TARGET SECONDS SOURCE COVER TAGS...: one track with its tags and an embedded cover.
tone() {
  local target=$1 seconds=$2 source=$3 cover=$4
  shift 4
  local tags=()
  for tag in "$@"; do tags+=(-metadata "$tag"); done
  mkdir -p "$(dirname "$target")"
  case "$target" in
    *.flac)
      ff -f lavfi -i "$source" -i "$cover" -t "$seconds" -map 0:a -map 1:v -c:a flac \
        -c:v png -disposition:v attached_pic -ar 44100 "${tags[@]}" "$target" ;;
    *.mp3)
      ff -f lavfi -i "$source" -i "$cover" -t "$seconds" -map 0:a -map 1:v -c:a libmp3lame \
        -b:a 128k -c:v mjpeg -disposition:v attached_pic -id3v2_version 3 \
        -metadata:s:v title="Album cover" -metadata:s:v comment="Cover (front)" -ar 44100 \
        "${tags[@]}" "$target" ;;
    *.wav)
      ff -f lavfi -i "$source" -t "$seconds" -ar 44100 "$target" ;;
  esac
}

tones="$work/Zelio Demo/Tones"
tone "$tones/01 Concert A.flac" 8 "sine=frequency=440:sample_rate=44100" "$work/cover-tones.png" \
  "title=Concert A" "artist=Zelio Demo" "album=Tones" "track=1/3" "genre=Test" "date=2026"
tone "$tones/02 Middle C.flac" 7 "sine=frequency=261.63:sample_rate=44100" \
  "$work/cover-tones.png" "title=Middle C" "artist=Zelio Demo" "album=Tones" "track=2/3" \
  "genre=Test" "date=2026"
tone "$tones/03 High E.flac" 6 "sine=frequency=659.25:sample_rate=44100" \
  "$work/cover-tones.png" "title=High E" "artist=Zelio Demo" "album=Tones" "track=3/3" \
  "genre=Test" "date=2026"
cp "$work/cover-tones.png" "$tones/folder.png"

chords="$work/Sample Band/Chords"
tone "$chords/01 Major.mp3" 8 \
  "aevalsrc=0.2*sin(2*PI*261.63*t)+0.2*sin(2*PI*329.63*t)+0.2*sin(2*PI*392*t):s=44100" \
  "$work/cover-chords.jpg" "title=Major" "artist=Sample Band" "album=Chords" "track=1/2" \
  "genre=Ambient" "date=2025"
tone "$chords/02 Minor.mp3" 8 \
  "aevalsrc=0.2*sin(2*PI*220*t)+0.2*sin(2*PI*261.63*t)+0.2*sin(2*PI*329.63*t):s=44100" \
  "$work/cover-chords.jpg" "title=Minor" "artist=Sample Band" "album=Chords" "track=2/2" \
  "genre=Ambient" "date=2025"

tone "$work/Misc/Pink Noise.wav" 5 "anoisesrc=color=pink:amplitude=0.1:sample_rate=44100" ""
tone "$work/Misc/Steps.mp3" 6 "sine=frequency=330:beep_factor=4:sample_rate=44100" \
  "$work/cover-steps.jpg" "title=Steps" "artist=Zelio Demo" "album=Misc" "genre=Test"

rm -f "$work"/cover-*
rm -rf "$card"
mkdir -p "$(dirname "$card")"
mv "$work" "$card"
trap - EXIT
echo "$version" >"$stamp"
