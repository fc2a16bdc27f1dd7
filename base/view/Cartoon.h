#pragma once

#include <cstdint>

#include "party/Object.h"

namespace zelio {

// Easing of scroll animations: a distance still to travel, consumed in steps that are large
// while far from the target and at most 10 pixels near it, at most one step every 41 ms.
class Cartoon : public Object {
 public:
  // Stores the distance and the size it is measured against and stamps the time.
  void startGearshift(int destShift, int viewSize);
  void stopGearshift() { mDestShift = 0; }
  bool isExistGearshift() const { return mDestShift != 0; }
  // The next step (signed like the distance left), 0 when none is left. Waits until 41 ms
  // have passed since the previous step.
  int getGearshift();
  // One step for a distance and a size, without pacing.
  static int getGearshift(int destShift, int viewSize);

  static constexpr uint32_t kStepIntervalMs = 41;

  int mDestShift = 0;
  int mViewSize = 0;
  uint32_t mPrevTickCount = 0;
};

}  // namespace zelio
