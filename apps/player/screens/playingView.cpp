/*
 * Runs the now-playing screen: it builds the child widgets once, fills them from the global play
 * list and turns touches, timer ticks, player events and device changes into calls on that list.
 * State flows one way: a handler acts on the list, then ViewInit redraws track, cover and icons,
 * and updateViewParameter redraws the seek bar and times. Between those refreshes a half-second
 * timer moves the bar, steps held-button seeks and detects the end of CUE tracks. The hold state
 * in mKeyCount is shared by the timer and the button commands under its mutex. A path in
 * mNeedPlayPath waits for the end of a library scan and is then played and released.
 */
#include "player/screens/playingView.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player/Protocol.h"
#include "player/library/AudioId3.h"
#include "player/library/BitmapFactory.h"
#include "player/library/LibraryQueries.h"
#include "player/playback/MediaPlayerInterface.h"
#include "player/screens/MediaScannerView.h"
#include "player/library/Mstring.h"
#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"
#include "player/widgets/ScreenKit.h"
#include "player/screens/mediaView.h"
#include "player/screens/myMusiceFrameView.h"
#include "player/widgets/TextView.h"
#include "canvas/Canvas.h"
#include "player/screens/coverView.h"
#include "player/library/mediaprovider.h"
#include "party/Charset.h"
#include "party/KernelListener.h"
#include "party/Log.h"
#include "party/Message.h"
#include "player/playback/playlist.h"
#include "player/screens/statusbar.h"
#include "view/Button.h"
#include "view/StaticView.h"
#include "view/Trackbar.h"

