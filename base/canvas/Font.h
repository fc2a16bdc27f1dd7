#pragma once

#include <cstdint>

#include "party/Mutex.h"
#include "party/Object.h"
#include "util/Size.h"

namespace zelio {

// Part of the glyph cache key only; it does not choose a face.
enum FONT_TYPE {
  FONT_TYPE_NORMAL = 0,
  FONT_TYPE_MEDIUM = 1,
  FONT_TYPE_LIGHT = 2,
};

// The ten pixel sizes that have a width table, smallest first.
constexpr int kFontSizeCount = 10;
constexpr int kFontSizes[kFontSizeCount] = {8, 12, 16, 20, 24, 28, 32, 36, 48, 72};
// Layout of a width table: one advance byte per UCS-2 code, then four bytes of which
// the second is the line height and the third the maximum character width.
constexpr int kWidthTableBytes = 65540;
constexpr int kWidthTableLineHeight = 65537;
constexpr int kWidthTableMaxWidth = 65538;

// Faces of the font engine, loaded from these files in this order.
constexpr int kFontFaceCount = 3;
extern const char* const kFontFacePaths[kFontFaceCount];

// A light text attribute: a pixel size, a type and the width table of that size (the
// session's, not owned). Widths come from the table, glyphs from the cache or FreeType.
class Font : public Object {
 public:
  Font();

  // Picks the largest configured size not above `size` (8 below, 72 above). Returns 0.
  int setSize(int size);
  int getSize() const { return mFontSize; }
  // Advance of `code` in pixels: the table byte, a quarter of the maximum width when the
  // table knows no width, the maximum width rounded down to a multiple of 4 for a tab;
  // 0 without a table. `height` (if given) receives the font size. The first argument is
  // not used.
  int getWidthEx(int unused, wchar_t code, int* height) const;
  int getWidth(wchar_t code) const { return getWidthEx(0, code, nullptr); }
  int getWidth(wchar_t code, int* height) const { return getWidthEx(0, code, height); }
  // Line height of the table (0 without one).
  int getMaxHeight() const;
  // Maximum character width of the table (0 without one).
  int getMaxWidth() const;
  // Coverage bitmap (width x height bytes, row-major) of `code` at this size, null for a
  // blank or failed glyph; size and vertical offset from the line top are filled in.
  // The pointer is valid until the next glyph is fetched.
  unsigned char* getCharBmp(wchar_t code, Size* size, int* dyExtra);

  Mutex mMutex;
  int mFontSize;
  FONT_TYPE mFontType = FONT_TYPE_NORMAL;
  unsigned char* mWidthBuffer;
};

// The width table the session loaded for size index `index` (0-9), or null.
unsigned char* fontWidthTable(int index);
// The session's user-interface language id (it chooses the face of Chinese and kana).
int fontLanguageId();
// The face a character is drawn with: 1 for ASCII, 2 for Chinese and kana under the
// Japanese interface language (id 3) and 1 otherwise, 0 for everything else.
int fontFaceFor(wchar_t code, int languageId);

}  // namespace zelio
