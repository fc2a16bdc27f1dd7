/*
 * Drives a Playlist end to end against fakes and checks what reaches the audio player, the host
 * and the now-playing screen. A test calls make() for a list and usually add() for tracks, which
 * puts small files under a temporary device root. It then starts, skips, pauses or ends tracks and
 * compares the list's public fields with the calls recorded by FakePlayer and FakeHost. The end of
 * a track is simulated by calling callbackPlay() directly, so nothing depends on real playback.
 * Player and host live as long as the test, so state written through them outlasts a single list.
 */
#include "player/playback/playlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "../PlaybackFakes.h"
#include "party/Message.h"
#include "party/MessageQueue.h"
#include "party/Time.h"
#include "view/View.h"

namespace zelio {
namespace {

using test::FakeHost;
using test::FakePlayer;

// Fixture for a list wired to a fake player, a fake host and a fake clock. The list keeps working
// with the host and media passed to it, so those members must outlive it; TearDown() therefore
// destroys the list before anything else.
class PlaylistTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    // With this source time moves under the tests' control, which makes the pause between two
    // starts exact and repeatable.
    Time::setSource(&test::fakeClock);
  }
  void TearDown() override {
    // Must come first: the destructor still talks to the player, and the clock and the device root
    // should be in place while it runs.
    list.reset();
    Time::setSource(nullptr);
    DeviceRootTest::TearDown();
  }
  Playlist& make() {
    // The new list is built before the assignment destroys the old one, so on a second call the
    // old destructor runs last. A test that needs the old list gone first calls list.reset()
    // itself.
    list = std::make_unique<Playlist>(&host, &media);
    return *list;
  }
  // Appends a track whose file exists (64 bytes) unless `create` is false.
  std::string add(const std::string& path, bool create = true, int cueStart = -1) {
    if (create) writeFile(path, std::string(64, 'x'));
    // The counter is not reset by make(), so ids stay unique within a test even when it builds
    // several lists.
    mediainfo info = test::track(++mLastId, path);
    // Zero is a valid start, the first CUE track of a file, so only negative values mean an
    // ordinary track.
    if (cueStart >= 0) {
      info.isCue = 1;
      info.cueStart = cueStart;
    }
    // With nullptr as the second argument the track is appended without being started, and the
    // current index stays at 0. That is why many tests start the first track without calling
    // moveToPosition().
    list->playMediaInfo(info, nullptr);
    // The list has its own copy of the path by now; tests read getItem()->path long after this.
    freeMediaInfo(info);
    return path;
  }
  // The returned paths are in list order, so paths[i] belongs to the track at index i.
  std::vector<std::string> addTracks(int n) {
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i)
      paths.push_back(add("/mnt/firstsd/album/" + std::to_string(i) + ".flac"));
    return paths;
  }
  std::string currentPath() { return list->getPlayingItem()->path; }

  FakePlayer player;
  FakeHost host;
  test::PlayerSwap swap{&player};
  mediaprovider media;  // not opened: database writes are no-ops here
  std::unique_ptr<Playlist> list;

 private:
  int mLastId = 0;
};

// A skip by the user wraps in both directions: with three tracks, next goes from 2 to 0 and
// previous from 0 back to 2. This holds even in repeat mode, which keeps the track only when it
// ends by itself, and in order mode, which stops at the end of the last track.
TEST_F(PlaylistTest, NextWrapsToTheFirstTrackInEveryModeButRandom) {
  for (int mode : {MODE_PLAY_ORDER, MODE_PLAY_LOOP, MDOE_PLAY_REPEAT}) {
    SCOPED_TRACE(mode);
    make();
    const auto paths = addTracks(3);
    list->setPlayMode(mode);
    list->moveToPosition(2);
    list->startPlay();
    EXPECT_EQ(list->playNext(true), 0);
    EXPECT_EQ(list->mCurrent, 0);
    EXPECT_EQ(player.source, paths[0]);
    EXPECT_TRUE(player.playing);
    list->playPrev(true);
    EXPECT_EQ(list->mCurrent, 2);
    EXPECT_EQ(player.source, paths[2]);
  }
}

