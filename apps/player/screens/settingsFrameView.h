/*
 * A tile menu that opens its child screens on demand: a tap arrives in onFunction, which makes or
 * shows the child.
 */
#pragma once

#include "player/screens/frameView.h"

namespace zelio {

class EqView;
class BalanceView;
class OptionView;
class MusicInfoView;
struct tagOptionHead;

// These ids link the tile table to the switch in onFunction, so both must use the same name.
enum SettingSItemsId : int {
  SETTINGS_EQ = 0,
  SETTINGS_BALANCE = 1,
  SETTINGS_GAPLESS = 2,
  SETTINGS_ADVANCED = 3,
  SETTINGS_MUSIC_INFO = 4,
  SETTINGS_USB_SETTING = 5,
  SETTINGS_OPTICAL_OUTPUT = 6,
  SETTINGS_MUSIC_MODE = 7,
  SETTINGS_DIGITAL_FILTER = 8,
  SETTINGS_GAIN_SETTING = 9,
};

// The settings menu: equaliser, balance, gapless, gain, track information, USB mode, play
// mode, digital filter and the advanced settings.
class SettingsFrameView : public FrameView {
 public:
  SettingsFrameView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                    int show = VIEW_SHOW_NORMAL);

  int onFunction(FrameItemData* item) override;
  int onCommand(uint32_t id, uint32_t code, View* fromView) override;
  int onDelete(View* view, uint32_t flags) override;

  // Null until first opened, so outside users such as USBView must check before following them.
  EqView* mEqView = nullptr;
  BalanceView* mBalanceView = nullptr;
  OptionView* mOptionView = nullptr;
  MusicInfoView* mMusicInfoView = nullptr;

 private:
  void showOptionView(const tagOptionHead* head);
};

}  // namespace zelio
