/*
 * Checks how an animated distance is split into steps, first with the stateless calculation and
 * then by running it to the end on a fake clock.
 */
#include "view/Cartoon.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "party/Time.h"

namespace zelio {
namespace {

TEST(CartoonTest, StepIsLargeFarFromTheTargetAndAtMostTenNearIt) {
  struct Case {
    int dest, size, step;
  };
  const Case cases[] = {
      {7, 480, 7},    {1000, 480, 96}, {-300, 480, -75}, {0, 480, 0},
      {-3, 480, -3},  {12, 480, 12},   {20, 480, 19},    {2, 480, 2},
      {479, 480, 95}, {480, 480, 96},  {100, 0, 0},  // no size: nothing moves
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cartoon::getGearshift(c.dest, c.size), c.step) << c.dest << " " << c.size;
  }
}

uint64_t gNow = 0;
uint64_t clock() { return gNow; }

TEST(CartoonTest, StepsConsumeTheWholeDistanceAndThenStop) {
  Time::setSource(clock);
  gNow = 5'000'000;
  for (int dest : {1000, -777, 1}) {
    Cartoon cartoon;
    cartoon.startGearshift(dest, 480);
    EXPECT_TRUE(cartoon.isExistGearshift());
    int travelled = 0;
    int steps = 0;
    int last = 0;
    // The step limit ends the loop should the distance never run out.
    while (cartoon.isExistGearshift() && steps < 1000) {
      gNow += 50'000;  // later than the pacing interval: no wait
      last = cartoon.getGearshift();
      ASSERT_NE(last, 0);
      travelled += last;
      ++steps;
    }
    // The steps must add up exactly, sign included, with no rounding remainder.
    EXPECT_EQ(travelled, dest);
    EXPECT_LE(std::abs(last), 96);
    EXPECT_EQ(cartoon.getGearshift(), 0);
  }
  Cartoon stopped;
  stopped.startGearshift(300, 480);
  stopped.stopGearshift();
  EXPECT_FALSE(stopped.isExistGearshift());
  EXPECT_EQ(stopped.getGearshift(), 0);
  Time::setSource(nullptr);
}

}  // namespace
}  // namespace zelio
