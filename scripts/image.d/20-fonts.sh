# The three TrueType faces (built from Debian's font packages) and the ten character
# width tables measured on them. Building the faces takes a while, so it is skipped when
# the faces exist and were made by the current builder.
set -euo pipefail
fonts="$ZELIO_IMAGE/system/zelio/font"
widths="$ZELIO_IMAGE/system/zelio/cwidth"
mkdir -p "$fonts" "$widths"
builder="$ZELIO_SRC/tools/fonts/build_fonts.py"
stamp="$fonts/.builder"
want=$(sha256sum "$builder" | cut -d' ' -f1)
have=""
[ -f "$stamp" ] && have=$(cat "$stamp")
if [ "$have" != "$want" ] || [ ! -f "$fonts/msyh.ttf" ] || [ ! -f "$fonts/arial.ttf" ] ||
  [ ! -f "$fonts/DroidSansFallback.ttf" ]; then
  rm -f "$stamp"
  /usr/bin/python3 "$builder" "$fonts"
  echo "$want" >"$stamp"
fi
"$ZELIO_TOOLS/widthtable" "$fonts" "$widths"
