/*
 * A view drawn entirely by View; activation and timer calls change no state, and onKey only sorts
 * key codes by its return value.
 */
#include "volumeView.h"

namespace zelio {

VolumeView::VolumeView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                       int show)
    : View(title, parent, rect, style, show) {}
int VolumeView::onActivate() { return 0; }
int VolumeView::onTimer(uint32_t) { return 0; }
int VolumeView::onKey(uint32_t keyCode, uint32_t) { return keyCode == 114 || keyCode == 115 ? 0 : 1; }
int VolumeView::onDraw() { return View::onDraw(); }
int VolumeView::onRender() { return View::onRender(); }

}  // namespace zelio
