// The now-playing screen's transport and the shell's handling of power, headphones and
// cards end to end: the scripts beside this file run headless in player-sim on the card
// make-cards.sh makes, one player start each. Where a track is comes from the log lines
// of the screen's refresh after each pause, which track plays from the list's start lines;
// the screenshots show the play and pause icons and the title line, and the captured output
// shows where in a CUE file playback left one track for the next.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../player_shots.h"
#include "AudioMeasure.h"

namespace zelio::test {
namespace {

constexpr int kPlayIcon = 2097;
constexpr int kPauseIcon = 2105;
constexpr int kPlayButtonLeft = 190;
constexpr int kPlayButtonTop = 698;

// The title line of the now-playing screen.
int titleChanged(const ShotPixels& a, const ShotPixels& b) {
  return countChanged(a, b, 8, 495, 478, 545);
}

// The play button's icon: the two icons share their round background (about nine in ten
// of their pixels), so the one shown matches whole and the other one clearly less.
bool showsIcon(const ShotPixels& shot, int icon) {
  const auto share = [&shot](int id) {
    return matchImage(shot, id, kPlayButtonLeft, kPlayButtonTop).share();
  };
  return share(icon) > 0.99 && share(icon == kPlayIcon ? kPauseIcon : kPlayIcon) < 0.95;
}

// The number that follows `key` in `line`, or -1.
int numberAfter(const std::string& line, const std::string& key) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return -1;
  return std::atoi(line.c_str() + at + key.size());
}

// The player's log as lines, and where texts occur in it.
class Log {
 public:
  explicit Log(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find('\n', start);
      mLines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  // The first line at or after `from` holding `text`; size() when there is none.
  size_t find(const std::string& text, size_t from = 0) const {
    for (size_t i = from; i < mLines.size(); ++i) {
      if (mLines[i].find(text) != std::string::npos) return i;
    }
    return mLines.size();
  }
  // Lines holding `text` in [from, to).
  int count(const std::string& text, size_t from, size_t to) const {
    int n = 0;
    for (size_t i = from; i < std::min(to, mLines.size()); ++i) {
      n += mLines[i].find(text) != std::string::npos ? 1 : 0;
    }
    return n;
  }
  const std::string& line(size_t i) const { return mLines.at(i); }
  size_t size() const { return mLines.size(); }

 private:
  std::vector<std::string> mLines;
};

// A pause of the list and the refresh that followed it: the player's position, and what
// the screen shows (for a CUE track counted from its start mark) with the track's length.
struct Pause {
  size_t line = 0;
  int position = -1;
  int shown = -1;
  int length = -1;
};

std::vector<Pause> pausesOf(const Log& log) {
  std::vector<Pause> pauses;
  for (size_t at = log.find("mVantrelplayer->isPlaying"); at < log.size();
       at = log.find("mVantrelplayer->isPlaying", at + 1)) {
    Pause pause;
    pause.line = at;
    const size_t pos = log.find("pos=", at);
    const size_t shown = log.find("updateViewParameter  ", at);
    if (pos < log.size()) pause.position = numberAfter(log.line(pos), "pos=");
    if (shown < log.size()) {
      const std::string& line = log.line(shown);
      const size_t values = line.find("updateViewParameter  ") + 21;
      pause.shown = std::atoi(line.c_str() + values);
      pause.length = numberAfter(line.substr(values), " ");
    }
    pauses.push_back(pause);
  }
  return pauses;
}

class PlayingShotsTest : public PlayerSimScriptTest {
 protected:
  PlayingShotsTest() : PlayerSimScriptTest(ZELIO_SOURCE_DIR "/tests/sim/player/playing") {}
};

TEST_F(PlayingShotsTest, ButtonsKeysPreviousRuleAndHolds) {
  ASSERT_EQ(runScript("transport"), 0) << mOutput;
  const Log log(readText(logPath()));
  const std::vector<Pause> pauses = pausesOf(log);
  ASSERT_EQ(pauses.size(), 10u) << mOutput;

  // Next, previous, pause and play, by the buttons and then by the keys: Bravo, Charlie,
  // Bravo; the pause icon while playing, the play icon while paused.
  const ShotPixels bravo = shot("01-bravo");
  const ShotPixels charlie = shot("02-button-next");
  EXPECT_GT(titleChanged(bravo, charlie), 100);
  for (const char* name : {"03-button-previous", "07-key-previous"}) {
    EXPECT_EQ(titleChanged(bravo, shot(name)), 0) << name;
  }
  EXPECT_EQ(titleChanged(charlie, shot("06-key-next")), 0);
  for (const char* name : {"01-bravo", "02-button-next", "03-button-previous", "05-button-playing",
                           "06-key-next", "07-key-previous", "09-key-playing"}) {
    EXPECT_TRUE(showsIcon(shot(name), kPauseIcon)) << name;
  }
  for (const char* name : {"04-button-paused", "08-key-paused"}) {
    const ShotPixels paused = shot(name);
    EXPECT_TRUE(showsIcon(paused, kPlayIcon)) << name;
    EXPECT_EQ(titleChanged(bravo, paused), 0) << name;
  }
  EXPECT_EQ(logCount("isKeyPress keycode=162"), 1) << "the button's tap; its hold skipped nothing";
  EXPECT_EQ(logCount("isKeyPress keycode=160"), 1);
  EXPECT_EQ(logCount("gPlayer.mPlayingView->prevEventProcess();"), 5);

  // Previous under 5 s into Charlie: the track before, Bravo.
  EXPECT_LT(pauses[2].position, 5000);
  const size_t back = log.find("mCurrent=======", pauses[2].line);
  ASSERT_LT(back, log.size());
  EXPECT_EQ(numberAfter(log.line(back), "mCurrent======="), 1);

  // The next button held: fast-forward steps of 3 s, no skip, the same title.
  const int held = log.count("cur=", back, pauses[3].line);
  EXPECT_GE(held, 1);
  const size_t firstStep = log.find("cur=", back);
  ASSERT_LT(firstStep, log.size());
  EXPECT_GE(pauses[3].position, (numberAfter(log.line(firstStep), "cur=") + 3) * 1000);
  EXPECT_EQ(log.count("start() success!", back + 1, pauses[3].line), 0);
  EXPECT_EQ(titleChanged(shot("10-before-hold"), shot("11-after-hold")), 0);

  // The next key held 2.6 s: steps of 3 s on the repeats after 2 s; previous held 2.5 s
  // steps back (its repeats log how long it is held); neither skips.
  EXPECT_GE(log.count("cur=", pauses[3].line, pauses[4].line), 2);
  EXPECT_GE(pauses[4].position, pauses[3].position + 6000);
  EXPECT_GE(log.count("seek Bar change", pauses[4].line, pauses[5].line), 2);
  EXPECT_LT(pauses[5].position, pauses[4].position - 1000);
  EXPECT_EQ(log.count("start() success!", pauses[3].line, pauses[6].line), 0);
  EXPECT_GE(log.count("keyIsPressed(flag)=1 keyPressedTime(flag)=2", pauses[4].line,
                      pauses[5].line),
            2);

  // Previous well past 5 s into Bravo restarts it: a second later it is a second in.
  EXPECT_GT(pauses[5].position, 5000);
  EXPECT_LT(pauses[6].position, 3000);
  EXPECT_EQ(titleChanged(bravo, shot("12-restarted")), 0);

  // The CUE track Echo, counted from its mark at 6 s (its length 20 s, to Foxtrot's mark):
  // under 5 s in, previous goes to Delta (its length 6 s) in the same file.
  EXPECT_EQ(pauses[7].length, 20000);
  EXPECT_LT(pauses[7].shown, 5000);
  EXPECT_EQ(pauses[7].position, pauses[7].shown + 6000);
  const size_t delta = log.find("cue playing", pauses[7].line);
  ASSERT_LT(delta, log.size());
  // One refresh shows Delta at its start with its length. The time it reads is the engine's
  // position at that moment, which may already be a few milliseconds in (the screen shows
  // whole seconds).
  int deltaShown = 0;
  for (size_t at = log.find("updateViewParameter  ", delta); at < pauses[8].line;
       at = log.find("updateViewParameter  ", at + 1)) {
    const std::string& line = log.line(at);
    const std::string values = line.substr(line.find("updateViewParameter  ") + 21);
    const int shown = std::atoi(values.c_str());
    if (numberAfter(values, " ") == 6000 && shown >= 0 && shown < 300) ++deltaShown;
  }
  EXPECT_EQ(deltaShown, 1);
  EXPECT_GT(titleChanged(shot("13-echo"), shot("14-cue-previous")), 100);
  // Well past 5 s from its mark, previous restarts Echo from the mark.
  EXPECT_GT(pauses[8].shown, 5000);
  EXPECT_LT(pauses[8].shown, 19000);
  EXPECT_EQ(log.count("cue playing", pauses[8].line, pauses[9].line), 0);
  EXPECT_EQ(log.count("start() success!", pauses[8].line, pauses[9].line), 0);
  EXPECT_GE(pauses[9].position, 6000);
  EXPECT_LT(pauses[9].shown, 3000);
  EXPECT_EQ(titleChanged(shot("13-echo"), shot("15-cue-restarted")), 0);
}

// Where in Delta's part of Marks.flac (300 Hz fading into 400 Hz over its 6 s) the output
// was when the 1000 Hz of Echo's first second began, in milliseconds, and how long that
// 1000 Hz lasted; -1 when the capture holds no such join. Read in windows of 50 ms from
// frame `offset`.
struct CueJoin {
  int deltaEndMs = -1;
  int echoIntroMs = -1;
};

CueJoin cueJoinFrom(const Pcm& pcm, int64_t offset) {
  CueJoin join;
  const int64_t window = pcm.rate / 20;
  const double full = pcm.bits == 16 ? 32768.0 : 2147483648.0;
  const int64_t windows = (pcm.frames() - offset) / window;
  const auto at = [&](int64_t w) { return offset + w * window; };
  // The window's peak level of one tone when it is all one tone.
  const auto peak = [&](int64_t from) {
    double sum = 0;
    for (int64_t i = 0; i < window; ++i) {
      const double x = pcm.samples[(from + i) * pcm.channels] / full;
      sum += x * x;
    }
    return std::sqrt(2 * sum / window);
  };
  int64_t intro = -1;
  for (int64_t w = 0; w < windows && intro < 0; ++w) {
    const double level = peak(at(w));
    if (level > 1e-4 && toneLevel(pcm, at(w), window, 1000) > 0.7 * level) intro = w;
  }
  if (intro < 0) return join;
  int64_t introEnd = intro;
  while (introEnd < windows) {
    const double level = peak(at(introEnd));
    if (level <= 1e-4 || toneLevel(pcm, at(introEnd), window, 1000) <= 0.7 * level) break;
    ++introEnd;
  }
  join.echoIntroMs = static_cast<int>((introEnd - intro) * 50);
  // Delta's windows just before: the share of 400 Hz tells the place.
  double latest = -1;
  for (int64_t w = intro - 1; w >= 0; --w) {
    const double low = toneLevel(pcm, at(w), window, 300);
    const double high = toneLevel(pcm, at(w), window, 400);
    if (low + high < 0.7 * peak(at(w)) || low + high <= 1e-4) break;
    latest = std::max(latest, 6000.0 * high / (low + high));
  }
  // The window's middle is 25 ms before its end.
  if (latest >= 0) join.deltaEndMs = static_cast<int>(latest + 25);
  return join;
}

// The join read on a grid of windows that does not cut it in the middle: a window holding
// about half of each track is neither, wherever the join falls in the capture.
CueJoin cueJoinOf(const Pcm& pcm) {
  CueJoin join;
  if (pcm.channels == 0 || pcm.rate == 0) return join;
  const int64_t window = pcm.rate / 20;
  for (int64_t offset = 0; offset < window && join.deltaEndMs < 0; offset += window / 10) {
    join = cueJoinFrom(pcm, offset);
  }
  return join;
}

// A tap on a dark screen lights it and plays nothing; the next tap acts; keys act on a dark
// screen as before.
TEST_F(PlayingShotsTest, ATapOnADarkScreenOnlyLightsIt) {
  ASSERT_EQ(runScript("dark"), 0) << mOutput;
  const Log log(mOutput);
  const size_t lit = log.find("a touch lights the dark screen");
  const size_t resumed = log.find("mVantrelplayer inPause", lit);
  ASSERT_LT(lit, log.size());
  ASSERT_LT(resumed, log.size());
  // Between the lighting tap and the resume only the second tap's own command came.
  EXPECT_EQ(log.count("playing id =", lit, resumed), 1);
  EXPECT_EQ(log.count("mVantrelplayer", lit, resumed), 0);
  EXPECT_EQ(log.count("start() success!", lit, resumed), 0);
  EXPECT_TRUE(showsIcon(shot("01-lit-by-a-tap"), kPlayIcon)) << "still paused, and lit";
  EXPECT_TRUE(showsIcon(shot("02-resumed"), kPauseIcon));
  // Dark again: the key pauses and the screen stays dark.
  const size_t darkAgain = log.find("setScreenBlank", resumed);
  const size_t keyPause = log.find("mVantrelplayer->isPlaying", darkAgain);
  EXPECT_LT(keyPause, log.size());
  EXPECT_EQ(log.count("unblank", darkAgain, log.size()), 0);
}

TEST_F(PlayingShotsTest, RestartCueEndHeadphonesAndCards) {
  const std::string capture = mTemp.path() + "/capture.wav";
  ASSERT_EQ(runScriptCapturing("events", capture), 0) << mOutput;
  const Log log(readText(logPath()));
  const std::vector<Pause> pauses = pausesOf(log);
  ASSERT_EQ(pauses.size(), 1u) << mOutput;

  // The restart: the list saved once, read back; Bravo current in its list of three,
  // showing the place the power-off saved, and going on from there. (How far it had played
  // depends on the machine's pace; where it comes back does not.)
  EXPECT_EQ(logCount("savePlayintList-----------count=3"), 1);
  const size_t save = log.find("savePlayintList");
  const size_t restarted = log.find("main#####################", save);
  ASSERT_LT(restarted, log.size());
  const size_t stored = log.find("updateAddTime value=", save);
  ASSERT_LT(stored, restarted) << "the power-off saves the place";
  const int saved = numberAfter(log.line(stored), "updateAddTime value=");
  EXPECT_GT(saved, 0) << "Bravo had played";
  EXPECT_LT(log.find("where=where inplay>0 order by inplay", restarted), log.size());
  const size_t place = log.find("updateViewParameter  ", restarted);
  ASSERT_LT(place, log.size());
  EXPECT_EQ(numberAfter(log.line(place), "updateViewParameter  "), saved);
  EXPECT_LT(log.find("mCurrent=======1 len===========3", place), pauses[0].line);
  EXPECT_GE(pauses[0].position, saved) << "on from the saved place, not from the start";
  const ShotPixels bravo = shot("01-bravo");
  const ShotPixels back = shot("02-restarted");
  EXPECT_EQ(titleChanged(bravo, back), 0);
  EXPECT_TRUE(showsIcon(back, kPlayIcon));

  // Delta ends at Echo's mark at 6 s: the timer went on to Echo without an end of stream
  // and without a seek, so the capture holds Delta whole and then Echo's first second whole,
  // as the file does.
  const size_t delta = log.find("mCurrent=======3 len===========6");
  const size_t echo = log.find("cue playing", delta);
  ASSERT_LT(echo, log.size());
  EXPECT_EQ(log.count("playlistEventCallback", delta, echo), 0);
  EXPECT_LT(log.find("without a seek", echo), log.find("seek success", echo));
  EXPECT_GT(titleChanged(shot("03-delta"), shot("04-echo")), 100);
  const CueJoin join = cueJoinOf(readCapture(capture));
  ASSERT_GE(join.deltaEndMs, 0);
  EXPECT_NEAR(join.deltaEndMs, 6000, 60) << "Delta to its end";
  EXPECT_NEAR(join.echoIntroMs, 1000, 60) << "Echo from its mark";

  // Headphones: plugging in changes nothing; pulling them out pauses, also after the line
  // output.
  const ShotPixels alpha = shot("05-alpha");
  EXPECT_TRUE(showsIcon(alpha, kPauseIcon));
  for (const char* name : {"06-headphones-in", "08-line-out"}) {
    EXPECT_TRUE(showsIcon(shot(name), kPauseIcon)) << name;
  }
  for (const char* name : {"07-headphones-out", "09-line-out-pulled"}) {
    const ShotPixels paused = shot(name);
    EXPECT_TRUE(showsIcon(paused, kPlayIcon)) << name;
    EXPECT_EQ(titleChanged(alpha, paused), 0) << name;
  }
  const size_t pulled = log.find("DBT_CHANGE_HEADSET paramter2=0");
  const size_t pulledAgain = log.find("DBT_CHANGE_HEADSET paramter2=0", pulled + 1);
  EXPECT_EQ(log.count("pause() success!", log.find("paramter2=1"), pulled), 0);
  EXPECT_EQ(log.count("pause() success!", pulled, pulledAgain), 1);
  EXPECT_EQ(log.count("pause() success!", log.find("paramter2=2"), pulledAgain), 0);
  EXPECT_EQ(log.count("pause() success!", pulledAgain, log.size()), 1);

  // The playing card out: stopped, the six tracks gone from the list and the library, the
  // empty list's title.
  const ShotPixels out = shot("10-card-out");
  EXPECT_TRUE(showsIcon(out, kPlayIcon));
  EXPECT_GT(titleChanged(alpha, out), 100);
  const size_t removed = log.find("stopForSdcardEject");
  EXPECT_LT(log.find("MediaPlayerService::mediaDeinit", removed), log.find("checkPlayintList"));
  EXPECT_EQ(log.count("i=0,dir=/mnt/external_sd /mnt/external_sd", removed,
                      log.find("sdcard arrive", removed)),
            6)
      << "the first row each time, of the card, dropped";
  EXPECT_EQ(query("/data/zelio.db", "select count(*) from music;"), "0\n");

  // Its question open when it is taken out again: closed, the screen as before.
  EXPECT_EQ(pixelAt(shot("11-question"), 32 + 205, 200 + 300 - 40), 0x525252u);
  EXPECT_EQ(countChanged(out, shot("12-question-closed"), 0, kStatusBarHeight, 480, 800), 0);
}

}  // namespace
}  // namespace zelio::test
