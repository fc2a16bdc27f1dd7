/*
 * Shows settings menus that are described by constant tables rather than by separate screens. An
 * OptionHead names a title, its rows and two callbacks: fill() inserts the rows and calls the
 * entry callback to mark the current setting, and chooseRow() either opens the row's sub-menu or
 * calls the selection callback to apply it. The heads passed through are stored per level in
 * mCtrlData, so back() can return along the same path. The view needs onCreate before setHead,
 * because fill() does nothing until the list exists.
 */
#include "player/screens/optionView.h"

#include <algorithm>
#include <iterator>

#include "player/library/BitmapFactory.h"
#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"
#include "player/screens/brightnessView.h"
#include "player/screens/messageView.h"
#include "player/screens/systemInfoView.h"
#include "party/Log.h"
#include "player/playback/playlist.h"
#include "player/widgets/titleView.h"
#include "view/ListView.h"

namespace zelio {

namespace {

constexpr int kChoice = 1;
constexpr int kPlain = 0;
constexpr uint32_t kListStyle = 3;
constexpr uint32_t kRowMask = LVIF_TEXTID | LVIF_PARAM;
constexpr int kGaplessOnTime = 5000;
constexpr int kNever = -1;

DeviceManager& devices() { return gPlayer.mDeviceManager; }
PowerManager& power() { return gPlayer.mPowerManager; }

// ---- gapless ----
int gaplessEntery(OptionView* view, const OptionHead*, const OptionItem*) {
  const int time = gPlaylist != nullptr ? gPlaylist->getGaplessTime() : 0;
  view->markRow(time != 0 ? 2 : 1);
  return 0;
}
int gaplessSelected(OptionView*, const OptionHead*, const OptionItem* item) {
  if (gPlaylist == nullptr) return 0;
  // Rows are matched by text id here, so changing a text id in gaplessItems needs the same change
  // in this function.
  if (item->mTextResourceId == 17) gPlaylist->setGaplessTime(0);
  if (item->mTextResourceId == 18) gPlaylist->setGaplessTime(kGaplessOnTime);
  return 0;
}
const OptionItem gaplessItems[] = {
    {0, 0, 0, kChoice, nullptr}, {1, 0, 17, kChoice, nullptr}, {2, 0, 18, kChoice, nullptr}};

// ---- USB connection mode ----
int usbEntery(OptionView* view, const OptionHead*, const OptionItem*) {
  // The mode is used as the row number, so the enum values have to agree with the ids that
  // usbSelected maps to them. A mode outside the range marks nothing.
  const int mode = devices().getUSBComputerConnectionMode();
  if (mode >= USB_COMPUTER_CONNECTION_AS_STORAGE && mode <= USB_COMPUTER_CONNECTION_AS_CHARGE) {
    view->markRow(mode);
  }
  return 0;
}
int usbSelected(OptionView*, const OptionHead*, const OptionItem* item) {
  switch (item->mId) {
    case 1:
      devices().setUSBComputerConnectionMode(USB_COMPUTER_CONNECTION_AS_STORAGE);
      devices()._setVolume();
      break;
    case 2:
      devices().setUSBComputerConnectionMode(USB_COMPUTER_CONNECTION_AS_AUDIO);
      devices()._setVolume();
      // The player is stopped before the USB view appears, and only for the audio mode; _setVolume
      // follows each of the three mode changes.
      if (gPlaylist != nullptr) gPlaylist->stopPlayer();
      gPlayer.showUSBView();
      break;
    case 3:
      devices().setUSBComputerConnectionMode(USB_COMPUTER_CONNECTION_AS_CHARGE);
      devices()._setVolume();
      break;
    default:
      break;
  }
  return 0;
}
const OptionItem usbItems[] = {{0, 0, 0, kChoice, nullptr},
                               {1, 0, 121, kChoice, nullptr},
                               {2, 0, 122, kChoice, nullptr},
                               {3, 0, 123, kChoice, nullptr}};

// ---- play mode ----
int playModeEntery(OptionView* view, const OptionHead*, const OptionItem*) {
  view->markRow(gPlaylist != nullptr ? gPlaylist->getPlayMode() : MODE_PLAY_ORDER);
  return 0;
}
int playModeSelected(OptionView*, const OptionHead*, const OptionItem* item) {
  if (gPlaylist != nullptr) gPlaylist->setPlayMode(item->mId);
  return 0;
}
const OptionItem playModeItems[] = {{0, 2108, 13, kChoice, nullptr},
                                    {1, 2107, 14, kChoice, nullptr},
                                    {2, 2110, 15, kChoice, nullptr},
                                    {3, 2109, 16, kChoice, nullptr}};

// ---- digital filter and gain ----
int digitalFilterEntery(OptionView* view, const OptionHead*, const OptionItem*) {
  // The filter value is one less than its row: 0 is row 1 and 1 is row 2. The gain setting below
  // runs the other way, with nonzero on row 1.
  view->markRow(devices().getDigitalFilter() != 0 ? 2 : 1);
  return 0;
}
int digitalFilterSelected(OptionView*, const OptionHead*, const OptionItem* item) {
  if (item->mId == 1) devices().setDigitalFilter(0);
  if (item->mId == 2) devices().setDigitalFilter(1);
  return 0;
}
const OptionItem digitalFilterItems[] = {
    {0, 0, 0, kChoice, nullptr}, {1, 0, 126, kChoice, nullptr}, {2, 0, 125, kChoice, nullptr}};

int gainEntery(OptionView* view, const OptionHead*, const OptionItem*) {
  view->markRow(devices().getGainFilter() != 0 ? 1 : 2);
  return 0;
}
int gainSelected(OptionView*, const OptionHead*, const OptionItem* item) {
  if (item->mId == 1) devices().setGainFilter(1);
  if (item->mId == 2) devices().setGainFilter(0);
  return 0;
}
// ---- ReplayGain: its mode (rows 1-3: off, track, album) and the pre-amp of untagged tracks
constexpr int kReplayGainText = 19;
constexpr int kPreampText = 80;
constexpr int kPreamps[] = {600, 300, 0, -300, -600};  // 1/100 dB, rows 1-5
int replayGainEntery(OptionView* view, const OptionHead*, const OptionItem*) {
  // The mode is shifted by one because row 0 is not a mode; mode 2 marks row 3.
  view->markRow(1 + (gPlaylist != nullptr ? gPlaylist->getReplayGainMode() : 0));
  return 0;
}
int replayGainSelected(OptionView*, const OptionHead*, const OptionItem* item) {
  // Row 0 would give mode -1, so it is left out. Row 4 does not get here from chooseRow(), because
  // it has a sub-head.
  if (gPlaylist != nullptr && item->mId >= 1) gPlaylist->setReplayGainMode(item->mId - 1);
  return 0;
}
// Finds the stored pre-amp in the table: 300 is at index 1 and marks row 2, and preampSelected
// turns row 2 back into kPreamps[1], again 300. A value that is not in the table, such as 150,
// marks nothing.
int preampEntery(OptionView* view, const OptionHead*, const OptionItem*) {
  const int preamp = gPlaylist != nullptr ? gPlaylist->getReplayGainPreamp() : 0;
  const auto* at = std::find(std::begin(kPreamps), std::end(kPreamps), preamp);
  if (at != std::end(kPreamps)) view->markRow(1 + static_cast<int>(at - std::begin(kPreamps)));
  return 0;
}
int preampSelected(OptionView*, const OptionHead*, const OptionItem* item) {
  const int row = item->mId - 1;
  if (gPlaylist != nullptr && row >= 0 && row < static_cast<int>(std::size(kPreamps))) {
    gPlaylist->setReplayGainPreamp(kPreamps[row]);
  }
  return 0;
}
const OptionItem replayGainItems[] = {{0, 0, 0, kChoice, nullptr},
                                      {1, 0, 17, kChoice, nullptr},
                                      {2, 0, 20, kChoice, nullptr},
                                      {3, 0, 21, kChoice, nullptr},
                                      {4, 0, kPreampText, kPlain, &replayGainPreampHead}};
const OptionItem preampItems[] = {{0, 0, 0, kChoice, nullptr},  {1, 0, 81, kChoice, nullptr},
                                  {2, 0, 82, kChoice, nullptr}, {3, 0, 84, kChoice, nullptr},
                                  {4, 0, 86, kChoice, nullptr}, {5, 0, 89, kChoice, nullptr}};

const OptionItem gainItems[] = {{0, 0, 0, kChoice, nullptr},
                                {1, 0, 141, kChoice, nullptr},
                                {2, 0, 140, kChoice, nullptr},
                                {3, 0, kReplayGainText, kPlain, &replayGainHead}};

// ---- language ----
constexpr int kLanguageTexts[] = {48, 47, 49, 50, 51, 52, 53, 54, 55, 110, 111, 117, 127, 129};
// The row number is the language id, so inserting a row in the middle of languageItems would
// change the meaning of the ids after it.
int languageEntery(OptionView* view, const OptionHead*, const OptionItem*) {
  view->markRow(gPlayer.getLangId());
  return 0;
}
int languageSelected(OptionView* view, const OptionHead*, const OptionItem* item) {
  gPlayer.setLangId(item->mId);
  // The title was drawn in the old language and needs its own redraw; chooseRow() redraws the
  // list.
  if (view->mTitleView != nullptr) view->mTitleView->invalidateRect(nullptr);
  return 0;
}
const OptionItem languageItems[] = {
    {0, 0, kLanguageTexts[0], kChoice, nullptr},   {1, 0, kLanguageTexts[1], kChoice, nullptr},
    {2, 0, kLanguageTexts[2], kChoice, nullptr},   {3, 0, kLanguageTexts[3], kChoice, nullptr},
    {4, 0, kLanguageTexts[4], kChoice, nullptr},   {5, 0, kLanguageTexts[5], kChoice, nullptr},
    {6, 0, kLanguageTexts[6], kChoice, nullptr},   {7, 0, kLanguageTexts[7], kChoice, nullptr},
    {8, 0, kLanguageTexts[8], kChoice, nullptr},   {9, 0, kLanguageTexts[9], kChoice, nullptr},
    {10, 0, kLanguageTexts[10], kChoice, nullptr}, {11, 0, kLanguageTexts[11], kChoice, nullptr},
    {12, 0, kLanguageTexts[12], kChoice, nullptr}, {13, 0, kLanguageTexts[13], kChoice, nullptr},
};

// ---- power timers: each row stands for a time in seconds (kNever: never / off) ----
void markTime(OptionView* view, int milliseconds, const int* seconds, int count) {
  for (int row = 0; row < count; ++row) {
    const bool never = seconds[row] == kNever && (milliseconds == -1 || milliseconds == -1000);
    if (never || (seconds[row] != kNever && milliseconds == seconds[row] * 1000)) {
      view->markRow(row);
      return;
    }
  }
}

// The row ids of the matching item tables index these arrays without a range check, so each array
// needs as many entries, in the same order, as its item table.
constexpr int kBacklightSeconds[] = {30, 60, 180, 300, 600};
constexpr int kAutoOffSeconds[] = {300, 600, 1200, 1800, kNever};
constexpr int kForceOffSeconds[] = {kNever, 1800, 3600, 7200};

int backlightOffEntery(OptionView* view, const OptionHead*, const OptionItem*) {
  const int time = power().getBacklightOffTime();
  ZLOGI("backlightOffEntery time=%d", time);
  markTime(view, time, kBacklightSeconds, static_cast<int>(std::size(kBacklightSeconds)));
  return 0;
}
int backlightOffSelected(OptionView*, const OptionHead*, const OptionItem* item) {
  // The setter is given the table's value in seconds, not the milliseconds that markTime expects
  // from the getter.
  power().setBacklightOffTime(kBacklightSeconds[item->mId]);
  return 0;
}
int autoPowerOffEntery(OptionView* view, const OptionHead*, const OptionItem*) {
  markTime(view, power().getAutoPowerOffTime(), kAutoOffSeconds,
           static_cast<int>(std::size(kAutoOffSeconds)));
  return 0;
}
int autoPowerOffSelected(OptionView*, const OptionHead*, const OptionItem* item) {
  power().setAutoPowerOffTime(kAutoOffSeconds[item->mId]);
  return 0;
}
int forcePowerOffEntery(OptionView* view, const OptionHead*, const OptionItem*) {
  markTime(view, power().getForcePowerOffTime(), kForceOffSeconds,
           static_cast<int>(std::size(kForceOffSeconds)));
  return 0;
}
int forcePowerOffSelected(OptionView*, const OptionHead*, const OptionItem* item) {
  power().setForcePowerOffTime(kForceOffSeconds[item->mId]);
  return 0;
}
const OptionItem backlightOffItems[] = {{0, 0, 36, kChoice, nullptr},
                                        {1, 0, 37, kChoice, nullptr},
                                        {2, 0, 38, kChoice, nullptr},
                                        {3, 0, 39, kChoice, nullptr},
                                        {4, 0, 40, kChoice, nullptr}};
const OptionItem autoPowerOffItems[] = {{0, 0, 42, kChoice, nullptr},
                                        {1, 0, 43, kChoice, nullptr},
                                        {2, 0, 44, kChoice, nullptr},
                                        {3, 0, 45, kChoice, nullptr},
                                        {4, 0, 46, kChoice, nullptr}};
const OptionItem forcePowerOffItems[] = {{0, 0, 113, kChoice, nullptr},
                                         {1, 0, 114, kChoice, nullptr},
                                         {2, 0, 115, kChoice, nullptr},
                                         {3, 0, 116, kChoice, nullptr}};
const OptionItem powerMangerItems[] = {{0, 0, 35, kPlain, &backlightOffHead},
                                       {1, 0, 41, kPlain, &autoPowerOffHead},
                                       {2, 0, 112, kPlain, &forcePowerOffHead}};

// ---- library rescan ----
int rescanSelected(OptionView*, const OptionHead*, const OptionItem* item) {
  // The row id picks the volume, so the order here must follow rescanItems.
  static const char* const kVolumes[] = {"/mnt/firstsd", "/mnt/external_sd", "null"};
  if (item->mId >= 0 && item->mId < 3) gmediaprovider.externVolumeScanner(kVolumes[item->mId]);
  return 0;
}
const OptionItem rescanItems[] = {
    {0, 0, 134, kPlain, nullptr}, {1, 0, 135, kPlain, nullptr}, {2, 0, 136, kPlain, nullptr}};

// ---- advanced ----
int advancedSelected(OptionView* view, const OptionHead*, const OptionItem* item) {
  // Rows are told apart by text id, which keeps the actions right if rows are moved. The rows with
  // a sub-head do not come here.
  switch (item->mTextResourceId) {
    case 32:
      view->openSubView(new BrightnessView(L"Brightness", view, &view->mRect, VS_FULLSCREEN));
      break;
    case 34:
      view->openSubView(new SystemInfoView(L"systemInfoView", view, &view->mRect, VS_FULLSCREEN));
      break;
    case 97:
      // The dialog's answer is returned here, so recovery starts only after YES; a NO returns
      // without any action.
      if (gPlayer.messageView(view, 98, 1) == VIEW_ID_YES) Environment::recovery();
      break;
    case 101:
      if (gPlayer.messageView(view, 102, 1) == VIEW_ID_YES) Environment::install();
      break;
    default:
      break;
  }
  return 0;
}
const OptionItem advanceItems[] = {
    {0, 2136, 31, kPlain, &languageHead},      {1, 2133, 32, kPlain, nullptr},
    {2, 2138, 33, kPlain, &powerMangerHead},   {3, 2139, 118, kPlain, &RescanLibraryHead},
    {4, 2140, 34, kPlain, nullptr},            {5, 2135, 97, kPlain, nullptr},
    {6, 2134, 101, kPlain, nullptr},
};

// Takes the array by reference, so the count follows the table and a plain pointer does not
// compile.
template <size_t N>
constexpr int countOf(const OptionItem (&)[N]) {
  return static_cast<int>(N);
}

}  // namespace

// The item tables above already take the address of some of these heads, so those must be declared
// before that point. A null callback is allowed in a head: fill() and chooseRow() test for it.
const OptionHead gaplessHead = {0, 10, countOf(gaplessItems), gaplessItems, gaplessEntery,
                                gaplessSelected};
const OptionHead computerConnetionModeHead = {0, 120, countOf(usbItems), usbItems, usbEntery,
                                              usbSelected};
const OptionHead playModeHead = {0, 9, countOf(playModeItems), playModeItems, playModeEntery,
                                 playModeSelected};
const OptionHead digitalFilterHead = {0, 124, countOf(digitalFilterItems), digitalFilterItems,
                                      digitalFilterEntery, digitalFilterSelected};
const OptionHead GainFilterHead = {0, 133, countOf(gainItems), gainItems, gainEntery, gainSelected};
const OptionHead replayGainHead = {0, kReplayGainText, countOf(replayGainItems), replayGainItems,
                                   replayGainEntery, replayGainSelected};
const OptionHead replayGainPreampHead = {0, kPreampText, countOf(preampItems), preampItems,
                                         preampEntery, preampSelected};
// Shows the first six of the seven rows, which leaves out the install row (text 101). That row
// must stay last for both heads to work from one table.
const OptionHead advanceHead = {0, 12, 6, advanceItems, nullptr, advancedSelected};
const OptionHead advanceHead_update = {0, 12, countOf(advanceItems), advanceItems, nullptr,
                                       advancedSelected};
const OptionHead languageHead = {0, 31, countOf(languageItems), languageItems, languageEntery,
                                 languageSelected};
const OptionHead powerMangerHead = {0, 33, countOf(powerMangerItems), powerMangerItems, nullptr,
                                    nullptr};
const OptionHead backlightOffHead = {0, 35, countOf(backlightOffItems), backlightOffItems,
                                     backlightOffEntery, backlightOffSelected};
const OptionHead autoPowerOffHead = {0, 41, countOf(autoPowerOffItems), autoPowerOffItems,
                                     autoPowerOffEntery, autoPowerOffSelected};
const OptionHead forcePowerOffHead = {0, 112, countOf(forcePowerOffItems), forcePowerOffItems,
                                      forcePowerOffEntery, forcePowerOffSelected};
const OptionHead RescanLibraryHead = {0, 118, countOf(rescanItems), rescanItems, nullptr,
                                      rescanSelected};

OptionView::OptionView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : ParentView(title, parent, rect, style, show) {
  ZLOGI("mTitleView");
  ZLOGI("mListView");
  ZLOGI("mListView end");
}

int OptionView::onCreate() {
  mChildren.adopt(mTitleView, makeTitleBar(this, 0));
  mChildren.adopt(mListView, makeList<ListView>(this, L"Option List", belowTitle(*this), kListStyle));
  invalidateRect(nullptr);
  return 0;
}

int OptionView::onDraw() {
  return drawWallpaperScreen(*this, gPlayer.WallPaperID);
}

// The previous sub-view is removed before the new one is adopted, so at most one is held. onCreate
// is called here, so callers pass a view on which it has not run.
void OptionView::openSubView(View* subView) {
  mChildren.remove(mSubView);
  mChildren.adopt(mSubView, subView)->onCreate();
  mSubView->invalidateRect(nullptr);
  mSubView->setFocus();
}

void OptionView::markRow(int row) {
  if (mListView != nullptr) mListView->selectItem(row);
}

void OptionView::fill() {
  if (mHead == nullptr || mListView == nullptr) return;
  if (mTitleView != nullptr) mTitleView->setTitle(mHead->mTitleResourceId);
  mListView->deleteAllItems();
  for (int i = 0; i < mHead->mSubItemCount; ++i) {
    const OptionItem& row = mHead->mSubItems[i];
    ListViewItem item;
    item.mask = kRowMask | (row.mIconResourceId != 0 ? LVIF_IMAGE : 0u) |
                (row.mOptionType == kChoice ? LVIF_ALTERNATE : 0u);
    item.iItem = i;
    item.iImage = row.mIconResourceId;
    // The row's address is stored in the list, so the item tables must live as long as the view;
    // they are constants at namespace scope.
    item.lParam = reinterpret_cast<intptr_t>(&row);
    item.iText = row.mTextResourceId;
    mListView->insertItem(item);
  }
  // Runs after the rows are inserted, because marking a row needs it to exist. No row has been
  // chosen yet, so the item argument is null.
  if (mHead->mEnteryFun != nullptr) mHead->mEnteryFun(this, mHead, nullptr);
  mListView->invalidateRect(nullptr);
}

// Starts a fresh path: level 0 is overwritten, and deeper entries of mCtrlData are rewritten when
// they are entered again.
void OptionView::setHead(const OptionHead* head) {
  mHead = head;
  mLevel = 0;
  mCtrlData[0] = {head, 0};
  fill();
}

// A row with a sub-head opens it, and the selection callback is not called. Going from the
// advanced menu to the power menu and then to the backlight row takes mLevel from 0 to 1 to 2.
void OptionView::chooseRow(int row) {
  if (mHead == nullptr || row < 0 || row >= mHead->mSubItemCount) return;
  const OptionItem* item = &mHead->mSubItems[row];
  if (item->mSubHead == nullptr) {
    if (mHead->mSelectedFun != nullptr) {
      mHead->mSelectedFun(this, mHead, item);
      // The mark goes by id, not by row, so the ids in an item table have to equal the row
      // positions.
      markRow(item->mId);
      mListView->invalidateRect(nullptr);
    }
    return;
  }
  // Keeps mLevel below kMaxLevels; a tap that would go deeper is ignored.
  if (mLevel + 1 >= kMaxLevels) return;
  setSceneSwitchType(SCENE_SWITCH_LEFT_MOVE);
  ++mLevel;
  mHead = item->mSubHead;
  mCtrlData[mLevel] = {mHead, 0};
  fill();
}

// At the top level the view closes. Otherwise fill() runs again for the saved head, so its entry
// callback marks the setting as it is now, including a change made below.
void OptionView::back() {
  if (mLevel <= 0) {
    postMessage(this, VM_DESTROY, 0, 0);
    return;
  }
  setSceneSwitchType(SCENE_SWITCH_RIGHT_MOVE);
  --mLevel;
  mHead = mCtrlData[mLevel].mHead;
  fill();
}

int OptionView::onNotify(View* fromView, uint32_t code, uint32_t data) {
  // Both the list and the title bar are handled on code 1, so the sender decides between choosing
  // a row and going back.
  if (code != 1) return 0;
  if (fromView != nullptr && fromView == mListView) {
    chooseRow(static_cast<int>(data));
  } else if (fromView != nullptr && fromView == mTitleView) {
    back();
  }
  return 0;
}

}  // namespace zelio
