// Binding a canvas to its bitmap, tools and view, and computing its clip.

#include "canvas/Canvas.h"

#include <cstdlib>
#include <utility>

#include "canvas/Font.h"
#include "canvas/Region.h"
#include "party/Session.h"
#include "view/View.h"

namespace zelio {

Canvas::Canvas() = default;

// The buffer must come from malloc or stay null, which free accepts.
Canvas::~Canvas() { std::free(mImageResourceBuffer); }

void Canvas::renew(View* view) {
  mInitRegion = nullptr;
  mRegion = nullptr;
  // Canvases renewed from the same session share these stock objects, so a changed pen or font
  // affects them all.
  StockGraphic& stock = gSessionLocal.mStockGraphic;
  mBitmap = &stock.mBitmap;
  mFont = &stock.mFont;
  mPen = &stock.mPen;
  mBrush = &stock.mBrush;
  mPenPos.set(0, 0);
  if (view) {
    mViewPos.set(view->mRect.left, view->mRect.top);
    mViewRect = view->mRect;
  } else {
    mViewPos.set(0, 0);
    mViewRect.set(0, 0, mBitmap ? mBitmap->getWidth() : 0, mBitmap ? mBitmap->getHeight() : 0);
  }
  mCharExtra = 0;
  mBkColor = 0xffffff;
  mTextColor = 0;
  mRop2 = 0;
  mBkMode = TEXT_BK_OPAQUE;
  mAlpha = 0;
}

// No select takes ownership: the new object must outlive its use here, and the caller keeps the
// returned one to restore it.
Bitmap* Canvas::select(Bitmap* bitmap) { return std::exchange(mBitmap, bitmap); }
Pen* Canvas::select(Pen* pen) { return std::exchange(mPen, pen); }
Brush* Canvas::select(Brush* brush) { return std::exchange(mBrush, brush); }
Font* Canvas::select(Font* font) { return std::exchange(mFont, font); }
Region* Canvas::select(Region* region) { return std::exchange(mRegion, region); }

// Narrows the bitmap's area step by step. A 480 x 800 bitmap with a region from (100, 100) to
// (600, 200) leaves (100, 100) to (480, 200) before the view rectangle is applied. Only a region's
// mRect counts.
int Canvas::getClipRect(Rect& clip) const {
  clip.set(0, 0, mBitmap ? mBitmap->getWidth() : 0, mBitmap ? mBitmap->getHeight() : 0);
  if (clip.isEmpty()) {
    clip.set(0, 0, 0, 0);
    return 0;
  }
  // A null region sets no limit. Callers must test the result before using clip, as blitClipped
  // does.
  if (mInitRegion && !clip.intersect(mInitRegion->mRect)) return 0;
  if (mRegion && !clip.intersect(mRegion->mRect)) return 0;
  return clip.intersect(mViewRect);
}

void Canvas::swapScreenFrontBuffer() { gSessionLocal.swapScreenFrontBuffer(); }

}  // namespace zelio
