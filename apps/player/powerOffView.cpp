/*
 * Provides a view that adds no behaviour of its own: drawing and rendering both go to View.
 */
#include "powerOffView.h"

namespace zelio {

PowerOffView::PowerOffView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                           int show)
    : View(title, parent, rect, style, show) {}
int PowerOffView::onDraw() { return View::onDraw(); }
int PowerOffView::onRender() { return View::onRender(); }

}  // namespace zelio
