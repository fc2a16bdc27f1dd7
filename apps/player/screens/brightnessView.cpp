#include "player/screens/brightnessView.h"

#include <unistd.h>

#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"
#include "player/screens/mediaView.h"
#include "player/screens/myMusiceFrameView.h"
#include "player/screens/finderView.h"
#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "player/screens/playingView.h"
#include "player/widgets/titleView.h"
#include "view/ListView.h"
#include "view/Trackbar.h"

namespace zelio {

namespace {

constexpr int kTitleText = 32;
constexpr const char* kUserWallpaper = "/mnt/external_sd/wallpaper.png";
constexpr int kPreviewSize = 200;
constexpr int kWallpaperRows[] = {WALLPAPER_DEFAULT, WALLPAPER_MIDNIGHT, WALLPAPER_GRAPHITE,
                                  WALLPAPER_USER};
constexpr int kPreviewImages[] = {2319, 2320, 2321};
constexpr int kSeparatorImage = 2017;

}  // namespace

void closeSystemScreen(View* screen) {
  ZLOGI("closeSystemScreen");
  screen->onInactivate();
  screen->bringToBottom();
  screen->postMessage(screen, VM_DESTROY, 0, 0);
}

WallPaperListAdapter::WallPaperListAdapter(ListView* list) : mlist(list) {}

void WallPaperListAdapter::refresh() {
  if (mlist == nullptr) return;
  mlist->setAdapter(this);
  mlist->deleteAllItems();
  CTRL_LISTVIEW_LAYOUT layout;
  layout.m_sizeItem = Size(220, 350);
  mlist->setLayout(layout);
  int count = 3;
  if (::access(rootPath(kUserWallpaper).c_str(), F_OK) == 0) {
    mWallpaperBitmap = std::make_unique<MSkBitmap>();
    BitmapFactory::decodeFile(*mWallpaperBitmap, kUserWallpaper, kPreviewSize, kPreviewSize);
    BitmapFactory::decodeFile(gWallpaperBitmap, kUserWallpaper, 480, 800);
    if (!mWallpaperBitmap->isEmpty() && !gWallpaperBitmap.isEmpty()) {
      count = 4;
    } else {
      ZLOGE("refresh: %s is no picture; it is not offered", kUserWallpaper);
    }
  }
  if (count == 3) {
    mWallpaperBitmap.reset();
    gWallpaperBitmap.clear();
  }
  ZLOGI("count=%d%%################", count);
  for (int i = 0; i < count; ++i) {
    ListViewItem item;
    item.mask = LVIF_ADAPTER;
    item.iItem = i;
    ZLOGI("PlayingListAdapter insertItem i=%d", i);
    mlist->insertItem(item);
  }
  mlist->invalidateRect(nullptr);
}

void WallPaperListAdapter::PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int) {
  if (isSec != 0) {
    fillRectColor(canvas, Rect(0, 0, 220, 350), 0xc8000000);
  } else {
    fillRectColor(canvas, Rect(2, 2, 218, 348), 0xc80f0f0f);
  }
  if (lvitem.iItem >= 0 && lvitem.iItem < 3) {
    canvas.drawImageResource(kPreviewImages[lvitem.iItem], 0, 0, true);
  } else if (lvitem.iItem == 3 && mWallpaperBitmap && !gWallpaperBitmap.isEmpty()) {
    Environment::drawPicture(canvas, *mWallpaperBitmap, 0, 0);
  }
}

BrightnessView::BrightnessView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                               int show)
    : ParentView(title, parent, rect, style, show) {}

int BrightnessView::onCreate() {
  mChildren.adopt(mTitleView, makeTitleBar(this, kTitleText));
  const Rect sliderRect(26, 330, 26 + 423, 330 + 50);
  mChildren.adopt(mTrackbar,
                  new Trackbar(BRIGHTNESS_TRACKBAR, L"brightness", this, &sliderRect, 0));
  CTRL_TRACKBAR_LAYOUT layout;
  layout.m_iImageBk = 1998;
  layout.m_iImageTrackDone = 1999;
  layout.m_iImageThumb = 1997;
  layout.m_sizeThumb = Size(20, -13);
  mTrackbar->setLayout(layout);
  mTrackbar->setRange(0, 100);
  mTrackbar->setPosition(gPlayer.mDeviceManager.getBacklightBrightness());
  const Rect listRect(0, 480, 480, 780);
  mChildren.adopt(mListwallView, makeList<ListView>(this, L"bright List", listRect, 4));
  mListwallView->deleteAllItems();
  mWallPaperListAdapter = std::make_unique<WallPaperListAdapter>(mListwallView);
  mWallPaperListAdapter->refresh();
  invalidateRect(nullptr);
  return 0;
}

int BrightnessView::onNotify(View* fromView, uint32_t code, uint32_t parameter) {
  if (fromView == nullptr) return 0;
  if (fromView == mTitleView && code == 1) {
    closeSystemScreen(this);
  } else if (fromView == mTrackbar && code == Trackbar::kNotifyChanging) {
    gPlayer.mDeviceManager.setBacklightBrightness(mTrackbar->getPosition());
  } else if (fromView == mListwallView && code == 1) {
    const int row = static_cast<int>(parameter);
    ZLOGI("index=%d", row);
    if (row < 0 || row >= mListwallView->getItemCount()) return 0;
    gPlayer.setWallPaperID(kWallpaperRows[row]);
    invalidateRect(nullptr);
    if (gPlayer.mPlayingView != nullptr) gPlayer.mPlayingView->invalidateRect(nullptr);
    if (MyMusiceFrameView* menu = gPlayer.mMyMusiceFrameView) {
      if (menu->mMeidaView != nullptr) menu->mMeidaView->invalidateRect(nullptr);
      if (menu->mFinderView != nullptr) menu->mFinderView->invalidateRect(nullptr);
    }
  }
  return 0;
}

int BrightnessView::onDraw() {
  Bitmap* bitmap = beginDraw();
  if (bitmap == nullptr) return 0;
  mCanvas.clear(0xff0f0f0f);
  drawScreenWallpaper(mCanvas, gPlayer.WallPaperID);
  mCanvas.setBkMode(TEXT_BK_TRANSPARENT);
  mCanvas.setTextColor(0xffffff);
  mCanvas.setTextSize(28);
  mCanvas.drawTextResource(kTitleText, 26, 80);
  mCanvas.drawImageResource(kSeparatorImage, 0, 130, true);
  mCanvas.drawImageResource(1996, 26, 162, true);
  mCanvas.drawText("wallpaper", -1, 26, 400);
  mCanvas.drawImageResource(kSeparatorImage, 0, 440, true);
  mTexture.create(*bitmap);
  return 0;
}

}  // namespace zelio
