/*
 * Draws one line of text into the view's texture and lets a finger slide text that does not fit.
 * setTitle measures the text, and that extent later decides whether a touch captures and how far
 * cartoonDrag may move the start. A drag changes the start and raises a flag; the next onDraw
 * consumes the flag and paints at the new position.
 */
#include "view/StaticView.h"

#include <cstring>

#include "canvas/Canvas.h"
#include "party/Charset.h"
#include "party/Log.h"
#include "party/Mutex.h"
#include "party/Session.h"

namespace zelio {

namespace {
constexpr int kSingleLineFormat = 2080;  // single line, vertically centred, clipped
}

StaticView::StaticView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : View(nullptr, parent, rect, style, show) {
  // The base gets a null title because measuring needs mColor and mTextSize, which are initialised
  // only after the View constructor has run.
  if (title != nullptr) StaticView::setTitle(title);
}

StaticView::~StaticView() {
  if (getCapture() == this) releaseCapture();  // a drag may outlive the label
}

void StaticView::measureTitle(const WCHAR* title) {
  mTitlePaintExtent.set(0, 0);
  if (title == nullptr) return;
  AutoLock lock(gSessionLocal.mCanvasMutex);
  mCanvas.setTextColor(mColor);
  mCanvas.setTextSize(mTextSize);
  mCanvas.getTextExtentPoint(title, -1, mTitlePaintExtent);
}

int StaticView::setTitle(const WCHAR* title) {
  measureTitle(title);
  mTitlePaintStartX = 0;
  // View::setTitle returns early for null without invalidating, so this call is what makes a
  // cleared label redraw.
  invalidateRect(nullptr);
  return View::setTitle(title);
}

void StaticView::setTextString(const char* text) {
  if (text == nullptr) {
    setTitle(nullptr);
    return;
  }
  WCHAR wide[kMultiByteTextChars + 1] = {};
  const unsigned codePage = Charset::isTextUtf8(text) ? Charset::kCodePageUtf8 : 0;
  const int count = Charset::multiByteToWideChar(codePage, text, static_cast<int>(strlen(text)),
                                                 wide, kMultiByteTextChars);
  // A failed or empty conversion ends the text at index 0, so the title becomes an empty string,
  // not null.
  wide[count > 0 ? count : 0] = 0;
  setTitle(wide);
}

void StaticView::setTextResoure(int id) {
  WCHAR text[kResourceTextChars] = {};
  if (gSessionLocal.mResource.loadString(id, text, kResourceTextChars) > 0) setTitle(text);
}

void StaticView::setTextSize(int size) {
  mTextSize = size;
  invalidateRect(nullptr);
}

void StaticView::setTextColor(COLORREF color) {
  mColor = color;
  invalidateRect(nullptr);
}

void StaticView::setTextBkRes(int id) {
  mBkRes = id;
  invalidateRect(nullptr);
}

Bitmap* StaticView::beginDraw() {
  Bitmap* bitmap = View::beginDraw();
  if (bitmap == nullptr) return nullptr;
  mCanvas.clear(0);
  mCanvas.setBkMode(TEXT_BK_TRANSPARENT);
  mCanvas.setTextColor(mColor);
  mCanvas.setTextSize(mTextSize);
  return bitmap;
}

int StaticView::onDraw() {
  Bitmap* bitmap = beginDraw();
  if (bitmap == nullptr) return 0;
  if (mShowDragged) {
    mShowDragged = false;
    paint();
  } else if (mTitle != nullptr) {
    ZLOGD("mTitlePaintExtent.cx =%d,mRect.right - mRect.left=%d", mTitlePaintExtent.cx, width());
    mCanvas.drawText(mTitle.get(), -1, 0, 0);
  }
  // Runs without a title too: the cleared bitmap then replaces the old text in the texture.
  mTexture.create(*bitmap);
  return 0;
}

void StaticView::paint() {
  ZLOGD("StaticView::paint");
  if (mTitle == nullptr) return;
  if (mTitlePaintExtent.cx < width()) {
    Rect area(0, 0, width(), height());
    mCanvas.drawText(mTitle.get(), -1, area, kSingleLineFormat);
  } else {
    mCanvas.drawText(mTitle.get(), -1, mTitlePaintStartX, (height() - mTitlePaintExtent.cy) / 2);
  }
}

int StaticView::onTouchDown(int x, int y, uint32_t) {
  // A title exactly as wide as the label still captures, but cartoonDrag then finds both its
  // limits at 0 and moves nothing.
  if (mTitle == nullptr || mTitlePaintExtent.cx < width()) return 0;
  setCapture(this);
  mTouchPrevPosition.set(x, y);
  return 0;
}

int StaticView::onTouchMove(int x, int y, uint32_t) {
  if (getCapture() != this) return 0;
  cartoonDrag(x - mTouchPrevPosition.x);
  mTouchPrevPosition.set(x, y);
  return 0;
}

int StaticView::onTouchUp(int, int, uint32_t) {
  if (getCapture() == this) releaseCapture();
  return 0;
}

void StaticView::cartoonDrag(int distance) {
  const int w = width();
  const int t = mTitlePaintExtent.cx;
  int start = mTitlePaintStartX;
  if (distance < 0) {
    if (start == w - t) return;
    // With a width of 200 and a text of 300 the start stays within -100 to 0. From -80, a drag of
    // -30 would end the text at 190, short of the right edge, so the start becomes -100; a drag of
    // 90 would give 10 and is held at 0. The returns at either limit avoid a needless redraw.
    start = t + start + distance >= w ? start + distance : w - t;
  } else if (distance > 0) {
    if (start == 0) return;
    start = start + distance > 0 ? 0 : start + distance;
  } else {
    return;
  }
  mTitlePaintStartX = start;
  cartoonDisplay();
}

// The dragged text is shown by the next frame rather than by presenting out of turn, so
// the frame stays the compositor's only writer of the screen.
void StaticView::cartoonDisplay() {
  mShowDragged = true;
  invalidateRect(nullptr);
}

}  // namespace zelio
