#pragma once

// The now-playing screen on the device image's resources, driven through the real loop:
// a fake clock, a fresh device root, a recording player in place of the media engine and
// a playing list over a recording host that names this screen as its playing view.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../../../base/view/control_test_loop.h"
#include "../../../../base/view/drawing/image_session.h"
#include "../../PlaybackFakes.h"
#include "LogCapture.h"
#include "party/Message.h"
#include "party/MessageQueue.h"
#include "party/String.h"
#include "player/widgets/TextView.h"
#include "player/screens/coverView.h"
#include "player/screens/statusbar.h"
#include "view/StaticView.h"
#include "player/library/mediaprovider.h"
#include "player/screens/playingView.h"
#include "player/playback/playlist.h"
#include "view/Button.h"

namespace zelio::test {

// The fake host, with sleeps that move the loop's clock.
class ScreenHost : public FakeHost {
 public:
  void sleepMs(uint32_t ms) override {
    FakeHost::sleepMs(ms);
    fakeNowUs() += uint64_t{ms} * 1000;
  }
};

inline std::string narrow(const WCHAR* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

// The text a text view shows (8-bit texts only).
inline std::string shownText(const TextView* view) {
  return view->iText != nullptr ? narrow(view->iText) : std::string();
}

inline std::string resourceText(int id) {
  WCHAR text[kResourceTextChars] = {};
  gSessionLocal.mResource.loadString(id, text, kResourceTextChars);
  return narrow(text);
}

// How many of the image's opaque pixels, in rows from `fromY` of the frame on, the frame
// shows unchanged at (left, top), out of how many there are.
inline Match matchImageRows(int id, int left, int top, int fromY) {
  const ResourceImage image = loadResourceImage(id);
  Match match;
  const uint32_t* frame = gSurfaceEngine.getFrame();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint32_t pixel = image.at(x, y);
      if ((pixel >> 24) != 0xFF || top + y < fromY) continue;
      ++match.opaque;
      const uint32_t shown = frame[static_cast<size_t>(top + y) * 480 + left + x];
      match.matching += (shown & 0xFFFFFF) == (pixel & 0xFFFFFF) ? 1 : 0;
    }
  }
  return match;
}

inline void expectImageAt(int id, int left, int top, const char* what, int fromY = 0) {
  const Match match = matchImageRows(id, left, top, fromY);
  EXPECT_GT(match.opaque, 0) << what;
  EXPECT_EQ(match.matching, match.opaque) << what << ": image " << id;
}

class PlayingViewTest : public ControlLoopTest {
 protected:
  static void SetUpTestSuite() { openImageSession(); }

  void SetUp() override {
    ControlLoopTest::SetUp();
    ASSERT_TRUE(gSessionLocal.mResource.isOpen()) << "no session on the device image";
    mSavedList = gPlaylist;
    list = std::make_unique<Playlist>(&host, &media);
    gPlaylist = list.get();
    const Rect whole(0, 0, 480, 800);
    view = std::make_unique<PlayingView>(L"Playing", nullptr, &whole, VS_FULLSCREEN);
    view->onCreate();
    host.screen = view.get();
    view->setFocus();
  }
  void TearDown() override {
    host.screen = nullptr;
    view.reset();
    list.reset();
    gPlaylist = mSavedList;
    ControlLoopTest::TearDown();
  }

  // Appends a track whose file exists (64 bytes); returns its path.
  std::string addTrack(const std::string& path, int cueStart = -1, int duration = 0) {
    if (!fileExists(path)) writeFile(path, std::string(64, 'x'));
    mediainfo info = track(++mLastId, path);
    if (cueStart >= 0) {
      info.isCue = 1;
      info.cueStart = cueStart;
    }
    info.duration = duration;
    list->playMediaInfo(info, nullptr);
    freeMediaInfo(info);
    return path;
  }
  std::vector<std::string> addTracks(int n) {
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i)
      paths.push_back(addTrack("/mnt/external_sd/album/" + std::to_string(i) + ".flac"));
    return paths;
  }
  bool fileExists(const std::string& devicePath) const {
    return ::access(hostPath(devicePath).c_str(), F_OK) == 0;
  }

  // A tap on a child of the screen, in its own coordinates, as the touch thread posts it.
  static void tapOn(View* child, int x = 10, int y = 10, uint32_t upFlags = 0) {
    post(child, VM_TOUCHDOWN, x, y, 0);
    advanceMs(100);
    post(child, VM_TOUCHUP, x, y, upFlags);
  }
  static void post(View* target, uint32_t id, int x, int y, uint32_t flags) {
    const uint32_t p1 =
        static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
    gMessageQueue.post(Message(target, id, p1, flags, Time::getMillisecond()));
  }
  // One tick of the screen's 500 ms timer.
  void tick() {
    advanceMs(500);
    gMessageQueue.post(view.get(), VM_TIMER, 13, 0);
    runLoop();
  }
  void startPlaying(int index = 0) {
    list->moveToPosition(index);
    list->startPlay();
    ASSERT_TRUE(player.playing);
  }
  std::string currentPath() { return list->getPlayingItem()->path; }

  FakePlayer player;
  ScreenHost host;
  PlayerSwap swap{&player};
  mediaprovider media;  // not opened: the list's database writes are no-ops
  std::unique_ptr<Playlist> list;
  std::unique_ptr<PlayingView> view;

 private:
  Playlist* mSavedList = nullptr;
  int mLastId = 0;
};

}  // namespace zelio::test
