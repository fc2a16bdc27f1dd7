/*
 * Draws image 2316 at the top left corner over a black background; the view keeps no state of its
 * own and only overrides the drawing step.
 */
#include "player/screens/powerOffView.h"

#include "canvas/Canvas.h"
#include "player/widgets/ScreenDraw.h"

namespace zelio {

namespace {
constexpr int kPowerOffImage = 2316;
}  // namespace

PowerOffView::PowerOffView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                           int show)
    : View(title, parent, rect, style, show) {}

int PowerOffView::onDraw() {
  return drawOnBlack(*this,
                     [&](Canvas& canvas) { canvas.drawImageResource(kPowerOffImage, 0, 0, true); });
}

}  // namespace zelio
