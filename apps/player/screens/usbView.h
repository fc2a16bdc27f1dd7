#pragma once

#include <cstdint>

#include "util/Point.h"
#include "view/View.h"

namespace zelio {

// The full screen shown while a computer uses the player as card reader or USB DAC.
class USBView : public View {
 public:
  USBView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
          int show = VIEW_SHOW_NORMAL);

  int onCreate() override;
  int onActivate() override;
  int onInactivate() override;
  int onDraw() override;
  int onTouchDown(int x, int y, uint32_t flags) override;
  int onTouchUp(int x, int y, uint32_t flags) override;
  int onTimer(uint32_t id) override;
  int onDeviceChange(uint32_t id, uint32_t parameter) override;

  Point mTouchDownPoint{-1, -1};
};

}  // namespace zelio
