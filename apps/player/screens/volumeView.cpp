#include "player/screens/volumeView.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "party/Log.h"
#include "party/Message.h"
#include "player/shell/Player.h"
#include "player/screens/statusbar.h"

namespace zelio {

namespace {
constexpr uint32_t kHideTimer = 1612;
constexpr uint32_t kHideAfterMs = 2000;
constexpr uint32_t kVolumeDown = 114;
constexpr uint32_t kVolumeUp = 115;
// Key messages before this time since the press are a short press (the first repeat
// comes at 300 ms).
constexpr uint32_t kLongPressMs = 300;
constexpr int kMaxVolume = 255;
// The lowest audible volume: one step below it mutes, one step up from mute returns here.
constexpr int kLowestAudible = 62;

constexpr COLORREF kBackground = 0xff000000;
constexpr COLORREF kTextColor = 0xffffff;
constexpr int kLineOutTextSize = 72;
constexpr int kLineOutFormat = TEXT_FORMAT_END_ELLIPSIS | TEXT_FORMAT_VCENTER | TEXT_FORMAT_CENTER;
constexpr int kDialImage = 2292;
constexpr int kDialLeft = 52;
constexpr int kDialTop = 190;
constexpr int kDialSize = 376;
constexpr int kCaptionText = 79;
constexpr int kCaptionTop = 120;  // below the dial box's top
constexpr int kCaptionSize = 28;
constexpr int kIndexBelowCaption = 32;
constexpr int kIndexSize = 72;

constexpr int kFirstLevelImage = 2141;
constexpr int kLevelCount = 151;

bool lineOutInUse(int headsetState) { return headsetState == 2 || headsetState == 3; }

// Whether `a` written in decimal sorts before `b` written in decimal, as text.
constexpr bool decimalTextLess(int a, int b) {
  char x[4] = {};
  char y[4] = {};
  auto write = [](int value, char* out) {
    char digits[4] = {};
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0);
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  };
  write(a, x);
  write(b, y);
  for (int i = 0; i < 4; ++i) {
    if (x[i] != y[i]) return x[i] < y[i];
  }
  return false;
}

// The level images are stored in the order of their index's decimal text sorted as text
// (0, 1, 10, 100, ..., 99): an index's image is the first id plus the number of indexes
// whose text sorts before its own.
constexpr std::array<int, kLevelCount> levelImages() {
  std::array<int, kLevelCount> ids{};
  for (int index = 0; index < kLevelCount; ++index) {
    int rank = 0;
    for (int other = 0; other < kLevelCount; ++other) rank += decimalTextLess(other, index) ? 1 : 0;
    ids[index] = kFirstLevelImage + rank;
  }
  return ids;
}

constexpr std::array<int, kLevelCount> kLevelImages = levelImages();
static_assert(kLevelImages[0] == 2141 && kLevelImages[1] == 2142 && kLevelImages[10] == 2143 &&
              kLevelImages[100] == 2144 && kLevelImages[2] == 2204 && kLevelImages[150] == 2199 &&
              kLevelImages[99] == 2291);
}  // namespace

int VolumeView::volumeMaskResourceId(int index) {
  return index >= 0 && index < kLevelCount ? kLevelImages[index] : 0;
}

VolumeView::VolumeView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : View(title, parent, rect, style, show) {}

// A timer left behind would keep firing for a view that is gone.
VolumeView::~VolumeView() { killTimer(kHideTimer); }

void VolumeView::restartHideTimer() {
  killTimer(kHideTimer);
  setTimer(kHideTimer, kHideAfterMs);
}

int VolumeView::onActivate() {
  restartHideTimer();
  return 0;
}

int VolumeView::onTimer(uint32_t id) {
  if (id != kHideTimer) return 0;
  killTimer(kHideTimer);
  gPlayer.hideVolumeView();
  return 0;
}

