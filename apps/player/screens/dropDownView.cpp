#include "player/screens/dropDownView.h"

#include "player/shell/Player.h"
#include "party/Log.h"
#include "player/screens/playingView.h"
#include "player/playback/playlist.h"

namespace zelio {

namespace {

constexpr COLORREF kBackdrop = 0xc8000000;
constexpr COLORREF kPanel = 0xff858585;
constexpr COLORREF kIconCell = 0xff636363;
constexpr COLORREF kSelectedTextColour = 0x000000;
constexpr COLORREF kTextColour = 0xffffff;
constexpr int kTextSize = 20;
constexpr int kPanelHeight = 388;
constexpr int kHandleHeight = 30;
constexpr int kSeparatorImage = 2017;
constexpr int kSeparatorRows[] = {80, 160, 240, 320, 388};
constexpr int kCloseDistance = 80;  // an upward swipe longer than this closes the panel

constexpr int kStringGaplessOff = 139;
constexpr int kStringUsbStorage = 121;
constexpr int kStringUsbAudio = 122;
constexpr int kStringFilterOn = 125;
constexpr int kStringGainOff = 140;
constexpr int kGaplessOnTime = 5000;

DeviceManager& devices() { return gPlayer.mDeviceManager; }

int gaplessoffClick(DROPDOWN_ITEM*) {
  if (gPlaylist != nullptr) gPlaylist->setGaplessTime(0);
  return 0;
}

int gaplessonClick(DROPDOWN_ITEM*) {
  if (gPlaylist != nullptr) gPlaylist->setGaplessTime(kGaplessOnTime);
  return 0;
}

void stopPlayer() {
  if (gPlaylist != nullptr) gPlaylist->stopPlayer();
}

int usbClick(DROPDOWN_ITEM* item) {
  switch (item->stringId) {
    case kStringUsbStorage:
      devices().setUSBComputerConnectionMode(USB_COMPUTER_CONNECTION_AS_STORAGE);
      stopPlayer();
      devices()._setVolume();
      break;
    case kStringUsbAudio:
      devices().setUSBComputerConnectionMode(USB_COMPUTER_CONNECTION_AS_AUDIO);
      devices()._setVolume();
      stopPlayer();
      gPlayer.showUSBView();
      break;
    default:
      devices().setUSBComputerConnectionMode(USB_COMPUTER_CONNECTION_AS_CHARGE);
      devices()._setVolume();
      stopPlayer();
      break;
  }
  return 0;
}

int usbUpdate(DROPDOWN_ITEM*) { return 0; }

int dfClick(DROPDOWN_ITEM* item) {
  devices().setDigitalFilter(item->stringId == kStringFilterOn ? 1 : 0);
  return 0;
}

int dfUpdate(DROPDOWN_ITEM*) { return 0; }

int gainClick(DROPDOWN_ITEM* item) {
  devices().setGainFilter(item->stringId == kStringGainOff ? 0 : 1);
  return 0;
}

// The play mode each mode button stands for, by its normal image.
struct ModeButton {
  int image;
  int mode;
};
constexpr ModeButton kModeButtons[] = {
    {2020, MODE_PLAY_ORDER},
    {2018, MODE_PLAY_LOOP},
    {2024, MODE_PLAY_RANDOM},
    {2022, MDOE_PLAY_REPEAT},
};

int playModeClick(DROPDOWN_ITEM* item) {
  ZLOGI("playModeClick");
  for (const ModeButton& button : kModeButtons) {
    if (button.image != item->imageResId) continue;
    if (gPlaylist != nullptr) gPlaylist->setPlayMode(button.mode);
    if (gPlayer.mPlayingView != nullptr) gPlayer.mPlayingView->updatePlayMode();
  }
  return 0;
}

constexpr int kIcon = DROPDOWN_STYLE_ICON;
constexpr int kText = DROPDOWN_STYLE_TEXT;
constexpr int kImage = DROPDOWN_STYLE_IMAGE;

// Indices of the items whose selection depends on a setting.
enum : int {
  kItemGaplessOff = 1,
  kItemGaplessOn = 2,
  kItemUsbStorage = 4,
  kItemFilterOn = 8,
  kItemFilterOff = 9,
  kItemGainOn = 11,
  kItemGainOff = 12,
  kItemFirstMode = 13,
};

}  // namespace

DROPDOWN_ITEM dropdownItems[kDropDownItemCount] = {
    {0, kIcon, 0, 0, 126, 80, 2016, 0, 0, nullptr, nullptr},
    {0, kText, 143, 0, 168, 80, 0, 0, kStringGaplessOff, gaplessoffClick, nullptr},
    {0, kText, 311, 0, 177, 80, 0, 0, 138, gaplessonClick, nullptr},
    {0, kIcon, 0, 80, 126, 80, 2026, 0, 0, nullptr, nullptr},
    {0, kText, 143, 80, 112, 80, 0, 0, kStringUsbStorage, usbClick, usbUpdate},
    {0, kText, 255, 80, 118, 80, 0, 0, kStringUsbAudio, usbClick, usbUpdate},
    {0, kText, 350, 80, 118, 80, 0, 0, 123, usbClick, usbUpdate},
    {0, kIcon, 0, 160, 126, 80, 2005, 0, 0, nullptr, nullptr},
    {0, kText, 143, 160, 168, 80, 0, 0, kStringFilterOn, dfClick, dfUpdate},
    {0, kText, 311, 160, 168, 80, 0, 0, 126, dfClick, dfUpdate},
    {0, kIcon, 0, 240, 126, 80, 2014, 0, 0, nullptr, nullptr},
    {0, kText, 143, 240, 168, 80, 0, 0, 141, gainClick, nullptr},
    {0, kText, 311, 240, 168, 80, 0, 0, kStringGainOff, gainClick, nullptr},
    {0, kImage, 28, 326, 68, 68, 2020, 2021, 0, playModeClick, nullptr},
    {0, kImage, 147, 326, 68, 68, 2018, 2019, 0, playModeClick, nullptr},
    {0, kImage, 266, 326, 68, 68, 2024, 2025, 0, playModeClick, nullptr},
    {0, kImage, 385, 326, 68, 68, 2022, 2023, 0, playModeClick, nullptr},
};

int gDropDownItemState[kDropDownItemCount] = {};

DropDownView::DropDownView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                           int show)
    : View(title, parent, rect, style, show) {}

