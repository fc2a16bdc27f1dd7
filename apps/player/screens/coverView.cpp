#include "player/screens/coverView.h"

#include "player/Protocol.h"
#include "player/library/BitmapFactory.h"
#include "canvas/Canvas.h"
#include "party/GestureDetector.h"
#include "party/Log.h"
#include "party/Message.h"

namespace zelio {

namespace {

constexpr COLORREF kNoImageBackground = 0xc8000000;
constexpr COLORREF kTextColor = 0xffffff;
constexpr int kTextSize = 28;
// A release further than this from the touch-down, sideways, is a swipe.
constexpr int kSwipeDistance = 96;

// The horizontal speed of a touch flag word: its low byte as a signed value (bytes above
// 126 count as negative), 0 when the touch went mostly vertically.
int horizontalSpeed(uint32_t flags) {
  if ((flags & kTouchVerticalFlag) != 0) return 0;
  const int speed = static_cast<int>(flags & kTouchSpeedXMask);
  return speed > 126 ? speed - 256 : speed;
}

}  // namespace

CoverView::CoverView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : View(title, parent, rect, style, show) {}

void CoverView::setImageResoure(int id) {
  if (id < 1) {
    ResType = -1;
    return;
  }
  resId = id;
  ResType = 1;
  invalidateRect(nullptr);
}

void CoverView::setMSkBitmap(MSkBitmap* bitmap) {
  mMSkBitmap = bitmap;
  invalidateRect(nullptr);
}

int CoverView::onDraw() {
  Bitmap* bitmap = beginDraw();
  if (bitmap == nullptr) return 0;
  mCanvas.clear(resId < 1 ? kNoImageBackground : 0);
  mCanvas.setBkMode(TEXT_BK_TRANSPARENT);
  mCanvas.setTextColor(kTextColor);
  mCanvas.setTextSize(kTextSize);
  if (mMSkBitmap != nullptr && !mMSkBitmap->isEmpty()) {
    ZLOGI("mStartX=%d,mStartY=%d", mStartX, mStartY);
    Environment::drawPicture(mCanvas, *mMSkBitmap, mStartX, mStartY);
  } else if (resId > 0 && ResType == 1) {
    mCanvas.drawImageResource(resId, mStartX, mStartY, true);
  }
  mTexture.create(*bitmap);
  return 0;
}

int CoverView::onTouchDown(int x, int y, uint32_t) {
  mTouchDownPoint.set(x, y);
  return 0;
}

int CoverView::onTouchMove(int, int, uint32_t) { return 0; }

int CoverView::onTouchUp(int x, int, uint32_t flags) {
  if (mTouchDownPoint.x > 0) {
    const int dx = x - mTouchDownPoint.x;
    const int speed = horizontalSpeed(flags);
    uint32_t command = PLAYING_IDB_ALBUM_IMAGE;
    if (dx > kSwipeDistance || speed > 0) {
      command = commandParameter(kSwipeCommand, kSwipeRight);
    } else if (dx < -kSwipeDistance || speed < 0) {
      command = commandParameter(kSwipeCommand, kSwipeLeft);
    }
    if (mParent != nullptr) postMessage(mParent, VM_COMMAND, command, toParameter(this));
  }
  ZLOGI("onTouchUp");
  mTouchDownPoint.set(-1, -1);
  return 0;
}

}  // namespace zelio
