// The music player: the application object does everything.
#include "party/Memory.h"
#include "player/shell/Player.h"

int main() {
  zelio::tuneAllocator();
  return zelio::gPlayer.main();
}
