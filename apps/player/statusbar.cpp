/*
 * Maps a volume of 0 to 255 to an index of 0 to 150; the view's own methods forward to View,
 * return 0 or do nothing.
 */
#include "statusbar.h"

namespace zelio {

// The ranges join without a gap: 104 gives 11, 113 gives 14, 125 gives 20 and 126 gives 21.
int volumeIndex(int volume) {
  if (volume < 0 || volume > 255) return -1;
  if (volume < 62) return 0;
  if (volume <= 104) return (volume - 62) / 4 + 1;
  if (volume <= 113) return (volume - 104) / 3 + 11;
  if (volume <= 125) return (volume - 113) / 2 + 14;
  if (volume <= 254) return volume - 105;
  return 150;
}

Statusbar::Statusbar(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : View(title, parent, rect, style, show) {}
int Statusbar::onCreate() { return View::onCreate(); }
int Statusbar::onDraw() { return View::onDraw(); }
int Statusbar::onRender() { return View::onRender(); }
int Statusbar::onTimer(uint32_t) { return 0; }
int Statusbar::onDeviceChange(uint32_t, uint32_t) { return 0; }
void Statusbar::setEqstatus() {}
void Statusbar::setVolumeIndex() {}

}  // namespace zelio
