#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "party/Mutex.h"
#include "player/Protocol.h"
#include "player/library/BitmapFactory.h"
#include "player/widgets/ScreenKit.h"
#include "view/View.h"

namespace zelio {

class Button;
class ImageView;
class MSkBitmap;
class StaticView;
class TextView;
class Trackbar;
class Statusbar;
class CoverView;
class DropDownView;
class ArrayMediaInfo;
struct mediainfo;

// Control ids of the now-playing screen.
// Long-press state of the on-screen previous and next buttons; taken by the command and
// timer handlers (both on the main thread).
struct KeyCount {
  int keycode = 0;  // 160 previous, 162 next, 0 idle
  int press = 0;
  int count = 0;
  int enter = 0;
  Mutex mMutex;
};

// The home screen: cover, title, artist, album, format, seek bar with both times and the
// transport buttons. Target of the playing list's player events and the scanner's start
// and end notifications.
class PlayingView : public View {
 public:
  PlayingView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
              int show = VIEW_SHOW_NORMAL);
  ~PlayingView() override;

  int onCreate() override;
  int onDraw() override;
  int onActivate() override;
  int onCommand(uint32_t id, uint32_t code, View* fromView) override;
  int onNotify(View* fromView, uint32_t code, uint32_t data) override;
  int onMessage(uint32_t id, uint32_t parameter1, uint32_t parameter2) override;
  int onTimer(uint32_t id) override;
  int onDeviceChange(uint32_t id, uint32_t parameter) override;

  // Everything that depends on the current track.
  void ViewInit();
  // Seek bar and the two time texts.
  void updateViewParameter();
  void updatePlayMode();
  // The seek bar position in milliseconds (0 without a seek bar).
  int getPlayingTime();

  // Transport actions of the hardware keys.
  void prevEventProcess();
  void nextEventProcess();
  void playEventProcess();

  // Plays mNeedPlayPath once the scan of its folder has ended.
  void addPlayinglist();

  char* mNeedPlayPath = nullptr;  // owned (malloc), null when nothing waits
  int mCoverclick = 0;
  KeyCount mKeyCount;
  Button* mPlaylistAddButton = nullptr;
  Button* mMediaInfoViewButton = nullptr;
  Button* mNextButton = nullptr;
  Button* mPrevButton = nullptr;
  Button* mPlayButton = nullptr;
  Button* mPlayModeButton = nullptr;
  MSkBitmap* mMSkBitmap = nullptr;
  Statusbar* mStatusbar = nullptr;
  CoverView* mCoverView = nullptr;
  ImageView* mVolumeIcon = nullptr;
  TextView* mGener = nullptr;
  TextView* mVolumeText = nullptr;
  StaticView* mMusicName = nullptr;
  StaticView* mArtistNameStatic = nullptr;
  StaticView* mAlbumNameStatic = nullptr;
  TextView* mAudioInfo = nullptr;
  TextView* mTimeText = nullptr;
  TextView* mShowTimeText = nullptr;
  TextView* mDurtionText = nullptr;
  TextView* mMusicCount = nullptr;
  Trackbar* mPlayingTrackbar = nullptr;
  DropDownView* mDropDownView = nullptr;
  int mPlayMode = 0;
  int mvolume = 0;

 private:
  void refresh();  // ViewInit, then updateViewParameter
  void setPlayIcon(bool playing);
  void showTrack(const mediainfo& info);
  void showEmptyList();
  void loadCover(const mediainfo& info);
  void decodeEmbeddedCover(const char* path);
  void stepLongPress();
  bool passedCueEnd();
  void followPosition();
  void onTransportButton(int keycode, View* fromView);
  void stepCoverClick();
  void setOverlayShown(bool shown);
  void addToPlaylist();
  void onSwipe(uint32_t code);
  void showBigTime(int ms);
  void onSeekBar(uint32_t code);
  void onScanEnd();
  void notifyLibraryBrowser(uint32_t code);
  static void queryFolderTracks(const std::string& path, ArrayMediaInfo& tracks);

  MSkBitmap mCoverBitmap;  // behind mMSkBitmap
  ChildViews mChildren;    // the layout; the fields above point into it
};

}  // namespace zelio
