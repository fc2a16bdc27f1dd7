/*
 * Drives the media player service end to end with short audio files generated once per program run
 * and copied into a fresh device root for each test. The service reports through a callback that
 * can arrive while the test thread waits, so events are collected under a mutex and tests wait for
 * an event id before checking state. Environment variables choose the audio sink and must be set
 * before a track is opened. Where the sound itself matters, the sink captures a WAV file and its
 * level is compared between runs. The last fixture puts a playing list on top of the same service
 * and reads engine events from the global message queue.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Corpus.h"
#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "../PlaybackFakes.h"
#include "party/Message.h"
#include "party/MessageQueue.h"
#include "player/playback/MedaiPlayerService.h"
#include "player/playback/playlist.h"

namespace zelio {
namespace {

using namespace std::chrono_literals;
using vantrel::MediaPlayerService;

// Audio made once for the whole program; each test copies what it needs into its root.
class Samples {
 public:
  // The function-local static is built on first use and lives until the program exits, so the
  // generated files stay on disk for all tests that read them.
  static const Samples& get() {
    static Samples samples;
    return samples;
  }
  std::string bytes(const std::string& name) const {
    return corpus::readFile(mDir.path() + "/" + name);
  }

 private:
  Samples() {
    const std::string d = mDir.path();
    // The chain stops at the first file that cannot be made and leaves ok false. ok gets its
    // default before this body runs, so the result assigned here is not overwritten.
    ok = corpus::makeFormat(d + "/tone2s.flac", "flac16", 2.0) &&
         corpus::makeFormat(d + "/tone1s.flac", "flac16", 1.0) &&
         corpus::makeFormat(d + "/other1s.flac", "flac16", 1.0) &&
         corpus::makeFormat(d + "/gain1s.flac", "flac16", 1.0,
                            {{"REPLAYGAIN_TRACK_GAIN", "-6.00 dB"}}) &&
         corpus::makeFormat(d + "/tone1s.mp3", "mp3", 1.0) &&
         corpus::writeDsf(d + "/tone1s.dsf", 1.0);
  }
  test::TempDir mDir;

 public:
  bool ok = false;
};

// The client's view of the events, in order.
class Events {
 public:
  // A static function fits a plain function pointer; data is the Events address given at
  // registration, so that object has to outlive the registration. The event is stored under the
  // lock before waiters are woken.
  static void callback(void* data, int id, int p0, int p1) {
    auto* self = static_cast<Events*>(data);
    std::lock_guard<std::mutex> lock(self->mMutex);
    self->mSeen.push_back({id, p0, p1});
    self->mChanged.notify_all();
  }
  // Searches the whole history, so an event that came before the call counts too. Nothing is
  // consumed: a second wait for the same id returns at once, which is why tests that play several
  // tracks use a new Events for each run. Returns false on timeout.
  bool waitFor(int id, std::chrono::milliseconds timeout = 10s) {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] {
      for (const auto& e : mSeen) {
        if (e[0] == id) return true;
      }
      return false;
    });
  }
  // Returns a copy made under the lock, so the caller can index it while further events arrive.
  std::vector<std::vector<int>> seen() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSeen;
  }

 private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<std::vector<int>> mSeen;
};

// Gives each test a new service with an event collector attached and no source set. Tests open a
// track themselves, and may replace the sink settings before they do.
class PlayerServiceTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    ASSERT_TRUE(Samples::get().ok) << "test audio could not be made";
    // Both variables belong to the process and outlast a test. Setting them again here undoes what
    // an earlier test changed, for example a capture sink.
    setenv("ZELIO_AUDIO_SINK", "null", 1);
    setenv("ZELIO_AUDIO_SPEED", "4", 1);
    // The cast is not checked at run time; it relies on the factory making a MediaPlayerService.
    // The unique_ptr takes ownership.
    service.reset(static_cast<MediaPlayerService*>(vantrel::createMediaPlayer()));
    service->setEventCallback(&Events::callback, &events);
  }
  void TearDown() override {
    // The service goes first, while the device root and the event collector it may still use
    // exist.
    service.reset();
    DeviceRootTest::TearDown();
  }
  // Returns the device path it was given, so the call can be nested inside open().
  std::string sample(const std::string& name, const std::string& devicePath) {
    writeFile(devicePath, Samples::get().bytes(name));
    return devicePath;
  }
  // A refused source ends the chain, so prepare() does not run on whatever source was set before.
  // Playback is not started.
  bool open(const std::string& devicePath) {
    return service->setSource(devicePath.c_str()) == 1 && service->prepare() == 1;
  }

  // Declared before the service, so it is destroyed after it: the service holds its address.
  Events events;
  std::unique_ptr<MediaPlayerService> service;
};

TEST_F(PlayerServiceTest, WithoutAPlayerEveryOperationSaysSo) {
  // There are two kinds of failure value: the seek and time calls give -1, because 0 is a valid
  // position, while the control calls give 0. stop() and the output rate setting succeed even
  // without a player.
  EXPECT_EQ(service->seekTo(100), -1);
  EXPECT_EQ(service->getDuration(), -1);
  EXPECT_EQ(service->getCurrentPosition(), -1);
  EXPECT_EQ(service->pause(), 0);
  EXPECT_EQ(service->start(), 0);
  EXPECT_EQ(service->isPlaying(), 0);
  EXPECT_EQ(service->getSpectrumAddress(), nullptr);
  int values[6] = {};
  EXPECT_EQ(service->getAudioParameter(&values[0], &values[1], &values[2], &values[3], &values[4],
                                       &values[5]),
            0);
  EXPECT_EQ(service->setNextSongForGapless("/mnt/firstsd/a.flac"), 0);
  EXPECT_EQ(service->gaplessPlay("/mnt/firstsd/a.flac"), 0);
  EXPECT_EQ(service->stop(), 1);
  EXPECT_EQ(service->setOutMinSampleRate(48000), 1);
}

TEST_F(PlayerServiceTest, SourcesOf780BytesOrMoreAreRefused) {
  // The prefix has 13 characters, so 766 more make 779, the longest source accepted.
  const std::string fits = "/mnt/firstsd/" + std::string(779 - 13, 'a');
  ASSERT_EQ(fits.size(), 779u);
  EXPECT_EQ(service->setSource(fits.c_str()), 1);
  EXPECT_EQ(service->source(), fits);
  // 780 is the first length refused. A refusal must leave the earlier source in place rather than
  // a cut or empty one.
  for (size_t size : {780u, 781u, 4096u}) {
    const std::string tooLong = "/mnt/firstsd/" + std::string(size - 13, 'b');
    EXPECT_EQ(service->setSource(tooLong.c_str()), 0) << size;
    EXPECT_EQ(service->source(), fits);
  }
  // setSource() took the path without looking for the file; the missing file shows up here.
  EXPECT_EQ(service->prepare(), 0) << "no such file";
}

TEST_F(PlayerServiceTest, SettingsAreRememberedWithinTheirRanges) {
  // A refused value leaves the setting as it was: the duration stays 0 here, and the channel below
  // stays 1 after 2 is refused.
  EXPECT_EQ(service->setGaplessDuration(-5), 0);
  EXPECT_EQ(service->gaplessDuration(), 0);
  EXPECT_EQ(service->selectAudioChunnel(1), 1);
  EXPECT_EQ(service->selectAudioChunnel(2), 0);
  EXPECT_EQ(service->getAudioChunnel(), 1);
  service->equalizerSetBandLevel(3, 6);
  service->equalizerSetBandLevel(9, 12);
  service->equalizerSetBandLevel(-1, 12);
  EXPECT_EQ(service->bandLevel(3), 6);
  // Bands 0 and 7 are untouched neighbours; they would show a write for band -1 or 9 that landed
  // in the wrong place.
  for (int band : {0, 7}) EXPECT_EQ(service->bandLevel(band), 0);
  EXPECT_EQ(service->bandLevel(9), 12) << "all ten bands are remembered";
  EXPECT_EQ(service->bandLevel(10), 0);
  EXPECT_EQ(service->selectAudioOutputinterface(vantrel::AUDIO_OUTPUT_INTERFACE_SPIF), 0);
  // The result is not a success flag: this call gives back the interface chosen by the call before
  // it.
  EXPECT_EQ(service->selectAudioOutputinterface(vantrel::AUDIO_OUTPUT_INTERFACE_I2S),
            vantrel::AUDIO_OUTPUT_INTERFACE_SPIF);
  EXPECT_EQ(service->enableSpdifOut(true), 1);
  EXPECT_EQ(service->isSpdifOut(), 1);
}

TEST_F(PlayerServiceTest, PreparedTrackPlaysPausesSeeksAndStops) {
  ASSERT_TRUE(open(sample("tone2s.flac", "/mnt/firstsd/a/tone.flac")));
  EXPECT_EQ(service->isPlaying(), 0) << "a prepared player is stopped";
  EXPECT_NEAR(service->getDuration(), 2000, 30);
  EXPECT_EQ(service->start(), 1);
  EXPECT_EQ(service->isPlaying(), 1);
  EXPECT_EQ(service->pause(), 1);
  EXPECT_EQ(service->isPlaying(), 0);
  EXPECT_EQ(service->pause(), 1) << "pausing a paused player changes nothing";
  EXPECT_EQ(service->isPlaying(), 0);
  // Success is 0 here, unlike the 1 of start() and pause(); -1 means there is no player.
  EXPECT_EQ(service->seekTo(1200), 0);
  EXPECT_EQ(service->isPlaying(), 1) << "the seek resumes output";
  // Output is running again, so the position may already have moved past the target; only a lower
  // bound holds.
  EXPECT_GE(service->getCurrentPosition(), 1200);
  int bits = 0, rate = 0, bitRate = 0, mode = 0, outRate = 0, outBits = 0;
  EXPECT_EQ(service->getAudioParameter(&bits, &rate, &bitRate, &mode, &outRate, &outBits), 1);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(service->stop(), 1);
  // stop() drops the player, so the service answers as it did before a track was opened. The
  // shared status block must be back at zero as well, since it can be read without asking the
  // service.
  EXPECT_EQ(service->seekTo(0), -1);
  EXPECT_EQ(vantrel::readStatus(vantrel::gMediaServiceData->mIsPlaying), 0);
  EXPECT_EQ(vantrel::readStatus(vantrel::gMediaServiceData->mCurrentPosition), 0);
}

TEST_F(PlayerServiceTest, EndOfTrackReachesTheClientOnce) {
  ASSERT_TRUE(open(sample("tone1s.flac", "/mnt/firstsd/one.flac")));
  ASSERT_EQ(service->start(), 1);
  ASSERT_TRUE(events.waitFor(vantrel::MEDIA_PLAYER_EOF));
  // Leaves time for a repeated event to arrive; the comparison of the whole list below would then
  // fail.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(events.seen(), (std::vector<std::vector<int>>{{vantrel::MEDIA_PLAYER_EOF, 0, 0}}));
}

TEST_F(PlayerServiceTest, WithoutAClientTheEndIsOnlyLogged) {
  test::LogCapture log;
  service->setEventCallback(nullptr, nullptr);
  ASSERT_TRUE(open(sample("tone1s.flac", "/mnt/firstsd/one.flac")));
  // Starts 100 ms before the end of the one-second track to keep the wait short.
  service->seekTo(900);
  service->start();
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  // With no client there is no event to wait for, so the log is polled. The check that no callback
  // was logged means something only after the end has been reached.
  while (!log.contains("playback2222 End") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(log.contains("playback2222 End"));
  EXPECT_FALSE(log.contains("callbackFunction eventId"));
}

TEST_F(PlayerServiceTest, SeekPastTheEndEndsTheTrack) {
  ASSERT_TRUE(open(sample("tone2s.flac", "/mnt/firstsd/two.flac")));
  ASSERT_EQ(service->start(), 1);
  // Ten minutes into a two-second track: the position is far out of range and has to lead to a
  // normal end event.
  service->seekTo(600000);
  EXPECT_TRUE(events.waitFor(vantrel::MEDIA_PLAYER_EOF, 5s));
  EXPECT_EQ(service->stop(), 1);
}

TEST_F(PlayerServiceTest, GaplessSuccessorFollowsInTheSamePlayer) {
  const auto first = sample("tone1s.flac", "/mnt/firstsd/g/1.flac");
  const auto second = sample("other1s.flac", "/mnt/firstsd/g/2.flac");
  ASSERT_TRUE(open(first));
  ASSERT_EQ(service->start(), 1);
  // The successor is announced while the first track plays. gaplessPlay() then confirms it after
  // the first EOF, and the service answers with GAPLESS_EOF.
  EXPECT_EQ(service->setNextSongForGapless(second.c_str()), 1);
  EXPECT_EQ(service->setGaplessDuration(5000), 1);
  ASSERT_TRUE(events.waitFor(vantrel::MEDIA_PLAYER_EOF));
  EXPECT_EQ(service->gaplessPlay(second.c_str()), 1);
  ASSERT_TRUE(events.waitFor(vantrel::MEDIA_PLAYER_GAPLESS_EOF));
  const auto seen = events.seen();
  // Guards the two index accesses below. More events may follow, so the size is a lower bound.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0][0], vantrel::MEDIA_PLAYER_EOF);
  EXPECT_EQ(seen[1][0], vantrel::MEDIA_PLAYER_GAPLESS_EOF);
  EXPECT_EQ(service->isPlaying(), 1);
}

TEST_F(PlayerServiceTest, DsdFilesPlay) {
  // The upper-case extension must not keep the file from being recognised.
  ASSERT_TRUE(open(sample("tone1s.dsf", "/mnt/firstsd/d/tone.DSF")));
  EXPECT_NEAR(service->getDuration(), 1000, 30);
  int bits = 0, rate = 0, bitRate = 0, mode = 0, outRate = 0, outBits = 0;
  service->getAudioParameter(&bits, &rate, &bitRate, &mode, &outRate, &outBits);
  EXPECT_EQ(bits, 1);
  // 64 times 44100 Hz, with one bit per sample.
  EXPECT_EQ(rate, 2822400);
  ASSERT_EQ(service->start(), 1);
  EXPECT_TRUE(events.waitFor(vantrel::MEDIA_PLAYER_EOF));
}

TEST_F(PlayerServiceTest, BadFilesFailToPrepareAndLeaveTheServiceEmpty) {
  const std::string flac = Samples::get().bytes("tone1s.flac");
  struct Case {
    const char* path;
    std::string content;  // "-": no file
  };
  // An empty file, 5000 equal bytes, a FLAC file cut inside its first metadata block (marker,
  // block header and stream info need 42 bytes, 40 are kept), and a path with no file.
  const Case cases[] = {
      {"/mnt/firstsd/empty.flac", ""},
      {"/mnt/firstsd/noise.mp3", std::string(5000, '\x5a')},
      {"/mnt/firstsd/header.flac", flac.substr(0, 40)},
      {"/mnt/firstsd/missing.flac", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.content != "-") writeFile(c.path, c.content);
    // A new capture for each case, so the message of an earlier case cannot satisfy the check.
    test::LogCapture log;
    ASSERT_EQ(service->setSource(c.path), 1);
    EXPECT_EQ(service->prepare(), 0);
    EXPECT_TRUE(log.contains("Can't decode file"));
    EXPECT_EQ(service->start(), 0);
    EXPECT_EQ(service->seekTo(0), -1);
  }
}

TEST_F(PlayerServiceTest, TruncatedAndVanishedFilesEndWithoutHanging) {
  const std::string flac = Samples::get().bytes("tone2s.flac");
  writeFile("/mnt/firstsd/cut.flac", flac.substr(0, flac.size() / 3));
  // Both outcomes are accepted for a third of a file: prepare() may refuse it, or it plays and
  // must reach its end.
  if (open("/mnt/firstsd/cut.flac")) {
    ASSERT_EQ(service->start(), 1);
    EXPECT_TRUE(events.waitFor(vantrel::MEDIA_PLAYER_EOF, 5s));
  }
  // The first collector may already hold an EOF from the cut file, which would satisfy the next
  // wait at once.
  Events later;
  service->setEventCallback(&Events::callback, &later);
  const auto path = sample("tone2s.flac", "/mnt/firstsd/gone.flac");
  ASSERT_TRUE(open(path));
  ASSERT_EQ(service->start(), 1);
  // This removes the name only; a descriptor already open can still read the data. prepare() below
  // opens by path again and so fails.
  ASSERT_EQ(unlink(hostPath(path).c_str()), 0);
  EXPECT_TRUE(later.waitFor(vantrel::MEDIA_PLAYER_EOF, 5s));
  EXPECT_GE(service->getCurrentPosition(), 0);
  EXPECT_EQ(service->prepare(), 0) << "the file is gone now";
}

TEST_F(PlayerServiceTest, SettingsReachEveryNewPlayer) {
  service->audioEqualizerEnable(true);
  service->spectrumEnable(true);
  for (int band = 0; band < 8; ++band) service->equalizerSetBandLevel(band, 6);
  const auto path = sample("tone2s.flac", "/mnt/firstsd/s.flac");
  // The second round opens the track over a player that is still running, so the settings must
  // come from the service and not from the player they were first applied to.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(open(path));
    ASSERT_EQ(service->start(), 1);
    EXPECT_NE(service->getSpectrumAddress(), nullptr);
    EXPECT_EQ(service->getSpectrumAddress(), vantrel::gMediaServiceData->mSpectrumData);
    int spectrum = 0;
    // Polls for about a second at most and stops at the first non-zero value, since the engine
    // fills the spectrum some time after start().
    for (int i = 0; i < 100 && spectrum == 0; ++i) {
      std::this_thread::sleep_for(10ms);
      for (const int& v : vantrel::gMediaServiceData->mSpectrumData) spectrum += vantrel::readStatus(v);
    }
    EXPECT_GT(spectrum, 0) << "the engine writes the shared spectrum";
    EXPECT_EQ(vantrel::readStatus(vantrel::gMediaServiceData->mIsPlaying), 1);
  }
  EXPECT_TRUE(service->equalizerEnabled());
}

TEST_F(PlayerServiceTest, OpticalCableStateFromItsSwitchFile) {
  test::LogCapture log;
  EXPECT_EQ(service->isSpdifCablePlugIn(), 0);
  EXPECT_TRUE(log.contains("can't open /sys/class/switch/spdif_cable/state"));
  writeFile("/sys/class/switch/spdif_cable/state", "1\n");
  EXPECT_EQ(service->isSpdifCablePlugIn(), 1);
  writeFile("/sys/class/switch/spdif_cable/state", "0\n");
  EXPECT_EQ(service->isSpdifCablePlugIn(), 0);
  // An existing but empty switch file counts as unplugged, like a missing one.
  writeFile("/sys/class/switch/spdif_cable/state", "");
  EXPECT_EQ(service->isSpdifCablePlugIn(), 0);
}

TEST_F(PlayerServiceTest, TerminationStopsAndTellsTheClient) {
  ASSERT_TRUE(open(sample("tone2s.flac", "/mnt/firstsd/t.flac")));
  service->start();
  EXPECT_EQ(service->sigTerm(), 1);
  EXPECT_EQ(service->isPlaying(), 0);
  // There is no wait before this check, so sigTerm() has to deliver the event before it returns.
  EXPECT_EQ(events.seen(),
            (std::vector<std::vector<int>>{
                {vantrel::MEDIA_PLAYER_ERROR, vantrel::MEDIA_PLAYER_ERROR_SIGTERM, 0}}));
}

// Root mean square of the samples of a captured WAV file (16 or 32-bit integers); -1 when
// the file is not one.
double captureLevel(const std::string& bytes) {
  // 44 bytes is the smallest PCM header: 12 for RIFF, 24 for the format chunk and 8 for the data
  // chunk header.
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return -1;
  size_t at = 12;
  int bits = 0;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    uint32_t size = 0;
    memcpy(&size, bytes.data() + at + 4, 4);
    // The bit depth is 14 bytes into the chunk body, after its 8-byte header. Two bytes are copied
    // into a zeroed int, which relies on a little-endian machine.
    if (id == "fmt ") memcpy(&bits, bytes.data() + at + 22, 2);
    if (id == "data") {
      // The end is clipped to the real file length in case the header promises more data than
      // there is.
      const size_t end = std::min(bytes.size(), at + 8 + size);
      double sum = 0;
      size_t count = 0;
      // Samples of all channels go into one sum and a partial last sample is left out. If no
      // format chunk came first, bits is 0 and the step would be 0, but the first pass already
      // returns -1.
      for (size_t p = at + 8; p + bits / 8 <= end; p += bits / 8, ++count) {
        double v = 0;
        if (bits == 16) {
          int16_t s16;
          memcpy(&s16, bytes.data() + p, 2);
          // Scales full range to -1..1, so 16384 becomes 0.5 and both bit depths give comparable
          // levels.
          v = s16 / 32768.0;
        } else if (bits == 32) {
          int32_t s32;
          memcpy(&s32, bytes.data() + p, 4);
          v = s32 / 2147483648.0;
        } else {
          return -1;
        }
        sum += v * v;
      }
      return count > 0 ? std::sqrt(sum / count) : -1;
    }
    // RIFF chunks are padded to an even length: a 5-byte chunk advances by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return -1;
}

TEST_F(PlayerServiceTest, EqualiserSetBeforeTheTrackShapesWhatIsPlayed) {
  const auto path = sample("tone1s.flac", "/mnt/firstsd/eq.flac");
  setenv("ZELIO_AUDIO_SPEED", "0", 1);
  // Plays the track to its end through a capture sink and returns its level. The sink gets a host
  // path, while readFile() takes the device path. The player is stopped before the capture is read
  // and before `ended` goes out of scope.
  auto playTo = [&](const std::string& capture) {
    setenv("ZELIO_AUDIO_SINK", ("capture:" + hostPath(capture)).c_str(), 1);
    Events ended;
    service->setEventCallback(&Events::callback, &ended);
    EXPECT_TRUE(open(path));
    EXPECT_EQ(service->start(), 1);
    EXPECT_TRUE(ended.waitFor(vantrel::MEDIA_PLAYER_EOF));
    service->stop();
    return captureLevel(readFile(capture));
  };
  const double flat = playTo("/flat.wav");
  for (int band = 0; band < 8; ++band) service->equalizerSetBandLevel(band, -12);
  service->audioEqualizerEnable(true);
  const double cut = playTo("/cut.wav");
  service->audioEqualizerEnable(false);
  const double again = playTo("/again.wav");
  // A silent or unreadable capture, reported as -1, would make the comparisons below meaningless.
  ASSERT_GT(flat, 0.01);
  // -12 dB is a factor of about 0.25, so half leaves a wide margin.
  EXPECT_LT(cut, flat / 2) << "-12 dB on the tone's band";
  EXPECT_NEAR(again, flat, flat * 0.01) << "switched off, the samples pass unchanged";
}

// The ReplayGain mode and pre-amp reach every new player (and the one playing): the tagged
// track plays 6 dB lower, and the service reports its tag.
TEST_F(PlayerServiceTest, ReplayGainReachesEveryNewPlayer) {
  const auto path = sample("gain1s.flac", "/mnt/firstsd/g.flac");
  setenv("ZELIO_AUDIO_SPEED", "0", 1);
  auto playTo = [&](const std::string& capture, vantrel::ReplayGainInfo* gain) {
    setenv("ZELIO_AUDIO_SINK", ("capture:" + hostPath(capture)).c_str(), 1);
    Events ended;
    service->setEventCallback(&Events::callback, &ended);
    EXPECT_TRUE(open(path));
    // The gain is read between prepare and start: the tag is known by then, and after stop() there
    // would be no player to ask.
    EXPECT_EQ(service->getReplayGain(gain), 1);
    EXPECT_EQ(service->start(), 1);
    EXPECT_TRUE(ended.waitFor(vantrel::MEDIA_PLAYER_EOF));
    service->stop();
    return captureLevel(readFile(capture));
  };
  vantrel::ReplayGainInfo gain;
  EXPECT_EQ(service->getReplayGain(&gain), 0) << "no player yet";
  const double flat = playTo("/flat.wav", &gain);
  EXPECT_TRUE(gain.hasTrackGain);
  EXPECT_FALSE(gain.hasAlbumGain);
  // The gain is in hundredths of a dB: the tag "-6.00 dB" reads as -600.
  EXPECT_EQ(gain.trackGain, -600);
  EXPECT_EQ(gain.applied, 0) << "off by default";
  // A pre-amp above the limit is accepted and clamped, whereas the unknown mode below is refused
  // and leaves the album mode in place.
  EXPECT_EQ(service->setReplayGain(vantrel::REPLAYGAIN_ALBUM, 2000), 1);
  EXPECT_EQ(service->replayGainPreamp(), vantrel::kReplayGainMaxPreamp);
  EXPECT_EQ(service->setReplayGain(7, 0), 0) << "not a mode";
  EXPECT_EQ(service->replayGainMode(), vantrel::REPLAYGAIN_ALBUM);
  const double lowered = playTo("/lowered.wav", &gain);
  EXPECT_EQ(gain.applied, -600) << "album mode falls back to the track gain";
  ASSERT_GT(flat, 0.01);
  // 10^(-6/20) is about 0.501, so the tagged track must come out at half the level.
  EXPECT_NEAR(lowered / flat, std::pow(10.0, -6.0 / 20), 0.002);
  // Changed while a player exists: it takes the new mode at once.
  ASSERT_TRUE(open(path));
  service->setReplayGain(vantrel::REPLAYGAIN_OFF, 0);
  EXPECT_EQ(service->getReplayGain(&gain), 1);
  EXPECT_EQ(gain.applied, 0);
}

// A 16-bit stereo 44.1 kHz WAV of a 12 kHz tone at half scale, between the two top bands.
std::string highToneWav(double seconds) {
  const auto frames = static_cast<uint32_t>(seconds * 44100);
  std::string out = "RIFF";
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  // The RIFF size leaves out its own first 8 bytes: the 44-byte header counts as 36. Half a second
  // gives 22050 frames of 4 bytes, so 88236.
  put32(36 + frames * 4);
  out += "WAVEfmt ";
  put32(16);
  // The explicit length is needed because the literal contains zero bytes; without it the string
  // would end at the first one.
  out += std::string("\x01\x00\x02\x00", 4);
  put32(44100);
  put32(44100 * 4);
  out += std::string("\x04\x00\x10\x00", 4);
  out += "data";
  put32(frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(16384 * std::sin(i * 2 * M_PI * 12000 / 44100));
    for (int c = 0; c < 2; ++c) {
      // Low byte first, as WAV requires; both channels get the same sample.
      out.push_back(static_cast<char>(s & 0xff));
      out.push_back(static_cast<char>((s >> 8) & 0xff));
    }
  }
  return out;
}

TEST_F(PlayerServiceTest, TheTopBandsReachEveryNewPlayer) {
  writeFile("/mnt/firstsd/high.wav", highToneWav(0.5));
  setenv("ZELIO_AUDIO_SPEED", "0", 1);
  auto playTo = [&](const std::string& capture) {
    setenv("ZELIO_AUDIO_SINK", ("capture:" + hostPath(capture)).c_str(), 1);
    Events ended;
    service->setEventCallback(&Events::callback, &ended);
    EXPECT_TRUE(open("/mnt/firstsd/high.wav"));
    EXPECT_EQ(service->start(), 1);
    EXPECT_TRUE(ended.waitFor(vantrel::MEDIA_PLAYER_EOF));
    service->stop();
    return captureLevel(readFile(capture));
  };
  const double flat = playTo("/flat.wav");
  service->equalizerSetBandLevel(8, -12);
  service->equalizerSetBandLevel(9, -12);
  EXPECT_EQ(service->bandLevel(8), -12);
  EXPECT_EQ(service->bandLevel(9), -12);
  service->audioEqualizerEnable(true);
  // Each round is a new engine and player: the levels come from the service alone.
  for (const char* capture : {"/first.wav", "/second.wav"}) {
    SCOPED_TRACE(capture);
    EXPECT_LT(playTo(capture), flat / 2) << "8 kHz and 16 kHz at -12 dB";
  }
}

// The playing list over the real service: messages come back through the queue as they do
// to the now-playing screen.
class PlaylistOverEngineTest : public PlayerServiceTest {
 protected:
  // The service must exist before the swap can take its address, and the queue is global, so
  // messages left by an earlier test are cleared before the list is made.
  void SetUp() override {
    PlayerServiceTest::SetUp();
    gMessageQueue.clear();
    swap = std::make_unique<test::PlayerSwap>(service.get());
    list = std::make_unique<Playlist>(&host, &media);
  }
  void TearDown() override {
    // Reverse order of SetUp: the list goes before the swap, and both before the base class
    // destroys the service they use.
    list.reset();
    swap.reset();
    gMessageQueue.clear();
    PlayerServiceTest::TearDown();
  }
  // The record is freed right after the hand-over, so the list must not depend on its memory. Ids
  // count up from 1.
  void add(const std::string& devicePath) {
    mediainfo info = test::track(++mLastId, devicePath);
    list->playMediaInfo(info, nullptr);
    freeMediaInfo(info);
  }
  // The next engine event the list posted, or 0 after the timeout.
  uint32_t nextEvent(std::chrono::milliseconds timeout = 10s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    Message message;
    while (std::chrono::steady_clock::now() < until) {
      // Messages of other kinds are passed over. The tests rely on successive calls giving
      // successive events.
      if (gMessageQueue.peek(message) == 1 && message.mId == VM_MEDIAPLAYEVENT) {
        return message.mParameter1;
      }
      std::this_thread::sleep_for(5ms);
    }
    return 0;
  }

  test::FakeHost host;
  mediaprovider media;
  std::unique_ptr<test::PlayerSwap> swap;
  std::unique_ptr<Playlist> list;
  int mLastId = 0;
};

TEST_F(PlaylistOverEngineTest, GaplessListPlaysThroughAndStopsAtTheEnd) {
  add(sample("tone1s.flac", "/mnt/firstsd/x/1.flac"));
  add(sample("other1s.flac", "/mnt/firstsd/x/2.flac"));
  list->setGaplessTime(5000);
  ASSERT_EQ(list->startPlay(), 0);
  EXPECT_TRUE(list->mNeedGapless);
  ASSERT_EQ(nextEvent(), static_cast<uint32_t>(vantrel::MEDIA_PLAYER_EOF));
  // Capturing begins after startPlay(), whose own prepare would otherwise break the check that the
  // second track needed none.
  test::LogCapture log;
  // The list does not advance by itself on an event; callbackPlay() is the step that moves it to
  // the next track.
  list->callbackPlay();
  EXPECT_TRUE(log.contains("gaplessPlay sucess"));
  EXPECT_FALSE(log.contains("prepare() success!"));
  EXPECT_EQ(list->mCurrent, 1);
  EXPECT_EQ(nextEvent(), static_cast<uint32_t>(vantrel::MEDIA_PLAYER_GAPLESS_EOF));
  ASSERT_EQ(nextEvent(), static_cast<uint32_t>(vantrel::MEDIA_PLAYER_EOF));
  list->callbackPlay();
  // At the end of the list the index stays on the last track instead of wrapping, and the wake
  // lock is released.
  EXPECT_EQ(list->mCurrent, 1);
  EXPECT_EQ(list->isPlaying(), 0);
  EXPECT_EQ(list->isWakeLock, 0);
}

TEST_F(PlaylistOverEngineTest, RemovedFileOfThePlayingTrackLeavesTheListUsable) {
  const auto gone = sample("tone2s.flac", "/mnt/firstsd/y/1.flac");
  add(gone);
  add(sample("tone1s.flac", "/mnt/firstsd/y/2.flac"));
  ASSERT_EQ(list->startPlay(), 0);
  ASSERT_EQ(unlink(hostPath(gone).c_str()), 0);
  ASSERT_EQ(nextEvent(), static_cast<uint32_t>(vantrel::MEDIA_PLAYER_EOF));
  list->callbackPlay();
  EXPECT_EQ(list->mCurrent, 1);
  EXPECT_EQ(list->isPlaying(), 1);
  list->playPrev(true);  // back to the vanished file: refused, the other plays on
  // The index moves to the refused entry although the sound still comes from entry 1, so mCurrent
  // alone does not tell what is heard.
  EXPECT_EQ(list->mCurrent, 0);
  EXPECT_EQ(list->isPlaying(), 1);
  EXPECT_EQ(list->getCount(), 2);
}

TEST_F(PlaylistOverEngineTest, ResumePositionAndRestartOnTheEngine) {
  add(sample("tone2s.flac", "/mnt/firstsd/z/1.flac"));
  // The saved resume position in milliseconds, set directly on the list's record before playback
  // starts.
  list->getItem(0)->add_time = 1500;
  setenv("ZELIO_AUDIO_SPEED", "1", 1);
  list->startPlay();
  EXPECT_GE(list->getCurrentPosition(), 1500);
  list->startPlay();  // the same track again: back to 600 ms in the same player
  const int position = list->getCurrentPosition();
  EXPECT_GE(position, 600);
  // Below 1400 proves that the second start did not resume at 1500 again, with 800 ms of slack for
  // playback since the restart.
  EXPECT_LT(position, 1400);
}

TEST_F(PlaylistOverEngineTest, PathOf780BytesIsRefusedWithoutReplayingThePreviousTrack) {
  add(sample("tone2s.flac", "/mnt/firstsd/ok.flac"));
  std::string deep = "/mnt/firstsd";
  for (int i = 0; i < 4; ++i) deep += "/" + std::string(180, char('a' + i));
  // The four folders bring the path to 12 + 4 * 181 = 736, so 38 letters plus the slash and
  // extension make 780. Splitting it up keeps each name within the usual 255-byte limit.
  deep += "/" + std::string(780 - deep.size() - 6, 'z') + ".flac";
  ASSERT_EQ(deep.size(), 780u);
  add(sample("tone1s.flac", deep));
  ASSERT_EQ(list->startPlay(), 0);
  ASSERT_EQ(list->isPlaying(), 1);
  test::LogCapture log;
  list->playNext(true);
  EXPECT_TRUE(log.contains("setSource() fail!"));
  EXPECT_FALSE(log.contains("prepare() success!"));
  // A refused source stops playback: going on to prepare() would play the first track under the
  // second one's index.
  EXPECT_EQ(list->isPlaying(), 0);
  EXPECT_EQ(list->mCurrent, 1);
  list->playNext(true);  // the list goes on with the next track
  EXPECT_EQ(list->mCurrent, 0);
  EXPECT_EQ(list->isPlaying(), 1);
}

}  // namespace
}  // namespace zelio
