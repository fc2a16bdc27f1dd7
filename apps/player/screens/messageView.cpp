/*
 * Draws the yes/no dialog and turns a press into its answer. onCommand records the answer and
 * requests destruction, and onDestroy then posts mResult with the quit message. onDraw paints into
 * a bitmap and builds the texture from it at the end.
 */
#include "player/screens/messageView.h"

#include "player/widgets/ScreenDraw.h"
#include "canvas/Canvas.h"
#include "party/MessageQueue.h"
#include "view/Button.h"

namespace zelio {

namespace {

constexpr uint32_t kStyleTwoButtons = 1;
constexpr int kButtonRowHeight = 72;

}  // namespace

MessageView::MessageView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                         int show)
    : View(title, parent, rect, style, show) {
  mResult = VIEW_ID_NO;
  // Without the two-button style no buttons are made and the mButton pointers stay null.
  if ((style & kStyleTwoButtons) == 0) return;
  mChildren.adopt(mButton[0], makeDialogButton(this, 0, VIEW_ID_YES, L"yes", dialog::kYesText));
  mChildren.adopt(mButton[1], makeDialogButton(this, 1, VIEW_ID_NO, L"NO", dialog::kNoText));
}

void MessageView::setTextId(int titleId, int contentId1, int contentId2) {
  mTitleId = titleId;
  mContentId1 = contentId1;
  mContentId2 = contentId2;
  invalidateRect(nullptr);
}

int MessageView::onCommand(uint32_t id, uint32_t, View*) {
  // Any other command also closes the dialog, but leaves mResult at its earlier value, which is NO
  // at first.
  if (id == VIEW_ID_YES || id == VIEW_ID_NO) mResult = static_cast<int>(id);
  postMessage(this, VM_DESTROY, 0, 0);
  return 0;
}

int MessageView::onDestroy() {
  mChildren.clear();
  // Ends the modal loop that shows the dialog with the answer.
  postMessage(this, VM_QUIT, static_cast<uint32_t>(mResult), 0);
  return 0;
}

int MessageView::onDraw() {
  Bitmap* bitmap = beginDraw();
  if (bitmap == nullptr) return 0;
  const int w = width();
  const int h = height();
  dialog::drawBackground(mCanvas, w, h, dialog::kButtonFrame);
  mCanvas.setBkMode(TEXT_BK_TRANSPARENT);
  mCanvas.setTextColor(0xffffffff);
  mCanvas.setTextSize(dialog::kTextSize);
  // The button row is kept out of the text area: a dialog 400 high without a card image centres
  // its title in the top 328 pixels.
  Rect textArea(0, 0, w, h - kButtonRowHeight);
  if (mTitleId == dialog::kInternalCardQuestion || mTitleId == dialog::kExternalCardQuestion) {
    dialog::drawCardImage(mCanvas, w, h);
    textArea.top += dialog::kQuestionTop;
  }
  if (mTitleId != 0) {
    mCanvas.drawTextResource(mTitleId, textArea, TEXT_FORMAT_CENTER | TEXT_FORMAT_VCENTER);
  }
  dialog::drawButtonFrames(mCanvas, h);
  mTexture.create(*bitmap);
  return 0;
}

}  // namespace zelio
