# The framebuffer stand-in: a regular file with room for two 480 x 800 frames of 32-bit
# pixels. The player presents frames into it and records the latest in fb0.state
# (format in platform/surface/include/SurfaceEngine.h).
set -euo pipefail
fb="$ZELIO_IMAGE/dev/graphics/fb0"
mkdir -p "$(dirname "$fb")"
if [ ! -f "$fb" ] || [ "$(stat -c %s "$fb")" -ne 3072000 ]; then
  rm -f "$fb"
  truncate -s 3072000 "$fb"
fi
