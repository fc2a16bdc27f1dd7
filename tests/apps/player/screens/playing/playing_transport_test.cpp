// The now-playing screen's transport: the on-screen buttons and the hardware keys' actions,
// the hold of the next and previous buttons, CUE tracks, the seek bar, end-of-track events
// and the device changes that stop or pause playback.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "party/KernelListener.h"
#include "player/playback/MediaPlayerInterface.h"
#include "playing_fixture.h"
#include "view/Trackbar.h"

namespace zelio {
namespace {

using test::PlayingViewTest;

// Taps go through the message queue: tapOn posts the press and, 100 ms later on the fake clock,
// the release, and nothing happens until runLoop delivers them. Each step therefore needs its own
// runLoop before the checks.
TEST_F(PlayingViewTest, NextPreviousAndPlayButtonsDriveTheList) {
  const auto paths = addTracks(3);
  view->onActivate();
  tapOn(view->mPlayButton);
  runLoop();
  EXPECT_TRUE(player.playing);
  EXPECT_EQ(player.source, paths[0]);
  EXPECT_EQ(view->mPlayButton->mNormalImageId, 2105);  // pause
  test::expectImageAt(2105, 190, 698, "pause icon");
  EXPECT_EQ(test::shownText(view->mMusicCount), "1/3");

  tapOn(view->mNextButton);
  runLoop();
  EXPECT_EQ(list->mCurrent, 1);
  EXPECT_EQ(player.source, paths[1]);
  EXPECT_TRUE(player.playing);
  // File names count from 0 and the counter from 1, so the second track is "1.flac" and "2/3".
  EXPECT_EQ(test::narrow(view->mMusicName->getTitle()), "1.flac");
  EXPECT_EQ(test::shownText(view->mMusicCount), "2/3");

  tapOn(view->mPrevButton);
  runLoop();
  EXPECT_EQ(list->mCurrent, 0);
  EXPECT_EQ(player.source, paths[0]);

  // The same button now pauses, because a track is playing; the list records that in inPause and
  // the icon changes back.
  tapOn(view->mPlayButton);
  runLoop();
  EXPECT_FALSE(player.playing);
  EXPECT_EQ(list->inPause, 1);
  EXPECT_EQ(view->mPlayButton->mNormalImageId, 2097);
  test::expectImageAt(2097, 190, 698, "play icon");
}

// Calls the actions directly, past the queue, so their effect on the list and the player can be
// checked at once without running the loop.
TEST_F(PlayingViewTest, HardwareKeyActionsMatchTheButtons) {
  const auto paths = addTracks(3);
  view->playEventProcess();
  EXPECT_TRUE(player.playing);
  view->nextEventProcess();
  EXPECT_EQ(player.source, paths[1]);
  view->prevEventProcess();
  EXPECT_EQ(player.source, paths[0]);
  view->playEventProcess();
  EXPECT_FALSE(player.playing);
  // Stopped: previous moves without starting.
  view->prevEventProcess();
  // Moving back from index 0 wraps to the last of the three tracks, and the next step wraps from 2
  // to 0 again.
  EXPECT_EQ(list->mCurrent, 2);
  EXPECT_FALSE(player.playing);
  view->nextEventProcess();
  EXPECT_EQ(list->mCurrent, 0);
  EXPECT_FALSE(player.playing);
}

// Previous restarts the track more than 5 s into it and goes back otherwise; a CUE track
// counts from its start mark.
TEST_F(PlayingViewTest, PreviousRestartsLateInATrackAndGoesBackEarly) {
  struct Case {
    const char* what;
    int cueStart;  // -1: a whole file
    int position;  // in the file
    bool restart;
  };
  // The rule is position minus start mark, strictly greater than 5000 ms. 106000 - 100000 = 6000
  // restarts; 104000 - 100000 = 4000 goes back; exactly 5000 still goes back.
  const Case cases[] = {
      {"4 s in", -1, 4000, false},
      {"6 s in", -1, 6000, true},
      {"exactly 5 s", -1, 5000, false},
      {"CUE 4 s after its mark", 100000, 104000, false},
      {"CUE 6 s after its mark", 100000, 106000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty list, so the two tracks are again at indexes 0 and 1.
    list->clearAllSong();
    addTrack("/mnt/external_sd/a/first.flac");
    addTrack("/mnt/external_sd/a/second.flac", c.cueStart, 200000);
    startPlaying(1);
    player.position = c.position;
    // Forgets the calls made while starting, so that a seek found later must come from the
    // previous button.
    player.calls.clear();
    for (const bool onScreen : {true, false}) {
      if (onScreen) {
        tapOn(view->mPrevButton);
        runLoop();
      } else {
        // The tap may have moved to the first track or changed the position, so the starting state
        // is rebuilt before the key action is tried on the same case.
        list->moveToPosition(1);
        list->startPlay();
        player.position = c.position;
        player.calls.clear();
        view->prevEventProcess();
      }
      if (c.restart) {
        EXPECT_EQ(list->mCurrent, 1) << onScreen;
        // A restart seeks to the track's start within the file: 0 for a whole file, 100000 for the
        // CUE track.
        EXPECT_TRUE(player.called("seek " + std::to_string(c.cueStart < 0 ? 0 : c.cueStart)));
      } else {
        EXPECT_EQ(list->mCurrent, 0) << onScreen;
        EXPECT_EQ(player.source, "/mnt/external_sd/a/first.flac") << onScreen;
      }
    }
  }
}

// Held for about a second, next fast-forwards 3 s a tick from the second tick on and its
// release does not skip; a tap skips.
TEST_F(PlayingViewTest, HoldingNextFastForwardsAndDoesNotSkip) {
  addTracks(2);
  startPlaying(0);
  view->onActivate();
  player.position = 10000;
  test::LogCapture log;
  // Only the press is posted. The button counts as held across the following ticks until the
  // matching release.
  test::PlayingViewTest::post(view->mNextButton, VM_TOUCHDOWN, 20, 20, 0);
  runLoop();
  tick();  // first tick: only counted
  EXPECT_EQ(player.position, 10000);
  tick();
  // The second tick adds one step: 10000 + 3000 = 13000, which the big time shows as "00:13".
  EXPECT_EQ(player.position, 13000);
  EXPECT_TRUE(view->mShowTimeText->isShown());
  EXPECT_EQ(test::shownText(view->mShowTimeText), "00:13");
  tick();
  EXPECT_EQ(player.position, 16000);
  advanceMs(100);
  test::PlayingViewTest::post(view->mNextButton, VM_TOUCHUP, 20, 20, 0);
  runLoop();
  EXPECT_EQ(list->mCurrent, 0);
  EXPECT_TRUE(player.playing);
  EXPECT_FALSE(view->mShowTimeText->isShown());
  // The release must clear the hold count and the remembered key, as the next press below has to
  // begin counting from zero.
  EXPECT_EQ(view->mKeyCount.press, 0);
  EXPECT_EQ(view->mKeyCount.keycode, 0);

  // One tick while held is still a tap.
  test::PlayingViewTest::post(view->mNextButton, VM_TOUCHDOWN, 20, 20, 0);
  runLoop();
  tick();
  test::PlayingViewTest::post(view->mNextButton, VM_TOUCHUP, 20, 20, 0);
  runLoop();
  // A single tick does not reach the fast-forward stage, so this release is handled as a tap and
  // moves to the second track.
  EXPECT_EQ(list->mCurrent, 1);
}

TEST_F(PlayingViewTest, HoldingPreviousRewinds) {
  addTracks(2);
  startPlaying(1);
  player.position = 20000;
  test::PlayingViewTest::post(view->mPrevButton, VM_TOUCHDOWN, 20, 20, 0);
  runLoop();
  tick();
  tick();
  tick();
  // Three ticks give two steps, since the first is only counted: 20000 - 2 * 3000 = 14000.
  EXPECT_EQ(player.position, 14000);
  test::PlayingViewTest::post(view->mPrevButton, VM_TOUCHUP, 20, 20, 0);
  runLoop();
  EXPECT_EQ(list->mCurrent, 1);
}

// A CUE track has no end-of-stream of its own: the timer sees its end mark pass.
TEST_F(PlayingViewTest, CueTrackAdvancesAtItsEndMarkWithinATick) {
  const std::string file = "/mnt/external_sd/cue/album.flac";
  // Both tracks lie in one file: the first covers 0 to 60000 ms, the second 60000 to 120000. The
  // file is written once, as addTrack skips a path that exists.
  addTrack(file, 0, 60000);
  addTrack(file, 60000, 60000);
  startPlaying(0);
  view->onActivate();
  player.position = 59500;
  tick();
  // 59500 is still below the end mark of 60000, and the time is cut to whole seconds, hence
  // "00:59".
  EXPECT_EQ(list->mCurrent, 0);
  EXPECT_EQ(test::shownText(view->mTimeText), "00:59");
  player.position = 60001;  // within the next 500 ms the mark is passed
  tick();
  EXPECT_EQ(list->mCurrent, 1);
  // The file already plays inside the next track: it goes on, without a seek (a jump would
  // drop what the output holds and splice the tracks).
  EXPECT_FALSE(player.called("seek 60000"));
  EXPECT_EQ(player.position, 60001);
  EXPECT_EQ(test::shownText(view->mMusicCount), "2/2");
  player.position = 61000;
  tick();
  EXPECT_EQ(list->mCurrent, 1);
  // Time and bar count from the track's own mark: 61000 - 60000 is one second, not the 61 seconds
  // of the file.
  EXPECT_EQ(test::shownText(view->mTimeText), "00:01");
  EXPECT_EQ(view->mPlayingTrackbar->getPosition(), 1);
}

// A CUE track whose length is unknown is left to the end of its file.
TEST_F(PlayingViewTest, CueTrackWithoutLengthDoesNotAdvanceOnTheTimer) {
  const std::string file = "/mnt/external_sd/cue/album.flac";
  addTrack(file, 0, 60000);
  // A length of 0 would put the end mark at 60000, which the position 90000 has long passed. The
  // timer must read 0 as unknown or it would skip the track at once.
  addTrack(file, 60000, 0);
  startPlaying(1);
  player.position = 90000;
  tick();
  tick();
  EXPECT_EQ(list->mCurrent, 1);
}

TEST_F(PlayingViewTest, TimesFollowThePlayerAndPositionBeyondTheLengthShowsZero) {
  addTracks(1);
  startPlaying(0);
  // While a track plays, the length comes from the player; the list entry was added with a
  // duration of 0. 185000 ms gives 185 bar steps and "03:05".
  player.duration = 185000;
  player.position = 65000;
  view->onActivate();
  EXPECT_EQ(test::shownText(view->mDurtionText), "03:05");
  EXPECT_EQ(test::shownText(view->mTimeText), "01:05");
  EXPECT_EQ(view->mPlayingTrackbar->getmax(), 185);
  EXPECT_EQ(view->mPlayingTrackbar->getPosition(), 65);
  // Within a second of the end the bar shows its end.
  player.position = 184500;
  tick();
  // The bar jumps to its maximum of 185 while the text still cuts 184.5 s down to 184, so the two
  // differ on purpose here.
  EXPECT_EQ(view->mPlayingTrackbar->getPosition(), 185);
  EXPECT_EQ(test::shownText(view->mTimeText), "03:04");

  // 200000 lies beyond the length of 185000, and the negative value further down is just as
  // impossible; both are shown as zero, not clamped to the nearest end.
  player.position = 200000;
  view->updateViewParameter();
  EXPECT_EQ(test::shownText(view->mTimeText), "00:00");
  EXPECT_EQ(view->mPlayingTrackbar->getPosition(), 0);
  player.position = -5;
  view->updateViewParameter();
  EXPECT_EQ(test::shownText(view->mTimeText), "00:00");
  // Ten minutes and more keep their digits; minutes are not wrapped at 60.
  player.duration = 3725000;
  player.position = 600000;
  view->updateViewParameter();
  // 3725 s is 62 * 60 + 5: there is no hour field, so the minutes run on.
  EXPECT_EQ(test::shownText(view->mDurtionText), "62:05");
  EXPECT_EQ(test::shownText(view->mTimeText), "10:00");
}

TEST_F(PlayingViewTest, StoppedTrackShowsItsSavedResumePosition) {
  addTracks(1);
  // Nothing has been started, so both times come from the list entry: add_time holds the resume
  // position and duration the length, both in milliseconds.
  list->getItem(0)->add_time = 42000;
  list->getItem(0)->duration = 120000;
  view->onActivate();
  EXPECT_EQ(test::shownText(view->mTimeText), "00:42");
  EXPECT_EQ(test::shownText(view->mDurtionText), "02:00");
  list->getItem(0)->add_time = 130000;  // beyond the length
  view->updateViewParameter();
  EXPECT_EQ(test::shownText(view->mTimeText), "00:00");
}

TEST_F(PlayingViewTest, EndOfTrackWithGaplessArmedWaitsForTheGaplessEvent) {
  const auto paths = addTracks(3);
  // Gapless play is set up before the track starts, and the ASSERT after the start confirms it is
  // armed; otherwise the first event would take the ordinary path tested below.
  list->setGaplessTime(5000);
  startPlaying(0);
  ASSERT_TRUE(list->mNeedGapless);
  view->onActivate();
  ASSERT_EQ(test::shownText(view->mMusicCount), "1/3");
  // Capturing starts after onActivate, so a "ViewInit" line in the log could only come from the
  // events that follow.
  test::LogCapture log;
  gMessageQueue.post(view.get(), VM_MEDIAPLAYEVENT, vantrel::MEDIA_PLAYER_EOF, 0);
  runLoop();
  // The list already points at the next track and has handed its file to the player, but the
  // screen keeps showing the old one until the second event arrives.
  EXPECT_EQ(list->mCurrent, 1);
  EXPECT_TRUE(player.called("gaplessPlay " + paths[1]));
  EXPECT_TRUE(log.contains("MEDIA_PLAYER_EOF mNeedGapless=1"));
  EXPECT_FALSE(log.contains("ViewInit"));
  EXPECT_EQ(test::shownText(view->mMusicCount), "1/3");  // not refreshed yet
  gMessageQueue.post(view.get(), VM_MEDIAPLAYEVENT, vantrel::MEDIA_PLAYER_GAPLESS_EOF, 0);
  runLoop();
  EXPECT_TRUE(log.contains("MEDIA_PLAYER_GAPLESS_EOF"));
  EXPECT_EQ(test::shownText(view->mMusicCount), "2/3");
}

TEST_F(PlayingViewTest, EndOfTrackWithoutGaplessAdvancesAndRefreshes) {
  const auto paths = addTracks(2);
  startPlaying(0);
  view->onActivate();
  // Without gapless play this one event does both jobs: the list starts the next file and the
  // screen is refreshed.
  gMessageQueue.post(view.get(), VM_MEDIAPLAYEVENT, vantrel::MEDIA_PLAYER_EOF, 0);
  runLoop();
  EXPECT_EQ(player.source, paths[1]);
  EXPECT_EQ(test::shownText(view->mMusicCount), "2/2");
  // Other events change nothing.
  gMessageQueue.post(view.get(), VM_MEDIAPLAYEVENT, vantrel::MEDIA_PLAYER_ERROR, 0);
  runLoop();
  EXPECT_EQ(list->mCurrent, 1);
}

TEST_F(PlayingViewTest, HeadphonesPulledPausePluggedInDoNothing) {
  addTracks(1);
  startPlaying(0);
  view->onActivate();
  // Sent to the views through the stack rather than posted to this screen alone. The last argument
  // is the headphone state: 1 plugged in, 0 pulled.
  gSession.mViewZAxis.broadcastMessage(VM_DEVICECHANGE, DBT_CHANGE_HEADSET, 1);
  runLoop();
  EXPECT_TRUE(player.playing);
  gSession.mViewZAxis.broadcastMessage(VM_DEVICECHANGE, DBT_CHANGE_HEADSET, 0);
  runLoop();
  EXPECT_FALSE(player.playing);
  EXPECT_EQ(list->inPause, 1);
  EXPECT_EQ(view->mPlayButton->mNormalImageId, 2097);
  // Pulled again while paused: still paused, nothing else.
  player.calls.clear();
  // With the call list emptied first, a second pause request to the player would show up, even
  // though the playing state would look the same.
  gSession.mViewZAxis.broadcastMessage(VM_DEVICECHANGE, DBT_CHANGE_HEADSET, 0);
  runLoop();
  EXPECT_FALSE(player.called("pause"));
}

TEST_F(PlayingViewTest, OpticalAndUsbAudioChangesStopPlayback) {
  struct Case {
    uint32_t code;
    bool playIcon;
  };
  // All four changes stop the player. The icon goes back to play in three of them; after
  // DBT_OTG_AUDIO_REMOVE the button keeps image 2105.
  for (const Case c : {Case{DBT_SPIF_ARRIVAL, true}, Case{DBT_SPIF_REMOVE, true},
                       Case{DBT_OTG_AUDIO_ARRIVAL, true}, Case{DBT_OTG_AUDIO_REMOVE, false}}) {
    SCOPED_TRACE(c.code);
    // The previous case left playback stopped, so every round builds a new list and starts it
    // again.
    list->clearAllSong();
    addTracks(1);
    startPlaying(0);
    view->onActivate();
    ASSERT_EQ(view->mPlayButton->mNormalImageId, 2105);
    player.calls.clear();
    gMessageQueue.post(view.get(), VM_DEVICECHANGE, c.code, 0);
    runLoop();
    EXPECT_TRUE(player.called("stop"));
    EXPECT_FALSE(player.playing);
    EXPECT_EQ(view->mPlayButton->mNormalImageId, c.playIcon ? 2097 : 2105);
  }
}

TEST_F(PlayingViewTest, SeekBarDragShowsTheTimeAndSeeksOnRelease) {
  addTrack("/mnt/external_sd/a/whole.flac");
  addTrack("/mnt/external_sd/a/cue.flac", 30000, 100000);
  for (const int index : {0, 1}) {
    SCOPED_TRACE(index);
    startPlaying(index);
    // This is the length of the file. The whole-file track uses it, giving a maximum of 240, while
    // the CUE track uses its own 100000 ms, giving 100.
    player.duration = 240000;
    player.position = index == 0 ? 0 : 30000;
    view->onActivate();
    Trackbar* bar = view->mPlayingTrackbar;
    const int max = bar->getmax();
    ASSERT_EQ(max, index == 0 ? 240 : 100);
    player.calls.clear();
    post(bar, VM_TOUCHDOWN, 0, 28, 0);
    // Touch positions are relative to the bar, which is 420 wide, so 210 is half way: about 120
    // for the whole file and 50 for the CUE track. One step of rounding is allowed.
    post(bar, VM_TOUCHMOVE, 210, 28, 0);  // the middle of the bar
    runLoop();
    const int value = bar->getPosition();
    EXPECT_NEAR(value, max / 2, 1);
    EXPECT_TRUE(view->mShowTimeText->isShown());
    char expected[16];
    // Built from the bar's actual value, not the ideal middle, so rounding in the bar cannot upset
    // the text checks. A value of 120 gives "02:00".
    snprintf(expected, sizeof expected, "%02d:%02d", value / 60, value % 60);
    EXPECT_EQ(test::shownText(view->mShowTimeText), expected);
    EXPECT_EQ(test::shownText(view->mTimeText), expected);
    EXPECT_FALSE(player.called("seek " + std::to_string(value * 1000)));
    post(bar, VM_TOUCHUP, 210, 28, 0);
    runLoop();
    EXPECT_FALSE(view->mShowTimeText->isShown());
    // The bar counts seconds from the track's start, so a CUE track adds its mark: a value of 50
    // seeks to 30000 + 50000 = 80000.
    const int target = (index == 0 ? 0 : 30000) + value * 1000;
    EXPECT_TRUE(player.called("seek " + std::to_string(target))) << target;
  }
}

TEST_F(PlayingViewTest, PlayModeButtonCyclesTheFourModes) {
  addTracks(1);
  view->onActivate();
  const int icons[] = {2084, 2081, 2082, 2083};
  // Paired by index with the icons above. The screen starts in order mode, so the fourth tap
  // returns to where it began.
  const int modes[] = {MODE_PLAY_LOOP, MODE_PLAY_RANDOM, MDOE_PLAY_REPEAT, MODE_PLAY_ORDER};
  for (int i = 0; i < 4; ++i) {
    tapOn(view->mPlayModeButton);
    runLoop();
    EXPECT_EQ(list->getPlayMode(), modes[i]);
    // The screen holds its own copy of the mode, which has to agree with the list's after every
    // tap.
    EXPECT_EQ(view->mPlayMode, modes[i]);
    EXPECT_EQ(view->mPlayModeButton->mNormalImageId, icons[i]);
    test::expectImageAt(icons[i], 400, 567, "mode icon");
  }
}

TEST_F(PlayingViewTest, TrackDeletedWhilePlayingKeepsTheScreenAndTheList) {
  const auto paths = addTracks(3);
  startPlaying(1);
  view->onActivate();
  // The files disappear only from the disk, after playback has started; the list still holds all
  // three entries.
  ASSERT_EQ(::unlink(hostPath(paths[1]).c_str()), 0);
  ASSERT_EQ(::unlink(hostPath(paths[2]).c_str()), 0);
  // Activating again fills the screen anew with the file gone: the title stays and the default
  // cover is shown.
  view->onActivate();
  runLoop();
  EXPECT_EQ(test::narrow(view->mMusicName->getTitle()), "1.flac");
  EXPECT_EQ(view->mCoverView->resId, 2310);
  EXPECT_EQ(view->mCoverView->mMSkBitmap, nullptr);
  // The engine gives up on it; the next track is gone too and cannot start.
  gMessageQueue.post(view.get(), VM_MEDIAPLAYEVENT, vantrel::MEDIA_PLAYER_EOF, 0);
  runLoop();
  // Tracks that cannot be opened stay in the list, so the count is still 3 and indexes keep their
  // meaning.
  EXPECT_EQ(list->getCount(), 3);
  tapOn(view->mNextButton);
  runLoop();
  EXPECT_EQ(list->getCount(), 3);
  // Next comes round to index 0, the one track whose file still exists, and the counter follows.
  EXPECT_EQ(list->mCurrent, 0);
  EXPECT_EQ(test::shownText(view->mMusicCount), "1/3");
}

}  // namespace
}  // namespace zelio
