#pragma once

#include <cstdint>

#include "player/widgets/ScreenKit.h"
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

  // Creates the title bar, the two text lines and the bar.
  int onCreate() override;
  // Destroys the bar and the line under it.
  int onDestroy() override;
  int onActivate() override;
  int onInactivate() override;
  // Scanner progress (26, value in percent, shown at most 100) and "scanning" (5), both
  // without a sender; the title bar's back button (1) stops the scan.
  int onNotify(View* fromView, uint32_t code, uint32_t value) override;
  int onKey(uint32_t keyCode, uint32_t flags) override;
  int onTouchDown(int x, int y, uint32_t flags) override;
  int onTouchMove(int x, int y, uint32_t flags) override;
  int onTouchUp(int x, int y, uint32_t flags) override;
  int onDraw() override;

  Trackbar* mPlayingTrackbar = nullptr;
  TextView* mScannerButton = nullptr;
  TextView* mScannerProgress = nullptr;
  TitleView* mTitleView = nullptr;

 private:
  TextView* makeText(const Rect& rect, int size);
  void showProgress(int percent);
  void showScanningLine();
  void stopScan();

  ChildViews mChildren;  // behind the pointers above
};

}  // namespace zelio