int DropDownView::onCreate() {
  invalidateRect(nullptr);
  return 0;
}

void DropDownView::updateItemState() {
  for (int& state : gDropDownItemState) state = 0;
  const int gapless = gPlaylist != nullptr ? gPlaylist->getGaplessTime() : 0;
  gDropDownItemState[gapless == 0 ? kItemGaplessOff : kItemGaplessOn] = 1;
  const int usbMode = devices().getUSBComputerConnectionMode();
  if (usbMode >= USB_COMPUTER_CONNECTION_AS_STORAGE && usbMode <= USB_COMPUTER_CONNECTION_AS_CHARGE) {
    gDropDownItemState[kItemUsbStorage + usbMode - USB_COMPUTER_CONNECTION_AS_STORAGE] = 1;
  }
  gDropDownItemState[devices().getDigitalFilter() != 0 ? kItemFilterOn : kItemFilterOff] = 1;
  gDropDownItemState[devices().getGainFilter() != 0 ? kItemGainOn : kItemGainOff] = 1;
  const int mode = gPlaylist != nullptr ? gPlaylist->getPlayMode() : MODE_PLAY_ORDER;
  if (mode >= MODE_PLAY_ORDER && mode <= MDOE_PLAY_REPEAT) {
    gDropDownItemState[kItemFirstMode + mode - MODE_PLAY_ORDER] = 1;
  }
}

