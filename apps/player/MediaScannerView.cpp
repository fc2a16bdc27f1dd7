/*
 * Leaves creation, destruction, drawing and rendering to View and answers the other events with
 * fixed values: 0 for activation, inactivation, keys and notifications, -1 for the three touch
 * events. The fixed answers ignore their arguments and change no state, so they may come in any
 * order.
 */
#include "MediaScannerView.h"

namespace zelio {

MediaScannerView::MediaScannerView(const WCHAR* title, View* parent, const Rect* rect,
                                   uint32_t style, int show)
    : View(title, parent, rect, style, show) {}
void MediaScannerView::resetScannerProgress() {}
int MediaScannerView::onCreate() { return View::onCreate(); }
int MediaScannerView::onDestroy() { return View::onDestroy(); }
int MediaScannerView::onActivate() { return 0; }
int MediaScannerView::onInactivate() { return 0; }
int MediaScannerView::onNotify(View*, uint32_t, uint32_t) { return 0; }
int MediaScannerView::onKey(uint32_t, uint32_t) { return 0; }
int MediaScannerView::onTouchDown(int, int, uint32_t) { return -1; }
int MediaScannerView::onTouchMove(int, int, uint32_t) { return -1; }
int MediaScannerView::onTouchUp(int, int, uint32_t) { return -1; }
int MediaScannerView::onDraw() { return View::onDraw(); }
int MediaScannerView::onRender() { return View::onRender(); }

}  // namespace zelio
