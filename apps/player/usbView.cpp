/*
 * A view with no look of its own: creation, drawing and rendering go straight to View, while the
 * activation, touch, timer and device-change handlers return 0 and change no state.
 */
#include "usbView.h"

namespace zelio {

USBView::USBView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : View(title, parent, rect, style, show) {}
int USBView::onCreate() { return View::onCreate(); }
int USBView::onActivate() { return 0; }
int USBView::onInactivate() { return 0; }
int USBView::onDraw() { return View::onDraw(); }
int USBView::onRender() { return View::onRender(); }
int USBView::onTouchDown(int, int, uint32_t) { return 0; }
int USBView::onTouchUp(int, int, uint32_t) { return 0; }
int USBView::onTimer(uint32_t) { return 0; }
int USBView::onDeviceChange(uint32_t, uint32_t) { return 0; }

}  // namespace zelio
