// The media engine end to end: files made with the ffmpeg tool, played to the null and the
// capture sink faster than real time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "DeviceRootFixture.h"
#include "EngineTestSupport.h"
#include "LogCapture.h"

namespace omxal::test {
namespace {

using zelio::test::TempDir;

class EngineTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return mDir.path() + "/" + name; }
  TempDir mDir;
};

struct FormatCase {
  const char* name;
  const char* extension;
  std::vector<std::string> options;
  int toleranceMs;
};

class DurationTest : public EngineTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(DurationTest, ReportsDurationPositionAndTheEndOfTheTrack) {
  const FormatCase& c = GetParam();
  const std::string path = file(std::string("tone.") + c.extension);
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-loglevel",
                                   "error",  "-y",       "-f",
                                   "lavfi",  "-i",       "sine=frequency=440:duration=3",
                                   "-ac",    "2",        "-ar",
                                   "44100"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back(path);
  ASSERT_EQ(runProgram(args), 0);

  SinkEnvironment env("null", "10");
  TestPlayer p(path);
  ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
  EXPECT_NEAR(static_cast<int>(p.duration()), 3000, c.toleranceMs);
  EXPECT_EQ(p.state(), XA_PLAYSTATE_STOPPED);
  EXPECT_EQ(p.playFlag(), 0);
  EXPECT_EQ(p.sharedPosition(), 0);

