#include "player/screens/SDInsertView.h"

#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"
#include "player/library/mediaprovider.h"
#include "view/Button.h"

namespace zelio {

namespace {
constexpr uint32_t kYesButton = 40;
constexpr uint32_t kNoButton = 41;
constexpr int kInternalCard = 1;
constexpr COLORREF kBoxFrame = 0xc8525252;
}  // namespace

SDInsertView::SDInsertView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                           int show)
    : View(title, parent, rect, style, show) {
  mChildren.adopt(mButton[0], makeDialogButton(this, 0, kYesButton, nullptr, dialog::kYesText));
  mChildren.adopt(mButton[1], makeDialogButton(this, 1, kNoButton, nullptr, dialog::kNoText));
}

void SDInsertView::setSDType(int mmc) {
  mSdType = mmc;
  mTitleId = mmc == kInternalCard ? dialog::kInternalCardQuestion : dialog::kExternalCardQuestion;
  invalidateRect(nullptr);
}

int SDInsertView::onCommand(uint32_t id, uint32_t, View*) {
  if (id == kYesButton) {
    gmediaprovider.externVolumeScanner(mSdType == kInternalCard ? "/mnt/firstsd"
                                                                : "/mnt/external_sd");
  }
  gPlayer.hideSDInsertView();
  return 0;
}

int SDInsertView::onDraw() {
  Bitmap* bitmap = beginDraw();
  if (bitmap == nullptr) return 0;
  dialog::drawBackground(mCanvas, width(), height(), kBoxFrame);
  dialog::drawCardImage(mCanvas, width(), height());
  if (mTitleId > 0) {
    mCanvas.setBkMode(TEXT_BK_TRANSPARENT);
    mCanvas.setTextColor(0xffffff);
    mCanvas.setTextSize(dialog::kTextSize);
    Rect question(0, dialog::kQuestionTop, width(), height() - dialog::kButtonAreaHeight);
    mCanvas.drawTextResource(mTitleId, question, TEXT_FORMAT_CENTER | TEXT_FORMAT_VCENTER);
  }
  dialog::drawButtonFrames(mCanvas, height());
  mTexture.create(*bitmap);
  return 0;
}

// Redraws when invalid, then draws the texture at the corner, as every plain view.
}  // namespace zelio
