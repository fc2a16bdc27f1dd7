#pragma once

#include <cstdint>

#include "util/Color.h"
#include "util/Point.h"
#include "util/Size.h"
#include "view/View.h"

namespace zelio {

// A one-line text label. A title wider than the label can be dragged sideways with the
// finger to read its end.
class StaticView : public View {
 public:
  StaticView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
             int show = VIEW_SHOW_NORMAL);
  ~StaticView() override;

  int setTitle(const WCHAR* title) override;
  int onDraw() override;
  int onTouchDown(int x, int y, uint32_t flags) override;
  int onTouchMove(int x, int y, uint32_t flags) override;
  int onTouchUp(int x, int y, uint32_t flags) override;

  // An 8-bit text (UTF-8 when it looks like it, else the language's code page), at most
  // 80 characters; null clears the title.
  virtual void setTextString(const char* text);
  // A resource text; nothing changes when it does not exist.
  virtual void setTextResoure(int id);
  virtual void setTextSize(int size);
  virtual void setTextColor(COLORREF color);
  virtual void setTextBkRes(int id);
  virtual int getTitlePaintStartX() { return mTitlePaintStartX; }
  virtual void setTitlePaintStartX(int x) { mTitlePaintStartX = x; }

  // Moves the text start by `distance` within [width - text width, 0].
  void cartoonDrag(int distance);
  // Shows the dragged text.
  void cartoonDisplay();

  int mTitlePaintStartX = 0;  // 0 or negative while dragged
  Size mTitlePaintExtent;
  Point mTouchPrevPosition;
  COLORREF mColor = 0xFFFFFFFF;
  int mTextSize = 24;
  int mBkRes = 0;

 private:
  bool mShowDragged = false;  // the next draw shows the dragged position
  void measureTitle(const WCHAR* title);
  void paint();
  Bitmap* beginDraw();
};

}  // namespace zelio
