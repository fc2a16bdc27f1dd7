/*
 * Starts the application around one global object, gPlayer. Its main routine initializes, puts up
 * the now-playing screen and then enters the message loop. That screen is created on the first
 * request and kept in mPlayingView, so later requests raise the same object instead of building
 * another.
 */
#include "Player.h"

#include "party/Log.h"
#include "playingView.h"
#include "party/Session.h"
#include "playlist.h"

namespace zelio {

Player gPlayer;

Player::Player() = default;
Player::~Player() = default;

int Player::main() {
  ZLOGI("main#####################");
  initialize();
  showPlayingView();
  // Entered last, because the screen has to exist before messages are handled; the loop's result
  // is also the result of main.
  return messageAndRenderLoop(nullptr);
}

int Player::dispatchMessage(Message& message) { return Party::dispatchMessage(message); }
int Player::defaultMessageProcess(Message&) { return 0; }
int Player::defaultKeyProcess(uint32_t, uint32_t, int) { return 0; }
View* Player::getDropDownView() { return nullptr; }
int Player::deviceChange(uint32_t, uint32_t) { return 0; }

void Player::showPlayingView() {
  if (mPlayingView == nullptr) {
    const Rect screen(0, 0, 480, 800);
    mPlayingView = new PlayingView(L"Playing", nullptr, &screen, VS_FULLSCREEN);
    // Runs for a new view only; a view that already exists keeps its state and is just moved to
    // the top.
    mPlayingView->onCreate();
  } else {
    gSession.mViewZAxis.bringViewToTop(mPlayingView);
  }
  // Both branches meet here, so a repeated call activates, repaints and focuses the screen again.
  mPlayingView->onActivate();
  mPlayingView->invalidateRect(nullptr);
  mPlayingView->setFocus();
}

void Player::showMyMusiceFrameView() { ZLOGI("showMyMusiceFrameView: not built yet"); }
void Player::showSettingsFrameView() { ZLOGI("showSettingsFrameView: not built yet"); }
void Player::showMusicGroupOptionView() { ZLOGI("showMusicGroupOptionView: not built yet"); }
void Player::showMusicOperateView(const mediainfo*) { ZLOGI("showMusicOperateView: not built yet"); }
void Player::showPlaylistOperateView(const PlaylistItem*) {
  ZLOGI("showPlaylistOperateView: not built yet");
}
void Player::showPlaylistViewHome(const mediainfo*, int) {
  ZLOGI("showPlaylistViewHome: not built yet");
}
void Player::showMusicInfoView(const mediainfo*) { ZLOGI("showMusicInfoView: not built yet"); }
void Player::showLanguageOptionView() {}
void Player::showUSBView() {}
void Player::showMediaScannerView() {}
void Player::showVolumeView() {}
void Player::showDropDownView() { ZLOGI("showDropDownView: not built yet"); }
void Player::showSDInsertView(int) {}
void Player::hideMusicInfoView() {}
// Clears the flag alone; no view is touched here.
void Player::hideSDInsertView() { mSDinsertViewShow = false; }
void Player::hideMusicGroupOptionView() {}
void Player::hidePlaylistOperateView() {}
void Player::hideMusicOperateView() {}
void Player::hideVolumeView() {}
void Player::hideUSBView() {}
void Player::hideMediaScannerView() {}
void Player::hidePlayingView() {}
int Player::messageView(View*, int, uint32_t) { return 3; }
void Player::dismissView(View*) {}
void Player::setLangId(int) {}
int Player::getLangId() const { return 0; }
// Stores the id without asking for a repaint; drawScreenWallpaper reads it whenever it draws.
void Player::setWallPaperID(int id) { WallPaperID = id; }
void Player::powerOff() {}

}  // namespace zelio
