#include "player/screens/messageView.h"

#include "player/widgets/ScreenDraw.h"
#include "canvas/Canvas.h"
#include "party/MessageQueue.h"
#include "view/Button.h"

namespace zelio {

namespace {

constexpr uint32_t kStyleTwoButtons = 1;
constexpr int kButtonRowHeight = 72;
constexpr int kYesText = 99;
constexpr int kNoText = 100;
constexpr COLORREF kShade = 0xc8000000;
constexpr COLORREF kFrame = 0xff525252;
constexpr int kTextSize = 28;
// Questions drawn under a warning sign.
constexpr int kWarningTextA = 134;
constexpr int kWarningTextB = 135;
constexpr int kWarningImage = 2132;
// The sign's corner from the dialog's middle: centred across, its top above the middle.
constexpr int kWarningImageLeft = 74;
constexpr int kWarningImageUp = 94;
constexpr int kWarningTextDown = 134;

}  // namespace

MessageView::MessageView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                         int show)
    : View(title, parent, rect, style, show) {
  mResult = VIEW_ID_NO;
  if ((style & kStyleTwoButtons) == 0) return;
  const int w = width();
  const int h = height();
  const Rect yes(2, h - kButtonRowHeight, 201, h - 8);
  Rect no = yes;
  no.offset(w / 2, 0);
  mButtons[0] = std::make_unique<Button>(VIEW_ID_YES, L"yes", this, &yes, 0);
  mButtons[1] = std::make_unique<Button>(VIEW_ID_NO, L"NO", this, &no, 0);
  mButtons[0]->setTitle(kYesText);
  mButtons[1]->setTitle(kNoText);
  mButton[0] = mButtons[0].get();
  mButton[1] = mButtons[1].get();
}

MessageView::~MessageView() = default;

void MessageView::setTextId(int titleId, int contentId1, int contentId2) {
  mTitleId = titleId;
  mContentId1 = contentId1;
  mContentId2 = contentId2;
  invalidateRect(nullptr);
}

int MessageView::onCommand(uint32_t id, uint32_t, View*) {
  if (id == VIEW_ID_YES || id == VIEW_ID_NO) mResult = static_cast<int>(id);
  postMessage(this, VM_DESTROY, 0, 0);
  return 0;
}

int MessageView::onDestroy() {
  mButton[0] = mButton[1] = nullptr;
  mButtons[0].reset();
  mButtons[1].reset();
  // Ends the modal loop that shows the dialog with the answer.
  postMessage(this, VM_QUIT, static_cast<uint32_t>(mResult), 0);
  return 0;
}

int MessageView::onDraw() {
  Bitmap* bitmap = beginDraw();
  if (bitmap == nullptr) return 0;
  const int w = width();
  const int h = height();
  mCanvas.clear(kShade);
  frameRectColor(mCanvas, Rect(0, 0, w, h), kFrame);
  frameRectColor(mCanvas, Rect(1, 1, w - 1, h - 1), kFrame);
  fillRectColor(mCanvas, Rect(2, 2, w - 2, h - 2), kShade);

  mCanvas.setBkMode(TEXT_BK_TRANSPARENT);
  mCanvas.setTextColor(0xffffffff);
  mCanvas.setTextSize(kTextSize);
  Rect textArea(0, 0, w, h - kButtonRowHeight);
  if (mTitleId == kWarningTextA || mTitleId == kWarningTextB) {
    mCanvas.drawImageResource(kWarningImage, w / 2 - kWarningImageLeft, h / 2 - kWarningImageUp,
                              true);
    textArea.top += kWarningTextDown;
  }
  if (mTitleId != 0) {
    mCanvas.drawTextResource(mTitleId, textArea, TEXT_FORMAT_CENTER | TEXT_FORMAT_VCENTER);
  }
  frameRectColor(mCanvas, Rect(0, h - 73, 205, h), kFrame);
  frameRectColor(mCanvas, Rect(205, h - 73, 205 + 210, h), kFrame);
  mTexture.create(*bitmap);
  return 0;
}

}  // namespace zelio
