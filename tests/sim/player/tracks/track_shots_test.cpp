// The track, sound and system screens end to end: the scripts beside this file run headless
// in player-sim on the cards make-cards.sh makes, one player start each; their screenshots
// are read against the resource images and each other, and the log, the databases, the card
// and the captured output show what the screens did.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../player_shots.h"
#include "AudioMeasure.h"

namespace zelio::test {
namespace {

namespace fs = std::filesystem;

constexpr int kTitleBar = 72;

// Pixels of `colour` (each channel within `tolerance`) in [left, right) x [top, bottom).
int countColour(const ShotPixels& shot, uint32_t colour, int left, int top, int right,
                int bottom, int tolerance = 0) {
  const auto near = [tolerance](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
          tolerance) {
        return false;
      }
    }
    return true;
  };
  int count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) count += near(pixelAt(shot, x, y), colour) ? 1 : 0;
  }
  return count;
}

// The halves of the card's wallpaper.png (ffmpeg's colour conversion moves them a little
// from the 0x2040C0 and 0xE0C020 it was asked for).
constexpr uint32_t kWallpaperTop = 0x2040C0;
constexpr uint32_t kWallpaperBottom = 0xE0C020;
constexpr int kWallpaperTolerance = 4;

// Pixels brighter than a dark background (text, icons) in [left, right) x [top, bottom).
int countLit(const ShotPixels& shot, int left, int top, int right, int bottom) {
  int lit = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const uint32_t p = pixelAt(shot, x, y);
      lit += ((p >> 16) & 0xFF) > 0x90 || ((p >> 8) & 0xFF) > 0x90 || (p & 0xFF) > 0x90 ? 1 : 0;
    }
  }
  return lit;
}

// The PCM bytes of a WAV file's data chunk (empty when there is none).
std::string wavData(const std::string& path) {
  const std::string bytes = readText(path);
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const auto word = [&bytes](size_t from) {
      uint32_t value = 0;
      for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[from + i]);
      return value;
    };
    const uint32_t size = word(at + 4);
    if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, size);
    at += 8 + size + (size & 1);
  }
  return "";
}

class TrackShotsTest : public PlayerSimScriptTest {
 protected:
  TrackShotsTest() : PlayerSimScriptTest(ZELIO_SOURCE_DIR "/tests/sim/player/tracks") {}
  std::string tone(const std::string& file) const {
    return mRoot + "/sim/cards/tones/Road Tones/" + file;
  }
  // Where `later` comes after `earlier` in the player's log (both present).
  bool logOrder(const std::string& earlier, const std::string& later) const {
    const std::string log = readText(logPath());
    const size_t first = log.find(earlier);
    return first != std::string::npos && log.find(later, first) != std::string::npos;
  }
};

// The tile images of the pop-ups, drawn 45 pixels inside a tile's inner rectangle.
struct Tile {
  int left, top, image;
};