  p.play();
  EXPECT_EQ(p.playFlag(), 1);
  sleepMs(100);  // about one second of audio at ten times real time
  EXPECT_GT(p.position(), 300u);
  EXPECT_LT(p.position(), 2900u);
  // The location holds the position of the output's last step (one period of the null sink,
  // two seconds); the call reads it carried on to now.
  const int shared = p.sharedPosition();
  const int now = static_cast<int>(p.position());
  EXPECT_GE(now, shared);
  EXPECT_LE(now, shared + 2000 + 100);

  ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
  EXPECT_EQ(p.events().list(), std::vector<XAuint32>{XA_PLAYEVENT_HEADATEND});
  EXPECT_NE(p.events().threads().at(0), std::this_thread::get_id());  // the engine's thread
  EXPECT_NEAR(static_cast<int>(p.position()), static_cast<int>(p.duration()), c.toleranceMs);
  // The head stays at the end in the playing state, so a client can tell a finished track
  // from a paused one.
  EXPECT_EQ(p.state(), XA_PLAYSTATE_PLAYING);
  EXPECT_EQ(p.playFlag(), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, DurationTest,
                         ::testing::Values(FormatCase{"flac", "flac", {"-sample_fmt", "s16"}, 5},
                                           FormatCase{"mp3", "mp3", {"-b:a", "192k"}, 60},
                                           FormatCase{"wav", "wav", {}, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, SeekIsSampleAccurate) {
  const std::string path = file("noise.flac");
  makeAudio(path, "anoisesrc=duration=3:color=white:amplitude=0.3:seed=7",
            {"-ac", "2", "-ar", "44100", "-sample_fmt", "s16"});
  const std::vector<uint8_t> reference = decodeWithTool(path, file("noise.raw"));
  const std::string capture = file("seek.wav");
  SinkEnvironment env("capture:" + capture, "unpaced");
  {
    TestPlayer p(path);
    ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
    ASSERT_EQ(p.seek()->setPosition(1250, XA_SEEKMODE_ACCURATE), XA_RESULT_SUCCESS);
    EXPECT_EQ(p.position(), 1250u);
    EXPECT_EQ(p.sharedPosition(), 1250);
    EXPECT_EQ(p.state(), XA_PLAYSTATE_STOPPED);  // a seek does not start a stopped player
    p.play();
    ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
  }
  const size_t offset = 1250 * 44100 / 1000 * 4;
  ASSERT_GT(reference.size(), offset);
  const std::vector<uint8_t> expected(reference.begin() + offset, reference.end());
  const std::vector<uint8_t> got = capturedPcm(capture);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

// While playing, the position never falls back behind a seek's target (the first block after a
// seek is placed where the source found the target, not where it was before).
TEST_F(EngineTest, PositionAfterASeekNeverFallsBack) {
  const std::string path = file("long.wav");
  makeAudio(path, "sine=frequency=440:duration=20", {"-ac", "2", "-c:a", "pcm_s16le"});
  SinkEnvironment env("null", "2");
  TestPlayer p(path);
  ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
  p.play();
  sleepMs(150);
  for (int target : {7000, 12000, 3000}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(p.seek()->setPosition(target, 0), XA_RESULT_SUCCESS);
    for (int i = 0; i < 40; ++i) {
      EXPECT_GE(p.sharedPosition(), target);
      EXPECT_GE(static_cast<int>(p.position()), target);
      sleepMs(5);
    }
  }
}

// The null sink keeps real time, and the output wakes once a period of it (two seconds); the
// position read in between moves on with the sink's clock, never runs ahead of real time and
// never goes back.
TEST_F(EngineTest, NullSinkKeepsRealTimeAndThePositionMovesBetweenSteps) {
  const std::string path = file("tone.wav");
  makeAudio(path, "sine=frequency=440:duration=5", {"-ac", "2"});
  SinkEnvironment env("null", "1");
  TestPlayer p(path);
  ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
  const auto start = std::chrono::steady_clock::now();
  auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  };
  p.play();
  sleepMs(400);
  XAmillisecond last = p.position();
  EXPECT_LE(static_cast<int64_t>(last), elapsedMs() + 5);
  EXPECT_GT(last, 100u);
  std::vector<XAmillisecond> seen = {last};
  for (int i = 0; i < 40; ++i) {
    sleepMs(10);
    const XAmillisecond position = p.position();
    EXPECT_LE(static_cast<int64_t>(position), elapsedMs() + 5);
    EXPECT_GE(position, last);
    if (seen.back() != position) seen.push_back(position);
    last = position;
  }
  // Read only at the steps, these 400 ms would show one value or two.
  EXPECT_GE(seen.size(), 15u);
}

TEST_F(EngineTest, PauseHoldsThePositionAndASeekResumes) {
  const std::string path = file("tone.flac");
  makeAudio(path, "sine=frequency=440:duration=20", {"-ac", "2"});
  SinkEnvironment env("null", "4");
  TestPlayer p(path);
  ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
  p.play();
  sleepMs(250);
  const XAmillisecond before = p.position();
  ASSERT_EQ(p.player()->setPlayState(XA_PLAYSTATE_PAUSED), XA_RESULT_SUCCESS);
  EXPECT_EQ(p.playFlag(), 0);
  // The sink gives back what it holds (up to two seconds), so the position stops where the
  // pause came, not a period later.
  sleepMs(20);
  const XAmillisecond held = p.position();
  EXPECT_GT(held, 500u);
  EXPECT_LE(held, before + 150);
  sleepMs(250);
  EXPECT_EQ(p.position(), held);
  EXPECT_EQ(p.state(), XA_PLAYSTATE_PAUSED);
  EXPECT_TRUE(p.events().list().empty());

  // A seek on a paused player resumes it from the new position.
  ASSERT_EQ(p.seek()->setPosition(held + 500, 0), XA_RESULT_SUCCESS);
  EXPECT_EQ(p.state(), XA_PLAYSTATE_PLAYING);
  EXPECT_EQ(p.playFlag(), 1);
  sleepMs(250);
  EXPECT_GT(p.position(), held + 600);

  // Resuming with the play state works too, from where it paused: what the sink gave back
  // plays then, so the position runs on without a jump.
  ASSERT_EQ(p.player()->setPlayState(XA_PLAYSTATE_PAUSED), XA_RESULT_SUCCESS);
  sleepMs(50);
  const XAmillisecond again = p.position();
  p.play();
  XAmillisecond last = again;
  for (int i = 0; i < 25; ++i) {
    sleepMs(10);
    const XAmillisecond now = p.position();
    EXPECT_GE(now, last);
    EXPECT_LE(now, last + 150) << "after " << last;
    last = now;
  }
  EXPECT_GT(last, again + 300);
}

// The spectrum switched on in the middle of a period of the null sink (two seconds) shows the
// sound within a few of its 50 ms steps: the output takes back what the sink holds and steps
// anew, and the position runs on without a jump.
TEST_F(EngineTest, SpectrumSwitchedOnMidPeriodShowsTheSoundAtOnce) {
  const std::string path = file("tone.wav");
  makeAudio(path, "sine=frequency=1000:duration=10", {"-ac", "2"});
  SinkEnvironment env("null", "1");
  TestPlayer p(path);
  ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
  p.play();
  sleepMs(300);
  const XAmillisecond before = p.position();
  ASSERT_EQ(p.player()->enableSpectrum(XA_BOOLEAN_TRUE), XA_RESULT_SUCCESS);
  auto anyBand = [&] {
    for (int band = 0; band < XA_SPECTRUM_BANDS; ++band) {
      if (p.spectrum(band) != 0) return true;
    }
    return false;
  };
  const auto start = std::chrono::steady_clock::now();
  while (!anyBand() && std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
    sleepMs(5);
  }
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  EXPECT_LT(waited, 400) << "the spectrum waited for the sink's period";
  const XAmillisecond after = p.position();
  EXPECT_GE(after, before);
  EXPECT_LE(static_cast<int64_t>(after), static_cast<int64_t>(before) + waited + 100);
}

// Two tracks of the same format, the successor armed after the start as the playing list
// does it: the output runs from the last sample of the first into the first of the second.
class GaplessTest : public EngineTest {
 protected:
  void SetUp() override {
    makeAudio(mFirst, "aevalsrc=sin(2*PI*440*t)*0.5|sin(2*PI*660*t)*0.4:s=44100:d=1.3",
              {"-sample_fmt", "s16"});
    makeAudio(mSecond, "anoisesrc=duration=1.1:color=pink:amplitude=0.4:seed=3",
              {"-ac", "2", "-ar", "44100", "-sample_fmt", "s16"});
  }
  std::string mFirst = file("first.flac");
  std::string mSecond = file("second.flac");
};

TEST_F(GaplessTest, BoundaryIsSampleExactAndEndComesBeforeGaplessEnd) {
  const std::string capture = file("gapless.wav");
  SinkEnvironment env("capture:" + capture, "3");  // the client answers within 350 ms
  TestPlayer p(mFirst);
  ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
  p.play();
  ASSERT_EQ(p.player()->setNextSongForGapless(mSecond.c_str()), XA_RESULT_SUCCESS);
  ASSERT_EQ(p.player()->setGaplessDuration(5000), XA_RESULT_SUCCESS);
  EXPECT_NEAR(static_cast<int>(p.duration()), 1300, 2);

  ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
  EXPECT_EQ(p.events().list(), std::vector<XAuint32>{XA_PLAYEVENT_HEADATEND});
  ASSERT_EQ(p.player()->gaplessPlay(mSecond.c_str()), XA_RESULT_SUCCESS);
  ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_GAPLESS_HEADATEND));
  EXPECT_NEAR(static_cast<int>(p.duration()), 1100, 2);
  EXPECT_LT(p.position(), 1000u);
  ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND, 2));
  EXPECT_EQ(p.events().list(),
            (std::vector<XAuint32>{XA_PLAYEVENT_HEADATEND, XA_PLAYEVENT_GAPLESS_HEADATEND,
                                   XA_PLAYEVENT_HEADATEND}));
  p.close();

  std::vector<uint8_t> expected = decodeWithTool(mFirst, file("first.raw"));
  const std::vector<uint8_t> second = decodeWithTool(mSecond, file("second.raw"));
  ASSERT_EQ(expected.size(), 57330u * 4);
  expected.insert(expected.end(), second.begin(), second.end());
  const std::vector<uint8_t> got = capturedPcm(capture);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

