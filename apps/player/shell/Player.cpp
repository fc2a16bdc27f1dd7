#include "player/shell/Player.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "player/Protocol.h"
#include "player/library/BitmapFactory.h"
#include "player/library/TrackFiles.h"
#include "player/screens/LanguageSelectedView.h"
#include "player/screens/MusicGroupOption.h"
#include "player/screens/MusicInfoView.h"
#include "player/screens/MusicOptionView.h"
#include "player/screens/MediaScannerView.h"
#include "player/screens/PlaylistOperateView.h"
#include "player/screens/PlaylistViewHome.h"
#include "player/screens/SDInsertView.h"
#include "player/device/SettingProvider.h"
#include "player/screens/dropDownView.h"
#include "player/screens/finderView.h"
#include "player/screens/mediaView.h"
#include "player/screens/messageView.h"
#include "player/screens/myMusiceFrameView.h"
#include "party/DeviceRoot.h"
#include "party/KernelListener.h"
#include "party/Log.h"
#include "party/Session.h"
#include "party/Thread.h"
#include "party/Time.h"
#include "player/screens/playingView.h"
#include "player/playback/playlist.h"
#include "player/screens/powerOffView.h"
#include "player/screens/settingsFrameView.h"
#include "player/screens/usbView.h"
#include "view/ViewZAxis.h"
#include "player/screens/volumeView.h"