TEST_F(TrackShotsTest, TrackAndPlaylistScreens) {
  ASSERT_EQ(runScript("tracks"), 0) << mOutput;

  // The track pop-up: play, information, add, delete.
  const ShotPixels options = shot("03-track-options");
  for (const Tile& tile : {Tile{76, 236, 2056}, Tile{248, 236, 2041}, Tile{76, 408, 2029},
                           Tile{248, 408, 2037}}) {
    EXPECT_GT(matchImage(options, tile.image, tile.left + 46, tile.top + 46).share(), 0.9)
        << tile.image;
  }

  // Information: the playing track shows its rate, depth and bit rate, the other one a
  // blank after each key; both last a minute.
  const ShotPixels current = shot("02-info-current");
  const ShotPixels other = shot("04-info-not-current");
  EXPECT_EQ(countChanged(current, other, 197, 106, 477, 126), 0) << "duration";
  for (const int y : {140, 174, 208}) {
    const int keyOnly = countLit(other, 197, y, 477, y + 20);
    EXPECT_GT(keyOnly, 20) << "the key at y " << y;
    EXPECT_GT(countLit(current, 197, y, 477, y + 20), keyOnly + 30) << "the value at y " << y;
  }
  EXPECT_GT(countLit(other, 31, 280, 311, 300), 50) << "file name";
  EXPECT_GT(countChanged(current, other, 31, 280, 311, 300), 30) << "file name";

  // The playing Tone A deleted (YES): stopped, gone from the list, the playing list, the
  // library and the card. Tone B's question answered NO keeps it.
  EXPECT_EQ(pixelAt(shot("05-delete-question"), 32 + 205, 200 + 300 - 40), 0x525252u);
  EXPECT_TRUE(logOrder("reuslt=2", "stop() success!"));
  EXPECT_FALSE(fs::exists(tone("01 Tone A.wav")));
  EXPECT_EQ(query("/data/zelio.db", "select count(*) from music where path like '%Tone A.wav';"),
            "0\n");
  const ShotPixels all = shot("01-all-tracks");
  const ShotPixels deleted = shot("06-deleted-playing");
  const int lastRow = kTitleBar + 5 * 110;
  EXPECT_GT(countLit(all, 0, lastRow, 480, lastRow + 110), 300) << "six rows before";
  EXPECT_EQ(countLit(deleted, 0, lastRow, 480, lastRow + 110), 0) << "five after";
  EXPECT_EQ(countChanged(deleted, shot("07-kept-after-no"), 0, kTitleBar, 480, 800), 0);
  const ShotPixels playing = shot("08-playing-list");
  EXPECT_GT(countLit(playing, 0, lastRow - 110, 480, lastRow), 300);
  EXPECT_EQ(countLit(playing, 0, lastRow, 480, lastRow + 110), 0) << "five in the playing list";
  EXPECT_TRUE(fs::exists(tone("02 Tone B.flac")));

  // Road, imported from the card, exported: the folder made, one path a line, CR LF.
  EXPECT_EQ(readText(mRoot + "/sim/cards/tones/m3u/Road.m3u"),
            "/mnt/external_sd/Road Tones/02 Tone B.flac\r\n"
            "/mnt/external_sd/Road Tones/03 Tone C.wav\r\n"
            "/mnt/external_sd/Road Tones/04 Tone D.flac\r\n");
  // Tone B deleted inside Road: out of Road, still in the library and on the card.
  EXPECT_EQ(query("/data/zelio.db",
                  "select t.name from playlistmem m join music t on t.md5 = m.audio_md5 "
                  "where m.playlist_id = (select _id from playlist where name = 'Road') "
                  "order by t.name;"),
            "03 Tone C.wav\n04 Tone D.flac\n");
  EXPECT_EQ(query("/data/zelio.db", "select count(*) from music where path like '%Tone B.flac';"),
            "1\n");
  EXPECT_TRUE(fs::exists(tone("02 Tone B.flac")));

  // The chooser: the new-playlist tile (images 2054 and 2057) last, after 1, 7 and 8
  // playlists; at 9 tiles it makes none. Then Playlist1 got Tone C.
  const auto placeholderAt = [](const ShotPixels& shot, int tile) {
    return matchImage(shot, 2054, 160 * (tile % 3) + 21, kTitleBar + 160 * (tile / 3) + 16)
        .share();
  };
  EXPECT_GT(placeholderAt(shot("14-chooser-2-tiles"), 1), 0.9);
  const ShotPixels eight = shot("15-chooser-8-tiles");
  const ShotPixels nine = shot("16-chooser-9-tiles");
  EXPECT_GT(placeholderAt(eight, 7), 0.9);
  EXPECT_GT(placeholderAt(nine, 8), 0.9);
  EXPECT_LT(placeholderAt(nine, 7), 0.5);
  EXPECT_EQ(countChanged(nine, shot("17-chooser-still-9-tiles"), 0, 0, 480, 800), 0);
  EXPECT_EQ(query("/data/zelio.db", "select count(*) from playlist;"), "8\n");
  EXPECT_EQ(query("/data/zelio.db",
                  "select t.name from playlistmem m join music t on t.md5 = m.audio_md5 "
                  "where m.playlist_id = (select _id from playlist where name = 'Playlist1');"),
            "03 Tone C.wav\n");
}