namespace zelio {

namespace {

constexpr uint32_t kTimerId = 13;
constexpr uint32_t kTimerPeriodMs = 500;
// These codes name the button in mKeyCount.keycode, where 0 means that no hold is under way.
constexpr int kKeyPrev = 160;
constexpr int kKeyNext = 162;
// A previous press later than this into a track starts the track again.
constexpr int kRestartAfterMs = 5000;
constexpr int kCoverSize = 480;
constexpr int kDefaultCover = 2310;
constexpr int kEmptyListText = 92;
constexpr int kMaxPathChars = 1024;

constexpr ImagePair kPlayIcon{2097, 2098};
constexpr ImagePair kPauseIcon{2105, 2106};
// Play-mode icons by MODE_PLAY_ORDER, _LOOP, _RANDOM, MDOE_PLAY_REPEAT.
constexpr int kPlayModeIcon[] = {2083, 2084, 2081, 2082};

constexpr uint32_t kNoTextId = static_cast<uint32_t>(-1);

// The layout, in the order the children are stacked (later ones on top).
constexpr Box kCoverBox{0, 0, 480, 480};
constexpr Box kStatusbarBox{0, 0, 480, 42};
constexpr ButtonPlace kAddButton{PLAYING_IDB_PLAY_Add, L"mPlaylistAddButton", {0, 42, 240, 100},
                                false, {2088, 2087}, 168, 98, 28};
constexpr ButtonPlace kInfoButton{PLAYING_IDB_PLAY_INFO, L"mMediaInfoViewButton",
                                 {240, 42, 240, 100}, false, {2086, 2085}, 168, 98, 28};
constexpr TextPlace kCountText{PLAYING_IDB_MUSIC_NAME, L"mMusicCount", {0, 430, 480, 50}, false,
                              165, 30, 1};
constexpr LabelPlace kTitleLabel{L"mMusicName", {8, 495, 470, 50}, 0xc0c0c0, 38};
constexpr ButtonPlace kModeButton{PLAYING_IDB_PLAY_MODE, L"mPlayModeButton", {400, 567, 73, 46},
                                 true, {0, 0}, 0, 0, 0};
constexpr LabelPlace kArtistLabel{L"mArtist", {8, 540, 360, 40}, 0x808080, 31};
constexpr LabelPlace kAlbumLabel{L"mAlbumNameStatic", {8, 580, 360, 40}, 0x808080, 31};
constexpr Box kTrackbarBox{30, 610, 420, 56};
constexpr TextPlace kFormatText{PLAYING_IDB_MUSIC_NAME, L"mAudioInfo", {180, 666, 120, 20}, true,
                               0, 18, 1};
constexpr TextPlace kTimeText{kNoTextId, L"playtimetext", {30, 666, 50, 20}, true, 0, 18, 0};
constexpr TextPlace kBigTimeText{kNoTextId, L"showplaytimetext", {140, 165, 200, 200}, false,
                                200, 45, 1};
constexpr TextPlace kDurationText{kNoTextId, L"playtimetext", {400, 666, 50, 20}, true, 0, 18, 2};
constexpr ButtonPlace kPrevButton{PLAYING_IDB_PREV, L"mPrevButton", {42, 698, 93, 93}, true,
                                 {2092, 2093}, 0, 0, 0};
constexpr ButtonPlace kPlayButton{PLAYING_IDB_PLAY, L"mPlayButton", {190, 698, 100, 100}, true,
                                 kPlayIcon, 0, 0, 0};
constexpr ButtonPlace kNextButton{PLAYING_IDB_NEXT, L"mNextButton", {345, 698, 93, 93}, true,
                                 {2095, 2096}, 0, 0, 0};

// A text field of a record that holds something ("(null)" is how the library writes none).
bool hasText(const char* text) {
  return text != nullptr && text[0] != '\0' && std::strcmp(text, "(null)") != 0;
}

// MM:SS of a time in milliseconds.
void setTimeText(TextView* view, int ms) {
  if (view == nullptr) return;
  Mstring text;
  text.setPlayTime(ms);
  view->setTextString(text.c_str());
}

// The seek bar, in seconds.
Trackbar* makeSeekBar(View* parent) {
  const Rect rect = kTrackbarBox.rect();
  auto* bar = new Trackbar(PLAYING_IDB_TRACKBAR, nullptr, parent, &rect,
                           Trackbar::kStyleCentredThumb);
  bar->mtrackdowm = 0;  // a touch-down does not jump to the touched position
  CTRL_TRACKBAR_LAYOUT layout;
  layout.m_iImageBk = 2100;
  layout.m_iImageThumb = 2103;
  layout.m_iImageTrackDone = 2101;
  layout.m_iFocusedImageThumb = 2104;
  layout.m_iFocusedImageTrackDone = 0;
  layout.m_sizeThumb.set(23, 13);
  layout.m_rcMarginTrack.set(0, 0, 0, 0);
  bar->setLayout(layout);
  // Provisional range; updateViewParameter replaces it with the track's length in whole seconds.
  bar->setRange(0, 100);
  bar->setPosition(0);
  return bar;
}

Playlist& playlist() {
  // The application creates the list at start-up; a screen that finds none makes one.
  if (gPlaylist == nullptr) gPlaylist = new Playlist();
  return *gPlaylist;
}

void resetAutoPowerOff() { gPlayer.mPowerManager.mAutoPowerOffTimingTask.resetCount(); }

// A CUE track whose end lies this close to its file's end is the file's last.
constexpr int kCueFileTailMs = 1000;

// Start of the current track in its file: the CUE start mark, else 0.
int trackStart(const mediainfo* info) { return info != nullptr && info->isCue ? info->cueStart : 0; }

}  // namespace

PlayingView::PlayingView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                         int show)
    : View(title, parent, rect, style, show) {
  // Points at a member, so it needs no release of its own and sees each change loadCover makes to
  // the bitmap.
  mMSkBitmap = &mCoverBitmap;
  playlist();
  mCoverclick = 0;
  setTimer(kTimerId, kTimerPeriodMs);
}

PlayingView::~PlayingView() {
  // The timer stops before the children go, because onTimer works on them.
  killTimer(kTimerId);
  mChildren.clear();
  // The view owns this C string. It is null when no file is waiting, which free accepts.
  free(mNeedPlayPath);
}

