#include "canvas/Region.h"

namespace zelio {

Region::Region(const Rect& rect) { init(rect.left, rect.top, rect.right, rect.bottom); }

Region::~Region() { delete[] mMask; }

void Region::init(int left, int top, int right, int bottom) {
  mRect.set(left, top, right, bottom);
  if (mRect.isEmpty()) mRect.set(0, 0, 0, 0);
  delete[] mMask;
  mMask = nullptr;
  mMaskBytes = 0;
  // One bit per pixel, rows padded to whole 32-bit words.
  mMaskWidthBytes = ((((right - left) + 7) >> 3) + 3) / 4;
}

}  // namespace zelio
