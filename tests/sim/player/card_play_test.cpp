// The player end to end in player-sim: the demo card put into the external slot, the
// question answered yes, the progress, the scan's end; then its tracks play from the
// folder browser with their covers (embedded, folder picture, none), texts and format, and
// the library holds their tags and CUE marks. A card full of broken and zero-length files
// is scanned without a crash or a hang, each bad file named in the log.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "player_shots.h"

namespace zelio::test {
namespace {

namespace fs = std::filesystem;


// The first start with the language chosen, the card CARD inserted and its question
// answered yes, up to the scan's end.
std::string scanCard(const std::string& card) {
  return R"(expect-log "main#####################" 30000
settle 500 20000
tap 240 127
expect-log "index=0"
settle
card insert 2 )" + card + R"(
expect-log "sdcard arrive"
settle
screenshot question
tap 133 460
expect-log "showMediaScannerView" 10000
screenshot progress
expect-log "sendMsgEnd:dismissView MediaScannerView,Time:[0-9]+ms" 60000
settle
screenshot scanned
)";
}

// The y of list row `row` below the 72-pixel title bar (rows of 110 pixels).
std::string rowY(int row) { return std::to_string(72 + row * 110 + 55); }

// The folder browser at the external card's root folder: the first time from the library
// menu's folder tile; later the swipe brings the browser back at the folder it showed,
// `depth` levels below the card's root, and its back button climbs up.
std::string openCardRoot(int depth) {
  std::string script = "swipe 60 240 380 240 200\nsettle\n";
  if (depth < 0) return script + "tap 352 362\nsettle\ntap 240 " + rowY(0) + "\nsettle\n";
  for (int level = 0; level < depth; ++level) script += "tap 30 36\nsettle\n";
  return script;
}

// From the card's root folder: folder `folderRow` (and its first subfolder when `album`),
// then its file `fileRow` plays; screenshot NAME of the now-playing screen.
std::string playFile(int folderRow, bool album, int fileRow, const std::string& name) {
  return "tap 240 " + rowY(folderRow) + "\nsettle\n" +
         (album ? "tap 240 " + rowY(0) + "\nsettle\n" : "") + "tap 240 " + rowY(fileRow) +
         "\nexpect-log \"start\\\\(\\\\) success!\" 10000\nwait 1500\nsettle 300 5000\n"
         "screenshot " +
         name + "\n";
}

class CardPlayTest : public PlayerSimTest {
 protected:
  // Rows of the library as "a|b|..." lines.
  std::string query(const std::string& sql) { return PlayerSimTest::query("/data/zelio.db", sql); }
};

TEST_F(CardPlayTest, TheDemoCardIsScannedAndItsTracksPlayWithCoverTextsAndFormat) {
  // Folders of the card root: Frozen Bubble (0), Maxstack (1), Michael Kievernagel (2); the
  // last two hold one album folder each.
  const int result = runPlayer(
      scanCard("sim/cards/demo") + openCardRoot(-1) + playFile(1, true, 5, "wav") +
      openCardRoot(2) + playFile(0, false, 0, "nocover") + openCardRoot(1) +
      playFile(2, true, 0, "cue") + openCardRoot(2) + playFile(1, true, 1, "flac24") + "quit\n");
  ASSERT_EQ(result, 0) << mOutput;

  // The question, the progress (its start and end lines came in order: the script waited
  // for them; a scan this small may end before its frame), then the screen alone again.
  EXPECT_EQ(pixelAt(shot("question"), 32 + 205, 200 + 300 - 40), 0x525252u);
  EXPECT_EQ(matchImage(shot("scanned"), kDefaultCover, 0, 0, kStatusBarHeight, kCoverSize).share(),
            1.0);

  // The library: every track with its tags, the CUE sheet as three tracks with their marks,
  // the covers found the three ways.
  EXPECT_EQ(query("select count(*) from music;"), "10\n");
  EXPECT_EQ(query("select title, artist, album, genre from music where path like "
                  "'%Through Space.wav';"),
            "Through Space|Maxstack|Endgame: Singularity|Soundtrack\n");
  EXPECT_EQ(query("select title, cueStart from music where isCue = 1 order by cueStart;"),
            "Frontiers|0\nMachine Wars|35000\nTime to Strike|70000\n");
  EXPECT_EQ(query("select coverimg_path from music where path like '%Through Space.wav';"),
            "/mnt/external_sd/Maxstack/Endgame Singularity/folder.jpg\n");
  EXPECT_EQ(query("select coverimg_path, img_path like '/data/.album_img/%' from music where "
                  "path like '%Awakening.flac';"),
            "(null)|1\n");
  EXPECT_EQ(query("select img_path from music where path like '%Frozen Bubble Theme.mp3';"),
            "(null)\n");

  // On screen: the folder picture of the WAV track, the default cover of the MP3 without
  // one, the drawn cover of the CUE album; each with its own texts and format line.
  const ShotPixels wav = shot("wav");
  const ShotPixels nocover = shot("nocover");
  const ShotPixels cue = shot("cue");
  const ShotPixels flac24 = shot("flac24");
  EXPECT_GT(countGreen(wav, 0, kStatusBarHeight, 480, kCoverSize), 480 * 200);
  EXPECT_EQ(matchImage(nocover, kDefaultCover, 0, 0, kStatusBarHeight, kCoverSize).share(), 1.0);
  EXPECT_LT(matchImage(cue, kDefaultCover, 0, 0, kStatusBarHeight, kCoverSize).share(), 0.1);
  EXPECT_LT(countGreen(cue, 0, kStatusBarHeight, 480, kCoverSize), 480 * 20);
  for (const ShotPixels* other : {&nocover, &cue, &flac24}) {
    EXPECT_GT(countChanged(wav, *other, 8, 495, 478, 545), 100) << "title line";
  }
  // The format line: 16 bit / 44.1 kHz for the WAV and the MP3 (the same text), 24 bit /
  // 48 kHz for the second FLAC.
  EXPECT_EQ(countChanged(wav, nocover, 180, 666, 300, 686), 0);
  EXPECT_GT(countChanged(wav, flac24, 180, 666, 300, 686), 20);
  EXPECT_GE(logCount("PlayingView::updateAudioInfo end"), 4);
}

TEST_F(CardPlayTest, ACardOfBrokenAndEmptyFilesIsScannedWithoutACrash) {
  const fs::path card = fs::path(mRoot) / "sim/cards/broken";
  fs::create_directories(card / "album");
  const auto write = [&card](const std::string& name, const std::string& bytes) {
    std::ofstream(card / name, std::ios::binary) << bytes;
  };
  std::string noise;
  for (int i = 0; i < 20000; ++i) noise += static_cast<char>((i * 7919) >> 3);
  for (const char* empty : {"empty.mp3", "empty.flac", "empty.wav", "empty.ogg", "empty.m4a"}) {
    write(empty, "");
  }
  write("noise.flac", noise);
  write("noise.mp3", noise);
  write("text.m4a", "this is no audio file\n");
  write("header.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
  write("cover.jpg", noise.substr(0, 500));
  write("album/album.flac", "fLaC");
  write("album/album.cue", "TRACK 01 AUDIO\r\nTITLE\r\nINDEX 01 xx\r\n");
  write("empty.cue", "");
  const int result = runPlayer(scanCard("sim/cards/broken") + "key 161\nsettle\nkey 162\n" +
                               "settle\nscreenshot after\nquit\n");
  ASSERT_EQ(result, 0) << mOutput;
  EXPECT_EQ(logCount("sendMsgEnd:dismissView MediaScannerView"), 1);
  for (const char* file : {"empty.mp3", "empty.flac", "noise.flac", "text.m4a", "header.wav"}) {
    EXPECT_GE(logCount(std::string("/mnt/external_sd/") + file), 1) << file;
  }
  EXPECT_GE(logCount("Cannot open file") + logCount("Cannot find stream information"), 5);
  // Nothing playable: the screen stays on the default cover.
  EXPECT_EQ(matchImage(shot("after"), kDefaultCover, 0, 0, kStatusBarHeight, kCoverSize).share(),
            1.0);
}

}  // namespace
}  // namespace zelio::test
