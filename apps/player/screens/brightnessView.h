#pragma once

#include <cstdint>
#include <memory>

#include "player/library/BitmapFactory.h"
#include "player/widgets/ScreenKit.h"
#include "view/BaseAdapter.h"
#include "view/View.h"

namespace zelio {

class ListView;
class TitleView;
class Trackbar;
class View;

// The wallpaper choices: the three built-in pictures and, when the external card has one,
// the user's own.
class WallPaperListAdapter : public BaseAdapter {
 public:
  explicit WallPaperListAdapter(ListView* list);
  virtual ~WallPaperListAdapter() = default;

  void PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int isRight) override;
  void getview(Rect& rect, int x, int y) override {}
  void refresh() override;
  int getCount() override { return 0; }
  void* getItem(int index) override { return nullptr; }

  ListView* mlist;
  std::unique_ptr<MSkBitmap> mWallpaperBitmap;  // 200 x 200 preview of the user's picture
};

enum SubViewId : uint32_t {
  BRIGHTNESS_TRACKBAR = 1,
  DISPLAY_TEXT = 2,
  ADAPTER_WALLPEPER = 3,
};

// Backlight level and wallpaper choice.
class BrightnessView : public ParentView {
 public:
  BrightnessView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                 int show = VIEW_SHOW_NORMAL);

  int onCreate() override;
  int onNotify(View* fromView, uint32_t code, uint32_t parameter) override;
  int onDraw() override;

  Trackbar* mTrackbar = nullptr;
  TitleView* mTitleView = nullptr;
  ListView* mListwallView = nullptr;
  View* mDisplayText = nullptr;
  std::unique_ptr<WallPaperListAdapter> mWallPaperListAdapter;
};

// Closes a system screen: inactive, to the bottom of the z-order, destroyed.
void closeSystemScreen(View* screen);

}  // namespace zelio
