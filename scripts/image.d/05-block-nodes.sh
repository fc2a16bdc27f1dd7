# Block nodes the device always has: the first partition of the built-in mmc device, whose
# presence the card-copy write-back checks before it touches a card.
set -euo pipefail
mkdir -p "$ZELIO_IMAGE/dev/block"
[ -e "$ZELIO_IMAGE/dev/block/mmcblk0p1" ] || : > "$ZELIO_IMAGE/dev/block/mmcblk0p1"
