#pragma once

#include <cstdint>

#include "player/widgets/ScreenKit.h"
#include "view/Trackbar.h"
#include "view/View.h"

namespace zelio {

class TitleView;

// The balance slider: its thumb image shows how far it is from the centre.
class BalanceTrackbar : public Trackbar {
 public:
  using Trackbar::Trackbar;
  int onDraw() override;

 private:
  int mThumbPosition = 1000;  // the position the thumb texture was made for
};

// The thumb image of a balance position (-10 to 10).
int balanceThumbImage(int position);

// The balance screen: one left-right slider, stored and applied by the device manager.
class BalanceView : public ParentView {
 public:
  BalanceView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
              int show = VIEW_SHOW_NORMAL);

  int onNotify(View* fromView, uint32_t code, uint32_t value) override;
  int onDestroy() override;
  int onDraw() override;

  BalanceTrackbar* mTrackbar = nullptr;
  TitleView* mTitleView = nullptr;
};

}  // namespace zelio
