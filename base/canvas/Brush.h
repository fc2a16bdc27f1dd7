#pragma once

#include "party/Object.h"
#include "util/Color.h"

namespace zelio {

// Only the colour matters to drawing: fills use it as a solid colour.
class Brush : public Object {
 public:
  Brush() = default;

  void set(int style, COLORREF color, int hatch) {
    mStyle = style;
    mColor = color;
    mHatch = hatch;
  }

  int mStyle = 0;
  COLORREF mColor = 0;
  int mHatch = 0;
};

}  // namespace zelio
