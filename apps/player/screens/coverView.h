#pragma once

#include <cstdint>

#include "util/Point.h"
#include "view/View.h"

namespace zelio {

class MSkBitmap;

// The cover of the now-playing screen; turns taps and swipes into commands to its parent
// (14 for a tap, 4096 with code 1 or 2 for a swipe left or right).
class CoverView : public View {
 public:
  CoverView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
            int show = VIEW_SHOW_NORMAL);

  void setImageResoure(int id);
  // The picture is not owned (may be null).
  void setMSkBitmap(MSkBitmap* bitmap);

  int onDraw() override;
  int onTouchDown(int x, int y, uint32_t flags) override;
  int onTouchMove(int x, int y, uint32_t flags) override;
  int onTouchUp(int x, int y, uint32_t flags) override;

  int resId = 0;
  int ResType = 0;
  MSkBitmap* mMSkBitmap = nullptr;
  bool mAlps = true;
  int mStartX = 0;
  int mStartY = 0;
  bool mVisiable = true;
  Point mTouchDownPoint{-1, -1};
};

}  // namespace zelio