int PlayingView::onCreate() {
  playlist();
  // Without this check a second call would stack a second set of children over the first.
  if (mCoverView != nullptr) return View::onCreate();  // the children exist already
  const Rect coverRect = kCoverBox.rect();
  mChildren.adopt(mCoverView, new CoverView(nullptr, this, &coverRect, 0));
  const Rect barRect = kStatusbarBox.rect();
  mChildren.adopt(mStatusbar, new Statusbar(nullptr, this, &barRect, 0));
  mChildren.adopt(mPlaylistAddButton, makeButton(this, kAddButton));
  mChildren.adopt(mMediaInfoViewButton, makeButton(this, kInfoButton));
  mChildren.adopt(mMusicCount, makeText(this, kCountText));
  mChildren.adopt(mMusicName, makeLabel(this, kTitleLabel));
  mChildren.adopt(mPlayModeButton, makeButton(this, kModeButton));
  // The mode button's layout entry carries no images, so its icon is set as soon as the button
  // exists.
  updatePlayMode();
  mChildren.adopt(mArtistNameStatic, makeLabel(this, kArtistLabel));
  mChildren.adopt(mAlbumNameStatic, makeLabel(this, kAlbumLabel));
  mChildren.adopt(mPlayingTrackbar, makeSeekBar(this));
  mChildren.adopt(mAudioInfo, makeText(this, kFormatText));
  mChildren.adopt(mTimeText, makeText(this, kTimeText));
  mChildren.adopt(mShowTimeText, makeText(this, kBigTimeText));
  mChildren.adopt(mDurtionText, makeText(this, kDurationText));
  mChildren.adopt(mPrevButton, makeButton(this, kPrevButton));
  mChildren.adopt(mPlayButton, makeButton(this, kPlayButton));
  mChildren.adopt(mNextButton, makeButton(this, kNextButton));
  mChildren.create();
  return View::onCreate();
}

int PlayingView::onDraw() { return drawWallpaperScreen(*this, gPlayer.WallPaperID); }

int PlayingView::onActivate() {
  ViewInit();
  updateViewParameter();
  return 0;
}

// ---- refreshing from the playing list ----

void PlayingView::setPlayIcon(bool playing) {
  // The icon shows what a press will do, not the present state: the pause pair while playing, the
  // play pair otherwise.
  if (mPlayButton == nullptr) return;
  const ImagePair& icon = playing ? kPauseIcon : kPlayIcon;
  mPlayButton->setNormalImageId(icon.normal);
  mPlayButton->setPressedImageId(icon.pressed);
}

// Refreshes what depends on which track is current. The seek bar and time texts are left to
// updateViewParameter, so callers run both after a track change. Returns early before onCreate,
// because the widgets used below are not null-checked one by one.
void PlayingView::ViewInit() {
  ZLOGI("ViewInit");
  if (mCoverView == nullptr) return;  // not created yet
  Playlist& list = playlist();
  const mediainfo* current = list.getPlayingItem();
  setPlayIcon(list.isPlaying() == 1);
  updatePlayMode();
  mvolume = gPlayer.mDeviceManager.getVolume();
  mStatusbar->setEqstatus();
  mStatusbar->setVolumeIndex();
  if (current != nullptr) {
    showTrack(*current);
  } else {
    showEmptyList();
  }
}

void PlayingView::showTrack(const mediainfo& info) {
  Playlist& list = playlist();
  char text[64];
  // mCurrent counts from 0 and the display from 1: index 0 in a list of 12 shows "1/12".
  snprintf(text, sizeof(text), "%d/%d", list.mCurrent + 1, list.getCount());
  mMusicCount->setTextString(text);
  mMusicName->setTextString(info.title);
  mArtistNameStatic->setTextString(info.artist);
  mAlbumNameStatic->setTextString(info.album);
  int format[3] = {0, 0, 0};  // bit depth, sample rate, bit rate
  list.getAudioInfo(format);
  Mstring audio;
  audio.mSprintf("%dbit / ", format[0]);
  // The rate arrives in Hz: 44100 * 0.001 is printed as "44.1khz". The bit rate in format[2] is
  // fetched with the rest but not shown.
  audio.mfloatSprintf("%.1fkhz", static_cast<float>(format[1] * 0.001));
  mAudioInfo->setTextString(audio.c_str());
  show(mAudioInfo, true);
  ZLOGI("PlayingView::updateAudioInfo end");
  loadCover(info);
}

// Hides what makes sense only with a track. showTrack brings back just the format text; the two
// buttons and the counter reappear through setOverlayShown.
void PlayingView::showEmptyList() {
  mMusicName->setTextResoure(kEmptyListText);
  mArtistNameStatic->setTextString("");
  mAlbumNameStatic->setTextString("");
  mAudioInfo->setTextString("");
  show(mAudioInfo, false);
  show(mPlaylistAddButton, false);
  show(mMediaInfoViewButton, false);
  show(mMusicCount, false);
  mCoverBitmap.clear();
  mCoverView->setImageResoure(kDefaultCover);
  mCoverView->setMSkBitmap(nullptr);
}

