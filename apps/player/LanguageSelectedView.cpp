/*
 * Passes creation, drawing and rendering straight to View and answers each notification with 0
 * without looking at it, so it holds no state of its own.
 */
#include "LanguageSelectedView.h"

namespace zelio {

LanguageSelectedView::LanguageSelectedView(const WCHAR* title, View* parent, const Rect* rect,
                                           uint32_t style, int show)
    : View(title, parent, rect, style, show) {}
int LanguageSelectedView::onCreate() { return View::onCreate(); }
int LanguageSelectedView::onNotify(View*, uint32_t, uint32_t) { return 0; }
int LanguageSelectedView::onDraw() { return View::onDraw(); }
int LanguageSelectedView::onRender() { return View::onRender(); }

}  // namespace zelio
