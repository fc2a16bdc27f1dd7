/*
 * A View that keeps the three text ids handed to setTextId, one for the title and two for the
 * content. Commands are answered with 0; teardown and drawing are left to View.
 */
#include "messageView.h"

namespace zelio {

MessageView::MessageView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                         int show)
    : View(title, parent, rect, style, show) {}
void MessageView::setTextId(int titleId, int contentId1, int contentId2) {
  mTitleId = titleId;
  mContentId1 = contentId1;
  mContentId2 = contentId2;
}
int MessageView::onCommand(uint32_t, uint32_t, View*) { return 0; }
int MessageView::onDestroy() { return View::onDestroy(); }
int MessageView::onDraw() { return View::onDraw(); }
int MessageView::onRender() { return View::onRender(); }

}  // namespace zelio
