// Font sizes and widths from the session's width tables; glyphs from the cache or the
// FreeType faces.

#include "canvas/Font.h"

#include "canvas/FontCache.h"
#include "canvas/freetype/src/expansion/ft_ex_truetype/ft_ex_truetype.h"
#include "party/Charset.h"

namespace zelio {

const char* const kFontFacePaths[kFontFaceCount] = {
    "/system/zelio/font/msyh.ttf",
    "/system/zelio/font/arial.ttf",
    "/system/zelio/font/DroidSansFallback.ttf",
};

namespace {
constexpr int kDefaultSizeIndex = 2;  // 16 pixels
constexpr int kJapaneseLanguage = 3;
}  // namespace

int fontFaceFor(wchar_t code, int languageId) {
  switch (Charset::getWcharLanguge(static_cast<uint32_t>(code))) {
    case 0:
      return 1;
    case 1:
    case 3:
      return languageId == kJapaneseLanguage ? 2 : 1;
    default:
      return 0;
  }
}

// The table pointer is fetched once here, so a Font built while that table is null measures 0
// until setSize fetches it again.
Font::Font()
    : mFontSize(kFontSizes[kDefaultSizeIndex]), mWidthBuffer(fontWidthTable(kDefaultSizeIndex)) {}

int Font::setSize(int size) {
  int index = 0;
  for (int i = 0; i < kFontSizeCount; ++i) {
    // The sizes ascend, so the last match is the largest one that fits: 30 ends at index 5 (28
    // pixels), while 5 matches nothing and keeps index 0 (8 pixels).
    if (kFontSizes[i] <= size) index = i;
  }
  mFontSize = kFontSizes[index];
  mWidthBuffer = fontWidthTable(index);
  return 0;
}

int Font::getWidthEx(int, wchar_t code, int* height) const {
  if (height) *height = mFontSize;
  if (!mWidthBuffer) return 0;
  const int maxWidth = mWidthBuffer[kWidthTableMaxWidth];
  // Clearing the two low bits rounds down to a multiple of 4, so a maximum width of 18 gives a tab
  // of 16.
  if (code == 9) return maxWidth & ~3;
  // The mask keeps the index within the 65536 advance bytes, short of the four trailing bytes.
  const int width = mWidthBuffer[static_cast<uint32_t>(code) & 0xFFFF];
  return width != 0 ? width : maxWidth / 4;
}

int Font::getMaxHeight() const { return mWidthBuffer ? mWidthBuffer[kWidthTableLineHeight] : 0; }

int Font::getMaxWidth() const { return mWidthBuffer ? mWidthBuffer[kWidthTableMaxWidth] : 0; }

unsigned char* Font::getCharBmp(wchar_t code, Size* size, int* dyExtra) {
  Size glyph;
  int dy = 0;
  unsigned char* bits = nullptr;
  // A cached blank glyph also counts as a hit, with null bits, so it is not rendered again.
  if (!gFontCache.getCharBmp(mFontType, mFontSize, code, &glyph, &dy, &bits)) {
    const int face = fontFaceFor(code, fontLanguageId());
    // The faces are shared by all Font objects and keep the last size set, so the size must be set
    // before rendering.
    ft_ex_iTrueTypeSetSize(face, mFontSize);
    glyph.set(0, 0);
    dy = 0;
    bits = ft_ex_TrueTypeGetCharBmp(face, code, &glyph, &dy);
    if (!bits || glyph.cx <= 0 || glyph.cy <= 0) {
      bits = nullptr;
      glyph.set(0, 0);
    }
    // A failed or blank glyph goes in as 0 x 0 with null bits. The result is ignored because a
    // glyph the cache refuses can still be returned from the FreeType layer's buffer.
    gFontCache.setCharBmp(mFontType, mFontSize, code, glyph, dy, bits);
  }
  if (size) *size = glyph;
  if (dyExtra) *dyExtra = dy;
  return bits;
}

}  // namespace zelio