// The cover of a track: its folder picture, else the picture in the file's tags, else the
// default image. A picture that cannot be read or decoded falls through to the next one.
void PlayingView::loadCover(const mediainfo& info) {
  // Clearing first makes isEmpty a reliable test further down: a bitmap left from the previous
  // track would look like a successful decode and stop the search.
  mCoverBitmap.clear();
  mCoverView->setImageResoure(kDefaultCover);
  // img_path gates both sources. A record without it gets the default cover at once, without its
  // file being opened for tags.
  if (hasText(info.img_path)) {
    if (hasText(info.coverimg_path)) {
      ZLOGI("currentinfo->coverimg_path=%s", info.coverimg_path);
      BitmapFactory::decodeFile(mCoverBitmap, info.coverimg_path, kCoverSize, kCoverSize);
      if (mCoverBitmap.isEmpty()) {
        ZLOGE("cover %s cannot be shown; trying the picture in the file", info.coverimg_path);
      }
    }
    if (mCoverBitmap.isEmpty()) decodeEmbeddedCover(info.path);
    if (mCoverBitmap.isEmpty()) ZLOGE("no picture for %s: default cover", info.path);
  }
  // The cover view is given the address of the member, not of a temporary. Null leaves the default
  // image set above as the one to show.
  mCoverView->setMSkBitmap(mCoverBitmap.isEmpty() ? nullptr : &mCoverBitmap);
}

void PlayingView::decodeEmbeddedCover(const char* path) {
  if (path == nullptr) return;
  AudioId3 reader(path);
  // A picture counts only when the reader reports it valid and has both data and a length.
  // Decoding is done here because the data is reached through reader, which ends with this
  // function.
  if (reader.PicValid() >= 0 && reader.picdata != nullptr && reader.piclength > 0) {
    BitmapFactory::decodeBuffer(mCoverBitmap, reader.picdata, reader.piclength, kCoverSize,
                                kCoverSize);
  }
}

void PlayingView::updateViewParameter() {
  if (mPlayingTrackbar == nullptr) return;
  Playlist& list = playlist();
  int duration = list.getDuration();
  int pos = list.getCurrentPosition();
  // Both values still refer to the whole file here, so the check comes before the CUE offset is
  // taken off. A position outside the file counts as the start.
  if (pos > duration || pos < 0) pos = 0;
  ZLOGI("pos=%d,duration=%d", pos, duration);
  const mediainfo* info = list.getPlayingItem();
  if (info != nullptr) {
    ZLOGI("currentinfo");
    // When the player knows no length (below 2 ms), the record's length is used: a reported 0 with
    // 240000 in the record gives a four-minute bar.
    if (duration < 2 && info->duration != 0) duration = info->duration;
    if (info->isCue) {
      duration = info->duration;
      // Converts a file position into a track position: with cueStart 600000, a position of 630000
      // becomes 30000. The lower bound catches a position before the mark, including the 0 set
      // above.
      pos = std::max(pos - info->cueStart, 0);
    } else if (info->add_time > 0 && list.isPlaying() != 1 && list.inPause == 0) {
      // Stopped with a saved resume position: show where the next start will begin.
      pos = info->add_time;
      // A saved position below 2 ms or past the track's length is treated as no saved position.
      if (pos < 2 || pos > duration) pos = 0;
    }
  }
  duration = std::max(duration, 0);
  // The bar counts whole seconds while the texts take milliseconds: 240500 gives a range of 0 to
  // 240. The range is set before the position so that the position is placed on the new scale.
  mPlayingTrackbar->setRange(0, duration / 1000);
  mPlayingTrackbar->setPosition(pos / 1000);
  mPlayingTrackbar->invalidateRect(nullptr);
  ZLOGI("updateViewParameter  %d %d", pos, duration);
  setTimeText(mDurtionText, duration);
  setTimeText(mTimeText, pos);
}

void PlayingView::updatePlayMode() {
  mPlayMode = playlist().getPlayMode();
  ZLOGI("playmode=%d", mPlayMode);
  if (mPlayModeButton == nullptr) return;
  // Guards the table read. A mode outside 0 to 3 is logged and the button keeps its earlier icon.
  if (mPlayMode >= 0 && mPlayMode < static_cast<int>(std::size(kPlayModeIcon))) {
    mPlayModeButton->setNormalImageId(kPlayModeIcon[mPlayMode]);
  } else {
    ZLOGE("play mode %d has no icon", mPlayMode);
  }
}

