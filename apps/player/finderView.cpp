#include "finderView.h"

namespace zelio {

FinderView::FinderView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                       int show)
    : View(title, parent, rect, style, show) {}
FinderView::~FinderView() = default;
int FinderView::onCreate() { return View::onCreate(); }
int FinderView::onDestroy() { return View::onDestroy(); }
int FinderView::onDraw() { return View::onDraw(); }
int FinderView::onRender() { return View::onRender(); }
int FinderView::onNotify(View*, uint32_t, uint32_t) { return 0; }
int FinderView::onCommand(uint32_t, uint32_t, View*) { return 0; }
int FinderView::onDeviceChange(uint32_t, uint32_t) { return 0; }

}  // namespace zelio