TEST_F(GaplessTest, GaplessPlayBeforeTheEndSwitchesAtOnce) {
  SinkEnvironment env("null", "1");
  TestPlayer p(mFirst);
  ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
  p.play();
  ASSERT_EQ(p.player()->setNextSongForGapless(mSecond.c_str()), XA_RESULT_SUCCESS);
  ASSERT_EQ(p.player()->setGaplessDuration(5000), XA_RESULT_SUCCESS);
  sleepMs(200);
  EXPECT_EQ(p.player()->gaplessPlay(file("other.flac").c_str()), XA_RESULT_PRECONDITIONS_VIOLATED);
  ASSERT_EQ(p.player()->gaplessPlay(mSecond.c_str()), XA_RESULT_SUCCESS);
  ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_GAPLESS_HEADATEND, 1, 2000));
  EXPECT_EQ(p.events().list(), std::vector<XAuint32>{XA_PLAYEVENT_GAPLESS_HEADATEND});
  EXPECT_NEAR(static_cast<int>(p.duration()), 1100, 2);
  EXPECT_LT(p.position(), 400u);
}

// The null sink holds up to two seconds: the crossing into the successor is reported when
// it is heard (650 ms at twice real time), not when the output hands the first track's last
// step over (at once: the track is shorter than a period).
TEST_F(GaplessTest, TheCrossingIsReportedWhenItIsHeard) {
  SinkEnvironment env("null", "2");
  TestPlayer p(mFirst);
  ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
  ASSERT_EQ(p.player()->setNextSongForGapless(mSecond.c_str()), XA_RESULT_SUCCESS);
  ASSERT_EQ(p.player()->setGaplessDuration(5000), XA_RESULT_SUCCESS);
  const auto start = std::chrono::steady_clock::now();
  p.play();
  ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
  const auto heard = std::chrono::steady_clock::now() - start;
  EXPECT_GE(heard, std::chrono::milliseconds(600));
  EXPECT_LT(heard, std::chrono::milliseconds(1500));
}