// The argument of playNext() decides whether the new track is started. With false the index still
// moves from 0 to 1, but the player stops and the lock is released exactly once.
TEST_F(PlaylistTest, NextWithoutStartStopsAndReleasesTheWakeLock) {
  make();
  addTracks(2);
  list->startPlay();
  EXPECT_EQ(list->isWakeLock, 1);
  list->playNext(false);
  EXPECT_EQ(list->mCurrent, 1);
  EXPECT_FALSE(player.playing);
  EXPECT_EQ(list->isWakeLock, 0);
  EXPECT_EQ(host.count("unlock playerlock"), 1);
}

// Order mode does not wrap when a track ends by itself. The first callback goes from 1 to 2 and
// plays on; the second finds no successor, keeps index 2 and leaves the list stopped rather than
// paused, hence inPause 0.
TEST_F(PlaylistTest, EndOfTheLastTrackInOrderModeStopsOnIt) {
  make();
  const auto paths = addTracks(3);
  list->moveToPosition(1);
  list->startPlay();
  list->callbackPlay();  // not the last: goes on
  EXPECT_EQ(list->mCurrent, 2);
  EXPECT_EQ(player.source, paths[2]);
  EXPECT_TRUE(player.playing);
  list->callbackPlay();  // the last: stops
  EXPECT_EQ(list->mCurrent, 2);
  EXPECT_FALSE(player.playing);
  EXPECT_EQ(list->isWakeLock, 0);
  EXPECT_EQ(list->inPause, 0);
}

// An end-of-track event may arrive after the user has paused. The list still moves on to index 1,
// but must not prepare the new track, or sound would start during a pause.
TEST_F(PlaylistTest, LateEndOfTrackDoesNotRestartAPausedPlayer) {
  make();
  addTracks(3);
  list->startPlay();
  list->pause();
  const int prepares = player.count("prepare");
  list->callbackPlay();
  EXPECT_EQ(list->mCurrent, 1);
  EXPECT_EQ(player.count("prepare"), prepares);
  EXPECT_FALSE(player.playing);
}

// In a loop of one, the successor is the track itself. It must go through a full start with a
// second prepare, and not be taken for a repeated selection of the playing track, which would only
// seek to 600.
TEST_F(PlaylistTest, LoopWithOneTrackStartsItAfreshAtItsEnd) {
  make();
  const auto paths = addTracks(1);
  list->setPlayMode(MODE_PLAY_LOOP);
  list->startPlay();
  ASSERT_EQ(player.count("prepare"), 1);
  list->callbackPlay();
  EXPECT_EQ(player.count("prepare"), 2);
  EXPECT_FALSE(player.called("seek 600"));
  EXPECT_EQ(std::string(list->mPlayingPath.getString()), paths[0]);
  EXPECT_TRUE(player.playing);
}

// Repeat mode avoids a new prepare by seeking the running player to 60. Gapless is switched off,
// and mPlayingPath then holds the literal text "null", not a null pointer.
TEST_F(PlaylistTest, RepeatModeSeeksBackInTheSamePlayer) {
  make();
  addTracks(2);
  list->setPlayMode(MDOE_PLAY_REPEAT);
  list->startPlay();
  list->callbackPlay();
  EXPECT_EQ(list->mCurrent, 0);
  EXPECT_EQ(player.count("prepare"), 1);
  EXPECT_EQ(player.calls.back(), "seek 60");
  EXPECT_EQ(player.gaplessDuration, 0);
  EXPECT_EQ(std::string(list->mPlayingPath.getString()), "null");
}

// The second start finds its track already playing, so it seeks instead of preparing the file
// again. The fake applies the seek to its position, which the last check reads.
TEST_F(PlaylistTest, SelectingThePlayingTrackRestartsItAt600ms) {
  make();
  addTracks(2);
  list->startPlay();
  list->startPlay();
  EXPECT_EQ(player.count("prepare"), 1);
  EXPECT_EQ(player.calls.back(), "seek 600");
  EXPECT_EQ(player.position, 600);
}

// Both entries share one path and differ only in cueStart. Because the file is already open in the
// player, moving to the second entry needs no prepare, just a seek to 30000.
TEST_F(PlaylistTest, AnotherCueTrackOfThePlayingFileIsReachedBySeeking) {
  make();
  const std::string file = "/mnt/firstsd/live.flac";
  add(file, true, 0);
  // The file was written by the first add(), so it is not created again.
  add(file, false, 30000);
  list->startPlay();
  list->moveToPosition(1);
  list->startPlay();
  EXPECT_EQ(player.count("prepare"), 1);
  EXPECT_EQ(player.calls.back(), "seek 30000");
  EXPECT_EQ(list->mCueStart, 30000);
  list->startPlay();  // the same CUE track again
  EXPECT_EQ(player.calls.back(), "seek 600");
}

