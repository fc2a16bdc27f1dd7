#!/usr/bin/env bash
# The platform layers stand on their own: nothing under platform/ includes a framework
# header (base/) or links the framework's library. Prints each offence; exit 1 if any.
set -u
platform="$1/platform"
status=0
if grep -rnE '#[[:space:]]*include[[:space:]]*"(party|canvas|util|view)/' "$platform"; then
  echo "platform code includes framework headers (above)"
  status=1
fi
if grep -rnE 'zelio_base|zelio_player|PROJECT_SOURCE_DIR\}/(base|apps)' \
    --include=CMakeLists.txt "$platform"; then
  echo "platform build files use the framework (above)"
  status=1
fi
[ $status -eq 0 ] && echo "platform layering: clean"
exit $status