TEST_F(GaplessTest, WithoutGaplessDurationTheTrackJustEnds) {
  SinkEnvironment env("null", "unpaced");
  TestPlayer p(mFirst);
  ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
  ASSERT_EQ(p.player()->setNextSongForGapless(mSecond.c_str()), XA_RESULT_SUCCESS);
  ASSERT_EQ(p.player()->setGaplessDuration(0), XA_RESULT_SUCCESS);
  p.play();
  ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
  sleepMs(100);
  EXPECT_EQ(p.events().list(), std::vector<XAuint32>{XA_PLAYEVENT_HEADATEND});
  EXPECT_NEAR(static_cast<int>(p.duration()), 1300, 2);
  EXPECT_NEAR(static_cast<int>(p.position()), 1300, 2);
  EXPECT_EQ(p.player()->setNextSongForGapless(file("missing.flac").c_str()),
            XA_RESULT_CONTENT_NOT_FOUND);
}

TEST_F(GaplessTest, ASeekAfterTheCrossingRepeatsTheFirstTrack) {
  // At the sound's own pace: the seek must come while the second track (1.1 s) plays, and
  // a busy machine may hold this thread back for a good part of a faster pace's window.
  SinkEnvironment env("null", "1");
  TestPlayer p(mFirst);
  ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
  p.play();
  ASSERT_EQ(p.player()->setNextSongForGapless(mSecond.c_str()), XA_RESULT_SUCCESS);
  ASSERT_EQ(p.player()->setGaplessDuration(5000), XA_RESULT_SUCCESS);
  ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
  ASSERT_EQ(p.seek()->setPosition(60, 0), XA_RESULT_SUCCESS);
  ASSERT_EQ(p.player()->setGaplessDuration(0), XA_RESULT_SUCCESS);
  EXPECT_NEAR(static_cast<int>(p.duration()), 1300, 2);
  ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND, 2));
  EXPECT_NEAR(static_cast<int>(p.duration()), 1300, 2);
  EXPECT_EQ(p.events().list().size(), 2u);
}

TEST_F(EngineTest, OutputInterfaceIsRecordedPerPlayer) {
  const std::string path = file("tone.wav");
  makeAudio(path, "sine=frequency=440:duration=0.3");
  SinkEnvironment env("null", "unpaced");
  for (int iface : {XA_OUTPUT_INTERFACE_SPIF, XA_OUTPUT_INTERFACE_XMOS}) {
    zelio::test::LogCapture log;
    TestPlayer p(path);
    ASSERT_EQ(p.player()->selectOutputInterface(iface), XA_RESULT_SUCCESS);
    ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
    EXPECT_TRUE(log.contains("output interface " + std::to_string(iface)));
    p.play();
    EXPECT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
  }
  TestPlayer p(path);
  EXPECT_EQ(p.player()->selectOutputInterface(4), XA_RESULT_PARAMETER_INVALID);
}

TEST_F(EngineTest, AudioParametersDescribeSourceAndOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int bits, rate, outRate, outBits;
  };
  const std::vector<Case> cases = {
      {"a.flac", {"-ar", "96000", "-sample_fmt", "s32"}, 24, 96000, 96000, 32},
      {"b.flac", {"-ar", "22050", "-sample_fmt", "s16"}, 16, 22050, 44100, 16},
      {"c.wav", {"-ar", "48000"}, 16, 48000, 48000, 16},
  };
  SinkEnvironment env("null", "unpaced");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = file(c.name);
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-loglevel",        "error", "-y", "-f",
                                     "lavfi",  "-i",       "sine=duration=0.5"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(path);
    ASSERT_EQ(runProgram(args), 0);
    TestPlayer p(path);
    ASSERT_EQ(p.player()->setOutMinSampleRate(44100), XA_RESULT_SUCCESS);
    ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
    int bits = 0, rate = 0, bitRate = 0, mode = 0, outRate = 0, outBits = 0;
    ASSERT_EQ(p.player()->getAudioParameter(&bits, &rate, &bitRate, &mode, &outRate, &outBits),
              XA_RESULT_SUCCESS);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(outRate, c.outRate);
    EXPECT_EQ(outBits, c.outBits);
  }
}

}  // namespace
}  // namespace omxal::test

namespace omxal::test {
namespace {

// One capture file holds a whole session: later players of the same format append.
TEST_F(EngineTest, CaptureFileCollectsConsecutivePlayers) {
  const std::string a = file("a.flac"), b = file("b.flac");
  makeAudio(a, "sine=frequency=440:duration=0.4", {"-ac", "2", "-sample_fmt", "s16"});
  makeAudio(b, "sine=frequency=880:duration=0.3", {"-ac", "2", "-sample_fmt", "s16"});
  const std::string capture = file("session.wav");
  SinkEnvironment env("capture:" + capture, "unpaced");
  for (const std::string& path : {a, b}) {
    TestPlayer p(path);
    ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
    p.play();
    ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
  }
  std::vector<uint8_t> expected = decodeWithTool(a, file("a.raw"));
  const std::vector<uint8_t> second = decodeWithTool(b, file("b.raw"));
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_TRUE(capturedPcm(capture) == expected);
}

}  // namespace
}  // namespace omxal::test