int PlayingView::getPlayingTime() {
  // Reads the bar, not the player, so during a drag this is the time under the finger. It is in
  // whole seconds: position 93 gives 93000.
  return mPlayingTrackbar != nullptr ? mPlayingTrackbar->getPosition() * 1000 : 0;
}

// ---- timer 13 ----

int PlayingView::onTimer(uint32_t id) {
  if (id != kTimerId) return 0;
  stepLongPress();
  Playlist& list = playlist();
  // Runs on each tick, playing or not, so changes are also saved while playback is stopped.
  list.saveChanges();
  if (list.isPlaying() == 1) {
    resetAutoPowerOff();
    if (passedCueEnd()) {
      // A passed CUE end goes through the same call as MEDIA_PLAYER_EOF in onMessage. The return
      // then skips followPosition, since the refresh has just set the bar, and the USB check,
      // since the power-off count was already reset on this tick.
      list.callbackPlay();
      ViewInit();
      updateViewParameter();
      return 0;
    }
    followPosition();
  }
  DeviceManager& devices = gPlayer.mDeviceManager;
  const int mode = devices.getUSBComputerConnectionMode();
  if (devices.getUsbComputerConnectState() != 0 &&
      (mode == USB_COMPUTER_CONNECTION_AS_STORAGE || mode == USB_COMPUTER_CONNECTION_AS_AUDIO)) {
    ZLOGI("USB_COMPUTER_CONNECTION_AS_AUDIO");
    // A computer connected in storage or audio mode holds off the automatic power-off even when
    // nothing is playing.
    resetAutoPowerOff();
  }
  return 0;
}

// While an on-screen previous or next button is held, from the second tick on the list
// seeks by a step each tick.
void PlayingView::stepLongPress() {
  int keycode = 0;
  {
    AutoLock lock(mKeyCount.mMutex);
    if (mKeyCount.press != 1) return;
    ++mKeyCount.count;
    // The press sets count to 0, the first tick makes it 1 and the second 2, so seeking begins
    // between half a second and a second after the press. A shorter touch remains a tap.
    if (mKeyCount.count < 2) return;
    // Records that the hold has turned into seeking; onTransportButton reads it on release to
    // avoid also changing the track.
    mKeyCount.enter = 1;
    keycode = mKeyCount.keycode;
  }
  // The seek runs on a copy of the key code after the lock is released, so a slow step does not
  // block a button command waiting for the mutex.
  if (keycode == kKeyPrev) playlist().fastRewind();
  if (keycode == kKeyNext) playlist().fastForward();
}

// A CUE track ends at its end mark, not at the end of the file: nothing else reports it.
// A track without a known length (0), and the file's last track (its end within a second
// of the file's), are left to the end of the file, so its last samples are heard.
bool PlayingView::passedCueEnd() {
  const mediainfo* info = playlist().getPlayingItem();
  if (info == nullptr || !info->isCue || info->duration <= 0) return false;
  // Example: cueStart 180000 and duration 200000 give an end of 380000. In a file of 600000 the
  // track is over once the position reaches 380000. In a file of 380600 the next test applies
  // (381000 >= 380600) and the player's end-of-file event finishes the track instead.
  const int end = info->cueStart + info->duration;
  const int fileDuration = playlist().getDuration();
  if (fileDuration > 0 && end + kCueFileTailMs >= fileDuration) return false;
  return playlist().getCurrentPosition() >= end;
}

void PlayingView::followPosition() {
  const int cur = std::max(playlist().getCurrentPosition() - trackStart(playlist().getPlayingItem()), 0);
  const int max = mPlayingTrackbar->getmax() * 1000;
  // The range was cut to whole seconds, so the last fraction of a track can lie past it; the
  // display then stays as it is.
  if (cur > max) return;
  setTimeText(mTimeText, cur);
  // Within the last second the bar jumps to its end, which rounding down would otherwise hide.
  // With max 240000, a position of 239000 shows 240, while 238999 still shows 238. The time text
  // keeps the real position.
  mPlayingTrackbar->setPosition((max - cur < 1001 ? max : cur) / 1000);
  mPlayingTrackbar->invalidateRect(nullptr);
}

// ---- commands ----