TEST_F(TrackShotsTest, EqualiserAndBalanceScreens) {
  const std::string capture = mTemp.path() + "/capture.wav";
  ASSERT_EQ(runScriptCapturing("sound", capture), 0) << mOutput;

  // Off: presets, reset and a slider drag changed nothing on the screen.
  const ShotPixels off = shot("02-eq-off");
  EXPECT_EQ(countChanged(off, shot("03-eq-off-touched"), 0, kTitleBar, 480, 800), 0);
  const ShotPixels classic = shot("04-eq-classic");
  EXPECT_GT(countChanged(off, classic, 0, kTitleBar, 480, 800), 5000) << "switched on";
  // Band 0 of Classic: its slider and level label at +5, the same on the next visit, and
  // reset shows Classic's own 3 again.
  const auto band = [](int i) { return 13 + 46 * i; };
  const ShotPixels plus5 = shot("05-classic-band0-plus5");
  EXPECT_GT(countChanged(classic, plus5, band(0), 215, band(0) + 41, 705), 50);
  EXPECT_EQ(countChanged(classic, plus5, band(1), 215, 480, 705), 0) << "the other bands";
  EXPECT_EQ(countChanged(plus5, shot("06-classic-next-visit"), band(0), 215, band(0) + 41, 705),
            0);
  const ShotPixels reset = shot("07-classic-reset");
  EXPECT_EQ(countChanged(classic, reset, 0, 215, 480, 705), 0);
  EXPECT_GT(countChanged(reset, shot("08-classic-band9-minus6"), band(9), 215, band(9) + 41, 705),
            50);

  // Every change stored: Classic chosen, on, band 0 back at 3, band 9 at -6.
  EXPECT_EQ(query("/data/zeliosetting.db", "select value from settings where _id in (5, 6);"),
            "1\n1\n");
  EXPECT_EQ(query("/data/zeliosetting.db", "select * from eqdata where _id = 1;"),
            "1|3|1|0|-2|-4|-4|-2|0|1|-6\n");
  // ... while on the line output the engine got none of them: until the pause, the output
  // is Tone A's own samples.
  const std::string heard = wavData(capture);
  const std::string source = wavData(tone("01 Tone A.wav"));
  ASSERT_GT(heard.size(), 44100u * 4 * 2) << "at least two seconds";
  ASSERT_LE(heard.size(), source.size());
  EXPECT_TRUE(heard == source.substr(0, heard.size())) << "the output differs from the file";

  // The balance: -10 orange, +10 blue, 0 white, each with its thumb image.
  struct Case {
    const char* name;
    uint32_t colour;
    int thumbLeft, thumb;
  };
  for (const Case& c : {Case{"09-balance-left", 0xFFAA00, 29, 1976},
                        Case{"10-balance-right", 0x0000FF, 431, 1986},
                        Case{"11-balance-centre", 0xFFFFFF, 230, 1975}}) {
    const ShotPixels balance = shot(c.name);
    EXPECT_GT(countColour(balance, c.colour, 0, 178, 480, 286), 300) << c.name;
    EXPECT_GT(matchImage(balance, c.thumb, c.thumbLeft, 312).share(), 0.8) << c.name;
  }
  EXPECT_EQ(query("/data/zelio/system.db", "select content from zelio where name = "
                                           "'system_lr_balance';"),
            "0\n");
}

