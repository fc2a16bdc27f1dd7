/*
 * Splits a scroll distance into steps and sleeps between them to pace the caller, which calls
 * startGearshift() once and then getGearshift() until it returns 0.
 */
#include "view/Cartoon.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "party/Time.h"

namespace zelio {

void Cartoon::startGearshift(int destShift, int viewSize) {
  mDestShift = destShift;
  mViewSize = viewSize;
  mPrevTickCount = Time::getMillisecond();
}

int Cartoon::getGearshift(int destShift, int viewSize) {
  const int a = std::abs(destShift);
  int step = 0;
  if (a < (viewSize / 5) * 5) {
    const float product = static_cast<float>(a) * static_cast<float>(viewSize);
    // Grows with the square root of the distance and meets viewSize / 5 at a full view: 400 left
    // of 800 gives 0.2 * sqrt(320000), a step of 113.
    step = static_cast<int>(0.2 * std::sqrt(static_cast<double>(product)));
    if (step < 10 && a != 0) step = std::min(a, 10);
  } else {
    step = std::min(a / 5, viewSize / 5);
  }
  step = std::min(step, a);
  return destShift < 0 ? -step : step;
}

int Cartoon::getGearshift() {
  if (mDestShift == 0) return 0;
  const int step = getGearshift(mDestShift, mViewSize);
  mDestShift -= step;
  const uint32_t elapsed = Time::getMillisecond() - mPrevTickCount;
  if (elapsed < kStepIntervalMs) usleep((kStepIntervalMs - elapsed) * 1000);
  mPrevTickCount = Time::getMillisecond();
  return step;
}

}  // namespace zelio