int VolumeView::volumeDown(int volume, uint32_t flag) {
  int step = 1;
  if (flag < kLongPressMs) {
    keydownOperation = 0;
  } else {
    ++keydownOperation;
    step = keydownOperation >= 2 ? 2 : 1;
  }
  const int newVolume = volume <= kLowestAudible ? 0 : std::clamp(volume - step, 0, kMaxVolume);
  ZLOGI("volume=%d,var=%d\n", volume, -step);
  ZLOGI("newVolume=%d,var=%d\n", newVolume, -step);
  return newVolume;
}

int VolumeView::volumeUp(int volume, uint32_t flag) {
  if (flag < kLongPressMs) {
    keyupOperation = 0;
  } else {
    ++keyupOperation;
    ZLOGI("onkeyup  ======keyupOperation %d\n", keyupOperation);
  }
  // The second long repeat is swallowed: holding the key pauses once before the fast steps.
  if (keyupOperation == 2) return -1;
  const int step = keyupOperation < 2 ? 1 : 2;
  return volume == 0 ? kLowestAudible : std::min(volume + step, kMaxVolume);
}

int VolumeView::onKey(uint32_t keyCode, uint32_t flag) {
  if (keyCode != kVolumeDown && keyCode != kVolumeUp) return 1;
  DeviceManager& device = gPlayer.mDeviceManager;
  const int headset = device.getHeadsetState();
  const int volume = device.getVolume();
  ZLOGI("headstate=%d,volume=%d\n", headset, volume);
  if (flag == kKeyHeldFlag) {  // the press itself
    (keyCode == kVolumeDown ? keydownOperation : keyupOperation) = 0;
    return 0;
  }
  if (lineOutInUse(headset)) {  // the line output has a fixed level
    invalidateRect(nullptr);
    restartHideTimer();
    return 0;
  }
  const int newVolume = keyCode == kVolumeDown ? volumeDown(volume, flag) : volumeUp(volume, flag);
  if (newVolume < 0) return 0;
  if (newVolume != volume) {
    device.setVolume(newVolume);
    invalidateRect(nullptr);
  }
  mvolume = newVolume;
  if (keyCode == kVolumeDown) ZLOGI("mvolume=%d\n", mvolume);
  restartHideTimer();
  return 0;
}

void VolumeView::drawLineOut() {
  mCanvas.setTextColor(kTextColor);
  mCanvas.setTextSize(kLineOutTextSize);
  Rect area;
  getClientRect(area);
  mCanvas.drawText("LINEOUT", -1, area, kLineOutFormat);
}

void VolumeView::drawDial() {
  mCanvas.drawImageResource(kDialImage, kDialLeft, kDialTop, true);
  const int volume = gPlayer.mDeviceManager.getVolume();
  ZLOGI("volume=%d", volume);
  const int index = volumeIndex(volume);
  if (index >= 0) mIndex = index;  // an impossible volume keeps what was shown
  mCanvas.drawImageResource(volumeMaskResourceId(mIndex), kDialLeft, kDialTop, true);

  mCanvas.setTextColor(kTextColor);
  Rect box;
  box.setEx(kDialLeft, kDialTop, kDialSize, kDialSize);
  box.top += kCaptionTop;
  mCanvas.setTextSize(kCaptionSize);
  mCanvas.drawTextResource(kCaptionText, box, TEXT_FORMAT_CENTER);
  box.top += kIndexBelowCaption;
  char text[16];
  snprintf(text, sizeof text, "%d", mIndex);
  mCanvas.setTextSize(kIndexSize);
  mCanvas.drawText(text, -1, box, TEXT_FORMAT_CENTER);
}

int VolumeView::onDraw() {
  Bitmap* bitmap = beginDraw();
  if (bitmap == nullptr) return 0;
  mCanvas.clear(kBackground);
  mCanvas.setBkMode(TEXT_BK_TRANSPARENT);
  if (lineOutInUse(gPlayer.mDeviceManager.getHeadsetState())) {
    drawLineOut();
  } else {
    drawDial();
  }
  mTexture.create(*bitmap);
  return 0;
}

// Redraws when invalid, then draws the texture at the corner, as every plain view.
}  // namespace zelio