// The track of the first start counts as visited, so five more ends must reach the five others.
// insert().second is false when an index comes up twice.
TEST_F(PlaylistTest, RandomModeVisitsEveryTrackOnceBeforeRepeating) {
  make();
  constexpr int kTracks = 6;
  addTracks(kTracks);
  list->setPlayMode(MODE_PLAY_RANDOM);
  list->startPlay();
  std::set<int> visited = {list->mCurrent};
  for (int i = 1; i < kTracks; ++i) {
    list->callbackPlay();
    EXPECT_TRUE(visited.insert(list->mCurrent).second) << "track " << list->mCurrent << " twice";
  }
  EXPECT_EQ(static_cast<int>(visited.size()), kTracks);
  // Capturing starts only here, so the reset message has to come from the seventh choice and not
  // from an earlier one.
  test::LogCapture log;
  list->callbackPlay();  // all played: the marks start over
  EXPECT_TRUE(log.contains("moveRandom getCount() reset"));
  // After the reset only the newly chosen track is marked, so the isPlayed flags add up to 1.
  int played = 0;
  for (int i = 0; i < kTracks; ++i) played += list->getItem(i)->isPlayed;
  EXPECT_EQ(played, 1);
}

// Each start sleeps 100 ms, and a start soon after another waits for the rest of 200 ms. Here 50
// ms on the clock plus the 100 ms sleep make 150, leaving 50. After a full second nothing is left
// to wait for and only the 100 ms remain.
TEST_F(PlaylistTest, TwoStartsAreSpacedBy200ms) {
  make();
  addTracks(3);
  list->startPlay();
  EXPECT_EQ(host.sleeps, (std::vector<uint32_t>{100}));
  test::gFakeMicroseconds += 50'000;
  list->moveToPosition(1);
  list->startPlay();  // 100 ms of its own sleep, then the rest of the 200 ms
  EXPECT_EQ(host.sleeps, (std::vector<uint32_t>{100, 100, 50}));
  test::gFakeMicroseconds += 1'000'000;
  list->moveToPosition(2);
  list->startPlay();
  EXPECT_EQ(host.sleeps, (std::vector<uint32_t>{100, 100, 50, 100}));
}

// The saved position is kept in add_time, in milliseconds. The limit is strict: 1000 causes no
// seek and stays stored, while 1001 is sought and then set to 0 so that a later start begins
// normally.
TEST_F(PlaylistTest, ResumePositionAbove1000msIsAppliedOnceThenCleared) {
  struct Case {
    int saved;
    bool seeks;
    int left;
  };
  for (const Case c : {Case{1000, false, 1000}, Case{1001, true, 0}}) {
    SCOPED_TRACE(c.saved);
    make();
    addTracks(1);
    list->getItem(0)->add_time = c.saved;
    list->startPlay();
    EXPECT_EQ(player.called("seek " + std::to_string(c.saved)), c.seeks);
    EXPECT_EQ(list->getItem(0)->add_time, c.left);
    // The player is shared by both cases, so its record is emptied between them.
    player.calls.clear();
  }
}

// Both keys move by 3000 ms. Rewinding from 3000 would land on 0 and is skipped, while 3001 gives
// 1. Forward from 238500 would reach 241500 and is cut to the track's end at 240000; at the end
// itself the seek is still sent.
TEST_F(PlaylistTest, RewindAndForwardStayWithinTheTrack) {
  struct Case {
    bool forward;
    int position;
    const char* seek;  // null: no seek
  };
  const Case cases[] = {
      {false, 3000, nullptr},    {false, 3001, "seek 1"},       {false, 60000, "seek 57000"},
      {true, 1000, "seek 4000"}, {true, 238500, "seek 240000"}, {true, 240000, "seek 240000"},
  };
  make();
  addTracks(1);
  list->startPlay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    player.calls.clear();
    // The position is set by hand before each key, so the cases do not build on one another.
    player.position = c.position;
    c.forward ? list->fastForward() : list->fastRewind();
    if (c.seek == nullptr) {
      EXPECT_TRUE(player.calls.empty());
    } else {
      EXPECT_EQ(player.calls, std::vector<std::string>{c.seek});
    }
  }
  list->pause();
  player.calls.clear();
  list->fastForward();
  list->fastRewind();
  EXPECT_TRUE(player.calls.empty()) << "only while playing";
}

