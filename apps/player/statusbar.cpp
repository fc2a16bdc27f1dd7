#include "statusbar.h"

namespace zelio {

int volumeIndex(int volume) { return volume == 255 ? 150 : 0; }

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
