#pragma once

#include <cstdint>

#include "view/View.h"

namespace zelio {

class TextView;
class TitleView;
class Trackbar;

enum : uint32_t { BUTTON_SCANNER = 61632, BUTTON_BROWSER = 61633 };

// The full-screen progress display of a running scan; its back button stops the scan.
class MediaScannerView : public View {
 public:
  MediaScannerView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                   int show = VIEW_SHOW_NORMAL);

  // "0%", the bar at 0, the text shown.
  void resetScannerProgress();

  int onCreate() override;
  int onDestroy() override;
  int onActivate() override;
  int onInactivate() override;
  int onNotify(View* fromView, uint32_t code, uint32_t value) override;
  int onKey(uint32_t keyCode, uint32_t flags) override;
  int onTouchDown(int x, int y, uint32_t flags) override;
  int onTouchMove(int x, int y, uint32_t flags) override;
  int onTouchUp(int x, int y, uint32_t flags) override;
  int onDraw() override;
  int onRender() override;

  Trackbar* mPlayingTrackbar = nullptr;
  TextView* mScannerButton = nullptr;
  TextView* mScannerProgress = nullptr;
  TitleView* mTitleView = nullptr;
};

}  // namespace zelio
