#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "player/device/deviceManger.h"
#include "player/library/mediaprovider.h"
#include "party/Party.h"
#include "party/String.h"
#include "player/device/powerManager.h"
#include "util/Rect.h"

namespace zelio {

class View;
class FinderView;
class MediaView;
class MusicInfoView;
class PlaylistViewHome;
class PlayingView;
class MyMusiceFrameView;
class SettingsFrameView;
class VolumeView;
class USBView;
class MessageView;
class DropDownView;
class MusicGroupOption;
class MusicOptionView;
class SDInsertView;
class MediaScannerView;
class PlaylistOperateView;
class LanguageSelectedView;
class PlaylistItem;
class DevicePlaylistHost;
class Playlist;
class PowerOffView;

// Wallpaper image ids; 0 is the user's picture from the external card.
enum : int {
  WALLPAPER_DEFAULT = 2314,
  WALLPAPER_MIDNIGHT = 2296,
  WALLPAPER_GRAPHITE = 2297,
  WALLPAPER_USER = 0,
};

// CPU frequency limits in kHz the application sets.
enum : int {
  CPU_FREQ_MIN = 216000,
  CPU_FREQ_MUSIC_MAX = 408000,
  CPU_FREQ_USB_AUDIO_MIN = 600000,
  CPU_FREQ_MAX = 1320000,
};

// The application: start-up, application-level message and key policies, device changes,
// power-off and the screens, each created on first use and kept. Everything here runs on
// the main thread.
class Player : public Party {
 public:
  Player();
  ~Player() override;

  // The start-up sequence, then the main loop; returns the loop's result.
  int main();
  // The start-up sequence up to the first screen, without the main loop. In-process tests
  // pass false to keep the session's input and timer threads stopped and drive the loop
  // themselves.
  void startUp(bool startSessionThreads = true);
  // Undoes startUp as far as a test needs to start again in the same process: the screens,
  // the playing list, the managers and the databases (the device itself never shuts down
  // this way).
  void shutDownForTest();

  int dispatchMessage(Message& message) override;
  int defaultMessageProcess(Message& message) override;
  int defaultKeyProcess(uint32_t keyCode, uint32_t flags, int result) override;
  View* getDropDownView() override;
  // Cards, USB, headphones, optical output, battery; always 0.
  virtual int deviceChange(uint32_t code, uint32_t value);

  // Show: create on first use (then onCreate), else bring to the top; then the steps of
  // each screen. Hide: onInactivate and to the bottom of the z-order (the screen is kept).
  void showPlayingView();
  void showMyMusiceFrameView();
  void showSettingsFrameView();
  void showMusicGroupOptionView();
  void showMusicOperateView(const mediainfo* info);
  void showPlaylistOperateView(const PlaylistItem* item);
  void showPlaylistViewHome(const mediainfo* info, int singleSong);
  void showMusicInfoView(const mediainfo* info);
  void showLanguageOptionView();
  void showUSBView();
  void showMediaScannerView();
  void showVolumeView();
  void showDropDownView();
  void showSDInsertView(int mmc);
  void hideMusicInfoView();
  void hideSDInsertView();
  void hideMusicGroupOptionView();
  void hidePlaylistOperateView();
  void hideMusicOperateView();
  void hideVolumeView();
  void hideUSBView();
  void hideMediaScannerView();
  // Hides the playlist chooser (it closes itself through this).
  void hidePlayingView();

  // The modal yes/no dialog: runs a nested loop until it answers; returns VIEW_ID_YES (2)
  // or VIEW_ID_NO (3). `parent` is not used.
  int messageView(View* parent, int textId, uint32_t style);
  // Takes `view` off the screen and focuses the view now displayed.
  void dismissView(View* view);

  void setLangId(int id);
  int getLangId() const;
  void setWallPaperID(int id);

  // The power-off sequence from its second step (the long power press checks mPowerOff).
  void powerOff();

  // Screens (created lazily, kept for the life of the process).
  FinderView* mFinderView = nullptr;
  MediaView* mMediaView = nullptr;
  MusicInfoView* mMusicInfoView = nullptr;
  PlaylistViewHome* mPlaylistViewHome = nullptr;
  PlayingView* mPlayingView = nullptr;
  MyMusiceFrameView* mMyMusiceFrameView = nullptr;
  SettingsFrameView* mSettingsFrameView = nullptr;
  VolumeView* mVolumeView = nullptr;
  USBView* mUSBView = nullptr;
  MessageView* mMessageView = nullptr;
  DropDownView* mDropDownView = nullptr;
  MusicGroupOption* mMusicOptionView = nullptr;
  MusicOptionView* mMusicOperateView = nullptr;
  SDInsertView* mSDInsertView = nullptr;
  View* mMediaScanChooser = nullptr;
  MediaScannerView* mMediaScannerView = nullptr;
  // The scanning dialog as the scanner's progress reaches it (the scanner thread reads it
  // while the main thread makes the dialog).
  std::atomic<View*> mScanDialogTarget{nullptr};
  PlaylistOperateView* mPlaylistOperateView = nullptr;
  LanguageSelectedView* mLanguageSelectedView = nullptr;

  DeviceManager mDeviceManager;
  PowerManager mPowerManager;

  uint32_t mStartTime = 0;
  bool mPowerOff = false;
  bool messageViesShow = false;
  bool mSDinsertViewShow = false;
  int WallPaperID = WALLPAPER_DEFAULT;
  int mDropDownY = 0;
  int mWallpaper = 0;

 private:
  // Create on first use (then onCreate), else bring to the top of the z-order.
  template <typename T>
  T* raise(T*& screen, const WCHAR* title, const Rect* rect, uint32_t style, bool& created);
  static void lower(View* screen);
  void skipOrSeek(uint32_t flags, void (PlayingView::*skip)(), void (Playlist::*seek)());
  void cardArrived(uint32_t code, uint32_t value);
  void cardRemoved(int card);
  void headsetChanged(uint32_t code);
  void computerChanged(uint32_t code, uint32_t value);
  // A computer connected as card reader takes the cards, and gives them back.
  void lendCardsToComputer();
  void takeCardsBack();
  // Asks a running scan to stop and waits a bounded time for its worker to end.
  void stopScannerAndWait();
  void applyLanguageNote();
  // Whether `message` is part of the touch that lights a dark screen (and goes no further).
  bool takenByDarkScreen(const Message& message);
  // Switches the interface language without storing it; the id applied, -1 on failure.
  int applyLangId(int id);

  bool mTouchLightsScreen = false;  // main thread: the touch that lit the screen goes on
  std::unique_ptr<DevicePlaylistHost> mPlaylistHost;
  std::unique_ptr<Playlist> mPlaylist;
  std::unique_ptr<PowerOffView> mPowerOffView;
  // The volume scan the card reader interrupted, to run again when the cards come back
  // ("" when none). Main thread.
  std::string mScanToResume;
};

extern Player gPlayer;

}  // namespace zelio
