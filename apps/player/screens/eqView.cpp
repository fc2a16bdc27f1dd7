/*
 * Runs the equaliser screen around three pieces of state: the current preset, its band levels and
 * the on/off flag. onCreate builds the controls and loads that state from the settings. From then
 * on a button or slider changes the state, stores it, has resetEqValue bring the controls into
 * line and passes the result to the playing list if there is one. The settings are written even
 * with no playing list, so a change made then is still kept.
 */
#include "player/screens/eqView.h"

#include <cstdio>

#include "player/Protocol.h"
#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"
#include "player/widgets/TextView.h"
#include "player/screens/coverView.h"
#include "party/Log.h"
#include "player/playback/playlist.h"
#include "player/widgets/titleView.h"
#include "view/Button.h"
#include "view/Trackbar.h"

namespace zelio {

namespace {

constexpr int kTitleText = 8;
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 56;
constexpr int kButtonAlpha = 160;
constexpr uint32_t kButtonStyle = 16;
constexpr int kTextOn = 76;
constexpr int kTextOff = 77;
// Columns start every 46 pixels and are 41 wide, which leaves a gap of 5: band 0 covers x 13 to
// 54, band 1 covers 59 to 100.
constexpr int kBandX0 = 13;
constexpr int kBandStep = 46;
constexpr int kBandWidth = 41;
constexpr int kLevelLimit = 12;
constexpr COLORREF kLabelColour = 0xB4B4B4;
constexpr int kLabelSize = 13;
constexpr int kLeaveEdge = 56;  // a touch starting left of this and ending at x <= 55 leaves

struct ButtonSpot {
  int id, x, y, textId;
};
// Row i becomes mButton[i], while resetEqValue finds a preset's button by the preset's own value.
// The presets must therefore stay at the index equal to their id, and FUN_OFF at kOnOffButton.
constexpr ButtonSpot kButtons[EqView::kButtonCount] = {
    {EQ_CUSTOM, 72, 85, 60},  {EQ_CLASSIC, 213, 85, 63}, {EQ_POP, 354, 85, 61},
    {EQ_DANCE, 72, 151, 64},  {EQ_ROCK, 213, 151, 62},   {EQ_BASS, 354, 151, 65},
    {FUN_OFF, 40, 722, kTextOn}, {FUN_RESET, 330, 722, 78},
};
constexpr int kOnOffButton = 6;  // index of FUN_OFF in mButton

// Makes one label in the column of its band. A textId of 0 leaves the text unset, as for the level
// labels, which resetEqValue fills in.
TextView* bandLabel(View* parent, int band, int y, int textId) {
  const int x = kBandX0 + kBandStep * band;
  const Rect r(x, y, x + kBandWidth, y + 31);
  auto* label = new TextView(static_cast<uint32_t>(band), L"eq", parent, &r, 0);
  label->setTextColor(kLabelColour);
  label->setTextSize(kLabelSize);
  label->setTextLayoutType(1);
  label->setAlpa(0);
  if (textId != 0) label->setTextResoure(textId);
  return label;
}

}  // namespace

EqView::EqView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : ParentView(title, parent, rect, style, show) {}

void EqView::createButtons() {
  for (int i = 0; i < kButtonCount; ++i) {
    const ButtonSpot& spot = kButtons[i];
    const Rect r(spot.x, spot.y, spot.x + kButtonWidth, spot.y + kButtonHeight);
    mChildren.adopt(mButton[i],
                    new Button(static_cast<uint32_t>(spot.id), L"eq", this, &r, kButtonStyle));
    mButton[i]->setAlphaValue(kButtonAlpha);
    mButton[i]->setTitle(spot.textId);
  }
}

void EqView::createBands() {
  CTRL_TRACKBAR_LAYOUT layout;
  layout.m_iImageBk = 2028;
  layout.m_iImageThumb = 2027;
  layout.m_sizeThumb = Size(13, 19);
  // The slider spans y 226 to 694 and overlaps both labels of its band. The margins of 22 keep the
  // track at 248 to 672, between the upper label ending at 246 and the level label starting at
  // 674.
  layout.m_rcMarginTrack = Rect(0, 22, 0, 22);
  for (int i = 0; i < kEqBandCount; ++i) {
    mChildren.adopt(mEqFrequency[i], bandLabel(this, i, 215, 66 + i));
    const int x = kBandX0 + kBandStep * i;
    const Rect r(x, 226, x + kBandWidth, 226 + 468);
    mChildren.adopt(mTrackbar[i], new Trackbar(static_cast<uint32_t>(i), L"eq", this, &r,
                                               Trackbar::kStyleVertical));
    mTrackbar[i]->setLayout(layout);
    mTrackbar[i]->setRange(-kLevelLimit, kLevelLimit);
    mTrackbar[i]->setPosition(0);
    mChildren.adopt(mEqValue[i], bandLabel(this, i, 674, 0));
  }
}

int EqView::onCreate() {
  mChildren.adopt(mTitleView, makeTitleBar(this, kTitleText));
  createButtons();
  createBands();
  const Rect coverRect(0, kTitleHeight, 480, kTitleHeight + 640);
  mChildren.adopt(mCoverView, new CoverView(nullptr, this, &coverRect, 0));
  gSettingProvider.query(PLAYLIST_SETTING_EQ_TYPE, mCurrentMode);
  // The stored type is used as an index into mButton and EqValue, so a value outside the presets
  // falls back to EQ_CUSTOM before anything reads it.
  if (mCurrentMode < EQ_CUSTOM || mCurrentMode > EQ_BASS) mCurrentMode = EQ_CUSTOM;
  gSettingProvider.query(PLAYLIST_SETTING_EQ_ENABLE, mEqOpen);
  mEqOpen = mEqOpen != 0 ? 1 : 0;
  gSettingProvider.EqQuery(mCurrentMode, mCurrentValue);
  resetEqValue();
  invalidateRect(nullptr);
  return 0;
}

// Touches only the controls, neither the settings nor the playing list, so callers store and send
// the levels themselves. The null checks let it run before the controls are made.
void EqView::resetEqValue() {
  ZLOGI("mEqOpen=%d", mEqOpen);
  for (int i = 0; i < kEqBandCount; ++i) {
    char text[16];
    snprintf(text, sizeof text, "%d", mCurrentValue[i]);
    if (mEqValue[i] != nullptr) mEqValue[i]->setTextString(text);
    if (mTrackbar[i] != nullptr) {
      // Slider positions are negated levels: a level of 5 is shown at position -5. The range of
      // -12 to 12 is symmetric, so the negated value stays inside it.
      mTrackbar[i]->setPosition(-mCurrentValue[i]);
      mTrackbar[i]->setEnable(mEqOpen);
      mTrackbar[i]->invalidateRect(nullptr);
    }
  }
  for (int preset = EQ_CUSTOM; preset <= EQ_BASS; ++preset) {
    if (mButton[preset] == nullptr) continue;
    mButton[preset]->setSelected(mEqOpen != 0 && preset == mCurrentMode);
    mButton[preset]->invalidateRect(nullptr);
  }
  if (mButton[kOnOffButton] != nullptr) {
    mButton[kOnOffButton]->setTitle(mEqOpen != 0 ? kTextOn : kTextOff);
    mButton[kOnOffButton]->invalidateRect(nullptr);
  }
  // The cover is shown while the equaliser is off and hidden while it is on.
  if (mCoverView != nullptr) mCoverView->onShow(mEqOpen != 0 ? VIEW_SHOW_HIDE : VIEW_SHOW_NORMAL);
  invalidateRect(nullptr);
}

void EqView::sendLevels() {
  if (gPlaylist == nullptr) return;
  gPlaylist->setEq(mCurrentValue, kEqBandCount);
  for (int i = 0; i < kEqBandCount; ++i) gPlaylist->setEqBandLevel(i, mCurrentValue[i]);
}

void EqView::choosePreset(int preset) {
  // Levels are loaded only when the preset changes; choosing the current one again just refreshes
  // the controls and resends the levels.
  if (preset != mCurrentMode) {
    mCurrentMode = preset;
    gSettingProvider.update(PLAYLIST_SETTING_EQ_TYPE, preset);
    gSettingProvider.EqQuery(mCurrentMode, mCurrentValue);
  }
  resetEqValue();
  sendLevels();
}

// Overwrites the stored levels of the current preset with its row of EqValue; the other presets
// keep theirs.
void EqView::resetPreset() {
  for (int i = 0; i < kEqBandCount; ++i) mCurrentValue[i] = EqValue[mCurrentMode][i];
  gSettingProvider.EqUpdate(mCurrentMode, mCurrentValue);
  resetEqValue();
  sendLevels();
}

int EqView::onCommand(uint32_t id, uint32_t, View*) {
  const int button = static_cast<int>(id);
  if (button >= EQ_CUSTOM && button <= EQ_BASS) {
    // Presets, like the reset below, are ignored while the equaliser is off; only FUN_OFF works in
    // both states.
    if (mEqOpen != 0) choosePreset(button);
  } else if (button == FUN_OFF) {
    mEqOpen = mEqOpen != 0 ? 0 : 1;
    gSettingProvider.update(PLAYLIST_SETTING_EQ_ENABLE, mEqOpen);
    resetEqValue();
    if (gPlaylist != nullptr) gPlaylist->AudioEqualizerEnable(mEqOpen != 0);
  } else if (button == FUN_RESET) {
    if (mEqOpen != 0) resetPreset();
  }
  return 0;
}

int EqView::onNotify(View* fromView, uint32_t code, uint32_t) {
  if (fromView == nullptr) return 0;
  if (fromView == mTitleView && code == 1) {
    ZLOGI("EqView back");
    onInactivate();
    bringToBottom();
    postMessage(this, VM_DESTROY, 0, 0);
    return 0;
  }
  for (int i = 0; i < kEqBandCount; ++i) {
    if (fromView != mTrackbar[i] || code != Trackbar::kNotifyChanging) continue;
    // Undoes the negation of resetEqValue: a slider dragged to -4 stores level 4, and the refresh
    // puts it back at -4, so it stays where the finger left it. Each change is saved under the
    // current preset, and only the moved band is sent.
    mCurrentValue[i] = -mTrackbar[i]->getPosition();
    gSettingProvider.EqUpdate(mCurrentMode, mCurrentValue);
    resetEqValue();
    if (gPlaylist != nullptr) gPlaylist->setEqBandLevel(i, mCurrentValue[i]);
  }
  return 0;
}

int EqView::onTouchDown(int x, int, uint32_t) {
  mTouchFunction = x < kLeaveEdge ? 1 : 0;
  return 0;
}

// Leaving needs both ends of the touch at the left edge: 20 to 50 notifies the parent, 20 to 60
// does not. Clearing the flag makes each touch-down count once.
int EqView::onTouchUp(int x, int, uint32_t) {
  if (mTouchFunction == 1 && x <= kLeaveEdge - 1 && mParent != nullptr) mParent->onNotify(this, 1, 0);
  mTouchFunction = 0;
  return 0;
}

int EqView::setTitle(int resourceId) {
  mTitleResourceId = resourceId;
  return 0;
}

int EqView::onDraw() {
  return drawOnBlack(*this, [&](Canvas& canvas) {
    drawScreenWallpaper(canvas, gPlayer.WallPaperID);
    canvas.setTextColor(0xffffff);
    canvas.setTextSize(28);
  });
}

}  // namespace zelio
