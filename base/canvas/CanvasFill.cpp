// Solid fills and frames. No blending: the colour, alpha byte included, is stored as is.

#include <algorithm>
#include <cstddef>

#include "canvas/Brush.h"
#include "canvas/Canvas.h"

namespace zelio {

// Fills the canvas bitmap, or parts of it, with one colour by writing 32-bit pixels directly.
// Clearing ignores the clip, while rectangles and frames fetch it and go through a depth check to
// the one routine that cuts the area to the clip and then to the bitmap. The rectangle fills
// return 0 when there is no bitmap, another pixel depth or nothing left of the area.
int Canvas::clear(COLORREF color) {
  if (!mBitmap || !mBitmap->getBits() || mBitmap->getBitsPerPixel() != 32) return 0;
  const int width = mBitmap->getWidth();
  const int height = mBitmap->getHeight();
  if (width <= 0 || height <= 0) return 1;
  std::fill_n(mBitmap->getPixels(), size_t(width) * size_t(height), color);
  return 1;
}

int Canvas::fillRectColor(Rect& clip, Rect& rect, COLORREF color) {
  if (!mBitmap || mBitmap->getBitsPerPixel() != 32) return 0;
  return fillRectColor32(clip, rect, color);
}

int Canvas::fillRectColor32(Rect& clip, Rect& rect, COLORREF color) {
  if (!mBitmap || !mBitmap->getBits()) return 0;
  Rect area = rect;
  if (!area.intersect(clip)) return 0;
  // The clip may come from a caller: never write outside the bitmap.
  Rect bounds(0, 0, mBitmap->getWidth(), mBitmap->getHeight());
  if (!area.intersect(bounds)) return 0;
  const int stride = mBitmap->getWidth();
  // Rows are packed, so the stride in pixels is the bitmap width: with width 100, an area at left
  // 5, top 2 starts at pixel 205.
  uint32_t* row = mBitmap->getPixels() + std::ptrdiff_t(area.top) * stride + area.left;
  const int width = area.width();
  for (int y = area.top; y < area.bottom; ++y, row += stride) std::fill_n(row, width, color);
  return 1;
}

int Canvas::fillRect(Rect& rect, Brush& brush) {
  Rect clip;
  if (!getClipRect(clip)) return 0;
  return fillRectColor(clip, rect, brush.mColor);
}

int Canvas::frameRect(Rect& rect, Brush& brush) {
  Rect clip;
  if (!getClipRect(clip)) return 0;
  // The strips are one pixel thick; min and max keep them inside a rectangle that has no width or
  // height.
  Rect left(rect.left, rect.top, std::min(rect.right, rect.left + 1), rect.bottom);
  Rect top(rect.left, rect.top, rect.right, std::min(rect.bottom, rect.top + 1));
  Rect right(std::max(rect.left, rect.right - 1), rect.top, rect.right, rect.bottom);
  Rect bottom(rect.left, std::max(rect.top, rect.bottom - 1), rect.right, rect.bottom);
  for (Rect* edge : {&left, &top, &right, &bottom}) {
    if (!fillRectColor(clip, *edge, brush.mColor)) return 0;
  }
  return 1;
}

}  // namespace zelio