// Ejecting a card takes two steps: stopForSdcardEject() stops playback if the current track is on
// that card, then checkPlayintList() drops the card's tracks. Paths are compared without regard to
// case, since the current track is /MNT/FirstSD/d.mp3 and the card is named /mnt/firstsd.
TEST_F(PlaylistTest, RemovingTheCardOfThePausedTrackStopsAndDropsItsTracks) {
  make();
  add("/mnt/external_sd/a.mp3");
  add("/mnt/firstsd/b.mp3");
  add("/mnt/external_sd/c.mp3");
  add("/MNT/FirstSD/d.mp3");
  add("/mnt/firstsd/deep/e.mp3");
  list->moveToPosition(3);
  list->startPlay();
  list->pause();
  EXPECT_EQ(list->isWakeLock, 1) << "pause() keeps the lock; the key releases it";

  list->stopForSdcardEject("/mnt/external_sd");  // not the current track's card
  EXPECT_EQ(player.count("stop"), 1) << "only the fresh start's stop";
  list->stopForSdcardEject("/mnt/firstsd");
  EXPECT_EQ(player.count("stop"), 2);
  EXPECT_EQ(list->inPause, 0);
  EXPECT_EQ(list->isWakeLock, 0);

  // Tracks 1, 3 and 4 go, including the one in a subfolder. The current track is among them, so
  // the index falls back to 0.
  list->checkPlayintList("/mnt/firstsd");
  ASSERT_EQ(list->getCount(), 2);
  EXPECT_STREQ(list->getItem(0)->path, "/mnt/external_sd/a.mp3");
  EXPECT_STREQ(list->getItem(1)->path, "/mnt/external_sd/c.mp3");
  EXPECT_EQ(list->mCurrent, 0);
}

// Removing a track before the current one must shift the index, or it would point at another song:
// c.mp3 moves from 2 to 1 and stays current. A null path clears the whole list.
TEST_F(PlaylistTest, CurrentIndexFollowsRemovalsBeforeIt) {
  make();
  add("/mnt/firstsd/a.mp3");
  add("/mnt/external_sd/b.mp3");
  add("/mnt/external_sd/c.mp3");
  list->moveToPosition(2);
  list->checkPlayintList("/mnt/firstsd");
  EXPECT_EQ(list->mCurrent, 1);
  EXPECT_STREQ(list->getPlayingItem()->path, "/mnt/external_sd/c.mp3");
  list->checkPlayintList(nullptr);
  EXPECT_EQ(list->getCount(), 0);
  EXPECT_EQ(list->getPlayingItem(), nullptr);
}

// Gapless needs a known next track. With three tracks, order and repeat mode have none at index 2,
// loop mode wraps from 2 to 0, and random mode never arms it.
TEST_F(PlaylistTest, GaplessIsArmedOnlyWithASuccessorAndNeverInRandomMode) {
  struct Case {
    int mode;
    int current;
    int successor;  // -1: none
  };
  const Case cases[] = {
      {MODE_PLAY_ORDER, 0, 1},  {MODE_PLAY_ORDER, 2, -1}, {MDOE_PLAY_REPEAT, 2, -1},
      {MDOE_PLAY_REPEAT, 1, 2}, {MODE_PLAY_LOOP, 2, 0},   {MODE_PLAY_RANDOM, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.current);
    // The player outlives the lists, so calls of the case before must not count. For the same
    // reason a duration of 5000 may be left over, and the expected 0 has to be set anew.
    player.calls.clear();
    make();
    const auto paths = addTracks(3);
    list->setGaplessTime(5000);
    list->setPlayMode(c.mode);
    list->moveToPosition(c.current);
    list->startPlay();
    if (c.successor < 0) {
      EXPECT_FALSE(list->mNeedGapless);
      EXPECT_EQ(player.gaplessDuration, 0);
      // rfind() with position 0 can match only at the start of the text, so this looks for calls
      // beginning with "next ".
      EXPECT_TRUE(std::none_of(player.calls.begin(), player.calls.end(),
                               [](const std::string& s) { return s.rfind("next ", 0) == 0; }));
    } else {
      EXPECT_TRUE(list->mNeedGapless);
      EXPECT_EQ(player.gaplessDuration, 5000);
      EXPECT_TRUE(player.called("next " + paths[c.successor]));
    }
  }
}

