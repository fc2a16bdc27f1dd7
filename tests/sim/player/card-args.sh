# Sourced by the make-cards.sh scripts of the folders here, after their "set -euo pipefail":
#   check_card_root "WHAT IT MAKES" "$@"
# With --help or -h prints "usage: make-cards.sh ROOT   makes WHAT IT MAKES" and exits 0;
# anything but one existing device root folder exits 2 with one line saying so.
# Every card is made with the same ffmpeg command line: ff ARGS...
check_card_root() {
  local makes=$1
  shift
  if [ $# -eq 1 ] && { [ "$1" = --help ] || [ "$1" = -h ]; }; then
    echo "usage: make-cards.sh ROOT   makes $makes"
    exit 0
  fi
  if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "make-cards.sh: one existing device root folder expected" >&2
    echo "usage: make-cards.sh ROOT (see --help)" >&2
    exit 2
  fi
}
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
