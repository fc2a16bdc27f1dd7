#!/bin/sh
# Device-image step: packs the texts and images of assets/ into the player's resource file.
# Rendered pictures are cached beside the tools (by content), so a rebuild only renders what
# changed.
set -eu
: "${ZELIO_IMAGE:?}" "${ZELIO_TOOLS:?}" "${ZELIO_SRC:?}"
mkdir -p "$ZELIO_IMAGE/system/zelio/apps"
cache="$ZELIO_TOOLS/../respack-cache"
exec "$ZELIO_TOOLS/respack" --assets "$ZELIO_SRC/assets" \
  --out "$ZELIO_IMAGE/system/zelio/apps/player.data" \
  --cache "$cache" --manifest "$cache/manifest.tsv"
