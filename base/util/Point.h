/*
 * Holds a pair of integer coordinates, initially (0, 0), that can be replaced, shifted in place
 * and compared by value.
 */
#pragma once

#include "party/Object.h"

namespace zelio {

class Point : public Object {
 public:
  Point() = default;
  Point(int x, int y) : x(x), y(y) {}

  void set(int newX, int newY) {
    x = newX;
    y = newY;
  }
  void offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  bool operator==(const Point& other) const { return x == other.x && y == other.y; }

  int x = 0;
  int y = 0;
};

}  // namespace zelio