namespace zelio {

Player gPlayer;

namespace {

constexpr const char* kNoteLanguage = "system_language_id";
constexpr const char* kNoteWallpaper = "system_wallper_id";
constexpr const char* kUserWallpaperPath = "/mnt/external_sd/wallpaper.png";

// Keys of defaultKeyProcess.
constexpr uint32_t kKeyVolumeDown = 114;
constexpr uint32_t kKeyVolumeUp = 115;
constexpr uint32_t kKeyPower = 116;
constexpr uint32_t kKeyPrevious = 160;
constexpr uint32_t kKeyPlayPause = 161;
constexpr uint32_t kKeyNext = 162;
// Hold thresholds in milliseconds since the press.
constexpr uint32_t kPowerOffHeld = 2000;
constexpr uint32_t kPowerOffReleased = 2099;
constexpr uint32_t kSkipReleased = 1000;
constexpr uint32_t kSeekHeld = 2000;

// Touches of the pull-down gesture: starting in the top strip, moving below this line.
constexpr int kDropDownStartMaxY = 55;
constexpr int kDropDownMoveMinY = 80;

// How long a card removal or a power-off waits for a stopped scan to end. A stop ends a
// wait for a stuck file or folder at once, so what is left is the file at hand and the card
// copy's write-back: as long as the analysis of one file may take, for a busy device.
constexpr uint32_t kScanStopWaitMs = 10000;

const Rect kDialogRect(32, 200, 32 + 416, 200 + 300);
const Rect kScreenRect(0, 0, 480, 800);

// The mount point of card m (bits 8 to 15 of a card event's value), or null.
const char* cardMountPoint(int card) {
  switch (card) {
    case 1:
      return "/mnt/firstsd";
    case 2:
      return "/mnt/external_sd";
    default:
      return nullptr;
  }
}

int cardOf(uint32_t value) { return static_cast<int>((value >> 8) & 0xFF); }

bool isWallpaperId(int id) {
  return id == WALLPAPER_DEFAULT || id == WALLPAPER_MIDNIGHT || id == WALLPAPER_GRAPHITE ||
         id == WALLPAPER_USER;
}

bool isLanguageId(int id) { return id >= 0 && id < kLanguageCount; }

bool deviceFileExists(const char* devicePath) {
  struct stat info {};
  return ::stat(rootPath(devicePath).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

ViewZAxis& zAxis() { return gSession.mViewZAxis; }

void broadcast(uint32_t code, uint32_t value) {
  zAxis().broadcastMessage(VM_DEVICECHANGE, code, value);
}

// Invalidate, activate and focus: the last steps of most show operations.
void present(View* screen) {
  screen->invalidateRect(nullptr);
  screen->onActivate();
  screen->setFocus();
}

template <typename T>
void deleteScreen(T*& screen) {
  delete screen;
  screen = nullptr;
}

}  // namespace

Player::Player() = default;
Player::~Player() = default;

int Player::main() {
  startUp(true);
  return messageAndRenderLoop(nullptr);
}

void Player::startUp(bool startSessionThreads) {
  ZLOGI("main#####################");
  mStartTime = Time::getMillisecond();

  // The codec stays muted while the firmware's helper runs, so it cannot click.
  mDeviceManager.mute(MUTE_EANBLE, MUTE_EANBLE);
  Thread::sleep(500);
  // The firmware's helper, found below the device root like every device path.
  const std::string helper = rootPath("/system/bin/hifiEmpty") + " 12";
  callShell(helper.c_str());
  mDeviceManager.mute(MUTE_DISBALE, MUTE_DISBALE);

  wakeLock("zelio");
  if (startSessionThreads) {
    initialize();
  } else {
    initializeSession();
  }
  // A first start stores several notes (the device manager's defaults, the gapless time,
  // the wallpaper): one commit for all of them.
  Note::Batch notes(mNote);

  mDeviceManager.initialize();
  removeUnfinishedExports();  // the cards are mounted now
  mPowerManager.initialize();
  gmediaprovider.initialize();
  gSettingProvider.initialize();

  // What the framework needs to reach the screens; every hook reads the screen pointer
  // when it is used, so a screen created later is found.
  mediaprovider::setNotifyTargets([this]() -> View* { return mPlayingView; },
                                  [this]() -> View* { return mScanDialogTarget.load(); });
  mediaprovider::setWakeLockHandlers([this](const char* name) { return wakeLock(name); },
                                     [this](const char* name) { return wakeUnlock(name); });
  mPlaylistHost = std::make_unique<DevicePlaylistHost>(&mDeviceManager, &gSettingProvider);
  mPlaylistHost->mPlayingView = [this]() -> View* { return mPlayingView; };
  mPlaylistHost->mPlayingTime = [this]() {
    return mPlayingView != nullptr ? mPlayingView->getPlayingTime() : 0;
  };
  mPlaylist = std::make_unique<Playlist>(mPlaylistHost.get(), &gmediaprovider);
  gPlaylist = mPlaylist.get();
  gPlaylist->cursorInit();

  int gapless = 0;
  getNoteVariable(kNoteGapless, gapless);
  gPlaylist->setGaplessTime(gapless);

  const int jack = mDeviceManager.getHeadsetState();
  if (jack == 2 || jack == 3) mDeviceManager.setLineOutVolume(255);

  if (deviceFileExists(kUserWallpaperPath)) {
    BitmapFactory::decodeFile(gWallpaperBitmap, kUserWallpaperPath, 480, 800);
  } else {
    gWallpaperBitmap.clear();
  }

  int wallpaper = WALLPAPER_DEFAULT;
  getNoteVariable(kNoteWallpaper, wallpaper);
  setWallPaperID(wallpaper);

  applyLanguageNote();
}

void Player::applyLanguageNote() {
  int language = 0;
  if (getNoteVariable(kNoteLanguage, language) == 0) {
    // Language 0 meanwhile, not stored: until one is chosen the list comes back each start.
    applyLangId(0);
    showLanguageOptionView();
    return;
  }
  setLangId(language);
  showPlayingView();
}

void Player::shutDownForTest() {
  // Pop-ups and browsers first: they may sit on the frames and screens below.
  deleteScreen(mMusicOptionView);
  deleteScreen(mMusicOperateView);
  deleteScreen(mPlaylistOperateView);
  deleteScreen(mPlaylistViewHome);
  deleteScreen(mMusicInfoView);
  deleteScreen(mDropDownView);
  deleteScreen(mMyMusiceFrameView);
  deleteScreen(mSettingsFrameView);
  deleteScreen(mPlayingView);
  deleteScreen(mVolumeView);
  deleteScreen(mUSBView);
  deleteScreen(mSDInsertView);
  mScanDialogTarget.store(nullptr);
  deleteScreen(mMediaScannerView);
  deleteScreen(mLanguageSelectedView);
  mMessageView = nullptr;
  mPowerOffView.reset();
  gmediaprovider.stopMediaScanner();
  gmediaprovider.waitForScanners();
  mediaprovider::setNotifyTargets(nullptr, nullptr);
  mediaprovider::setWakeLockHandlers(nullptr, nullptr);
  mPlaylist.reset();
  mPlaylistHost.reset();
  mPowerManager.uninitialize();
  mDeviceManager.uninitialize();
  // The next start-up is a fresh power-on: no card, USB disk or cable is known yet, so a
  // card arrival after it changes a slot again.
  std::fill(std::begin(mDeviceManager.mHotplugDeviceStatus),
            std::end(mDeviceManager.mHotplugDeviceStatus), 0);
  gSettingProvider.uninitialize();
  gmediaprovider.close();
  mPowerOff = false;
  mTouchLightsScreen = false;
  messageViesShow = false;
  mSDinsertViewShow = false;
  mDropDownY = 0;
  WallPaperID = WALLPAPER_DEFAULT;
}

int Player::dispatchMessage(Message& message) {
  if (message.mId == VM_KEY || message.mId == VM_TOUCHDOWN || message.mId == VM_TOUCHUP) {
    mPowerManager.resetAllCount();
  }
  if (takenByDarkScreen(message)) return 0;
  return Party::dispatchMessage(message);
}

bool Player::takenByDarkScreen(const Message& message) {
  const bool touch =
      message.mId == VM_TOUCHDOWN || message.mId == VM_TOUCHMOVE || message.mId == VM_TOUCHUP;
  if (!touch) return false;
  // A touch on a dark screen (a device in a pocket) only lights it: from its down to its
  // up nothing reaches a view or the pull-down gesture.
  if (message.mId == VM_TOUCHDOWN && gSessionLocal.isScreenBlank()) {
    ZLOGI("a touch lights the dark screen");
    gSessionLocal.setScreenBlank(false);
    mDeviceManager.turnOnBacklight();
    View* shown = zAxis().getDisplayingView();
    if (shown != nullptr) shown->invalidateRect(nullptr);
    mTouchLightsScreen = true;
  }
  if (!mTouchLightsScreen) return false;
  if (message.mId == VM_TOUCHUP) mTouchLightsScreen = false;
  return true;
}

int Player::defaultMessageProcess(Message& message) {
  ZLOGI("defaultMessageProcess=%d############", static_cast<int>(message.mId));
  const int y = static_cast<int16_t>(message.mParameter1 >> 16);
  switch (message.mId) {
    case VM_TOUCHDOWN:
      mDropDownY = y;
      return 0;
    case VM_TOUCHMOVE: {
      if (y <= kDropDownMoveMinY || mDropDownY > kDropDownStartMaxY) return 0;
      View* top = zAxis().getToppestView();
      if (top != nullptr && top == getDropDownView()) return 0;
      if (messageViesShow) return 0;
      if (mUSBView != nullptr && top == mUSBView &&
          mDeviceManager.getUSBComputerConnectionMode() == USB_COMPUTER_CONNECTION_AS_STORAGE) {
        return 0;
      }
      setSceneSwitchType(SCENE_SWITCH_DROP_DOWN);
      showDropDownView();
      return 0;
    }
    case VM_SYSDEVICECHANGE:
      return deviceChange(message.mParameter1, message.mParameter2);
    case VM_POWEROFF:
      powerOff();
      return 0;
    case VM_BACKLIGHTOFF:
      gSessionLocal.setScreenBlank(true);
      return 0;
    default:
      return 0;
  }
}

int Player::defaultKeyProcess(uint32_t keyCode, uint32_t flags, int result) {
  ZLOGI("defaultKeyProcess=%d ##########", static_cast<int>(keyCode));
  const bool held = (flags & 1) != 0;
  switch (keyCode) {
    case kKeyVolumeDown:
    case kKeyVolumeUp:
      if (result != 0) showVolumeView();
      break;
    case kKeyPower:
      ZLOGI("power test\n");
      if ((held && flags > kPowerOffHeld) || (!held && flags > kPowerOffReleased)) {
        if (mPowerOff) break;  // the repeats of the same long press
        mPowerOff = true;
        powerOff();
      } else if (!held) {
        if (gSessionLocal.isScreenBlank()) {
          gSessionLocal.setScreenBlank(false);
          mDeviceManager.turnOnBacklight();
        } else {
          gSessionLocal.setScreenBlank(true);
        }
      }
      break;
    case kKeyPrevious:
      ZLOGI("keyIsPressed(flag)=%d keyPressedTime(flag)=%d", held ? 1 : 0, static_cast<int>(flags));
      skipOrSeek(flags, &PlayingView::prevEventProcess, &Playlist::fastRewind);
      break;
    case kKeyPlayPause:
      if (!held && mPlayingView != nullptr) mPlayingView->playEventProcess();
      break;
    case kKeyNext:
      skipOrSeek(flags, &PlayingView::nextEventProcess, &Playlist::fastForward);
      break;
    default:
      break;
  }
  return 0;
}

// Previous and next: a quick release skips, a hold over 2 s seeks on every repeat, and any
// other report (the first repeats, a late release) hides the seek time.
void Player::skipOrSeek(uint32_t flags, void (PlayingView::*skip)(), void (Playlist::*seek)()) {
  const bool held = (flags & 1) != 0;
  if (!held && flags < kSkipReleased) {
    if (skip == &PlayingView::prevEventProcess) {
      ZLOGI("gPlayer.mPlayingView->prevEventProcess();");
    }
    if (mPlayingView != nullptr) (mPlayingView->*skip)();
  } else if (gPlaylist != nullptr) {
    if (held && flags > kSeekHeld) {
      (gPlaylist->*seek)();
    } else {
      gPlaylist->hideTimeshow();
    }
  }
}

View* Player::getDropDownView() { return mDropDownView; }

int Player::deviceChange(uint32_t code, uint32_t value) {
  ZLOGI("deviceChange id=%d", static_cast<int>(code));
  int* slots = mDeviceManager.mHotplugDeviceStatus;
  switch (code) {
    case DBT_SDCARD_ARRIVAL:
      cardArrived(code, value);
      break;
    case DBT_SDCARD_REMOVE:
      ZLOGI("##################################");
      ZLOGI("Time::getMillisecond()=%d mStartTime=%d", static_cast<int>(Time::getMillisecond()),
            static_cast<int>(mStartTime));
      cardRemoved(cardOf(value));
      break;
    case DBT_COMPUTER_ARRIVAL:
    case DBT_COMPUTER_REMOVE:
      break;
    case DBT_CHANGE_HEADSET:
      headsetChanged(code);
      break;
    case DBT_OTG_STORAGE_ARRIVAL:
      if (mDeviceManager.mountUsbStorage()) broadcast(code, value);
      break;
    case DBT_OTG_STORAGE_REMOVE:
      ZLOGI("DBT_OTG_STORAGE_REMOVE");
      callShell("umount /mnt/usb_storage");
      slots[HOTPLUG_DEVICE_USB_OTG] = 0;
      broadcast(code, value);
      break;
    case DBT_BATTERY_CHANGE:
      ZLOGI("DBT_BATTERY_CHANGE");
      broadcast(code, value);
      break;
    case DBT_ANDROID_USB_CHANGE:
      computerChanged(code, value);
      break;
    case DBT_OTG_AUDIO_ARRIVAL:
      ZLOGI("***************88DBT_OTG_AUDIO_ARRIVAL");
      slots[HOTPLUG_DEVICE_OTG_AUDIO] = 1;
      mDeviceManager.setCpuFreqRange(CPU_FREQ_MAX, CPU_FREQ_MAX);
      broadcast(code, value);
      break;
    case DBT_OTG_AUDIO_REMOVE:
      slots[HOTPLUG_DEVICE_OTG_AUDIO] = 0;
      broadcast(code, value);
      mDeviceManager.setCpuFreqRange(CPU_FREQ_MIN, CPU_FREQ_MUSIC_MAX);
      break;
    case DBT_SPIF_ARRIVAL:
    case DBT_SPIF_REMOVE:
      slots[HOTPLUG_DEVICE_SPIF] = code == DBT_SPIF_ARRIVAL ? 1 : 0;
      broadcast(code, value);
      break;
    default:
      break;
  }
  return 0;
}

// A card event: the slots are read again; a card that really came is announced and asked
// about.
void Player::cardArrived(uint32_t code, uint32_t value) {
  int* slots = mDeviceManager.mHotplugDeviceStatus;
  Thread::sleep(100);
  const int first = slots[HOTPLUG_DEVICE_SDCARD1];
  const int second = slots[HOTPLUG_DEVICE_SDCARD2];
  mDeviceManager.initHotplugDeviceStatus();
  if (first == slots[HOTPLUG_DEVICE_SDCARD1] && second == slots[HOTPLUG_DEVICE_SDCARD2]) return;
  ZLOGI("sdcard arrive");
  broadcast(code, value);
  mSDinsertViewShow = true;
  showSDInsertView(cardOf(value));
}

// Headphones or a line cable in or out: a line output gets its fixed level, headphones the
// volume.
void Player::headsetChanged(uint32_t code) {
  const int jack = mDeviceManager.getHeadsetState();
  ZLOGI("DBT_CHANGE_HEADSET paramter2=%d\n", jack);
  if (jack == 2 || jack == 3) {
    mDeviceManager.setLineOutVolume(255);
  } else {
    mDeviceManager._setVolume();
  }
  broadcast(code, static_cast<uint32_t>(jack));
}

// A computer connected or gone: playback stops for a connection that is more than charging,
// and in card-reader mode the cards go to the computer and come back afterwards.
void Player::computerChanged(uint32_t code, uint32_t value) {
  const int connected = mDeviceManager.getUsbComputerConnectState();
  const int mode = mDeviceManager.getUSBComputerConnectionMode();
  ZLOGI("DBT_ANDROID_USB_CHANGE=%d", connected);
  if (connected != 0 && mode != USB_COMPUTER_CONNECTION_AS_CHARGE) {
    if (gPlaylist != nullptr) gPlaylist->stopPlayer();
    showUSBView();
    if (mode == USB_COMPUTER_CONNECTION_AS_STORAGE) lendCardsToComputer();
  } else {
    ZLOGI("DBT_ANDROID_USB_CHANGE");
    if (mode == USB_COMPUTER_CONNECTION_AS_STORAGE) takeCardsBack();
  }
  broadcast(code, value);
}

void Player::cardRemoved(int card) {
  const char* mount = cardMountPoint(card);
  if (mount == nullptr) {
    ZLOGE("card removal for unknown card %d ignored", card);
    return;
  }
  char command[64];
  snprintf(command, sizeof command, "umount %s", mount);
  callShell(command);
  mDeviceManager.mHotplugDeviceStatus[card == 1 ? HOTPLUG_DEVICE_SDCARD1 : HOTPLUG_DEVICE_SDCARD2] =
      0;
  broadcast(DBT_SDCARD_REMOVE, static_cast<uint32_t>(card) << 8);
  if (gPlaylist != nullptr) gPlaylist->stopForSdcardEject(mount);
  // A scan still running would write rows of the card after they were deleted.
  stopScannerAndWait();
  if (gPlaylist != nullptr) gPlaylist->checkPlayintList(mount);
  gmediaprovider.deleteMusicOnDir(mount);
  if (mPlayingView != nullptr) {
    mPlayingView->ViewInit();
    mPlayingView->updateViewParameter();
  }
  if (mMyMusiceFrameView != nullptr) {
    ZLOGI("  gpLayer mMediaView ");
    if (mMyMusiceFrameView->mMeidaView != nullptr) {
      mMyMusiceFrameView->mMeidaView->onNotify(nullptr, kNotifyLibraryRemoved, 0);
    }
  }
  if (mSDinsertViewShow && mSDInsertView != nullptr && mSDInsertView->getSDType() == card) {
    hideSDInsertView();
  }
}

void Player::lendCardsToComputer() {
  // A scan of a card the computer takes would read and write a bare mount point: it ends
  // first (writing its card copy while the card is still mounted) and runs again later.
  const std::string volume = gmediaprovider.volumeInScan();
  if (!volume.empty()) {
    ZLOGI("the scan of %s stops while a computer reads the cards", volume.c_str());
    mScanToResume = volume;
  }
  stopScannerAndWait();
  mDeviceManager.initUsbComputerLun();
}

void Player::takeCardsBack() {
  mDeviceManager.exitUsbComputerLun();
  if (mScanToResume.empty()) return;
  const std::string volume = std::move(mScanToResume);
  mScanToResume.clear();
  ZLOGI("the scan of %s runs again", volume.c_str());
  gmediaprovider.externVolumeScanner(volume.c_str());
}

void Player::stopScannerAndWait() {
  if (!gmediaprovider.mediaCanStop()) return;
  gmediaprovider.stopMediaScanner();
  const uint32_t start = Time::getMillisecond();
  while (gmediaprovider.mediaCanStop()) {
    if (Time::getMillisecond() - start > kScanStopWaitMs) {
      ZLOGE("the media scanner did not stop within %d ms", static_cast<int>(kScanStopWaitMs));
      return;
    }
    Thread::sleep(10);
  }
}

void Player::powerOff() {
  if (gSessionLocal.isScreenBlank()) {
    gSessionLocal.setScreenBlank(false);
    mDeviceManager.turnOnBacklight();
  }
  mPowerOffView = std::make_unique<PowerOffView>(L"Power off", nullptr, nullptr, VS_FULLSCREEN);
  mPowerOffView->onCreate();
  mPowerOffView->setFocus();
  screenRender();

  // A scan killed half-way leaves its card copy behind; let it end first.
  stopScannerAndWait();
  if (gPlaylist != nullptr) {
    gPlaylist->savePlayintList();
    gPlaylist->pause();
  }
  Thread::sleep(1000);

  mDeviceManager.uninitialize();
  mPowerManager.uninitialize();
  mDeviceManager.mute(MUTE_NULL, MUTE_EANBLE);
  mDeviceManager.codecPower(false);
  callShell("sync");
  callShell("reboot -p");
}

template <typename T>
T* Player::raise(T*& screen, const WCHAR* title, const Rect* rect, uint32_t style,
                 bool& created) {
  created = screen == nullptr;
  if (created) {
    screen = new T(title, nullptr, rect, style);
    screen->onCreate();
  } else {
    zAxis().bringViewToTop(screen);
  }
  return screen;
}

void Player::lower(View* screen) {
  if (screen == nullptr) return;
  screen->onInactivate();
  zAxis().bringViewToBottom(screen);
}

void Player::showPlayingView() {
  bool created = false;
  raise(mPlayingView, L"Playing", nullptr, VS_FULLSCREEN, created);
  mPlayingView->onActivate();
  mPlayingView->invalidateRect(nullptr);
  mPlayingView->setFocus();
}

void Player::showMyMusiceFrameView() {
  bool created = false;
  raise(mMyMusiceFrameView, L"My Music", nullptr, VS_FULLSCREEN, created);
  if (!created) {
    View* browser = mMyMusiceFrameView->mMeidaView;
    if (browser == nullptr) browser = mMyMusiceFrameView->mFinderView;
    if (browser != nullptr) zAxis().bringViewToTop(browser);
  }
  mMyMusiceFrameView->invalidateRect(nullptr);
  mMyMusiceFrameView->setFocus();
}

void Player::showSettingsFrameView() {
  bool created = false;
  raise(mSettingsFrameView, L"Settings", nullptr, VS_FULLSCREEN, created);
  if (created) mSettingsFrameView->onActivate();
  present(mSettingsFrameView);
}

void Player::showMusicGroupOptionView() {
  bool created = false;
  raise(mMusicOptionView, L"My MusicOption", nullptr, VS_MODAL, created);
  mMusicOptionView->invalidateRect(nullptr);
  mMusicOptionView->setFocus();
}

void Player::showMusicOperateView(const mediainfo* info) {
  bool created = false;
  raise(mMusicOperateView, L"My MusicOperate", &kScreenRect, VS_MODAL, created);
  mMusicOperateView->setMusicInfo(info);
  mMusicOperateView->mType = OPERATE_TYPE_MUSIC_NORMAL;
  present(mMusicOperateView);
}

void Player::showPlaylistOperateView(const PlaylistItem* item) {
  bool created = false;
  raise(mPlaylistOperateView, L"mChosenView", nullptr, 0, created);
  if (item != nullptr) mPlaylistOperateView->mPlayListItem = *item;
  mPlaylistOperateView->invalidateRect(nullptr);
  mPlaylistOperateView->setFocus();
}

void Player::showPlaylistViewHome(const mediainfo* info, int singleSong) {
  bool created = false;
  raise(mPlaylistViewHome, L"My Playlist", nullptr, VS_FULLSCREEN, created);
  mPlaylistViewHome->initPlayList();
  mPlaylistViewHome->setMusicInfo(info);
  mPlaylistViewHome->mSingleSong = singleSong != 0;
  present(mPlaylistViewHome);
}

void Player::showMusicInfoView(const mediainfo* info) {
  if (mMusicInfoView == nullptr) {
    mMusicInfoView = new MusicInfoView(L"MusicInfo", nullptr, nullptr, VS_FULLSCREEN);
  }
  mMusicInfoView->onCreate();  // again after its back button destroyed its lines
  mMusicInfoView->setMusicInfo(info);
  mMusicInfoView->initView();
  zAxis().bringViewToTop(mMusicInfoView);
  mMusicInfoView->invalidateRect(nullptr);
  mMusicInfoView->setFocus();
}

// The caller has set the drop-down scene switch.
void Player::showDropDownView() {
  bool created = false;
  raise(mDropDownView, L"DropDown", &kScreenRect, VS_MODAL, created);
  present(mDropDownView);
}

void Player::showLanguageOptionView() {
  bool created = false;
  raise(mLanguageSelectedView, L"languageselectview", nullptr, VS_FULLSCREEN, created);
  present(mLanguageSelectedView);
}

void Player::showUSBView() {
  bool created = false;
  raise(mUSBView, L"USB", nullptr, VS_FULLSCREEN, created);
  if (created) mUSBView->onActivate();
  present(mUSBView);
}

void Player::showMediaScannerView() {
  bool created = false;
  raise(mMediaScannerView, L"MediaScannerView", nullptr, 0, created);
  mScanDialogTarget.store(mMediaScannerView);
  if (!created) ZLOGI("showMediaScannerView");
  present(mMediaScannerView);
}

void Player::showVolumeView() {
  bool created = false;
  raise(mVolumeView, L"Volume", nullptr, VS_FULLSCREEN, created);
  present(mVolumeView);
}

void Player::showSDInsertView(int mmc) {
  bool created = false;
  raise(mSDInsertView, L"sdinstertview", &kDialogRect, VS_MODAL, created);
  mSDInsertView->setSDType(mmc);
  present(mSDInsertView);
}

void Player::hideMusicInfoView() { lower(mMusicInfoView); }
void Player::hideMusicGroupOptionView() { lower(mMusicOptionView); }
void Player::hidePlaylistOperateView() { lower(mPlaylistOperateView); }
void Player::hideMusicOperateView() { lower(mMusicOperateView); }
void Player::hidePlayingView() { lower(mPlaylistViewHome); }

void Player::hideSDInsertView() {
  mSDinsertViewShow = false;
  lower(mSDInsertView);
}
void Player::hideVolumeView() { lower(mVolumeView); }
void Player::hideUSBView() { lower(mUSBView); }
void Player::hideMediaScannerView() { lower(mMediaScannerView); }

int Player::messageView(View*, int textId, uint32_t style) {
  auto dialog = std::make_unique<MessageView>(L"Message", nullptr, &kDialogRect, style);
  mMessageView = dialog.get();
  dialog->setTextId(textId, 0, 0);
  dialog->onCreate();
  dialog->onActivate();
  messageViesShow = true;
  const int result = messageAndRenderLoop(dialog.get());
  ZLOGI("messageAndRenderLoop result messageViesShow=%d reuslt=%d", messageViesShow ? 1 : 0,
        result);
  mMessageView = nullptr;
  dialog.reset();
  messageViesShow = false;
  mSDinsertViewShow = false;
  return result;
}

void Player::dismissView(View* view) {
  if (view == nullptr || zAxis().isExist(view) == 0) return;
  ZLOGI("dismissView\n");
  view->onInactivate();
  zAxis().bringViewToBottom(view);
  View* shown = zAxis().getDisplayingView();
  if (shown != nullptr) {
    shown->invalidateRect(nullptr);
    shown->setFocus();
  }
}

int Player::applyLangId(int id) {
  if (!isLanguageId(id)) {
    ZLOGE("language id %d is no interface language, using 0", id);
    id = 0;
  }
  if (gSessionLocal.setLangId(id) == 0) {
    ZLOGE("language %d could not be loaded; keeping %d", id, gSessionLocal.getLangId());
    return -1;
  }
  return id;
}

void Player::setLangId(int id) {
  const int applied = applyLangId(id);
  if (applied >= 0) setNoteVariable(kNoteLanguage, applied);
}

int Player::getLangId() const { return gSessionLocal.getLangId(); }

void Player::setWallPaperID(int id) {
  if (!isWallpaperId(id)) {
    ZLOGE("wallpaper id %d is no wallpaper, using %d", id, static_cast<int>(WALLPAPER_DEFAULT));
    id = WALLPAPER_DEFAULT;
  }
  WallPaperID = id;
  setNoteVariable(kNoteWallpaper, id);
}

}  // namespace zelio