int PlayingView::onCommand(uint32_t id, uint32_t code, View* fromView) {
  ZLOGI("playing id =%d", id);
  switch (id) {
    case PLAYING_IDB_NEXT:
      ZLOGI("PLAYING_IDB_NEXT");
      onTransportButton(kKeyNext, fromView);
      break;
    case PLAYING_IDB_PREV:
      onTransportButton(kKeyPrev, fromView);
      break;
    case PLAYING_IDB_PLAY:
      playlist().playPauseOrStart();
      refresh();
      break;
    case PLAYING_IDB_ALBUM_IMAGE:
      ZLOGI("PLAYING_IDB_ALBUM_IMAGE");
      stepCoverClick();
      break;
    case PLAYING_IDB_PLAY_MODE:
      // Steps through the modes 0, 1, 2, 3 and back to 0, matching the four entries of
      // kPlayModeIcon.
      playlist().setPlayMode((playlist().getPlayMode() + 1) % 4);
      updatePlayMode();
      break;
    case PLAYING_IDB_PLAY_INFO:
      gPlayer.showMusicInfoView(playlist().getPlayingItem());
      break;
    case PLAYING_IDB_PLAY_Add:
      addToPlaylist();
      break;
    case kSwipeCommand:
      onSwipe(code);
      break;
    default:
      break;
  }
  return 0;
}

void PlayingView::refresh() {
  ViewInit();
  updateViewParameter();
}

// The previous and next buttons report both their press and their release. A command is
// taken as the press when the button is held, or when no hold of that button is under way
// (the release can be handled before the press's command when the two come close).
void PlayingView::onTransportButton(int keycode, View* fromView) {
  const Button* button = keycode == kKeyNext ? mNextButton : mPrevButton;
  // mPressed is trusted only when the command comes from the button that belongs to this key code.
  const bool held = fromView == button && button->mPressed;
  bool longPress = false;
  int press = 0;
  {
    AutoLock lock(mKeyCount.mMutex);
    // A normal tap passes here twice. The press finds nothing armed, records the key and returns;
    // the release finds it armed and no longer held, clears the record and acts. A command that
    // finds the button held starts the count afresh.
    const bool armed = mKeyCount.keycode == keycode && mKeyCount.press == 1;
    if (held || !armed) {
      mKeyCount.keycode = keycode;
      mKeyCount.press = 1;
      mKeyCount.count = 0;
      mKeyCount.enter = 0;
      return;
    }
    // Copied out before the reset, so the decision below needs no lock and the next press starts
    // from a clean record.
    longPress = mKeyCount.enter != 0;
    press = mKeyCount.press;
    mKeyCount.keycode = 0;
    mKeyCount.press = 0;
    mKeyCount.count = 0;
    mKeyCount.enter = 0;
  }
  playlist().hideTimeshow();
  if (longPress) return;  // the hold fast-forwarded or rewound; the release does nothing more
  ZLOGI("isKeyPress keycode=%d,press=%d", keycode, press);
  if (keycode == kKeyNext) {
    nextEventProcess();
  } else {
    prevEventProcess();
  }
}

void PlayingView::stepCoverClick() {
  if (playlist().getPlayingItem() == nullptr) return;
  ++mCoverclick;
  // Taps cycle through three states: the first shows the buttons and counter, the second hides
  // them and the status bar, leaving the plain cover, and the third restores the status bar and
  // starts over.
  if (mCoverclick == 1) {
    setOverlayShown(true);
  } else if (mCoverclick == 2) {
    setOverlayShown(false);
    show(mStatusbar, false);
  } else {
    show(mStatusbar, true);
    mCoverclick = 0;
  }
}

void PlayingView::setOverlayShown(bool shown) {
  show(mPlaylistAddButton, shown);
  show(mMediaInfoViewButton, shown);
  show(mMusicCount, shown);
}

void PlayingView::addToPlaylist() {
  const mediainfo* current = playlist().getPlayingItem();
  if (current == nullptr) return;
  // A copy: the chooser may outlive the list's record.
  mediainfo copy{};
  copyMediaInfo(copy, *current);
  // The address is good only for the length of this call, as copy is a local whose contents are
  // released on the next line.
  gPlayer.showPlaylistViewHome(&copy, 0);
  freeMediaInfo(copy);
}

void PlayingView::onSwipe(uint32_t code) {
  if (code == kSwipeRight) {
    setSceneSwitchType(SCENE_SWITCH_RIGHT_MOVE);
    gPlayer.showMyMusiceFrameView();
  } else if (code == kSwipeLeft) {
    setSceneSwitchType(SCENE_SWITCH_LEFT_MOVE);
    gPlayer.showSettingsFrameView();
  }
}

