#include "player/screens/balanceView.h"

#include <cstdio>

#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"
#include "player/widgets/titleView.h"

namespace zelio {

namespace {

constexpr int kTitleText = 128;
constexpr int kRange = 10;
constexpr COLORREF kLeftColour = 0xFFAA00;
constexpr COLORREF kRightColour = 0x0000FF;
constexpr COLORREF kCentreColour = 0xFAFAFA;
constexpr COLORREF kWhite = 0xffffff;
constexpr int kThumbImages[2 * kRange + 1] = {1976, 1984, 1983, 1982, 1981, 1980, 1979,
                                              1978, 1977, 1977, 1975, 1985, 1987, 1988,
                                              1989, 1990, 1991, 1992, 1993, 1994, 1986};

void drawText(Canvas& canvas, const char* text, int x, int y, COLORREF colour) {
  canvas.setTextColor(colour);
  canvas.drawText(text, -1, x, y);
}

void drawCentred(Canvas& canvas, const char* text, int top, int height, COLORREF colour) {
  canvas.setTextColor(colour);
  Rect band(0, top, 480, top + height);
  canvas.drawText(text, -1, band, TEXT_FORMAT_CENTER | TEXT_FORMAT_VCENTER | TEXT_FORMAT_SINGLELINE);
}

}  // namespace

int balanceThumbImage(int position) {
  if (position < -kRange) position = -kRange;
  if (position > kRange) position = kRange;
  return kThumbImages[position + kRange];
}

int BalanceTrackbar::onDraw() {
  const int position = getPosition();
  if (position != mThumbPosition) {
    mThumbPosition = position;
    mLayout.m_iImageThumb = balanceThumbImage(position);
    mThumbTexture.destory();
    mCanvas.genTextureFromResource(mThumbTexture, mLayout.m_iImageThumb);
  }
  return Trackbar::onDraw();
}

BalanceView::BalanceView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                         int show)
    : ParentView(title, parent, rect, style, show) {
  mChildren.adopt(mTitleView, makeTitleBar(this, kTitleText));
  const Rect sliderRect(29, 312, 29 + 422, 312 + 87);
  mChildren.adopt(mTrackbar, new BalanceTrackbar(0, L"balance", this, &sliderRect,
                                                 Trackbar::kStyleCentredThumb));
  CTRL_TRACKBAR_LAYOUT layout;
  layout.m_iImageBk = 1995;
  layout.m_iImageThumb = 1975;
  layout.m_sizeThumb = Size(20, 87);
  layout.m_rcMarginTrack = Rect(10, 0, 10, 0);
  mTrackbar->setLayout(layout);
  mTrackbar->setRange(-kRange, kRange);
  mTrackbar->setPosition(gPlayer.mDeviceManager.getLRBalance());
}

int BalanceView::onNotify(View* fromView, uint32_t code, uint32_t) {
  if (fromView == nullptr) return 0;
  if (fromView == mTrackbar && code == Trackbar::kNotifyChanging) {
    invalidateRect(nullptr);
    gPlayer.mDeviceManager.setLRBalance(mTrackbar->getPosition());
  } else if (fromView == mTitleView && code == 1) {
    postMessage(this, VM_DESTROY, 0, 0);
  }
  return 0;
}

int BalanceView::onDestroy() {
  gPlayer.setSceneSwitchType(SCENE_SWITCH_RIGHT_MOVE);
  return ParentView::onDestroy();
}

int BalanceView::onDraw() {
  return drawOnBlack(*this, [&](Canvas& canvas) {
    drawScreenWallpaper(canvas, gPlayer.WallPaperID);
    canvas.setBkMode(TEXT_BK_TRANSPARENT);
    canvas.setTextSize(28);
    drawText(canvas, "L", 29, 312, kLeftColour);
    drawText(canvas, "-10", 29, 394, kLeftColour);
    drawText(canvas, "R", 435, 312, kRightColour);
    drawText(canvas, "-10", 415, 394, kRightColour);
    drawCentred(canvas, "0", 399, 108, kCentreColour);
    const int position = mTrackbar != nullptr ? mTrackbar->getPosition() : 0;
    char value[16];
    snprintf(value, sizeof value, "%d", position < 0 ? position : -position);
    canvas.setTextSize(72);
    drawCentred(canvas, value, 178, 108,
                position < 0   ? kLeftColour
                : position > 0 ? kRightColour
                               : kWhite);
  });
}

}  // namespace zelio
