// The music player: the application object does everything.
#include "player/shell/Player.h"

int main() { return zelio::gPlayer.main(); }
