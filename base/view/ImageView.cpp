/*
 * Draws a grey frame on black and over it the caller's picture or else a resource image, then
 * turns the bitmap into the view's texture. The setters only store what onDraw() reads at the next
 * repaint.
 */
#include "view/ImageView.h"

#include "canvas/Brush.h"
#include "canvas/Canvas.h"

namespace zelio {

namespace {
constexpr COLORREF kFrameColor = 0xFF969696;
}

ImageView::ImageView(uint32_t id, const WCHAR* title, View* parent, const Rect* rect,
                     uint32_t style, int show)
    : View(title, parent, rect, style, show) {
  mId = id;
}

void ImageView::setImageResoure(int id) {
  if (id < 1) {
    ResType = -1;
    return;
  }
  resId = id;
  ResType = 1;
  invalidateRect(nullptr);
}

void ImageView::setPicture(const uint32_t* pixels, int width, int height) {
  mPicturePixels = pixels;
  mPictureWidth = width;
  mPictureHeight = height;
  invalidateRect(nullptr);
}

int ImageView::onDraw() {
  Bitmap* bitmap = beginDraw();
  if (bitmap == nullptr) return 0;
  mCanvas.clear(0xFF000000);
  Brush brush;
  brush.set(0, kFrameColor, 0);
  Rect frame(0, 0, width(), height());
  mCanvas.frameRect(frame, brush);
  // The second frame lies one pixel further in, which makes the border two pixels wide.
  frame.inflate(-1, -1);
  mCanvas.frameRect(frame, brush);
  if (!mVisiable) return 0;
  // A picture wins over a resource image, so removing the picture brings back a valid image set
  // earlier.
  if (mPicturePixels != nullptr && mPictureWidth > 0 && mPictureHeight > 0) {
    mCanvas.drawBitmap(reinterpret_cast<int*>(const_cast<uint32_t*>(mPicturePixels)), mStartX,
                       mStartY, mPictureWidth, mPictureHeight, false);
  } else if (ResType == 1) {
    mCanvas.drawImageResource(resId, 0, 0, true);
  }
  mTexture.create(*bitmap);
  return 0;
}

int ImageView::onTouchUp(int, int, uint32_t) {
  if (mParent != nullptr) mParent->onNotify(this, 4, 0);
  return 0;
}

}  // namespace zelio
