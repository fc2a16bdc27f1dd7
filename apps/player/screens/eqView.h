#pragma once

#include <cstdint>

#include "player/device/SettingProvider.h"
#include "player/widgets/ScreenKit.h"
#include "view/View.h"

namespace zelio {

class Button;
class CoverView;
class TextView;
class TitleView;
class Trackbar;

// The equaliser screen: six presets, ten band sliders, on/off and reset. The state lives in
// the settings database; the engine is driven through the playing list.
class EqView : public ParentView {
 public:
  static constexpr int kButtonCount = 8;

  EqView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
         int show = VIEW_SHOW_NORMAL);

  int onCreate() override;
  int onCommand(uint32_t id, uint32_t code, View* fromView) override;
  int onNotify(View* fromView, uint32_t code, uint32_t value) override;
  int onTouchDown(int x, int y, uint32_t flags) override;
  int onTouchUp(int x, int y, uint32_t flags) override;
  int onDraw() override;
  int setTitle(int resourceId);
  using View::setTitle;

  // Labels, sliders, buttons and cover from mCurrentValue, mCurrentMode and mEqOpen.
  void resetEqValue();

  Button* mButton[kButtonCount] = {};
  Trackbar* mTrackbar[kEqBandCount] = {};
  CoverView* mCoverView = nullptr;
  TitleView* mTitleView = nullptr;
  TextView* mEqFrequency[kEqBandCount] = {};
  TextView* mEqValue[kEqBandCount] = {};
  int mCurrentMode = EQ_CUSTOM;
  int mCurrentValue[kEqBandCount] = {};
  int mEqOpen = 0;
  int mTitleResourceId = 0;
  int mMode = 0;
  int mTouchFunction = 0;

 private:
  void choosePreset(int preset);
  void resetPreset();
  void sendLevels();
  void createButtons();
  void createBands();
};

}  // namespace zelio
