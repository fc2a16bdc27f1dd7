/*
 * Draws one line of text, either a resource text or a converted copy of an 8-bit string, with
 * optional background and icon. The setters and touch handlers record state, and onDraw turns it
 * into pixels. ResType picks the text source and follows whichever of setTextString and
 * setTextResoure last took effect. onDraw calls computeLeft to measure and place the line, draws
 * it, and finally hands the bitmap to mTexture.
 */
#include "player/widgets/TextView.h"

#include <cstring>
#include <memory>

#include "player/widgets/ScreenDraw.h"
#include "canvas/Canvas.h"
#include "party/Charset.h"
#include "party/Log.h"
#include "party/Resource.h"
#include "party/Session.h"

namespace zelio {

namespace {
constexpr COLORREF kDisabledColor = 0x787878;
}

TextView::TextView(uint32_t id, const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                   int show)
    : View(title, parent, rect, style, show) {
  mId = id;
}

TextView::~TextView() = default;

void TextView::freeText() {
  mTextStorage.reset();
  iText = nullptr;
  iTextLen = 0;
}

void TextView::setTextString(const char* text) {
  freeText();
  ResType = 0;
  if (text == nullptr) return;
  auto wide = std::make_unique<WCHAR[]>(kMaxTextChars + 1);
  const int count = Charset::multiByteToWideChar(0, text, static_cast<int>(strlen(text)),
                                                 wide.get(), kMaxTextChars);
  // The length passed in leaves out the terminator, so it is added here. A failed conversion
  // counts as 0 and gives an empty string; a full 102 characters put the terminator in the last of
  // the 103 places.
  iTextLen = count > 0 ? count : 0;
  wide[iTextLen] = 0;
  mTextStorage = std::move(wide);
  iText = mTextStorage.get();
  invalidateRect(nullptr);
}

void TextView::setTextResoure(int id) {
  // 0 is accepted: it selects resource text, and onDraw then draws none because it asks for resId
  // > 0.
  if (id < 0) return;
  resId = id;
  ResType = 1;
  invalidateRect(nullptr);
}

void TextView::setTextColor(COLORREF color) { setDrawn(*this, mColor, color); }

void TextView::setTextSize(int size) { setDrawn(*this, mSize, size); }

void TextView::setTextLayoutType(int type) {
  if (type == mLayoutType) return;
  mLayoutType = type;
  invalidateRect(nullptr);
}

void TextView::setBackground(int normalId, int selectId, int selectDisabledId) {
  mNormalBgdResId = normalId;
  mSelectBgdResId = selectId;
  mSelectDisBgdResId = selectDisabledId;
  invalidateRect(nullptr);
}

void TextView::setSelect(int select) { setDrawn(*this, mSelect, select); }

void TextView::setEnable(int enable) { setDrawn(*this, mEnable, enable); }

void TextView::setIcon(int res, bool show) {
  mIconRes = res;
  showIcon = show;
  invalidateRect(nullptr);
}

void TextView::setVisiable(bool visible) { setDrawn(*this, mVisiable, visible); }

int TextView::onTouchDown(int, int, uint32_t) {
  if (!mEnable) return 0;
  mPress = 1;
  if (onTouchFresh) invalidateRect(nullptr);
  return 0;
}

int TextView::onTouchUp(int, int, uint32_t) {
  if (!mEnable) return 0;
  mPress = 0;
  if (onTouchFresh) invalidateRect(nullptr);
  return 0;
}

void TextView::computeLeft() {
  WCHAR resource[kResourceTextChars] = {};
  const WCHAR* text = iText;
  int count = iTextLen;
  if (ResType == 1) {
    count = gSessionLocal.mResource.loadString(resId, resource, kResourceTextChars);
    text = resource;
  }
  Size extent;
  if (text != nullptr && count > 0) mCanvas.getTextExtentPoint(text, count, extent);
  int freeWidth = (width() > 0 ? width() : 0) - extent.cx;
  Size icon;
  if (showIcon) {
    // The icon is loaded just for the width and height in its header, and the pixels are dropped.
    // If the load fails, the positions from the previous call stay.
    auto buffer = std::make_unique<unsigned char[]>(kIconBufferBytes);
    RESOURCEIMAGE_HEADER header{};
    if (gSessionLocal.mResource.loatBitmap(mIconRes, &header, buffer.get(), kIconBufferBytes) <=
        0) {
      return;
    }
    icon.set(header.m_iWidth, header.m_iHeight);
    freeWidth -= icon.cx;
  }
  mTop = (height() - extent.cy) / 2;
  if (mTop < 0) mTop = 0;
  if (freeWidth < 0) freeWidth = 0;
  // With a width of 200, text 80 wide and an icon 24 wide, freeWidth is 96: centred text starts at
  // 48 with its icon at 48 + 80 + 1 = 129, and right-aligned text starts at 95.
  switch (mLayoutType) {
    case 1:
      mLeft = freeWidth / 2;
      break;
    case 2:
      mLeft = freeWidth - 1;
      break;
    default:
      mLeft = 0;
      break;
  }
  if (showIcon) {
    mIconX = mLeft + extent.cx + 1;
    mIconY = (height() - icon.cy) / 2;
    if (mIconY < 0) mIconY = 0;
  }
}

int TextView::onDraw() {
  Bitmap* bitmap = beginDraw();
  if (bitmap == nullptr) return 0;
  mCanvas.clear(static_cast<COLORREF>(mAlpha_value & 0xFF) << 24);
  mCanvas.setBkMode(TEXT_BK_TRANSPARENT);
  if (mNormalBgdResId > 0 && !mPress) mCanvas.drawImageResource(mNormalBgdResId, 0, 0, true);
  if (mPress && mSelectBgdResId > 0) mCanvas.drawImageResource(mSelectBgdResId, 0, 0, true);
  // A pressed colour of 0 means none, so mColor stays. The default of -1 is not 0 and applies even
  // without a call to setSelectColor. The disabled colour is set later and overrides both.
  COLORREF color = mPress && mSelectColor != 0 ? mSelectColor : mColor;
  if (mSelect) {
    mCanvas.drawImageResource(mEnable ? mSelectBgdResId : mSelectDisBgdResId, 0, 0, true);
  }
  if (!mEnable) color = kDisabledColor;
  mCanvas.setTextColor(color);
  mCanvas.setTextSize(mSize);
  if (mVisiable) {
    // Measures with mCanvas, so it has to come after setTextSize and before the draws that use the
    // positions.
    computeLeft();
    if (ResType == 1 && resId > 0) {
      if (mLog) ZLOGD("ResType=%d,mText=%d", ResType, resId);
      mCanvas.drawTextResource(resId, mLeft, mTop);
    } else if (ResType == 0 && iText != nullptr) {
      if (mLog) {
        // 102 characters of at most 4 bytes each fill 408 of the 409 bytes, so the zero at the end
        // survives.
        char utf8[kMaxTextChars * 4 + 1] = {};
        Charset::wideCharToMultiByte(Charset::kCodePageUtf8, iText, iTextLen, utf8, sizeof utf8);
        ZLOGD("ResType=%d,mText=%s", ResType, utf8);
      }
      mCanvas.drawText(iText, iTextLen, mLeft, mTop);
    }
    if (showIcon) mCanvas.drawImageResource(mIconRes, mIconX, mIconY, true);
  }
  mTexture.create(*bitmap);
  return 0;
}

}  // namespace zelio