TEST_F(TrackShotsTest, SystemScreens) {
  ASSERT_EQ(runScript("system"), 0) << mOutput;

  // The language list left by back: language 0 (English) on the now-playing screen; later
  // language 1 redraws every screen: texts change, pictures stay.
  const ShotPixels english = shot("02-now-playing-language-0");
  const ShotPixels chinese = shot("23-usb-disconnected");
  EXPECT_GT(countChanged(english, chinese, 0, 495, 480, 545), 200) << "no music playing";
  EXPECT_EQ(countChanged(english, chinese, 0, 60, 480, 420), 0) << "the cover";
  EXPECT_GT(countChanged(shot("03-settings-language-0"), shot("14-settings-language-1"), 0, 0, 480,
                         800),
            500);
  EXPECT_GT(countChanged(shot("04-eq-language-0"), shot("15-eq-language-1"), 0, 0, 480, 200), 300);
  EXPECT_GT(countChanged(shot("05-advanced"), shot("13-advanced-language-1"), 0, 0, 480, 800),
            500);
  EXPECT_EQ(query("/data/zelio/system.db",
                  "select content from zelio where name = 'system_language_id';"),
            "1\n");

  // Wallpapers: three without the card's picture, four with it; the user picture chosen is
  // drawn behind the screens, and once the card is gone the default picture is back.
  EXPECT_EQ(logCount("count=3"), 2);
  EXPECT_EQ(logCount("count=4"), 1);
  const ShotPixels withCard = shot("08-wallpapers-4-scrolled");
  EXPECT_GT(countColour(withCard, kWallpaperTop, 300, 480, 480, 580, kWallpaperTolerance), 5000)
      << "its thumbnail";
  // (The option list's rows cover most of it.)
  struct Shown {
    const char* name;
    int pixels;
  };
  for (const Shown& screen :
       {Shown{"09-user-wallpaper", 480 * 800 / 5}, Shown{"10-advanced-user-wallpaper", 20000}}) {
    const ShotPixels user = shot(screen.name);
    EXPECT_GT(countColour(user, kWallpaperTop, 0, 0, 480, 400, kWallpaperTolerance) +
                  countColour(user, kWallpaperBottom, 0, 400, 480, 800, kWallpaperTolerance),
              screen.pixels)
        << screen.name;
  }
  const ShotPixels before = shot("06-wallpapers-3");
  const ShotPixels gone = shot("11-wallpaper-gone");
  EXPECT_EQ(countChanged(before, gone, 0, 0, 480, 800), 0);
  EXPECT_GT(matchImage(gone, 2314, 0, 0, 130, 330).share(), 0.5);
  EXPECT_EQ(query("/data/zelio/system.db",
                  "select content from zelio where name = 'system_wallper_id';"),
            "0\n");

  // The system information: the four lines with their values.
  EXPECT_GT(countLit(shot("16-system-info"), 46, 122, 480, 296), 1000);

  // The recovery question stays open for touches beside its buttons and outside it; a
  // press that went down on NO and NO itself both answer NO, and nothing is written.
  const ShotPixels question = shot("17-recovery-question");
  EXPECT_EQ(pixelAt(question, 32 + 205, 200 + 300 - 40), 0x525252u);
  EXPECT_EQ(countChanged(question, shot("18-recovery-still-open"), 0, 0, 480, 800), 0);
  for (const char* name : {"19-recovery-no-slid", "20-recovery-no"}) {
    EXPECT_NE(pixelAt(shot(name), 32 + 205, 200 + 300 - 40), 0x525252u) << name;
  }
  EXPECT_EQ(logCount("reuslt=3"), 2);
  EXPECT_EQ(logCount("reuslt=2"), 0);
  EXPECT_FALSE(fs::exists(mRoot + "/cache/recovery/command"));

  // USB: card-reader mode ignores touches; the DAC screen ignores touches that go down
  // outside y 601 to 699 and goes back to the player for one inside.
  const ShotPixels reader = shot("21-card-reader");
  EXPECT_GT(countLit(reader, 0, 300, 480, 500), 1000) << "Card Reader";
  EXPECT_EQ(countChanged(reader, shot("22-card-reader-touched"), 0, 0, 480, 800), 0);
  const ShotPixels dac = shot("25-usb-dac");
  EXPECT_EQ(pixelAt(dac, 25, 610), 0x0F0F0Fu) << "the box of the way back";
  EXPECT_EQ(countChanged(dac, shot("26-usb-dac-touched"), 0, 0, 480, 800), 0);
  EXPECT_GT(countChanged(dac, shot("27-back-to-player"), 0, 0, 480, 800), 10000);
  EXPECT_TRUE(logOrder("set usb hifi", "set usb mass_storage"));
}

}  // namespace
}  // namespace zelio::test
