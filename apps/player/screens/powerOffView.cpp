#include "player/screens/powerOffView.h"

#include "canvas/Canvas.h"

namespace zelio {

namespace {
constexpr int kPowerOffImage = 2316;
}  // namespace

PowerOffView::PowerOffView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                           int show)
    : View(title, parent, rect, style, show) {}

int PowerOffView::onDraw() {
  Bitmap* bitmap = beginDraw();
  if (bitmap == nullptr) return 0;
  mCanvas.clear(0xff000000);
  mCanvas.drawImageResource(kPowerOffImage, 0, 0, true);
  mTexture.create(*bitmap);
  return 0;
}

}  // namespace zelio
