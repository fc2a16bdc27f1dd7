#pragma once

#include <cstdint>
#include <functional>

#include "player/device/deviceManger.h"  // BatteryStatus: BAT_UNKNOWN ... BAT_FULL
#include "view/View.h"

namespace zelio {

// The device volume (0-255) as the 0-150 index the status bar and the volume view show;
// -1 for a value outside 0-255.
int volumeIndex(int volume);

// The strip at the top of the now-playing screen: equaliser preset, volume index, battery
// level and charging mark.
class Statusbar : public View {
 public:
  Statusbar(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
            int show = VIEW_SHOW_NORMAL);
  ~Statusbar() override;

  int onCreate() override;
  int onDraw() override;
  int onTimer(uint32_t id) override;
  int onDeviceChange(uint32_t code, uint32_t value) override;

  // Re-reads the equaliser state and preset from the settings.
  void setEqstatus();
  // Re-reads the device volume.
  void setVolumeIndex();
  // Battery status and capacity from the device manager; restarts timer 16.
  void readBattery();

  int mBatteryStatus = BAT_UNKNOWN;
  int mCapactity = 0;
  int mRealCapctity = 0;
  int mIndex = 0;
  int mEqstate = 0;
  bool mShowmessageView = true;
  // What an empty battery does; unset, the application's power-off (tests replace it).
  std::function<void()> mPowerOffHandler;
};

}  // namespace zelio
