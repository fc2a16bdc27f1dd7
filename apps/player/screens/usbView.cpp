#include "player/screens/usbView.h"

#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"
#include "player/screens/optionView.h"
#include "player/screens/settingsFrameView.h"
#include "canvas/Canvas.h"
#include "party/KernelListener.h"
#include "party/Log.h"
#include "party/Thread.h"
#include "view/ListView.h"

namespace zelio {

namespace {

constexpr uint32_t kVolumeTimer = 12;
constexpr uint32_t kVolumeTimerMs = 3000;
constexpr int kCentred = TEXT_FORMAT_END_ELLIPSIS | TEXT_FORMAT_VCENTER | TEXT_FORMAT_CENTER;
constexpr int kModeTextSize = 72;
constexpr int kBackTextSize = 40;
// The "Back to DAP Mode" box, and the band of touch-downs that leave the USB DAC mode.
const Rect kBackBox(17, 600, 17 + 446, 600 + 100);
constexpr int kBackTouchTop = 601;
constexpr int kBackTouchBottom = 699;
constexpr COLORREF kBackBoxColor = 0xff0f0f0f;

DeviceManager& devices() { return gPlayer.mDeviceManager; }

bool isCardReader() {
  return devices().getUSBComputerConnectionMode() == USB_COMPUTER_CONNECTION_AS_STORAGE;
}

}  // namespace

USBView::USBView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : View(title, parent, rect, style, show) {}

int USBView::onCreate() {
  setTimer(kVolumeTimer, kVolumeTimerMs);
  invalidateRect(nullptr);
  return 0;
}

// The USB DAC streams through the system-on-chip: it needs the fast clock while shown.
int USBView::onActivate() {
  devices().setCpuFreqRange(CPU_FREQ_USB_AUDIO_MIN, CPU_FREQ_MAX);
  return 0;
}

int USBView::onInactivate() {
  devices().setCpuFreqRange(CPU_FREQ_MIN, CPU_FREQ_MUSIC_MAX);
  return 0;
}

int USBView::onDraw() {
  return drawOnBlack(*this, [&](Canvas& canvas) {
    canvas.setBkMode(TEXT_BK_TRANSPARENT);
    canvas.setTextColor(0xffffffff);
    canvas.setTextSize(kModeTextSize);
    Rect screen(0, 0, width(), height());
    if (isCardReader()) {
      canvas.drawText("Card Reader", -1, screen, kCentred);
    } else {
      canvas.drawText("USB DAC", -1, screen, kCentred);
      fillRectColor(canvas, kBackBox, kBackBoxColor);
      Rect box = kBackBox;
      canvas.setTextSize(kBackTextSize);
      canvas.drawText("Back to DAP Mode", -1, box, kCentred);
    }
  });
}

int USBView::onTouchDown(int x, int y, uint32_t) {
  mTouchDownPoint.set(x, y);
  return 0;
}

int USBView::onTouchUp(int, int, uint32_t) {
  const Point down = mTouchDownPoint;
  mTouchDownPoint.set(-1, -1);
  if (isCardReader()) return 0;
  if (down.y < kBackTouchTop || down.y > kBackTouchBottom) return 0;
  // Back to the player: the outputs stay muted while the multiplexer moves back.
  devices().mute(MUTE_EANBLE, MUTE_EANBLE);
  gPlayer.hideUSBView();
  devices().setUSBComputerConnectionMode(USB_COMPUTER_CONNECTION_AS_STORAGE);
  // The settings' USB mode list, when open, shows the mode now in force.
  SettingsFrameView* settings = gPlayer.mSettingsFrameView;
  if (settings != nullptr && settings->mOptionView != nullptr &&
      settings->mOptionView->mListView != nullptr) {
    settings->mOptionView->mListView->selectItem(1);
  }
  Thread::sleep(100);
  devices().mute(MUTE_DISBALE, MUTE_DISBALE);
  return 0;
}

int USBView::onTimer(uint32_t id) {
  if (id != kVolumeTimer || isCardReader()) return 0;
  // The computer may have reset the codec; keep the user's level and the outputs open.
  devices()._setVolume();
  devices().mute(MUTE_DISBALE, MUTE_DISBALE);
  return 0;
}

int USBView::onDeviceChange(uint32_t id, uint32_t) {
  if (id != DBT_ANDROID_USB_CHANGE) return 0;
  ZLOGI("DBT_ANDROID_USB_CHANGE  USBView::onDeviceChange");
  if (devices().getUsbComputerConnectState() == 0) gPlayer.hideUSBView();
  return 0;
}

}  // namespace zelio
