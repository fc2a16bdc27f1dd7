// The music player: the application object does everything.
#include "Player.h"

int main() { return zelio::gPlayer.main(); }
