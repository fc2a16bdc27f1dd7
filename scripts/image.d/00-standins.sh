# Stand-ins for the device's commands (mount, umount, sync, reboot, busybox, hifiEmpty):
# under a device root the player's shell finds only these on its PATH.
set -euo pipefail
bin="$ZELIO_IMAGE/system/bin"
mkdir -p "$bin"
install -m 0644 "$ZELIO_SRC/tools/device-bin/.zelio-root.sh" "$bin/.zelio-root.sh"
for tool in "$ZELIO_SRC"/tools/device-bin/*; do
  name=$(basename "$tool")
  case "$name" in *.md|CMakeLists.txt) continue ;; esac
  install -m 0755 "$tool" "$bin/$name"
done
