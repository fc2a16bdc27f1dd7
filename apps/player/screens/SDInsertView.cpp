#include "player/screens/SDInsertView.h"

#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"
#include "player/library/mediaprovider.h"
#include "view/Button.h"

namespace zelio {

namespace {
constexpr uint32_t kYesButton = 40;
constexpr uint32_t kNoButton = 41;
constexpr int kYesText = 99;
constexpr int kNoText = 100;
constexpr int kInternalCardQuestion = 134;
constexpr int kExternalCardQuestion = 135;
constexpr int kInternalCard = 1;
constexpr COLORREF kBoxFrame = 0xc8525252;
// The question sits below the card picture, centred above the buttons.
constexpr int kQuestionTop = 134;
}  // namespace

SDInsertView::SDInsertView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                           int show)
    : View(title, parent, rect, style, show) {
  const uint32_t ids[] = {kYesButton, kNoButton};
  const int texts[] = {kYesText, kNoText};
  for (int column = 0; column < 2; ++column) {
    const Rect area = dialog::buttonRect(width(), height(), column);
    mButtons[column] = std::make_unique<Button>(ids[column], nullptr, this, &area, 0);
    mButtons[column]->setTitle(texts[column]);
    mButton[column] = mButtons[column].get();
  }
}

SDInsertView::~SDInsertView() = default;

void SDInsertView::setSDType(int mmc) {
  mSdType = mmc;
  mTitleId = mmc == kInternalCard ? kInternalCardQuestion : kExternalCardQuestion;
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
    Rect question(0, kQuestionTop, width(), height() - dialog::kButtonAreaHeight);
    mCanvas.drawTextResource(mTitleId, question, TEXT_FORMAT_CENTER | TEXT_FORMAT_VCENTER);
  }
  dialog::drawButtonFrames(mCanvas, height());
  mTexture.create(*bitmap);
  return 0;
}

// Redraws when invalid, then draws the texture at the corner, as every plain view.
}  // namespace zelio
