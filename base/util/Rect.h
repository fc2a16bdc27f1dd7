#pragma once

#include "party/Object.h"

namespace zelio {

// A rectangle with exclusive right and bottom edges: it covers left <= x < right and
// top <= y < bottom. Every operation modifies the rectangle it is called on.
class Rect : public Object {
 public:
  Rect() = default;
  Rect(int left, int top, int right, int bottom)
      : left(left), top(top), right(right), bottom(bottom) {}

  void set(int newLeft, int newTop, int newRight, int newBottom);
  // right = left + width, bottom = top + height.
  void setEx(int newLeft, int newTop, int width, int height);
  void offset(int dx, int dy);
  // Grows every side by dx / dy (negative values shrink).
  void inflate(int dx, int dy);
  int ptIn(int x, int y) const;
  int isEmpty() const;
  // Clips to `other`; an empty result becomes (0, 0, 0, 0) and returns 0, else 1.
  int intersect(const Rect& other);
  // Grows to the bounding box of both; 0 when `other` is null or both are empty.
  int unionRect(const Rect* other);
  // Moves each edge inwards by the matching margin; nonzero when nothing is left.
  int subMargin(const Rect& margin);
  int width() const { return right - left; }
  int height() const { return bottom - top; }

  bool operator==(const Rect& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }

  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

}  // namespace zelio