// ---- notifications ----

int PlayingView::onNotify(View* fromView, uint32_t code, uint32_t) {
  // A sender means a child widget, and of those just the seek bar matters here. Notices for the
  // screen itself come with a null sender and are sorted by code below.
  if (fromView != nullptr) {
    if (fromView == mPlayingTrackbar) onSeekBar(code);
    return 0;
  }
  switch (code) {
    case kNotifyTimeChanged:
      ZLOGI("faword");
      ZLOGI("seek Bar change");
      // The bar first takes the new position, so that the time shown is the one sought.
      if (playlist().isPlaying() == 1) followPosition();
      showBigTime(getPlayingTime());
      break;
    case kNotifyScanStart:
      ZLOGI("showMediaScannerView");
      gPlayer.showMediaScannerView();
      break;
    case kNotifyScanEnd:
      onScanEnd();
      break;
    case kNotifyHideTime:
      show(mShowTimeText, false);
      break;
    default:
      break;
  }
  return 0;
}

void PlayingView::showBigTime(int ms) {
  setTimeText(mTimeText, ms);
  setTimeText(mShowTimeText, ms);
  show(mShowTimeText, true);
}

void PlayingView::onSeekBar(uint32_t code) {
  if (code == Trackbar::kNotifyChanging) {
    // While the thumb is dragged only the two time texts follow; the player is not asked to seek
    // until kNotifySet.
    if (mPlayingTrackbar->mtrackdowmmove != 0 && gPlaylist != nullptr) showBigTime(getPlayingTime());
    return;
  }
  if (code != Trackbar::kNotifySet) return;
  // Comes before the playing check, so the large time also disappears when the release leads to no
  // seek.
  show(mShowTimeText, false);
  Playlist& list = playlist();
  if (list.isPlaying() != 1) return;
  const mediainfo* info = list.getPlayingItem();
  if (info != nullptr && info->isCue) {
    // The bar is relative to the track, the player to the file: with cueStart 180000 and the bar
    // at 30 seconds the target is 210000. With a duration of 200000, the bar's far end gives
    // 380000, which is not below the track's end, so no seek is made into what follows.
    const int target = info->cueStart + getPlayingTime();
    if (target < info->cueStart + info->duration) list.seekTo(target);
  } else {
    list.seekTo(getPlayingTime());
  }
}

void PlayingView::onScanEnd() {
  MediaScannerView* scanner = gPlayer.mMediaScannerView;
  if (scanner != nullptr) {
    gPlayer.dismissView(scanner);
    scanner->resetScannerProgress();
  }
  notifyLibraryBrowser(kNotifyLibraryRefresh);
  // Comes after the scan because it looks the waiting file up in the library.
  addPlayinglist();
}

// ---- player events ----

int PlayingView::onMessage(uint32_t id, uint32_t parameter1, uint32_t) {
  if (id != VM_MEDIAPLAYEVENT) return 0;
  ZLOGI("playlistEventCallback  event=%d", static_cast<int>(parameter1));
  Playlist& list = playlist();
  if (parameter1 == vantrel::MEDIA_PLAYER_EOF) {
    // Read before callbackPlay, which works on the object holding the flag, so the choice below
    // rests on the state at the time of the event.
    const bool gapless = list.mNeedGapless;
    list.callbackPlay();
    ZLOGI("MEDIA_PLAYER_EOF mNeedGapless=%d", gapless ? 1 : 0);
    if (gapless) return 0;  // the gapless event that follows refreshes the screen
    refresh();
  } else if (parameter1 == vantrel::MEDIA_PLAYER_GAPLESS_EOF) {
    ZLOGI("MEDIA_PLAYER_GAPLESS_EOF");
    refresh();
  }
  return 0;
}

// ---- device changes ----

