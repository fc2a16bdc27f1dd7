/*
 * Holds a pair of integer extents, initially zero, that can be replaced together and compared by
 * value.
 */
#pragma once

#include "party/Object.h"

namespace zelio {

class Size : public Object {
 public:
  Size() = default;
  Size(int cx, int cy) : cx(cx), cy(cy) {}

  void set(int newCx, int newCy) {
    cx = newCx;
    cy = newCy;
  }
  bool operator==(const Size& other) const { return cx == other.cx && cy == other.cy; }

  int cx = 0;
  int cy = 0;
};

}  // namespace zelio
