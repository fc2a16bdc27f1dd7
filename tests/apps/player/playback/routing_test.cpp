/*
 * Checks where a track's sound is sent and how the line is muted and equalised on the way. A test
 * sets the fake host's headset, optical and bridge states, starts a track through the Playlist and
 * reads the chosen interface, the host calls and the equaliser state. Silent-file detection is
 * tested on generated files, because its result decides the muting. The last test replaces the
 * fake host with DevicePlaylistHost, so the same decisions come from switch files and stored
 * settings.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "../PlaybackFakes.h"
#include "player/device/SettingProvider.h"
#include "player/device/deviceManger.h"
#include "player/playback/playlist.h"

namespace zelio {
namespace {

using test::FakeHost;
using test::FakePlayer;

// Fixture much like the one for the playlist tests, but add() takes the file's content, since
// muting depends on the bytes, and the clock is left alone.
class RoutingTest : public test::DeviceRootTest {
 protected:
  void TearDown() override {
    // The list uses the host, the media provider and the player, so it goes before them.
    list.reset();
    DeviceRootTest::TearDown();
  }
  Playlist& make() {
    list = std::make_unique<Playlist>(&host, &media);
    return *list;
  }
  void add(const std::string& path, const std::string& content = std::string(64, 'x')) {
    writeFile(path, content);
    mediainfo info = test::track(++mLastId, path);
    list->playMediaInfo(info, nullptr);
    freeMediaInfo(info);
  }
  bool hostCalled(const std::string& call) const { return host.count(call) > 0; }

  FakePlayer player;
  FakeHost host;
  test::PlayerSwap swap{&player};
  mediaprovider media;
  std::unique_ptr<Playlist> list;

 private:
  int mLastId = 0;
};

// A file of `size` bytes whose three probed blocks start with `marked` bytes of `mark`;
// everything else is `fill`.
std::string probedFile(size_t size, char fill, char mark, int marked) {
  // For 100000 bytes the marks begin at 25000, 50000 and 75000. The bound in the inner loop keeps
  // a long run from writing past the end of a small file.
  std::string bytes(size, fill);
  for (size_t quarter = 1; quarter <= 3; ++quarter) {
    const size_t at = size * quarter / 4;
    for (int i = 0; i < marked && at + i < size; ++i) bytes[at + i] = mark;
  }
  return bytes;
}

// A WAV file counts as silent from 65536 to 6291456 bytes, both included, if the probed bytes are
// zero. An MP3 file is judged by its 0xff bytes instead: 912 per block are enough, 911 are not,
// and plain zeros do not count. The extension is matched in either case, and a FLAC file of zeros
// is not silent.
TEST_F(RoutingTest, SilentFilesBySizeTypeAndProbedBlocks) {
  struct Case {
    const char* name;
    std::string content;
    bool silent;
  };
  std::string zerosWithNoise(65536, '\0');
  // A single non-zero byte at 32868, inside the middle block, is enough to make the file audible.
  zerosWithNoise[65536 / 2 + 100] = 1;
  const Case cases[] = {
      {"short.wav", std::string(65535, '\0'), false},
      {"least.wav", std::string(65536, '\0'), true},
      {"UPPER.WAV", std::string(65536, '\0'), true},
      {"most.wav", std::string(6291456, '\0'), true},
      {"large.wav", std::string(6291457, '\0'), false},
      {"noise.wav", zerosWithNoise, false},
      {"zeros.flac", std::string(65536, '\0'), false},
      {"ff912.mp3", probedFile(100000, '\0', '\xff', 912), true},
      {"FF912.MP3", probedFile(100000, '\0', '\xff', 912), true},
      {"ff911.mp3", probedFile(100000, '\0', '\xff', 911), false},
      {"zeros.mp3", std::string(65536, '\0'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string("/mnt/firstsd/") + c.name;
    writeFile(path, c.content);
    EXPECT_EQ(Playlist::isSilentFile(path.c_str()), c.silent);
  }
  // A file that cannot be read, or no path at all, is reported as not silent, so the line is not
  // muted for it.
  EXPECT_FALSE(Playlist::isSilentFile("/mnt/firstsd/missing.wav"));
  EXPECT_FALSE(Playlist::isSilentFile(nullptr));
}

// A present bridge decides first: the multiplexer is left alone even for DSD. Without it, DSD
// selects mux 2 and other tracks mux 1, where an optical state of 1 or an unreadable -1 gives the
// optical interface. Headset states 2 and 3 mean line out and set its fixed level of 255 instead
// of the volume.
TEST_F(RoutingTest, OutputFollowsTheBridgeTheOpticalStateAndTheTrackType) {
  struct Case {
    const char* name;
    const char* file;
    int otgAudio;
    int spif;
    int headset;
    int iface;
    const char* mux;     // null: the multiplexer is left alone
    const char* volume;  // "volume" or "lineout 255"
  };
  const Case cases[] = {
      {"bridge present, DSD", "x.dsf", 1, 0, 0, vantrel::AUDIO_OUTPUT_INTERFACE_XMOS, nullptr,
       nullptr},
      {"internal DAC", "x.flac", 0, 0, 0, vantrel::AUDIO_OUTPUT_INTERFACE_I2S, "mux 1", "volume"},
      {"optical unreadable", "x.flac", 0, -1, 1, vantrel::AUDIO_OUTPUT_INTERFACE_SPIF, "mux 1",
       "volume"},
      {"optical on line out", "x.flac", 0, 1, 2, vantrel::AUDIO_OUTPUT_INTERFACE_SPIF, "mux 1",
       "lineout 255"},
      {"DSD", "x.DSF", 0, 0, 0, vantrel::AUDIO_OUTPUT_INTERFACE_XMOS, "mux 2", "volume"},
      {"DSD on line out", "x.dff", 0, 0, 3, vantrel::AUDIO_OUTPUT_INTERFACE_XMOS, "mux 2",
       "lineout 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.calls.clear();
    host.otgAudio = c.otgAudio;
    host.spif = c.spif;
    host.headset = c.headset;
    make();
    add(std::string("/mnt/firstsd/") + c.file);
    player.calls.clear();
    // Switched on beforehand so that the start's own switching off can be seen; it happens just
    // for DSD without the bridge.
    player.eqEnabled = true;
    list->startPlay();
    EXPECT_EQ(player.outputInterface, c.iface);
    // A null mux requires that neither command was sent, whereas a null volume below simply leaves
    // the volume unchecked.
    EXPECT_EQ(hostCalled("mux 1") || hostCalled("mux 2"), c.mux != nullptr);
    if (c.mux != nullptr) {
      EXPECT_TRUE(hostCalled(c.mux));
    }
    if (c.volume != nullptr) {
      EXPECT_TRUE(hostCalled(c.volume));
    }
    EXPECT_EQ(player.eqEnabled, !(list->mIsDsdSong && c.otgAudio == 0));
    EXPECT_EQ(player.count("prepare"), 1);
    EXPECT_TRUE(player.playing);
  }
}

// When the switch to the bridge fails, the file is never prepared. The list still takes the wake
// lock, so its state is that of a started track although nothing plays.
TEST_F(RoutingTest, BridgeThatDoesNotComeUpLeavesTheDsdTrackSilent) {
  host.muxResult = false;
  make();
  add("/mnt/firstsd/x.dsf");
  list->startPlay();
  EXPECT_EQ(player.count("prepare"), 0);
  EXPECT_FALSE(player.playing);
  EXPECT_EQ(list->isWakeLock, 1) << "the list behaves as if the track started";
}

// Each start sets the mute state both ways: a silent file mutes the line, and the next audible one
// must open it again. Taking the wake lock is the last host call of a start.
TEST_F(RoutingTest, LineIsMutedForSilentFilesOnly) {
  make();
  add("/mnt/firstsd/quiet.wav", std::string(65536, '\0'));
  add("/mnt/firstsd/tone.wav", std::string(65536, '\x11'));
  list->startPlay();
  EXPECT_EQ(host.calls.back(), "lock playerlock");
  EXPECT_TRUE(hostCalled("mute 1 -1"));
  // Cleared so that the mute of the first track cannot satisfy or spoil the checks on the second.
  host.calls.clear();
  list->moveToPosition(1);
  list->startPlay();
  EXPECT_TRUE(hostCalled("mute 0 -1"));
  EXPECT_FALSE(hostCalled("mute 1 -1"));
}

// With line out the three equaliser calls must not reach the player at all. Once the headset state
// is 0 they arrive in order: the switch, ten band levels, then the single band.
TEST_F(RoutingTest, EqualiserChangesAreIgnoredOnLineOut) {
  const int levels[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  make();
  host.headset = 2;
  player.calls.clear();
  list->AudioEqualizerEnable(true);
  list->setEq(levels, 3);
  list->setEqBandLevel(4, -6);
  EXPECT_TRUE(player.calls.empty());
  host.headset = 0;
  list->AudioEqualizerEnable(true);
  list->setEq(levels, 3);  // always all ten bands
  list->setEqBandLevel(4, -6);
  std::vector<std::string> expected = {"eq on"};
  for (int band = 0; band < 10; ++band) {
    expected.push_back("band " + std::to_string(band) + "=" + std::to_string(levels[band]));
  }
  expected.push_back("band 4=-6");
  EXPECT_EQ(player.calls, expected);
}

// Starting a DSD track turns the equaliser off, and the list does not turn it on again for the
// FLAC track that follows. A request made while DSD plays is dropped as well.
TEST_F(RoutingTest, EqualiserStaysOffAfterADsdTrack) {
  make();
  add("/mnt/firstsd/a.dsf");
  add("/mnt/firstsd/b.flac");
  player.eqEnabled = true;
  list->startPlay();
  EXPECT_FALSE(player.eqEnabled);
  list->playNext(true);
  EXPECT_FALSE(list->mIsDsdSong);
  EXPECT_FALSE(player.eqEnabled);
  list->moveToPosition(0);
  list->startPlay();
  list->AudioEqualizerEnable(true);  // the screen asks while a DSD track plays
  EXPECT_FALSE(player.eqEnabled);
}

// The constructor reads the stored switch and type, so both are set before make(). The equaliser
// is enabled in either case, but its band levels are sent only when the output is not line out.
TEST_F(RoutingTest, ConstructionRestoresTheStoredEqualiser) {
  struct Case {
    int headset;
    bool bands;
  };
  for (const Case c : {Case{0, true}, Case{2, false}}) {
    SCOPED_TRACE(c.headset);
    host.headset = c.headset;
    host.settings[PLAYLIST_SETTING_EQ_ENABLE] = {1, ""};
    host.settings[PLAYLIST_SETTING_EQ_TYPE] = {2, ""};
    // Destroying the old list before clearing the record keeps its last calls out of the
    // comparison.
    list.reset();
    player.calls.clear();
    make();
    std::vector<std::string> expected = {"eq on"};
    if (c.bands) {
      for (int band = 0; band < 10; ++band) {
        expected.push_back("band " + std::to_string(band) + "=" + std::to_string(200 + band));
      }
    }
    EXPECT_EQ(player.calls, expected);
    EXPECT_TRUE(hostCalled("volume"));
  }
}

// State "2" in the h2w file selects line out and "0" in codec_spif means no optical output, so a
// FLAC or WAV track goes to the I2S interface.
TEST_F(RoutingTest, OnTheDeviceTheListReadsTheSwitchFilesAndTheSettings) {
  makeDir("/data");
  makeDir("/sys/class/codec");
  writeFile("/sys/class/switch/h2w/state", "2");
  writeFile("/sys/class/codec/codec_spif", "0");
  DeviceManager devices;
  SettingProvider settings;
  settings.initialize();
  ASSERT_TRUE(settings.isOpen());
  settings.update(PLAYLIST_SETTING_EQ_ENABLE, 1);
  settings.update(PLAYLIST_SETTING_EQ_TYPE, EQ_ROCK);
  DevicePlaylistHost device(&devices, &settings);
  player.calls.clear();
  list = std::make_unique<Playlist>(&device, &media);
  EXPECT_EQ(player.calls, std::vector<std::string>{"eq on"}) << "line out: no band levels";

  add("/mnt/firstsd/quiet.wav", std::string(65536, '\0'));
  list->startPlay();
  EXPECT_EQ(player.outputInterface, vantrel::AUDIO_OUTPUT_INTERFACE_I2S);
  // Just the first character matters; whatever follows it in the file is ignored.
  EXPECT_EQ(readFile("/sys/class/codec/line_mute").substr(0, 1), "1");

  // Saving stores the current index together with that track's md5 under one setting, which is
  // read back here through the same host.
  list->savePlayintList();
  int current = -1;
  std::string md5;
  ASSERT_TRUE(device.querySetting(PLAYLIST_SETTING_POSITION, current, md5));
  EXPECT_EQ(current, 0);
  EXPECT_EQ(md5, list->getItem(0)->md5);
  int levels[10] = {};
  device.eqQuery(EQ_ROCK, levels);
  EXPECT_EQ(std::vector<int>(levels, levels + 10),
            std::vector<int>(EqValue[EQ_ROCK], EqValue[EQ_ROCK] + 10));
  // The list points to the device host, and that one to the settings. Both are locals, so the list
  // has to go before the settings are closed and the test returns.
  list.reset();
  settings.uninitialize();
}

}  // namespace
}  // namespace zelio
