/*
 * Draws the strip from cached fields. readBattery, setEqstatus and setVolumeIndex refresh those
 * fields and request a repaint, and onDraw only reads them. A one-second timer animates the
 * battery icon while charging and watches for an empty battery while discharging. onCreate reads
 * the battery alone, so the preset stays blank and the volume index 0 until the two setters are
 * called.
 */
#include "player/screens/statusbar.h"

#include <algorithm>
#include <cstdio>

#include "player/Protocol.h"
#include "player/shell/Player.h"
#include "player/device/SettingProvider.h"
#include "canvas/Canvas.h"
#include "party/KernelListener.h"
#include "party/Log.h"
#include "player/playback/playlist.h"

namespace zelio {

namespace {

constexpr uint32_t kBatteryTimer = 16;
constexpr uint32_t kBatteryPeriodMs = 1000;
constexpr COLORREF kBackground = 0xc8000000;
constexpr COLORREF kTextColor = 0xffffff;
constexpr int kTextSize = 20;
constexpr int kVolumeImage = 2317;
constexpr int kChargingMark = 2309;
constexpr int kFullBattery = 2300;
constexpr int kChargeStep = 10;

// Battery icons by capacity / 10 (0 to 10).
constexpr int kBatteryIcon[] = {2298, 2299, 2301, 2302, 2303, 2304, 2305, 2306, 2307, 2308, 2300};
// Names of the equaliser presets EQ_CUSTOM (0) to EQ_BASS (5).
constexpr int kEqPresetName[] = {60, 63, 61, 64, 62, 65};

int batteryIcon(int capacity) {
  // The clamp keeps the index within the eleven icons: 47 gives step 4 and image 2303, while 100
  // gives step 10 and image 2300, the same as kFullBattery.
  const int step = std::clamp(capacity, 0, 100) / 10;
  return kBatteryIcon[step];
}

}  // namespace

// Steps get finer as the volume rises: four device units per index, then three, two and one. The
// pieces join without a jump: 104 gives 11, 113 gives 14, 125 gives 20, 126 gives 21, 254 gives
// 149 and 255 gives 150. Changing one offset means adjusting the pieces after it.
int volumeIndex(int volume) {
  if (volume < 0 || volume > 255) return -1;
  if (volume < 62) return 0;
  if (volume <= 104) return (volume - 62) / 4 + 1;
  if (volume <= 113) return (volume - 104) / 3 + 11;
  if (volume <= 125) return (volume - 113) / 2 + 14;
  if (volume <= 254) return volume - 105;
  return 150;
}

Statusbar::Statusbar(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : View(title, parent, rect, style, show) {}

Statusbar::~Statusbar() { killTimer(kBatteryTimer); }

int Statusbar::onCreate() {
  readBattery();
  return 0;
}

void Statusbar::readBattery() {
  DeviceManager& devices = gPlayer.mDeviceManager;
  mBatteryStatus = devices.getBatteryStatus();
  ZLOGI("mBatteryStatus = %d mCapactity=%d", mBatteryStatus, mCapactity);
  // Both values start equal; only mCapactity then moves with the charging animation.
  mCapactity = mRealCapctity = devices.getBatteryCapactity();
  ZLOGI("mBatteryStatus = %d mRealCapctity=%d mCapactity=%d", mBatteryStatus, mRealCapctity,
        mCapactity);
  // Stopping the timer first gives each new reading a full period before the next tick.
  killTimer(kBatteryTimer);
  setTimer(kBatteryTimer, kBatteryPeriodMs);
  invalidateRect(nullptr);
}

int Statusbar::onDeviceChange(uint32_t code, uint32_t) {
  if (code != DBT_BATTERY_CHANGE) return 0;
  ZLOGI("DBT_BATTERY_CHANGE  Statusbar::onDeviceChange");
  readBattery();
  return 0;
}

int Statusbar::onTimer(uint32_t id) {
  if (id != kBatteryTimer) return 0;
  if (mBatteryStatus == BAT_CHARGING) {
    // The icon fills up one step a second, then starts again from what the battery holds.
    mRealCapctity = gPlayer.mDeviceManager.getBatteryCapactity();
    // With 45 percent held, the icon value runs 45, 55, up to 95, then 100, then back to 45. The
    // cap at 100 makes the next tick restart.
    mCapactity = mCapactity > 99 ? mRealCapctity : std::min(mCapactity + kChargeStep, 100);
  } else if (mBatteryStatus == BAT_NOT_CHARGING) {
    // The power-off needs both a discharging state and a capacity of 0, so an empty battery on the
    // charger does not trigger it.
    mRealCapctity = gPlayer.mDeviceManager.getBatteryCapactity();
    if (mRealCapctity == 0 && mShowmessageView) {
      // Cleared first: the power-off runs a nested loop in which this timer fires again.
      mShowmessageView = false;
      ZLOGI("battery empty: power off");
      if (mPowerOffHandler) {
        mPowerOffHandler();
      } else {
        gPlayer.powerOff();
      }
    }
  }
  invalidateRect(nullptr);
  return 0;
}

void Statusbar::setEqstatus() {
  int enabled = 0;
  int preset = 0;
  gSettingProvider.query(PLAYLIST_SETTING_EQ_ENABLE, enabled);
  gSettingProvider.query(PLAYLIST_SETTING_EQ_TYPE, preset);
  // Zero means no preset text; it stays so when the equaliser is off or the preset lies outside 0
  // to 5.
  mEqstate = 0;
  if (enabled > 0) {
    if (preset >= 0 && preset < static_cast<int>(std::size(kEqPresetName))) {
      mEqstate = kEqPresetName[preset];
    } else {
      ZLOGE("equaliser preset %d has no name", preset);
    }
  }
  invalidateRect(nullptr);
}

void Statusbar::setVolumeIndex() {
  const int index = volumeIndex(gPlayer.mDeviceManager.getVolume());
  // A volume outside 0 to 255 gives -1, and the last good index stays on show.
  if (index >= 0) mIndex = index;
  invalidateRect(nullptr);
}

int Statusbar::onDraw() {
  Bitmap* bitmap = beginDraw();
  if (bitmap == nullptr) return 0;
  mCanvas.clear(kBackground);
  mCanvas.setBkMode(TEXT_BK_TRANSPARENT);
  mCanvas.setTextColor(kTextColor);
  mCanvas.setTextSize(kTextSize);
  if (mEqstate != 0) mCanvas.drawTextResource(mEqstate, 15, 9);
  mCanvas.drawImageResource(kVolumeImage, 280, 8, true);
  char text[16];
  snprintf(text, sizeof(text), "%d", mIndex);
  mCanvas.drawText(text, -1, 318, 9);
  // The number uses the measured capacity, so it does not climb with the animated icon.
  snprintf(text, sizeof(text), "%d%%", mRealCapctity);
  mCanvas.drawText(text, -1, 385, 9);
  const bool full = mBatteryStatus == BAT_FULL;
  mCanvas.drawImageResource(full ? kFullBattery : batteryIcon(mCapactity), 432, 11, true);
  if (full || mBatteryStatus == BAT_CHARGING) mCanvas.drawImageResource(kChargingMark, 447, 15, true);
  // Comes last, so the texture is made from the finished bitmap.
  mTexture.create(*bitmap);
  return 0;
}

}  // namespace zelio
