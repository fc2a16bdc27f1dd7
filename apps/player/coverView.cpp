/*
 * Keeps the image id and the bitmap pointer it is given and leaves drawing and rendering to View.
 * The bitmap is not deleted here, and touches are answered with 0.
 */
#include "coverView.h"

namespace zelio {

CoverView::CoverView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : View(title, parent, rect, style, show) {}
void CoverView::setImageResoure(int id) { resId = id; }
void CoverView::setMSkBitmap(MSkBitmap* bitmap) { mMSkBitmap = bitmap; }
int CoverView::onDraw() { return View::onDraw(); }
int CoverView::onRender() { return View::onRender(); }
int CoverView::onTouchDown(int, int, uint32_t) { return 0; }
int CoverView::onTouchMove(int, int, uint32_t) { return 0; }
int CoverView::onTouchUp(int, int, uint32_t) { return 0; }

}  // namespace zelio
