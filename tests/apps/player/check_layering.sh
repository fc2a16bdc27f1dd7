#!/usr/bin/env bash
# The player's folders stand on one another in one direction: library, playback and device
# never include a widget, a screen or the shell; widgets never include a screen or the
# shell; the headers beside the folders (Protocol.h) include none of them. Usage: check_layering.sh SOURCE_ROOT (the folder holding apps/). Prints each
# offending include; exit 1 if there is one.
set -u
player="$1/apps/player"
if [ ! -d "$player" ]; then
  echo "check_layering.sh: no folder $player" >&2
  exit 2
fi
status=0

# check FOLDER FORBIDDEN...: no file in apps/player/FOLDER includes one of the FORBIDDEN
# folders, whether by its "player/..." path or by a relative "../..." one.
check() {
  local folder="$1"
  shift
  local forbidden
  forbidden=$(IFS='|'; echo "$*")
  [ -d "$player/$folder" ] || return 0
  if grep -rnE "#[[:space:]]*include[[:space:]]*\"(player/|\.\./)($forbidden)/" "$player/$folder"; then
    echo "$folder/ includes one of $* (above)"
    status=1
  fi
}

check library widgets screens shell
check playback widgets screens shell
check device widgets screens shell
check widgets screens shell
if grep -nE '#[[:space:]]*include[[:space:]]*"(player/|\.\./)?(library|playback|device|widgets|screens|shell)/' \
    "$player"/*.h 2>/dev/null; then
  echo "the headers beside the folders include a folder's file (above)"
  status=1
fi
[ $status -eq 0 ] && echo "player layering: clean"
exit $status
