/*
 * Displays a running media scan and lets the user stop it. The scanner reports through onNotify
 * without a sender; progress values go to the bar and the percentage text together, and the
 * scanning notice sets the line below. The title bar's back notification takes the other path,
 * which stops the scanner, resets the display, hides the view and posts its deletion. The display
 * helpers check their child pointers, as the children exist only between onCreate and their
 * removal.
 */
#include "player/screens/MediaScannerView.h"

#include <algorithm>
#include <cstdio>

#include "party/Log.h"
#include "party/Message.h"
#include "player/Protocol.h"
#include "player/shell/Player.h"
#include "player/widgets/TextView.h"
#include "player/library/mediaprovider.h"
#include "player/widgets/titleView.h"
#include "view/Trackbar.h"

namespace zelio {

namespace {
// Notifications without a sender, posted by the scanner.

constexpr int kScanningText = 83;
constexpr int kTrackImage = 2100;
constexpr int kDoneImage = 2101;
constexpr int kFullProgress = 100;
constexpr COLORREF kBackground = 0xff000000;
constexpr COLORREF kTextColor = 0xffffff;
constexpr int kCentred = 1;

const Rect kProgressRect(0, 266, 480, 266 + 55);
constexpr int kProgressTextSize = 50;
const Rect kLineRect(0, 652, 480, 652 + 40);
constexpr int kLineTextSize = 30;
// Left, top, right, bottom: the right edge is 31 + 418 = 449, which leaves 31 pixels on both sides
// of the 480-pixel text lines.
const Rect kBarRect(31, 366, 31 + 418, 366 + 56);
}  // namespace

MediaScannerView::MediaScannerView(const WCHAR* title, View* parent, const Rect* rect,
                                   uint32_t style, int show)
    : View(title, parent, rect, style, show) {}

// Builds a centred text line as a child of this view; the caller must adopt the result, as
// onCreate does.
TextView* MediaScannerView::makeText(const Rect& rect, int size) {
  auto* text = new TextView(BUTTON_SCANNER, nullptr, this, &rect, 0);
  text->setTextColor(kTextColor);
  text->setTextSize(size);
  text->setTextLayoutType(kCentred);
  return text;
}

int MediaScannerView::onCreate() {
  mChildren.adopt(mTitleView, makeTitleBar(this, 0));
  mChildren.adopt(mScannerProgress, makeText(kProgressRect, kProgressTextSize));
  mChildren.adopt(mScannerButton, makeText(kLineRect, kLineTextSize));
  Trackbar* bar = mChildren.adopt(mPlayingTrackbar, new Trackbar(0, nullptr, this, &kBarRect, 0));
  CTRL_TRACKBAR_LAYOUT layout;
  layout.m_iImageBk = kTrackImage;
  layout.m_iImageTrackDone = kDoneImage;
  bar->setLayout(layout);
  bar->setRange(0, kFullProgress);
  bar->setPosition(0);
  bar->setEnable(0);  // it only displays

  // Comes after the children are made, because with null pointers the reset would change nothing.
  resetScannerProgress();
  return View::onCreate();
}

// Takes out the bar and the scanning line; the title bar and the percentage text stay in
// mChildren.
int MediaScannerView::onDestroy() {
  mChildren.remove(mPlayingTrackbar);
  mChildren.remove(mScannerButton);
  ZLOGI("MediaScannerView onDestroy");
  return 0;
}

// Expects 0 to 100 to match the bar's range. onNotify limits the value first, and the other caller
// passes 0.
void MediaScannerView::showProgress(int percent) {
  if (mPlayingTrackbar != nullptr) {
    mPlayingTrackbar->setPosition(percent);
    mPlayingTrackbar->invalidateRect(nullptr);
  }
  if (mScannerProgress != nullptr) {
    char text[16];
    // The doubled percent sign prints one, so 42 becomes "42%"; the longest text in range, "100%",
    // takes 5 of the 16 bytes.
    snprintf(text, sizeof text, "%d%%", percent);
    mScannerProgress->setTextString(text);
  }
}

void MediaScannerView::resetScannerProgress() {
  showProgress(0);
  if (mScannerProgress != nullptr) mScannerProgress->setVisiable(true);
}

void MediaScannerView::showScanningLine() {
  if (mScannerButton != nullptr) mScannerButton->setTextResoure(kScanningText);
}

int MediaScannerView::onActivate() {
  showScanningLine();
  invalidateRect(nullptr);
  return 0;
}

// Besides restoring the scanning line, this moves the percentage and the bar to the bottom;
// onActivate does not raise them again.
int MediaScannerView::onInactivate() {
  showScanningLine();
  if (mScannerProgress != nullptr) mScannerProgress->bringToBottom();
  if (mPlayingTrackbar != nullptr) mPlayingTrackbar->bringToBottom();
  ZLOGI("onInactivate");
  return 0;
}

int MediaScannerView::onNotify(View* fromView, uint32_t code, uint32_t value) {
  // Handled apart and left early, so a missing sender can never match a mTitleView that is itself
  // null.
  if (fromView == nullptr) {
    if (code == kNotifyScanProgress) {
      // Anything above 100 shows as full; the value is read unsigned, so none below 0.
      showProgress(static_cast<int>(std::min<uint32_t>(value, kFullProgress)));
    } else if (code == kNotifyScanning) {
      showScanningLine();
    }
    return 0;
  }
  if (fromView == mTitleView && code == TitleView::kNotifyBack) stopScan();
  return 0;
}

void MediaScannerView::stopScan() {
  gmediaprovider.stopMediaScanner();
  resetScannerProgress();
  gPlayer.hideMediaScannerView();
  // Posted rather than deleted here, because this runs inside the view's own onNotify, which still
  // has to return through the object.
  postMessage(this, VM_DELETE, toParameter(this), 0);
}

int MediaScannerView::onKey(uint32_t, uint32_t) { return 0; }
int MediaScannerView::onTouchDown(int, int, uint32_t) { return -1; }
int MediaScannerView::onTouchMove(int, int, uint32_t) { return -1; }
int MediaScannerView::onTouchUp(int, int, uint32_t) { return -1; }

// Without a bitmap there is nothing to paint and the texture keeps its former content. Otherwise
// the background is cleared first, as the texture is made from that bitmap.
int MediaScannerView::onDraw() {
  Bitmap* bitmap = beginDraw();
  if (bitmap == nullptr) return 0;
  mCanvas.clear(kBackground);
  mTexture.create(*bitmap);
  return 0;
}

// Redraws when invalid, then draws the texture at the corner, as every plain view.
}  // namespace zelio
