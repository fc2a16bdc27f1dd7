/*
 * Checks the integer geometry and drawing value types against worked numbers. Rectangles hold four
 * edges with right and bottom exclusive, and the other rectangle rules follow from that: a
 * rectangle is empty once right <= left or bottom <= top, and rectangles that merely touch do not
 * intersect. The combining operations change the rectangle they are called on and report through
 * an int, so the tests check both the return value and the edges left behind.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "canvas/Brush.h"
#include "canvas/Pen.h"
#include "canvas/Region.h"
#include "util/Color.h"
#include "util/Point.h"
#include "util/Rect.h"
#include "util/Size.h"

namespace zelio {

// Kept outside the unnamed namespace so that the test library finds it through the namespace of
// Rect.
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

TEST(Point, SetAndOffset) {
  Point p;
  EXPECT_EQ(p, Point(0, 0));
  p.set(3, -4);
  p.offset(10, 20);
  EXPECT_EQ(p, Point(13, 16));
  Size s;
  EXPECT_EQ(s, Size(0, 0));
  s.set(480, 800);
  EXPECT_EQ(s.cx, 480);
  EXPECT_EQ(s.cy, 800);
}

// The rectangle from 10 to 11 holds the single column x = 10. With left equal to right it holds no
// point, not even one on its own edge.
TEST(Rect, EdgesAreExclusive) {
  struct Case {
    Rect rect;
    int x, y;
    bool inside;
  } cases[] = {
      {{10, 10, 11, 20}, 10, 15, true},  {{10, 10, 11, 20}, 11, 15, false},
      {{10, 10, 11, 20}, 10, 20, false}, {{10, 10, 11, 20}, 10, 10, true},
      {{10, 10, 11, 20}, 9, 15, false},  {{10, 10, 10, 20}, 10, 15, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rect.ptIn(c.x, c.y) != 0, c.inside) << c.x << "," << c.y;
}

TEST(Rect, Emptiness) {
  struct Case {
    Rect rect;
    bool empty;
  } cases[] = {
      {{10, 10, 10, 20}, true}, {{10, 10, 20, 10}, true}, {{5, 5, 4, 6}, true},
      {{0, 0, 0, 0}, true},     {{0, 0, 1, 1}, false},    {{-5, -5, -4, -4}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rect.isEmpty() != 0, c.empty);
}

TEST(Rect, SettersOffsetInflateAndSize) {
  Rect r;
  // setEx takes a corner and a size, unlike set, which takes four edges: 3 + 0 = 3 and 4 + 5 = 9.
  r.setEx(3, 4, 0, 5);
  EXPECT_EQ(r, Rect(3, 4, 3, 9));
  EXPECT_TRUE(r.isEmpty());
  r.setEx(10, 20, 30, 40);
  EXPECT_EQ(r, Rect(10, 20, 40, 60));
  EXPECT_EQ(r.width(), 30);
  EXPECT_EQ(r.height(), 40);
  r.offset(-10, 5);
  EXPECT_EQ(r, Rect(0, 25, 30, 65));
  // Each amount applies to both sides of its axis: 0 - 2 and 30 + 2 across, 25 + 3 and 65 - 3
  // down, so a negative amount shrinks.
  r.inflate(2, -3);
  EXPECT_EQ(r, Rect(-2, 28, 32, 62));
  r.set(5, 5, 1, 1);
  EXPECT_EQ(r.width(), -4);  // a malformed rectangle is not clamped
  EXPECT_EQ(r.height(), -4);
}

// One row for an operation a.op(b): result is what a must hold afterwards, and the name becomes
// part of the test's name, so it must be unique within its list.
struct TwoRectCase {
  const char* name;
  Rect a;
  Rect b;
  Rect result;
  int returned;
};

class RectIntersect : public ::testing::TestWithParam<TwoRectCase> {};

TEST_P(RectIntersect, ClipsOrClearsToZero) {
  Rect r = GetParam().a;
  EXPECT_EQ(r.intersect(GetParam().b), GetParam().returned);
  EXPECT_EQ(r, GetParam().result);
}

// The overlap takes the larger left and top and the smaller right and bottom. In the Negative row
// that is max(-10, -20) = -10, max(-10, 0) = 0, min(5, 0) = 0 and min(5, 20) = 5. Without an
// overlap the rectangle is zeroed and 0 returned.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectIntersect,
    ::testing::Values(
        TwoRectCase{"Overlap", {0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, 1},
        TwoRectCase{"TouchingEdges", {0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, 0},
        TwoRectCase{"Inside", {0, 0, 480, 800}, {10, 20, 30, 40}, {10, 20, 30, 40}, 1},
        TwoRectCase{"Disjoint", {50, 50, 60, 60}, {0, 0, 10, 10}, {0, 0, 0, 0}, 0},
        TwoRectCase{"WithEmpty", {0, 0, 10, 10}, {3, 3, 3, 8}, {0, 0, 0, 0}, 0},
        TwoRectCase{"Negative", {-10, -10, 5, 5}, {-20, 0, 0, 20}, {-10, 0, 0, 5}, 1}),
    [](const auto& info) { return info.param.name; });

class RectUnion : public ::testing::TestWithParam<TwoRectCase> {};

// An empty operand adds nothing, wherever it lies: the one at 7, 7 does not stretch the box. When
// both are empty the call returns 0 and keeps the old edges, where intersect would have cleared
// them.
TEST_P(RectUnion, BoundingBoxAndEmptyRules) {
  Rect r = GetParam().a;
  EXPECT_EQ(r.unionRect(&GetParam().b), GetParam().returned);
  EXPECT_EQ(r, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RectUnion,
    ::testing::Values(TwoRectCase{"EmptyWithRect", {0, 0, 0, 0}, {5, 5, 6, 6}, {5, 5, 6, 6}, 1},
                      TwoRectCase{"RectWithEmpty", {0, 0, 2, 2}, {7, 7, 7, 9}, {0, 0, 2, 2}, 1},
                      TwoRectCase{
                          "BothEmptyUnchanged", {4, 4, 4, 9}, {1, 1, 0, 0}, {4, 4, 4, 9}, 0},
                      TwoRectCase{"BoundingBox", {0, 0, 2, 2}, {5, -1, 6, 1}, {0, -1, 6, 2}, 1},
                      TwoRectCase{"Contained", {0, 0, 10, 10}, {2, 2, 3, 3}, {0, 0, 10, 10}, 1}),
    [](const auto& info) { return info.param.name; });

TEST(Rect, UnionWithNullReturnsZero) {
  Rect r(1, 2, 3, 4);
  EXPECT_EQ(r.unionRect(nullptr), 0);
  EXPECT_EQ(r, Rect(1, 2, 3, 4));
}

TEST(Rect, SubMargin) {
  Rect r(0, 0, 100, 50);
  // The argument is four insets, not an area: right becomes 100 - 20 = 80 and bottom 50 - 15 = 35.
  EXPECT_EQ(r.subMargin(Rect(10, 5, 20, 15)), 0);
  EXPECT_EQ(r, Rect(10, 5, 80, 35));
  // The edges are moved even though the call reports a nonzero result: 10 + 40 = 50 passes 80 - 40
  // = 40, and 5 + 20 = 25 passes 35 - 20 = 15.
  EXPECT_NE(r.subMargin(Rect(40, 20, 40, 20)), 0);  // margins larger than the rectangle
  EXPECT_EQ(r, Rect(50, 25, 40, 15));               // left inverted, not normalised
}

TEST(Region, NormalisesEmptyRectanglesAndHasNoMask) {
  Region inverted(Rect(30, 40, 10, 50));
  EXPECT_EQ(inverted.mRect, Rect(0, 0, 0, 0));
  EXPECT_EQ(inverted.mMask, nullptr);
  EXPECT_EQ(inverted.mMaskBytes, 0);

  Region region(Rect(0, 0, 100, 10));
  EXPECT_EQ(region.mRect, Rect(0, 0, 100, 10));
  EXPECT_EQ(region.mMaskWidthBytes, 4);  // ((100 + 7) >> 3) = 13, (13 + 3) / 4
  region.init(5, 5, 6, 6);
  EXPECT_EQ(region.mRect, Rect(5, 5, 6, 6));
  // One pixel still needs a whole unit: (1 + 7) >> 3 = 1 byte, then (1 + 3) / 4 = 1.
  EXPECT_EQ(region.mMaskWidthBytes, 1);
}

TEST(DrawingTools, DefaultsAndSet) {
  Pen pen;
  EXPECT_EQ(pen.mStyle, 0);
  EXPECT_EQ(pen.mWidth, 1);
  EXPECT_EQ(pen.mColor, 0u);
  pen.set(2, 3, 0xff102030);
  EXPECT_EQ(pen.mWidth, 3);
  EXPECT_EQ(pen.mColor, 0xff102030u);

  Brush brush;
  EXPECT_EQ(brush.mStyle, 0);
  EXPECT_EQ(brush.mColor, 0u);
  EXPECT_EQ(brush.mHatch, 0);
  brush.set(0, 0xffffff, 0);
  EXPECT_EQ(brush.mColor, 0xffffffu);
}

TEST(Color, LaidOutAsAARRGGBB) {
  // Four different channel values make any swapped pair visible, and constexpr lets the layout be
  // checked at compile time.
  constexpr COLORREF color = makeColor(0x80, 0x11, 0x22, 0x33);
  static_assert(color == 0x80112233u);
  EXPECT_EQ(colorAlpha(color), 0x80);
  EXPECT_EQ(colorRed(color), 0x11);
  EXPECT_EQ(colorGreen(color), 0x22);
  EXPECT_EQ(colorBlue(color), 0x33);
  EXPECT_EQ(colorAlpha(0xffffff), 0);  // the default text colour is white with alpha 0
}

}  // namespace
}  // namespace zelio
