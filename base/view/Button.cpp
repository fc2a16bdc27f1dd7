/*
 * Draws a button with an optional frame, image and title, and reports touches to its parent as
 * commands. Touches and setters only store state and invalidate the view; onDraw later repaints
 * the whole canvas from that state and hands the bitmap to the texture.
 */
#include "view/Button.h"

#include "canvas/Brush.h"
#include "party/Message.h"

namespace zelio {

namespace {

constexpr COLORREF kPressedFrame = 0xFF969696;
constexpr COLORREF kNormalFrame = 0xFF525252;
constexpr COLORREF kNormalFill = 0xFF0F0F0F;
constexpr int kTitleTextSize = 24;

void frameAndFill(Canvas& canvas, Rect& rect, COLORREF frame, COLORREF fill) {
  Brush brush;
  brush.set(0, frame, 0);
  canvas.frameRect(rect, brush);
  Rect inside = rect;
  // The fill stays one pixel inside the frame, so a 100 x 40 button is filled over 98 x 38.
  inside.inflate(-1, -1);
  brush.set(0, fill, 0);
  canvas.fillRect(inside, brush);
}

}  // namespace

Button::Button(uint32_t id, const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
               int show)
    : View(title, parent, rect, style, show) {
  mId = id;
}

void Button::postCommand() {
  // Only the low 16 bits of the id are sent, so 0x12345 arrives as 0x2345.
  if (mParent != nullptr) postMessage(mParent, VM_COMMAND, mId & 0xFFFF, toParameter(this));
}

int Button::onTouchDown(int, int, uint32_t) {
  mPressed = true;
  invalidateRect(nullptr);
  // The repeat-style buttons act on press as well.
  if (mId == 10 || mId == 11) postCommand();
  return 0;
}

int Button::onTouchUp(int, int, uint32_t) {
  mPressed = false;
  invalidateRect(nullptr);
  // For ids 10 and 11 this is the second command of a tap.
  postCommand();
  return 0;
}

void Button::setNormalImageId(int id) {
  mNormalImageId = id;
  invalidateRect(nullptr);
}

void Button::setTitle(int textId) {
  mTitleTextId = textId;
  invalidateRect(nullptr);
}

// Nonzero gives the button its pressed look, which lasts until the next touch release or call with
// 0.
void Button::setTextEnable(int n) {
  mPressed = n != 0;
  invalidateRect(nullptr);
}

int Button::onDraw() {
  Bitmap* bitmap = beginDraw();
  if (bitmap == nullptr) return 0;
  // The background is black with the view's alpha: 128 gives 0x80000000.
  mCanvas.clear(static_cast<COLORREF>(mAlphaValue & 0xFF) << 24);
  mCanvas.setBkMode(TEXT_BK_TRANSPARENT);
  const bool pressed = mPressed || mSelected;
  Rect area(0, 0, width(), height());
  // Either style bit leaves out the frame and fill, and the title is then centred in the full
  // area.
  if ((mStyle & (kStyleNoFrame | kStylePressedTextBlue)) == 0) {
    frameAndFill(mCanvas, area, pressed ? kPressedFrame : kNormalFrame,
                 pressed ? kPressedFrame : kNormalFill);
    area.inflate(-1, -1);
  }
  if (mNormalImageId != 0 || mPressedImageId != 0) {
    // A pressed button without a pressed image keeps its normal one.
    const int image = pressed && mPressedImageId != 0 ? mPressedImageId : mNormalImageId;
    mCanvas.drawImageResource(image, mXstart, mYstart, true);
  }
  if (mTitleTextId != 0) {
    mCanvas.setTextSize(kTitleTextSize);
    COLORREF color = 0xFFFFFF;
    // Pressed text turns black to stand out on the grey fill, or blue (255) in the style that
    // draws no fill.
    if (pressed) color = (mStyle & kStylePressedTextBlue) != 0 ? 255 : 0;
    mCanvas.setTextColor(color);
    mCanvas.drawTextResource(mTitleTextId, area, TEXT_FORMAT_CENTER | TEXT_FORMAT_VCENTER);
  }
  mTexture.create(*bitmap);
  return 0;
}

// Redraws when invalid, then draws the texture at the corner, as every plain view.
int Button::onRender() { return View::onRender(); }

}  // namespace zelio