// The successor was given to the player at the start, so at the track's end it is taken over by
// gaplessPlay and the prepare count stays at 1.
TEST_F(PlaylistTest, ArmedSuccessorIsHandedOverWithoutANewPlayer) {
  make();
  const auto paths = addTracks(2);
  list->setGaplessTime(5000);
  list->startPlay();
  list->callbackPlay();
  EXPECT_EQ(player.count("prepare"), 1);
  EXPECT_TRUE(player.called("gaplessPlay " + paths[1]));
  EXPECT_EQ(list->mCurrent, 1);
  EXPECT_FALSE(list->mNeedGapless) << "no successor after the last track";
}

// With a result of 0 the fake refuses the successor. The list must then forget about gapless, so
// the track's end leads to an ordinary start and a second prepare.
TEST_F(PlaylistTest, FailedSuccessorLeavesGaplessOffAndTheNextStartFresh) {
  make();
  addTracks(2);
  player.nextSongResult = 0;
  list->setGaplessTime(5000);
  list->startPlay();
  EXPECT_FALSE(list->mNeedGapless);
  list->callbackPlay();
  EXPECT_EQ(player.count("prepare"), 2);
}

// The file is checked before the running player is touched: each bad entry returns -3 while the
// first track keeps playing from its single prepare.
TEST_F(PlaylistTest, UnplayableFilesReturnMinus3AndThePreviousTrackPlaysOn) {
  make();
  const auto good = add("/mnt/firstsd/good.flac");
  writeFile("/mnt/firstsd/nine.flac", std::string(9, 'x'));
  writeFile("/mnt/firstsd/empty.flac", "");
  makeDir("/mnt/firstsd/folder.flac");
  add("/mnt/firstsd/nine.flac", false);
  add("/mnt/firstsd/empty.flac", false);
  add("/mnt/firstsd/folder.flac", false);
  add("/mnt/firstsd/missing.flac", false);
  const auto vanished = add("/mnt/firstsd/vanished.flac");
  // The file existed when it was added, so this case shows that the check is made at the start and
  // not just on adding.
  std::remove(hostPath(vanished).c_str());
  // Common file systems allow 255 bytes for a name, so a file with this one could not be created.
  add("/mnt/firstsd/" + std::string(800, 'n') + ".flac", false);
  list->startPlay();
  ASSERT_TRUE(player.playing);
  for (int i = 1; i < list->getCount(); ++i) {
    SCOPED_TRACE(i);
    list->moveToPosition(i);
    EXPECT_EQ(list->startPlay(), -3);
    EXPECT_TRUE(player.playing);
    EXPECT_EQ(player.source, good);
    EXPECT_EQ(player.count("prepare"), 1);
  }
}

// The result tells what the key did: 0 nothing, 1 started, 2 paused, 3 resumed. Unlike a plain
// pause(), the key also releases the wake lock, and resuming takes it again.
TEST_F(PlaylistTest, PlayPauseKeyTogglesAndResumesAtTheShownTime) {
  make();
  EXPECT_EQ(list->playPauseOrStart(), 0) << "empty list";
  add("/mnt/firstsd/a.flac");
  add("/mnt/firstsd/b.flac", true, 20000);
  list->moveToPosition(1);
  EXPECT_EQ(list->playPauseOrStart(), 1);
  EXPECT_TRUE(player.playing);
  EXPECT_EQ(list->playPauseOrStart(), 2);
  EXPECT_FALSE(player.playing);
  EXPECT_EQ(list->inPause, 1);
  EXPECT_EQ(list->isWakeLock, 0);
  // Resuming relies on the time shown on screen, which is relative to the CUE track: 7000 + 500 +
  // 20000 = 27500 in the file.
  host.shownTime = 7000;
  EXPECT_EQ(list->playPauseOrStart(), 3);
  EXPECT_EQ(player.calls.back(), "seek 27500") << "shown time + 500 + the CUE start";
  EXPECT_EQ(list->inPause, 0);
  EXPECT_EQ(list->isWakeLock, 1);
}

// Mode and gapless time are stored through the host, which outlives the list. The old list is
// destroyed before the new one is built, so the values cannot come from a live object.
TEST_F(PlaylistTest, ModeAndGaplessSettingSurviveANewList) {
  make();
  list->setPlayMode(MODE_PLAY_LOOP);
  list->setGaplessTime(5000);
  list.reset();
  make();
  EXPECT_EQ(list->getPlayMode(), MODE_PLAY_LOOP);
  EXPECT_EQ(list->getGaplessTime(), 5000);
  EXPECT_EQ(host.notes["system_play_mode"], MODE_PLAY_LOOP);
}

