/*
 * Draws a key from a resource text and, to its right, a value held as a private copy of an 8-bit
 * string. onDraw measures the key first and keeps its width in mKeyLen, which fixes where the
 * value starts. The touch handlers switch the background image through mPress, and a release also
 * posts a command to the parent.
 */
#include "player/widgets/ValueTextView.h"

#include <cstring>

#include "player/widgets/ScreenDraw.h"
#include "canvas/Canvas.h"
#include "party/Charset.h"
#include "party/Log.h"
#include "party/Message.h"
#include "party/Session.h"

namespace zelio {

namespace {
constexpr int kValueGap = 3;  // pixels between the key and the value
}

ValueTextView::ValueTextView(uint32_t id, const WCHAR* title, View* parent, const Rect* rect,
                             uint32_t style, int show)
    : View(title, parent, rect, style, show) {
  mId = id;
}

ValueTextView::~ValueTextView() = default;

void ValueTextView::setTextString(const char* value) {
  // The old copy goes first, so `value` must not point into mText. A null or empty value ends here
  // without asking for a redraw; the next redraw shows the key alone.
  mTextStorage.reset();
  mText = nullptr;
  if (value == nullptr || value[0] == 0) return;
  const size_t length = strlen(value);
  mTextStorage = std::make_unique<char[]>(length + 1);
  std::memcpy(mTextStorage.get(), value, length + 1);
  mText = mTextStorage.get();
  invalidateRect(nullptr);
}

void ValueTextView::setTextResoure(int id) {
  if (id <= 0) return;
  resId = id;
  ResType = 1;
}

void ValueTextView::setTextColor(COLORREF keyColor, COLORREF valueColor) {
  mValueColor = keyColor;
  mContextColor = valueColor;
  invalidateRect(nullptr);
}

void ValueTextView::setTextSize(int size) { setDrawn(*this, mSize, size); }

int ValueTextView::onTouchDown(int, int, uint32_t) {
  mPress = 1;
  invalidateRect(nullptr);
  return 0;
}

int ValueTextView::onTouchUp(int, int, uint32_t) {
  mPress = 0;
  invalidateRect(nullptr);
  ZLOGD("onTouchUp VM_COMMAND = %d", mId);
  // The id is cut to its low 16 bits, so 70000 would arrive as 4464. The message carries a pointer
  // to this view, which must still exist when the parent uses it.
  if (mParent != nullptr) postMessage(mParent, VM_COMMAND, mId & 0xFFFF, toParameter(this));
  return 0;
}

int ValueTextView::onDraw() {
  return drawOnBlack(*this, [&](Canvas& canvas) {
    canvas.setBkMode(TEXT_BK_TRANSPARENT);
    canvas.setTextSize(mSize);
    if (resId > 0) {
      WCHAR key[kResourceTextChars] = {};
      const int count = gSessionLocal.mResource.loadString(resId, key, kResourceTextChars);
      Size extent;
      if (count > 0) canvas.getTextExtentPoint(key, count, extent);
      // Has to be set before the value is drawn: a key 60 pixels wide puts the value at x = 63.
      mKeyLen = extent.cx;
      canvas.setTextColor(mValueColor);
      if (count > 0) canvas.drawText(key, count, 0, 0);
    }
    if (mText != nullptr) {
      WCHAR value[kMultiByteTextChars + 1] = {};
      const unsigned codePage = Charset::isTextUtf8(mText) ? Charset::kCodePageUtf8 : 0;
      const int count = Charset::multiByteToWideChar(
          codePage, mText, static_cast<int>(strlen(mText)), value, kMultiByteTextChars);
      canvas.setTextColor(mContextColor);
      // A value wider than the room after its key ends in dots at a whole character instead
      // of being cut through a letter at the view's edge.
      Rect room(mKeyLen + kValueGap, 0, mRect.width(), mRect.height());
      if (count > 0) {
        canvas.drawText(value, count, room, TEXT_FORMAT_SINGLELINE | TEXT_FORMAT_END_ELLIPSIS);
      }
    }
    // Drawn last, so the background images lie over both texts.
    if (!mPress && mNormalBgdResId != 0) canvas.drawImageResource(mNormalBgdResId, 0, 0, true);
    if (mPress && mSelectBgdResId != 0) canvas.drawImageResource(mSelectBgdResId, 0, 0, true);
  });
}

}  // namespace zelio
