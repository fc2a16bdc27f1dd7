# The language code page tables, generated from the system's iconv.
set -euo pipefail
"$ZELIO_TOOLS/zelio-codepage" "$ZELIO_IMAGE/system/zelio/codepage"