// Adding the same array twice leaves three records. A track with id -1 is still recognised by its
// path, and playing it selects the existing record at index 1 instead of appending another.
TEST_F(PlaylistTest, ListEditsKeepOneRecordPerTrack) {
  make();
  ArrayMediaInfo array;
  for (int i = 1; i <= 3; ++i) {
    mediainfo info = test::track(1000 + i, "/mnt/firstsd/" + std::to_string(i) + ".mp3");
    array.addMediaInfo(&info);  // takes the texts
  }
  list->addArrayItem(array);
  list->addArrayItem(array);
  EXPECT_EQ(list->getCount(), 3);
  mediainfo byPath = test::track(-1, "/mnt/firstsd/2.mp3");
  EXPECT_EQ(list->isItemExsit(byPath), 1);
  list->playMediaInfo(byPath);
  EXPECT_EQ(list->mCurrent, 1);
  freeMediaInfo(byPath);
  list->removeItem(0);
  // An index past the end is ignored.
  list->removeItem(7);
  EXPECT_EQ(list->getCount(), 2);
  EXPECT_STREQ(list->getItem(0)->path, "/mnt/firstsd/2.mp3");
  EXPECT_EQ(list->getItem(0)->genre, nullptr) << "the genre is not copied";
  for (int i = 0; i < 250; ++i) add("/mnt/firstsd/many/" + std::to_string(i) + ".mp3", false);
  EXPECT_EQ(list->getCount(), 252);
  // mMax is the room for records, not their number, so it may exceed the count of 252.
  EXPECT_EQ(list->mMax, 400);
  list->clearAllSong();
  EXPECT_EQ(list->getCount(), 0);
}

// Stands in for the now-playing screen: keeps the notifications it gets.
class NoteScreen : public View {
 public:
  NoteScreen() : View(nullptr, nullptr, nullptr, 0) {}
  // Notifications from the list carry no view and a zero parameter; only the code tells them
  // apart.
  int onNotify(View* view, uint32_t code, uint32_t parameter) override {
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(parameter, 0u);
    codes.push_back(code);
    return 0;
  }
  std::vector<uint32_t> codes;
};

// Code 9 reports a seek by either key and 19 the hidden time. The first rewind, at 2000, makes no
// seek and so must not add a code.
TEST_F(PlaylistTest, SeeksAndTheHiddenTimeAreNotifiedToTheNowPlayingScreen) {
  NoteScreen screen;
  host.screen = &screen;
  make();
  addTracks(1);
  list->startPlay();
  player.position = 2000;
  list->fastRewind();  // too close to the start: no seek, no notification
  list->fastForward();
  player.position = 9000;
  list->fastRewind();
  list->hideTimeshow();
  EXPECT_EQ(screen.codes, (std::vector<uint32_t>{9, 9, 19}));
  // The screen is a local that is gone before TearDown() runs, so the list using it has to be
  // destroyed here.
  list.reset();
}

// The static callback gets the list as its first argument and queues a message for the screen
// instead of calling it directly. The event goes into the first parameter and the value 7 into the
// second.
TEST_F(PlaylistTest, EngineEventsArePostedToTheNowPlayingScreen) {
  NoteScreen screen;
  host.screen = &screen;
  make();
  // The queue is global and may hold messages from before; peek() must see the one posted below.
  gMessageQueue.clear();
  Playlist::MediaPlayerEventCallback(list.get(), vantrel::MEDIA_PLAYER_EOF, 7, 0);
  Message message;
  ASSERT_EQ(gMessageQueue.peek(message), 1);
  EXPECT_EQ(message.mId, static_cast<uint32_t>(VM_MEDIAPLAYEVENT));
  EXPECT_EQ(message.mParameter1, static_cast<uint32_t>(vantrel::MEDIA_PLAYER_EOF));
  EXPECT_EQ(message.mParameter2, 7u);
  EXPECT_EQ(message.mView, &screen);
  EXPECT_EQ(player.callback, &Playlist::MediaPlayerEventCallback);
  list.reset();
  EXPECT_EQ(player.callback, nullptr) << "no calls into a destroyed list";
}

}  // namespace
}  // namespace zelio
