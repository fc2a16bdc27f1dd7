// A CUE album played through the whole player in-process, measured at the engine's capture
// sink: one FLAC file split by its sheet into three tracks, then another file. The tracks
// of the sheet join as their file does (each ends at the next one's mark, the next goes on
// without a seek), the last one plays to the file's end, and the capture equals the ffmpeg
// tool's decode of the two files sample for sample, with gapless on and off.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AudioMeasure.h"
#include "../../../../platform/omxal/EngineTestSupport.h"
#include "LogCapture.h"
#include "PlayerFixture.h"
#include "player/library/mediaprovider.h"
#include "player/playback/playlist.h"

namespace zelio {
namespace {

class CueAlbumMeasuredTest : public test::PlayerTest {
 protected:
  // The card: album.flac (12 s of noise, its sheet marks at 0, 4 and 8 s) and b.flac (2 s).
  void makeCard() {
    insertCard(2);
    const std::string folder = cardFolder(2) + "/live";
    mAlbum = folder + "/album.flac";
    mAfter = folder + "/b.flac";
    ASSERT_EQ(omxal::test::runProgram({"mkdir", "-p", folder}), 0);
    omxal::test::makeAudio(mAlbum, "anoisesrc=d=12:c=pink:r=44100:a=0.3:seed=7",
                           {"-ac", "2", "-c:a", "flac", "-sample_fmt", "s16"});
    omxal::test::makeAudio(mAfter, "sine=frequency=700:duration=2:sample_rate=44100",
                           {"-ac", "2", "-c:a", "flac", "-sample_fmt", "s16"});
    std::string sheet = "PERFORMER \"Live\"\r\nTITLE \"Live\"\r\nFILE \"album.flac\" WAVE\r\n";
    const char* marks[] = {"00:00:00", "00:04:00", "00:08:00"};
    for (int i = 0; i < 3; ++i) {
      sheet += "  TRACK 0" + std::to_string(i + 1) + " AUDIO\r\n    TITLE \"Part " +
               std::to_string(i + 1) + "\"\r\n    INDEX 01 " + marks[i] + "\r\n";
    }
    writeCardFile(2, "live/album.cue", sheet);
  }
  // The library in file order (the sheet's tracks by their marks), played from the first.
  void playAll(int gaplessMs) {
    ArrayMediaInfo library;
    ASSERT_EQ(gmediaprovider.queryMusicArray("order by path, cuestart", &library), 4);
    gPlaylist->setGaplessTime(gaplessMs);
    // The line output: every track starts at the full line level (the codec's level at
    // 0 dB), without the equaliser, so the samples pass unchanged.
    std::ofstream(root() + "/sys/class/switch/h2w/state") << "2\n";
    gPlaylist->AudioEqualizerEnable(false);
    gPlaylist->clearAllSong();
    gPlaylist->addArrayItem(library);
    gPlaylist->moveToPosition(0);
    gPlaylist->startPlay();
    ASSERT_TRUE(pumpUntil([] { return gPlaylist->getPlayingItem() != nullptr &&
                                      gPlaylist->mCurrent == 3; }, 60000));
    ASSERT_TRUE(pumpUntil([] { return gPlaylist->isPlaying() == 0; }, 60000));
  }
  std::string mAlbum, mAfter;
};

TEST_F(CueAlbumMeasuredTest, TheCaptureOfTheAlbumPlayedThroughIsItsFilesDecode) {
  setNote("system_language_id", 0);
  makeCard();
  startOnNowPlaying();
  scanCard(2);
  const std::vector<int32_t> album =
      test::samplesOf(omxal::test::decodeWithTool(mAlbum, root() + "/album.raw"), 0, 16);
  const std::vector<int32_t> after =
      test::samplesOf(omxal::test::decodeWithTool(mAfter, root() + "/after.raw"), 0, 16);
  std::vector<int32_t> want = album;
  want.insert(want.end(), after.begin(), after.end());
  ASSERT_GT(album.size(), 12u * 44100 * 2 - 100);

  for (int gapless : {0, 5000}) {
    SCOPED_TRACE(gapless ? "gapless on" : "gapless off");
    const std::string capture = root() + "/capture" + std::to_string(gapless) + ".wav";
    test::LogCapture log;
    {
      const test::SinkEnvironment sink("capture:" + capture, "2");
      playAll(gapless);
    }
    EXPECT_TRUE(log.contains("goes on at")) << "the joins without a seek";
    EXPECT_FALSE(log.contains("seek success **************")) << "no jump inside the file";
    const test::Pcm pcm = test::readCapture(capture);
    ASSERT_EQ(pcm.channels, 2);
    ASSERT_EQ(pcm.rate, 44100);
    EXPECT_EQ(pcm.samples.size(), want.size());
    size_t first = 0;
    while (first < std::min(pcm.samples.size(), want.size()) && pcm.samples[first] == want[first])
      ++first;
    EXPECT_EQ(first, want.size()) << "first difference at frame " << first / 2 << " of "
                                  << want.size() / 2 << " (the album's " << album.size() / 2
                                  << ")";
  }
}

}  // namespace
}  // namespace zelio
