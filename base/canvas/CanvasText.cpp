// Text drawing of the canvas: measuring and breaking with the width tables, glyphs from
// the font (glyph cache or FreeType), composited as 8-bit coverage.

#include <algorithm>
#include <cstddef>
#include <utility>

#include "canvas/Canvas.h"
#include "canvas/CanvasPixel.h"
#include "canvas/Font.h"
#include "party/Charset.h"
#include "party/Session.h"
#include "party/String.h"

namespace zelio {

namespace {

// Measures, breaks and draws text on a 32-bit bitmap. Drawing into a rectangle first lays the text
// out as lines of start, length and width, then drops lines that do not fit, aligns the block and
// hands the rest to the single-line routine. That routine moves a pen from glyph to glyph, clips
// the glyph cells and blends their 8-bit coverage row by row. Narrow text and string resources
// become wide text first and then take the same path. Font, colours, background mode and extra
// spacing are canvas state, so they must be set before drawing.
constexpr wchar_t kLineFeed = 10;
constexpr wchar_t kVerticalTab = 11;
constexpr wchar_t kCarriageReturn = 13;

// Uses the coverage as the source alpha; the alpha byte of `fore` is ignored. Coverage 0 and 255
// must be handled here, because over() and its tables are meant for 1 to 254.
void transparentRow(uint32_t* d, const uint8_t* c, int n, uint32_t fore,
                    const pixel::OverTables& t) {
  const uint32_t solid = 0xFF000000 | (fore & 0x00FFFFFF);
  for (int i = 0; i < n; ++i) {
    const uint32_t cov = c[i];
    if (cov == 255) {
      d[i] = solid;
    } else if (cov != 0) {
      d[i] = pixel::over(fore, cov, d[i], t);
    }
  }
}

// Never reads the old destination: the result mixes `fore` and `back` only, and the alpha byte of
// `back` goes into all pixels. With coverage 128, a channel of 255 over 0 becomes 255 * 128 / 255
// = 128.
void opaqueRow(uint32_t* d, const uint8_t* c, int n, uint32_t fore, uint32_t back) {
  const uint32_t backAlpha = back & 0xFF000000;
  const uint32_t solid = backAlpha | (fore & 0x00FFFFFF);
  for (int i = 0; i < n; ++i) {
    const uint32_t cov = c[i];
    if (cov == 255) {
      d[i] = solid;
    } else if (cov == 0) {
      d[i] = back;
    } else {
      d[i] = backAlpha | pixel::mixColor(fore, back, cov);
    }
  }
}

}  // namespace

// Does no clipping, so the caller must keep the block inside both the bitmap and the coverage
// buffer. iBmpWidth is a stride in pixels, iTextWidth one in bytes. A mode other than
// TEXT_BK_TRANSPARENT is drawn as opaque.
int TextBitBlt_8_To_32(void* pBmpBits, int iBmpWidth, int nXBmp, int nYBmp, int nWidth, int nHeight,
                       void* pTextBits, int iTextWidth, int nXText, int nYText, int iBkMode,
                       unsigned long clrFore, unsigned long clrBack) {
  if (!pBmpBits || !pTextBits || nWidth <= 0 || nHeight <= 0) return 1;
  auto* dest = static_cast<uint32_t*>(pBmpBits) + std::ptrdiff_t(nYBmp) * iBmpWidth + nXBmp;
  auto* src = static_cast<const uint8_t*>(pTextBits) + std::ptrdiff_t(nYText) * iTextWidth + nXText;
  const auto fore = static_cast<uint32_t>(clrFore);
  const auto back = static_cast<uint32_t>(clrBack);
  const auto& tables = pixel::overTables();
  for (int row = 0; row < nHeight; ++row) {
    uint32_t* d = dest + std::ptrdiff_t(row) * iBmpWidth;
    const uint8_t* c = src + std::ptrdiff_t(row) * iTextWidth;
    if (iBkMode == TEXT_BK_TRANSPARENT) {
      transparentRow(d, c, nWidth, fore, tables);
    } else {
      opaqueRow(d, c, nWidth, fore, back);
    }
  }
  return 1;
}

// A carriage return takes no room anywhere in layout; every other character its table
// width plus the extra spacing.
int Canvas::textWidth(wchar_t code) const {
  if (code == kCarriageReturn || !mFont) return 0;
  return mFont->getWidth(code) + mCharExtra;
}

// The size is kept by the font object, not by the canvas, so other users of the same font object
// see the change.
void Canvas::setTextSize(int size) {
  if (mFont) mFont->setSize(size);
}

COLORREF Canvas::setTextColor(COLORREF color) { return std::exchange(mTextColor, color); }

COLORREF Canvas::setBkColor(COLORREF color) { return std::exchange(mBkColor, color); }

// A mode outside 1 to 9 returns -1 and leaves the current one in place.
int Canvas::setBkMode(int mode) {
  if (mode < 1 || mode > 9) return -1;
  const int previous = mBkMode;
  mBkMode = mode;
  return previous;
}

// Measures the text as one line: a negative count reads up to the terminator, and a line feed
// counts as an ordinary character instead of starting a new line.
int Canvas::getTextExtentPoint(const wchar_t* text, int count, Size& size) const {
  const int lineHeight = mFont ? mFont->getMaxHeight() : 0;
  int width = 0;
  int measured = 0;
  if (text) {
    for (int i = 0; (count < 0 || i < count) && text[i] != 0; ++i, ++measured) {
      width += textWidth(text[i]);
    }
  }
  size.cx = width;
  size.cy = measured == 0 ? lineHeight : std::max(lineHeight, mFont ? mFont->mFontSize : 0);
  return 1;
}

// Here size.cx is an input, the room available, and *count is replaced by the number of leading
// characters that fit. The width must stay below the room: with room 30 and characters 10 wide,
// the third reaches 30 and is left out, giving 2.
int Canvas::checkTextExtentPoint(const wchar_t* text, int* count, Size& size) const {
  if (!count) return 1;
  if (!text) {
    *count = 0;
    return 1;
  }
  const int limit = *count < 0 ? String::lstrlen(text) : *count;
  int fit = 0;
  int width = 0;
  while (fit < limit && text[fit] != 0) {
    width += textWidth(text[fit]);
    if (width >= size.cx) break;
    ++fit;
  }
  *count = fit;
  return 1;
}

// Returns the pen position after the last character handled, so that a caller can go on drawing
// there. The pen moves even when nothing can be drawn. A count of -1 reads up to the terminator;
// lower counts draw nothing and return x.
int Canvas::drawSingleLineText(Rect& clip, int x, int y, const wchar_t* text, int count) {
  if (!text || !mFont || count == 0 || count < -1) return x;
  Bitmap* bitmap = mBitmap;
  // The clip comes from the caller: glyphs are never written outside the bitmap.
  Rect visible = clip;
  const bool canDraw = bitmap && bitmap->getBits() && bitmap->getBitsPerPixel() == 32 &&
                       visible.intersect(Rect(0, 0, bitmap->getWidth(), bitmap->getHeight()));
  int pen = x;
  int previousAdvance = 0;
  for (int i = 0; count < 0 || i < count; ++i) {
    const wchar_t code = text[i];
    if (code == 0 || code == kLineFeed || code == kVerticalTab) break;
    if (code == kCarriageReturn) continue;
    const int thaiType = Charset::getChatThaiType(static_cast<uint32_t>(code));
    Size glyph;
    int dyExtra = 0;
    unsigned char* bits = mFont->getCharBmp(code, &glyph, &dyExtra);
    const int advance = mFont->getWidth(code);
    if (!bits || glyph.cx <= 0 || glyph.cy <= 0) {
      pen += advance;
      continue;
    }
    // Centres the glyph in its advance: an advance of 10 and a glyph 6 wide give a left edge 2
    // pixels after the pen. Types 1 and 2 are moved back by the previous advance, over the
    // character before them.
    int left = pen + (advance - glyph.cx) / 2;
    if (thaiType == 1 || thaiType == 2) left -= previousAdvance;
    const int top = y + dyExtra;
    Rect cell;
    cell.setEx(left, top, glyph.cx, glyph.cy);
    if (canDraw && cell.intersect(visible)) {
      // The source offsets skip what clipping cut off: a glyph starting at -3 with the visible
      // area starting at 0 is read from its column 3. The source stride stays the full glyph
      // width.
      TextBitBlt_8_To_32(bitmap->getBits(), bitmap->getWidth(), cell.left, cell.top, cell.width(),
                         cell.height(), bits, glyph.cx, cell.left - left, cell.top - top, mBkMode,
                         mTextColor, mBkColor);
    }
    // Type 1 leaves the pen where it is, so the next character follows the base character; type 2
    // takes half its glyph width.
    if (thaiType == 2) {
      pen += glyph.cx / 2 + mCharExtra;
    } else if (thaiType != 1) {
      pen += advance + mCharExtra;
    }
    // Past the right edge of the clip the loop stops, so the returned position can fall short of
    // the full text width.
    if (pen > clip.right) break;
    previousAdvance = advance;
  }
  return pen;
}

// Breaks text at line feeds and wherever the next character would exceed cxView, without regard to
// words. Entry i of the three arrays describes line i, and the starts point into `text`, which
// must outlive them. Valid arguments give at least one line, even for empty text.
int Canvas::getMultiLinesTextDrawParam(const wchar_t* text, int count, int cxView,
                                       const wchar_t** lineStarts, int* lineChars, int* lineWidths,
                                       int maxLines, Size& size) const {
  size.set(0, 0);
  if (!lineStarts || !lineChars || !lineWidths || maxLines < 1) return 0;
  int complete = 0;  // lines closed so far
  const wchar_t* start = text;
  int chars = 0;
  int width = 0;
  auto close = [&] {
    lineStarts[complete] = start;
    lineChars[complete] = chars;
    lineWidths[complete] = width;
    ++complete;
  };
  if (text) {
    for (int i = 0; (count < 0 || i < count) && text[i] != 0; ++i) {
      const wchar_t code = text[i];
      if (code == kCarriageReturn) {
        // No room, but part of the line so that drawing the line covers all of it.
        ++chars;
        continue;
      }
      if (code == kLineFeed) {
        // The last slot is kept for the close() after the loop, so the arrays are never overrun;
        // text beyond maxLines is dropped.
        if (complete == maxLines - 1) break;
        close();
        start = text + i + 1;
        chars = 0;
        width = 0;
        continue;
      }
      const int w = textWidth(code);
      // An exact fit stays on the line. With cxView 25 and characters 10 wide, the third would
      // make 30, so it opens the next line with chars 1 and width 10.
      if (width + w > cxView) {
        if (complete == maxLines - 1) break;
        close();
        start = text + i;
        chars = 1;
        width = w;
      } else {
        ++chars;
        width += w;
      }
    }
  }
  close();
  const int lines = complete;
  size.cx = lines == 1 ? lineWidths[0] : cxView;
  size.cy = lines * (mFont ? mFont->getMaxHeight() : 0);
  return lines;
}

int Canvas::drawEllipsisLine(Rect& clip, int x, int y, const wchar_t* text, int count, int cxView) {
  static const wchar_t kDots[] = L"...";
  // Keeps room for the three dots: a view of 100 and dots 5 wide leave 85 for the text.
  Size room(cxView - 3 * textWidth(L'.'), 0);
  int fit = count;
  checkTextExtentPoint(text, &fit, room);
  const int end = fit > 0 ? drawSingleLineText(clip, x, y, text, fit) : x;
  return drawSingleLineText(clip, end, y, kDots, 3);
}

int Canvas::drawText(const wchar_t* text, int count, int x, int y) {
  if (!text) return 0;
  Rect clip;
  if (!getClipRect(clip)) return 0;
  drawSingleLineText(clip, x, y, text, count);
  return 1;
}

int Canvas::drawText(const wchar_t* text, int count, Rect& rect, int format) {
  if (!text) return 0;
  Rect clip;
  if (!getClipRect(clip)) return 0;
  const int cxView = rect.width();
  const int available = rect.height();
  const wchar_t* starts[kMaxTextLines];
  int chars[kMaxTextLines];
  int widths[kMaxTextLines];
  int lines = 0;
  int blockWidth = 0;
  int blockHeight = 0;
  bool dots = false;
  if (format & TEXT_FORMAT_SINGLELINE) {
    Size extent;
    getTextExtentPoint(text, count, extent);
    lines = 1;
    starts[0] = text;
    chars[0] = count < 0 ? String::lstrlen(text) : count;
    widths[0] = extent.cx;
    blockWidth = extent.cx;
    blockHeight = extent.cy;
    dots = (format & TEXT_FORMAT_END_ELLIPSIS) && extent.cx > cxView;
  } else {
    Size size;
    lines =
        getMultiLinesTextDrawParam(text, count, cxView, starts, chars, widths, kMaxTextLines, size);
    blockWidth = size.cx;
    blockHeight = size.cy;
    if (lines > 0 && blockHeight > available) {
      // Keeps only whole lines: 5 lines of 16 need 80, so an available height of 50 leaves 3 lines
      // and a block of 48. With no height available, none are left.
      const int lineHeight = blockHeight / lines;
      lines = lineHeight > 0 && available > 0 ? available / lineHeight : 0;
      blockHeight = lines * lineHeight;
      dots = (format & TEXT_FORMAT_END_ELLIPSIS) != 0;
    }
  }
  Rect textRect = rect;
  // Vertical alignment applies only when there is spare height: a block of 20 in 50 moves down by
  // 15.
  if (blockHeight < available) {
    if (format & TEXT_FORMAT_VCENTER) {
      textRect.top += (available - blockHeight) / 2;
    } else if (format & TEXT_FORMAT_BOTTOM) {
      textRect.top = textRect.bottom - blockHeight;
    }
  }
  Rect drawClip = clip;
  if (!drawClip.intersect(textRect)) return 0;
  // Opaque glyphs paint only their own cells, so the block is filled first to cover the gaps
  // around them.
  if (mBkMode == TEXT_BK_OPAQUE) {
    Rect block;
    block.setEx(textRect.left, textRect.top, blockWidth, blockHeight);
    fillRectColor(clip, block, mBkColor);
  }
  if (lines <= 0) return 1;
  const int lineHeight = blockHeight / lines;
  int y = textRect.top;
  for (int i = 0; i < lines; ++i) {
    // The line with dots starts at the left edge, whatever the horizontal alignment.
    if (dots && i == lines - 1) {
      drawEllipsisLine(drawClip, textRect.left, y, starts[i], chars[i], cxView);
    } else {
      int left = textRect.left;
      if (format & TEXT_FORMAT_CENTER) {
        left += (cxView - widths[i]) / 2;
      } else if (format & TEXT_FORMAT_RIGHT) {
        left = textRect.right - widths[i];
      }
      drawSingleLineText(drawClip, left, y, starts[i], chars[i]);
    }
    y += lineHeight;
    // Checked after drawing, so the first line appears even when it is taller than the rectangle.
    if (y + lineHeight > textRect.bottom) break;
  }
  return 1;
}

namespace {

// Converts 8-bit text (UTF-8 when it is, else the language's code page) into `wide`,
// which has room for kMultiByteTextChars characters and a terminator.
int toWide(const char* text, wchar_t* wide) {
  const unsigned codePage = Charset::isTextUtf8(text) ? Charset::kCodePageUtf8 : 0;
  const int bytes = static_cast<int>(std::char_traits<char>::length(text));
  const int n = Charset::multiByteToWideChar(codePage, text, bytes, wide, kMultiByteTextChars);
  // The clamp keeps the terminator inside the buffer; a negative result gives empty text.
  wide[std::clamp(n, 0, kMultiByteTextChars)] = 0;
  return std::clamp(n, 0, kMultiByteTextChars);
}

}  // namespace

int Canvas::drawText(const char* text, int count, int x, int y) {
  if (!text) return 0;
  wchar_t wide[kMultiByteTextChars + 1];
  const int n = toWide(text, wide);
  return drawText(wide, n, x, y);
}

int Canvas::drawText(const char* text, int count, Rect& rect, int format) {
  if (!text) return 0;
  wchar_t wide[kMultiByteTextChars + 1];
  const int n = toWide(text, wide);
  return drawText(wide, n, rect, format);
}

// A loadString result of 0 or less is returned unchanged. The count of -1 makes drawing run to the
// terminator that loadString must leave in `text`.
int Canvas::drawTextResource(int id, int x, int y) {
  wchar_t text[kResourceTextChars];
  const int loaded = gSessionLocal.mResource.loadString(id, text, kResourceTextChars);
  if (loaded <= 0) return loaded;
  return drawText(text, -1, x, y);
}

int Canvas::drawTextResource(int id, Rect& rect, int format) {
  wchar_t text[kResourceTextChars];
  const int loaded = gSessionLocal.mResource.loadString(id, text, kResourceTextChars);
  if (loaded <= 0) return loaded;
  return drawText(text, -1, rect, format);
}

}  // namespace zelio
