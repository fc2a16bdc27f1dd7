/*
 * Moves, resizes, clips and joins rectangles in place. Edges in reversed order are stored as given
 * and count as empty, which clipping and joining rely on to recognise a missing area.
 */
#include "util/Rect.h"

#include <algorithm>

namespace zelio {

void Rect::set(int newLeft, int newTop, int newRight, int newBottom) {
  left = newLeft;
  top = newTop;
  right = newRight;
  bottom = newBottom;
}

void Rect::setEx(int newLeft, int newTop, int width, int height) {
  set(newLeft, newTop, newLeft + width, newTop + height);
}

void Rect::offset(int dx, int dy) {
  left += dx;
  right += dx;
  top += dy;
  bottom += dy;
}

void Rect::inflate(int dx, int dy) {
  left -= dx;
  top -= dy;
  right += dx;
  bottom += dy;
}

int Rect::ptIn(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }

int Rect::isEmpty() const { return left >= right || top >= bottom; }

int Rect::intersect(const Rect& other) {
  set(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
      std::min(bottom, other.bottom));
  // Clipping (0, 0, 10, 10) to (20, 0, 30, 10) leaves left 20 and right 10; zeroing avoids a width
  // of -10.
  if (isEmpty()) {
    set(0, 0, 0, 0);
    return 0;
  }
  return 1;
}

int Rect::unionRect(const Rect* other) {
  if (other == nullptr) return 0;
  // An empty rectangle must not contribute its corner: (0, 0, 0, 0) joined with (10, 10, 20, 20)
  // would otherwise start at (0, 0).
  if (isEmpty()) {
    if (other->isEmpty()) return 0;
    *this = *other;
    return 1;
  }
  if (other->isEmpty()) return 1;
  set(std::min(left, other->left), std::min(top, other->top), std::max(right, other->right),
      std::max(bottom, other->bottom));
  return 1;
}

int Rect::subMargin(const Rect& margin) {
  left += margin.left;
  top += margin.top;
  right -= margin.right;
  bottom -= margin.bottom;
  return isEmpty();
}

}  // namespace zelio