void DropDownView::drawItem(const DROPDOWN_ITEM& item, bool selected) {
  Rect clip(0, 0, width(), height());
  Rect cell(item.x, item.y, item.x + item.cx, item.y + item.cy);
  switch (item.style) {
    case DROPDOWN_STYLE_ICON:
      mCanvas.fillRectColor(clip, cell, kIconCell);
      mCanvas.drawImageResource(item.imageResId, item.x + 40, item.y + 17, true);
      break;
    case DROPDOWN_STYLE_TEXT:
      mCanvas.setTextColor(selected ? kSelectedTextColour : kTextColour);
      mCanvas.drawTextResource(item.stringId, item.x, item.y + 32);
      break;
    case DROPDOWN_STYLE_IMAGE:
      mCanvas.drawImageResource(selected ? item.selImageResId : item.imageResId, item.x, item.y,
                                true);
      break;
    case DROPDOWN_STYLE_IMAGE_TEXT:
      mCanvas.drawImageResource(item.imageResId, item.x, item.y, true);
      mCanvas.setTextColor(selected ? kTextColour : kSelectedTextColour);
      mCanvas.drawTextResource(item.stringId, item.x + 22, item.y + 56);
      break;
    default:
      break;
  }
}

int DropDownView::onDraw() {
  updateItemState();
  Bitmap* bitmap = beginDraw();
  if (bitmap == nullptr) return 0;
  mCanvas.clear(kBackdrop);
  mCanvas.setBkMode(TEXT_BK_TRANSPARENT);
  mCanvas.setTextSize(kTextSize);
  Rect clip(0, 0, width(), height());
  Rect panel(0, 0, width(), kPanelHeight);
  mCanvas.fillRectColor(clip, panel, kPanel);
  for (int i = 0; i < kDropDownItemCount; ++i) drawItem(dropdownItems[i], gDropDownItemState[i] != 0);
  for (int y : kSeparatorRows) mCanvas.drawImageResource(kSeparatorImage, 0, y, true);
  Rect handle(0, kPanelHeight, width(), kPanelHeight + kHandleHeight);
  mCanvas.fillRectColor(clip, handle, kIconCell);
  mTexture.create(*bitmap);
  return 0;
}

int DropDownView::hitTest(int x, int y) {
  ZLOGI("count=%d", kDropDownItemCount);
  for (int i = 0; i < kDropDownItemCount; ++i) {
    const DROPDOWN_ITEM& item = dropdownItems[i];
    if (x > item.x && x < item.x + item.cx && y > item.y && y < item.y + item.cy) {
      ZLOGI("mSelectedCount############=%d", i);
      return i;
    }
  }
  return -1;
}

int DropDownView::onTouchDown(int x, int y, uint32_t) {
  ZLOGI("DropDownView onTouchDown");
  mSelectedCount = hitTest(x, y);
  mTouchItem = mSelectedCount >= 0 ? &dropdownItems[mSelectedCount] : nullptr;
  mTouchDownPoint.set(x, y);
  return 0;
}

int DropDownView::onTouchMove(int, int, uint32_t) { return 0; }

int DropDownView::onTouchUp(int x, int y, uint32_t) {
  if (mTouchDownPoint.y - y > kCloseDistance) {
    setSceneSwitchType(SCENE_SWITCH_DROP_UP);
    bringToBottom();
  } else if (mTouchItem != nullptr) {
    const int index = hitTest(x, y);
    if (index >= 0 && &dropdownItems[index] == mTouchItem) {
      ZLOGI("touch up ################");
      if (mTouchItem->fun != nullptr) mTouchItem->fun(mTouchItem);
      if (mTouchItem->update != nullptr) mTouchItem->update(mTouchItem);
    }
  }
  mTouchItem = nullptr;
  invalidateRect(nullptr);
  return 0;
}

}  // namespace zelio
