/*
 * Remembers which card the question is about and leaves drawing and rendering to View. Commands
 * are answered with 0 and change nothing.
 */
#include "SDInsertView.h"

namespace zelio {

SDInsertView::SDInsertView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                           int show)
    : View(title, parent, rect, style, show) {}
void SDInsertView::setSDType(int mmc) { mSdType = mmc; }
int SDInsertView::onCommand(uint32_t, uint32_t, View*) { return 0; }
int SDInsertView::onDraw() { return View::onDraw(); }
int SDInsertView::onRender() { return View::onRender(); }

}  // namespace zelio
