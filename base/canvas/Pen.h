/*
 * Holds a style, a width and a color as plain values, which set replaces together.
 */
#pragma once

#include "party/Object.h"
#include "util/Color.h"

namespace zelio {

class Pen : public Object {
 public:
  Pen() = default;

  void set(int style, int width, COLORREF color) {
    mStyle = style;
    mWidth = width;
    mColor = color;
  }

  int mStyle = 0;
  int mWidth = 1;
  COLORREF mColor = 0;
};

}  // namespace zelio
