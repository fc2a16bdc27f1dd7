#pragma once

#include <cstdint>

#include "canvas/Bitmap.h"
#include "party/Object.h"
#include "util/Color.h"
#include "util/Point.h"
#include "util/Rect.h"
#include "util/Size.h"

namespace zelio {

class Brush;
class Font;
class Pen;
class Region;
class View;

// Raster operations of bitBlt_32 (s = source pixel, d = destination pixel, A = constant
// alpha; every division rounds down).
enum : unsigned long {
  RASTER_COPY = 0x00CC0020,           // d = s
  RASTER_CONST_ALPHA = 0x10000001,    // colour = mix(s, d, A), alpha kept
  RASTER_HALF_BLEND = 0x10000004,     // colour = d - d/2 + s/2, alpha kept
  RASTER_SRC_ALPHA = 0x10000008,      // colour = mix(s, d, s.a), alpha kept
  RASTER_SRC_ALPHA_DIM = 0x10000009,  // as RASTER_SRC_ALPHA with the source halved
  RASTER_DIM_COPY = 0x1000000A,       // colour = s/2, alpha = s.a
  RASTER_ALPHA_OVER = 0x1000000D,     // non-premultiplied "over" with alpha update
};

// Text background modes.
enum {
  TEXT_BK_TRANSPARENT = 1,
  TEXT_BK_OPAQUE = 2,
};

// Format flags of the formatted drawText.
enum {
  TEXT_FORMAT_CENTER = 0x1,
  TEXT_FORMAT_RIGHT = 0x2,
  TEXT_FORMAT_VCENTER = 0x4,
  TEXT_FORMAT_BOTTOM = 0x8,
  TEXT_FORMAT_SINGLELINE = 0x20,
  TEXT_FORMAT_END_ELLIPSIS = 0x8000,
};

// Size of the buffer an image is loaded into: a full 480 x 800 screen plus 32 bytes.
constexpr int kImageBufferBytes = 1536032;
// Lines the formatted drawText breaks a text into at most.
constexpr int kMaxTextLines = 10;
// Wide characters an 8-bit text is converted into; the rest is cut.
constexpr int kMultiByteTextChars = 80;
// Wide characters of a resource text, terminator included.
constexpr int kResourceTextChars = 257;

// Transfers an nWidth x nHeight block from (nXSrc, nYSrc) of the source (row stride
// iSrcWidth pixels) to (nXDest, nYDest) of the destination (row stride iDestWidth pixels)
// with the raster operation dwRop and constant alpha dwAlpha (0-255). The block must
// already be clipped to both bitmaps. An unknown operation does nothing. Returns 1.
int bitBlt_32(void* pDestBits, int iDestWidth, int nXDest, int nYDest, int nWidth, int nHeight,
              void* pSrcBits, int iSrcWidth, int nXSrc, int nYSrc, unsigned long dwRop,
              unsigned long dwAlpha, Region* region);

// Applies an 8-bit coverage bitmap (stride iTextWidth) to a 32-bit bitmap (stride iBmpWidth
// pixels) over an already clipped block, in the given background mode. Returns 1.
int TextBitBlt_8_To_32(void* pBmpBits, int iBmpWidth, int nXBmp, int nYBmp, int nWidth, int nHeight,
                       void* pTextBits, int iTextWidth, int nXText, int nYText, int iBkMode,
                       unsigned long clrFore, unsigned long clrBack);

// The software drawing surface of the GUI: 32-bit pixels 0xAARRGGBB, rows width * 4 bytes
// apart. It points at a bitmap and drawing tools it does not own.
class Canvas : public Object {
 public:
  Canvas();
  ~Canvas() override;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Binds the canvas to the session's stock objects; with a view, its rectangle becomes
  // the view rectangle, otherwise the whole stock bitmap.
  void renew(View* view);

  // Each stores the new object and returns the previous one.
  Bitmap* select(Bitmap* bitmap);
  Pen* select(Pen* pen);
  Brush* select(Brush* brush);
  Font* select(Font* font);
  Region* select(Region* region);

  // Each view draws into a bitmap of its own size, so both leave the values unchanged.
  void viewToCanvas(int& x, int& y) const {}
  void viewToCanvas(Rect& rect) const {}

  // The bitmap clipped by the regions and the view rectangle; 0 when empty.
  int getClipRect(Rect& clip) const;
  void swapScreenFrontBuffer();

  // Filling.
  int clear(COLORREF color);
  int fillRectColor(Rect& clip, Rect& rect, COLORREF color);
  int fillRectColor32(Rect& clip, Rect& rect, COLORREF color);
  int fillRect(Rect& rect, Brush& brush);
  int frameRect(Rect& rect, Brush& brush);

  // Images.
  int drawImageResource(int id, int x, int y, bool alpha);
  int drawBitmap(int* pixels, int x, int y, int width, int height, bool unused);
  int genTextureFromResource(SurfaceTexture& texture, int id);

  // Text.
  void setTextSize(int size);
  COLORREF setTextColor(COLORREF color);
  COLORREF getTextColor() const { return mTextColor; }
  COLORREF setBkColor(COLORREF color);
  COLORREF getBkColor() const { return mBkColor; }
  // Accepts 1 to 9 and returns the previous mode; anything else returns -1.
  int setBkMode(int mode);
  int getBkMode() const { return mBkMode; }
  int drawText(const wchar_t* text, int count, int x, int y);
  int drawText(const wchar_t* text, int count, Rect& rect, int format);
  int drawText(const char* text, int count, int x, int y);
  int drawText(const char* text, int count, Rect& rect, int format);
  int drawTextResource(int id, int x, int y);
  int drawTextResource(int id, Rect& rect, int format);
  int getTextExtentPoint(const wchar_t* text, int count, Size& size) const;
  int checkTextExtentPoint(const wchar_t* text, int* count, Size& size) const;
  // Draws one line at (x, y) within clip and returns the final pen x.
  int drawSingleLineText(Rect& clip, int x, int y, const wchar_t* text, int count);
  // Breaks text into at most maxLines lines of at most cxView pixels. lineStarts,
  // lineChars and lineWidths receive one entry per line (maxLines entries of room).
  // Returns the number of lines.
  int getMultiLinesTextDrawParam(const wchar_t* text, int count, int cxView,
                                 const wchar_t** lineStarts, int* lineChars, int* lineWidths,
                                 int maxLines, Size& size) const;

  Region* mInitRegion = nullptr;
  Region* mRegion = nullptr;
  Bitmap* mBitmap = nullptr;
  Pen* mPen = nullptr;
  Brush* mBrush = nullptr;
  Font* mFont = nullptr;
  Point mViewPos;
  Rect mViewRect;
  Point mPenPos;
  int mCharExtra = 0;
  COLORREF mTextColor = 0;
  COLORREF mBkColor = 0xffffff;
  int mBkMode = TEXT_BK_OPAQUE;
  int mRop2 = 0;
  int mAlpha = 0;
  void* mImageResourceBuffer = nullptr;

 private:
  int textWidth(wchar_t code) const;
  int drawEllipsisLine(Rect& clip, int x, int y, const wchar_t* text, int count, int cxView);
};

}  // namespace zelio