int PlayingView::onDeviceChange(uint32_t id, uint32_t parameter) {
  Playlist& list = playlist();
  switch (id) {
    case DBT_CHANGE_HEADSET:
      // Only a change with parameter 0 pauses. The track and its times stay valid, so setting the
      // icon is enough and no full refresh is made.
      if (parameter == 0 && list.isPlaying() == 1) {
        printf("onDeviceChange\n");
        fflush(stdout);
        list.pause();
        setPlayIcon(false);
      }
      break;
    case DBT_OTG_AUDIO_ARRIVAL:
      if (list.isPlaying() == 1) {
        list.stop();
        setPlayIcon(false);
      }
      break;
    case DBT_OTG_AUDIO_REMOVE:
      list.stop();
      break;
    case DBT_SPIF_ARRIVAL:
    case DBT_SPIF_REMOVE:
      ZLOGI("DBT_SPIF_ARRIVAL");
      list.stop();
      setPlayIcon(false);
      break;
    default:
      break;
  }
  return 0;
}

// ---- transport keys ----

void PlayingView::prevEventProcess() {
  Playlist& list = playlist();
  if (list.isPlaying() == 1) {
    const int start = trackStart(list.getPlayingItem());
    // Measured from the track's own start. With a CUE start of 180000, a press at 186000 returns
    // to 180000, while one at 184000 goes to the previous track; exactly 5000 ms still counts as
    // early. When nothing is playing this test is skipped.
    if (list.getCurrentPosition() - start > kRestartAfterMs) {
      list.seekTo(start);
    } else {
      list.playPrev(true);
    }
  } else {
    list.playPrev(false);
  }
  refresh();
}

void PlayingView::nextEventProcess() {
  Playlist& list = playlist();
  // The argument hands on whether the list was playing before the step, as prevEventProcess does
  // with true and false.
  list.playNext(list.isPlaying() == 1);
  refresh();
}

void PlayingView::playEventProcess() {
  printf("playEventProcess \n");
  fflush(stdout);
  playlist().playPauseOrStart();
  refresh();
}

// ---- a file chosen before its folder was scanned ----

void PlayingView::addPlayinglist() {
  // No file is waiting after an ordinary scan, and the current list is then left alone.
  if (mNeedPlayPath == nullptr) return;
  printf("addPlayinglist\n");
  fflush(stdout);
  const std::string path = mNeedPlayPath;
  Playlist& list = playlist();
  ArrayMediaInfo found;
  // The path is bound, never pasted into the statement.
  LibraryQueries::read(gmediaprovider, LibraryQueries::trackByPath(path), found);
  if (found.getCount() > 0) {
    // The old list is dropped only once the file is known to be in the library, so a failed lookup
    // does not empty it.
    list.clearAllSong();
    ArrayMediaInfo folder;
    queryFolderTracks(path, folder);
    folder.sort(2);
    list.addArrayItem(folder);
    // Playback is chosen by record, not by index, because sorting the folder decides where the
    // track ends up in the list.
    list.playMediaInfo(*found.getMediaInfo(0));
  } else {
    ZLOGE("addPlayinglist: %s is not in the library", path.c_str());
  }
  WCHAR wide[kMaxPathChars + 1] = {};
  const int count = Charset::multiByteToWideChar(Charset::kCodePageUtf8, path.c_str(),
                                                 static_cast<int>(path.size()), wide, kMaxPathChars);
  // The conversion gets the length without a terminator and room for kMaxPathChars, which leaves
  // the last element of wide for the zero written here. A count of 0 or less gives an empty
  // string.
  wide[count > 0 ? count : 0] = 0;
  // Runs whether or not the lookup succeeded, so a file the library does not know is still handed
  // over by its path.
  list.play(wide);
  free(mNeedPlayPath);
  // Cleared so that the next scan end does not start the file again and the destructor does not
  // free it twice.
  mNeedPlayPath = nullptr;
  refresh();
}

// The library's tracks in the file's folder, without those of its subfolders.
void PlayingView::queryFolderTracks(const std::string& path, ArrayMediaInfo& tracks) {
  // "/music/a/b.flac" is looked up as "/music/a". A path without a slash uses an empty folder
  // name.
  const size_t slash = path.rfind('/');
  LibraryQueries::read(gmediaprovider,
                       LibraryQueries::folderTracks(slash == std::string::npos ? "" : path.substr(0, slash)),
                       tracks);
}

// The library browser reads the library afresh after a scan, when it was opened before.
void PlayingView::notifyLibraryBrowser(uint32_t code) {
  MyMusiceFrameView* menu = gPlayer.mMyMusiceFrameView;
  if (menu == nullptr || menu->mMeidaView == nullptr) return;
  menu->mMeidaView->onNotify(nullptr, code, 0);
}

}  // namespace zelio
