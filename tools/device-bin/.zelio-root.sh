# Shared by the command stand-ins of the device image: device paths (absolute paths as
# the player names them) resolve below the device root $ZELIO_ROOT. The stand-ins never
# act on the host's own tree, so they refuse to run without a root.
if [ -z "${ZELIO_ROOT:-}" ]; then
  echo "${0##*/}: this stand-in only runs below a device root (ZELIO_ROOT)" >&2
  exit 1
fi
ZELIO_ROOT=${ZELIO_ROOT%/}

# zelio_host PATH: the host path of a device path (other paths are returned unchanged).
zelio_host() {
  case "$1" in
    "$ZELIO_ROOT" | "$ZELIO_ROOT"/*) printf '%s' "$1" ;;
    /*) printf '%s' "$ZELIO_ROOT$1" ;;
    *) printf '%s' "$1" ;;
  esac
}

zelio_mounts="$ZELIO_ROOT/proc/mounts"
