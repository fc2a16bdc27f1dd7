// The headless tour of ./scripts/run (sim/tour/tour.sim) as a test: it must end by itself
// with success, and its screenshots show each step: the first start and the card's scan,
// playback from the folder browser with next, previous and a seek; the library's albums
// (list and cover grid) with a CUE track played, a track's options and information, an
// album added to a new playlist and that playlist exported to the card, artists and a
// genre each playing; the settings (gapless, equaliser, balance, language, brightness and
// wallpaper); the pull-down panel's random play; USB in card-reader and USB DAC mode; the
// volume overlay, the power-off picture and the restart that comes back to the same track.
// The contact sheet script lays them all out.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "player_shots.h"

namespace zelio::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPowerOffPicture = 2316;
constexpr int kVolumeDial = 2292;
constexpr int kSecondWallpaper = 2296;

// A rectangle [left, right) x [top, bottom) of the screen.
struct Area {
  int left, top, right, bottom;
};

// Pixels of `area` whose colour is exactly `colour`.
int countColour(const ShotPixels& shot, Area area, uint32_t colour) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) count += pixelAt(shot, x, y) == colour;
  }
  return count;
}

// Pixels of `area` light in every channel (white text).
int countLight(const ShotPixels& shot, Area area) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const uint32_t p = pixelAt(shot, x, y);
      count += ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0;
    }
  }
  return count;
}

// The text part of list row `row` (rows of 110 pixels below the 72-pixel title bar).
Area rowText(int row) { return {110, 72 + row * 110 + 15, 480, 72 + row * 110 + 95}; }

int changedIn(const ShotPixels& a, const ShotPixels& b, Area area) {
  return countChanged(a, b, area.left, area.top, area.right, area.bottom);
}

class TourTest : public PlayerSimTest {
 protected:
  std::string note(const std::string& name) {
    return query("/data/zelio/system.db", "select content from zelio where name = '" + name + "';");
  }
};

TEST_F(TourTest, EndsByItselfThroughEveryStep) {
  const std::string tour = readText(ZELIO_SOURCE_DIR "/sim/tour/tour.sim");
  ASSERT_FALSE(tour.empty());
  ASSERT_EQ(runPlayer(tour), 0) << mOutput;

  // The first start shows the language list, not the now-playing screen's default cover.
  const ShotPixels first = shot("01-first-start");
  EXPECT_LT(matchImage(first, kDefaultCover, 0, 0, kStatusBarHeight, kCoverSize).share(), 0.5);
  // After the choice: now playing, nothing to play, the default cover under the status bar.
  const ShotPixels empty = shot("02-now-playing-empty");
  EXPECT_EQ(matchImage(empty, kDefaultCover, 0, 0, kStatusBarHeight, kCoverSize).share(), 1.0);
  // The card question: its frame lines over the now-playing screen.
  const ShotPixels question = shot("03-card-question");
  EXPECT_EQ(pixelAt(question, 32 + 205, 200 + 300 - 40), 0x525252u) << "the buttons' divider";
  EXPECT_GT(countChanged(empty, question, 32, 200, 448, 500), 416 * 300 / 2);

  // Playing the album: its drawn cover replaces the default one; next and previous change
  // the track (the title lines), the seek moves the seek bar.
  const ShotPixels playing = shot("08-playing");
  EXPECT_GT(countGreen(playing, 0, kStatusBarHeight, 480, kCoverSize), 480 * 200);
  const ShotPixels next = shot("09-next");
  const ShotPixels previous = shot("10-previous");
  EXPECT_GT(countChanged(playing, next, 8, 495, 478, 620), 200) << "title, artist, album";
  EXPECT_EQ(countChanged(playing, previous, 8, 495, 478, 545), 0) << "back to the first title";
  const ShotPixels seek = shot("11-seek");
  EXPECT_GT(countChanged(previous, seek, 30, 610, 450, 666), 50) << "the seek bar moved";

  // Resource images where the screens draw them, opaque pixels unchanged.
  struct Placed {
    const char* shot;
    int id;
    int x, y;
    const char* what;
  };
  for (const Placed& p : {
           Placed{"12-albums", 2043, 0, 72 + 2 * 110 + 5, "third album's default thumbnail"},
           Placed{"13-album-grid", 2063, 14, 72 + 240 + 11, "third cell's default cover"},
           Placed{"22-artists", 2044, 14, 72 + 11, "artist row icon"},
           Placed{"22-artists", 2044, 14, 72 + 2 * 110 + 11, "third artist row icon"},
           Placed{"24-genres", 2047, 0, 72 + 1, "genre row icon"},
           Placed{"24-genres", 2047, 0, 72 + 110 + 1, "second genre row icon"},
           Placed{"16-track-options", 2056, 77 + 45, 237 + 45, "play tile"},
           Placed{"16-track-options", 2041, 249 + 45, 237 + 45, "information tile"},
           Placed{"16-track-options", 2029, 77 + 45, 409 + 45, "add tile"},
           Placed{"16-track-options", 2037, 249 + 45, 409 + 45, "delete tile"},
           Placed{"18-album-options", 2056, 77 + 45, 237 + 45 + 90, "group play tile"},
           Placed{"18-album-options", 2029, 249 + 45, 237 + 45, "group add tile"},
           Placed{"19-new-playlist", 2053, 22, 72 + 17, "the new playlist's tile"},
           Placed{"19-new-playlist", 2057, 160 + 21, 72 + 16, "the tile that makes one, after it"},
           Placed{"20-playlists", 2053, 22, 72 + 17, "the playlist's tile in the library"},
           Placed{"21-playlist-options", 2039, 249 + 45, 237 + 45, "export tile"},
           Placed{"26-settings-menu", 2118, 245 + 75, 31 + 52, "equaliser tile"},
           Placed{"34-panel", 2024, 266, 326, "random, not chosen yet"},
           Placed{"35-random", 2081, 400, 567, "play-mode button: random"},
           Placed{"38-back-to-player", 2097, 190, 698, "play button: stopped"},
       }) {
    EXPECT_GT(matchImage(shot(p.shot), p.id, p.x, p.y).share(), 0.95) << p.shot << ": " << p.what;
  }

  // Albums: the playing album's name in blue in the list and in the grid; the CUE album's
  // three tracks, the second playing with the folder picture.
  EXPECT_GT(countColour(shot("12-albums"), rowText(1), 0x0000FF), 100) << "playing album";
  EXPECT_GT(countColour(shot("13-album-grid"), {240, 72, 480, 312}, 0x0000FF), 100);
  const ShotPixels albumTracks = shot("14-album-tracks");
  for (int row = 0; row < 3; ++row) EXPECT_GT(countLight(albumTracks, rowText(row)), 100) << row;
  EXPECT_EQ(countLight(albumTracks, rowText(3)), 0);
  const ShotPixels albumPlaying = shot("15-album-playing");
  EXPECT_LT(matchImage(albumPlaying, kDefaultCover, 0, 0, kStatusBarHeight, kCoverSize).share(),
            0.1);
  EXPECT_LT(countGreen(albumPlaying, 0, kStatusBarHeight, 480, kCoverSize), 480 * 20);
  // Artists and genres: each played track has its own title; the genre's track has no
  // cover at all.
  const ShotPixels artistPlaying = shot("23-artist-playing");
  const ShotPixels genrePlaying = shot("25-genre-playing");
  EXPECT_GT(countGreen(artistPlaying, 0, kStatusBarHeight, 480, kCoverSize), 480 * 200);
  EXPECT_EQ(matchImage(genrePlaying, kDefaultCover, 0, 0, kStatusBarHeight, kCoverSize).share(),
            1.0);
  for (const ShotPixels* other : {&playing, &next, &albumPlaying, &genrePlaying}) {
    EXPECT_GT(countChanged(artistPlaying, *other, 8, 495, 478, 545), 100) << "title line";
  }

  // The information of the playing track: its album's picture, and beside the keys of the
  // rate, depth and bit rate (x 197 to 477; the keys end before x 300) their values.
  const ShotPixels info = shot("17-track-info");
  EXPECT_LT(matchImage(info, 2033, 31, 98).share(), 0.5) << "default cover";
  EXPECT_EQ(logCount("show playing music info."), 1);
  for (int top : {140, 174, 208}) {
    int ink = 0;
    for (int y = top; y < top + 20; ++y) {
      for (int x = 300; x < 477; ++x) ink += ((pixelAt(info, x, y) >> 8) & 0xff) > 0x40 ? 1 : 0;
    }
    EXPECT_GT(ink, 20) << "the value at y " << top;
  }
  // The new playlist holds the album's six tracks, exported one path a line with CR LF.
  EXPECT_EQ(query("/data/zelio.db", "select name from playlist;"), "Playlist1\n");
  EXPECT_EQ(query("/data/zelio.db", "select count(*) from playlistmem;"), "6\n");
  const std::string m3u = readText(mRoot + "/sim/cards/demo/m3u/Playlist1.m3u");
  for (const char* file : {"01 Awakening.flac", "02 Coherence.flac", "03 Inevitable.mp3",
                           "04 Nebula.m4a", "05 Orbital Elevator.ogg", "06 Through Space.wav"}) {
    EXPECT_NE(m3u.find(std::string("/mnt/external_sd/Maxstack/Endgame Singularity/") + file +
                       "\r\n"),
              std::string::npos)
        << file << " in\n" << m3u;
  }
  EXPECT_EQ(std::count(m3u.begin(), m3u.end(), '\n'), 6);
  EXPECT_EQ(std::count(m3u.begin(), m3u.end(), '\r'), 6);

  // Settings, stored: gapless on, the equaliser on with Rock (preset 4), the balance to the
  // left, the second wallpaper, the brightness raised, English again after Chinese.
  EXPECT_EQ(note("system_gapless"), "5000\n");
  EXPECT_EQ(query("/data/zeliosetting.db", "select value from settings where _id in (5, 6) "
                                           "order by _id;"),
            "4\n1\n");
  EXPECT_EQ(note("system_lr_balance").substr(0, 1), "-");
  EXPECT_EQ(note("system_wallper_id"), "2296\n");
  EXPECT_EQ(note("system_language_id"), "0\n");
  // On screen: the Rock button marked, the balance's value in orange, the wallpaper behind
  // the brightness screen, the language list's title and the advanced rows in Chinese (the
  // icons unchanged).
  EXPECT_GT(countColour(shot("28-equaliser-rock"), {213, 151, 323, 207}, 0x0000FF), 20);
  EXPECT_GT(countColour(shot("29-balance"), {0, 178, 480, 286}, 0xFFAA00), 200);
  EXPECT_GT(matchImage(shot("33-brightness-wallpaper"), kSecondWallpaper, 0, 0, 200, 320).share(),
            0.5);
  const ShotPixels advanced = shot("30-advanced");
  const ShotPixels advancedChinese = shot("32-advanced-chinese");
  EXPECT_GT(changedIn(first, shot("31-language-chinese"), {90, 0, 390, 72}), 100) << "title";
  EXPECT_GT(changedIn(advanced, advancedChinese, {100, 72, 480, 72 + 6 * 110}), 500);
  EXPECT_EQ(changedIn(advanced, advancedChinese, {0, 72, 90, 72 + 6 * 110}), 0) << "icons";

  // The panel: gapless "on" in black (chosen), "off" in white; after random the now-playing
  // screen shows its mode; the equaliser preset in the status bar.
  const ShotPixels panel = shot("34-panel");
  EXPECT_GT(countColour(panel, {311, 0, 488, 80}, 0x000000), 20);
  EXPECT_GT(countColour(panel, {143, 0, 311, 80}, 0xFFFFFF), 20);
  const ShotPixels random = shot("35-random");
  EXPECT_GT(changedIn(empty, random, {10, 5, 120, 35}), 20) << "preset name";

  // USB: the card reader's words, then the DAC's with the box back to the player.
  const ShotPixels cardReader = shot("36-usb-card-reader");
  const ShotPixels dac = shot("37-usb-dac");
  EXPECT_GT(countLight(cardReader, {0, 300, 480, 500}), 1000);
  EXPECT_EQ(pixelAt(cardReader, 30, 610), 0u);
  EXPECT_EQ(pixelAt(dac, 30, 610), 0x0F0F0Fu) << "the box back to the player";
  EXPECT_GT(changedIn(cardReader, dac, {0, 300, 480, 500}), 1000);

  // The volume overlay is full screen: black with the dial.
  const ShotPixels volume = shot("39-volume");
  EXPECT_EQ(pixelAt(volume, 5, 100), 0u);
  EXPECT_GT(matchImage(volume, kVolumeDial, 52, 190).share(), 0.3);
  // The power-off picture, then the restart on the same track, with the chosen wallpaper.
  EXPECT_GT(matchImage(shot("40-power-off"), kPowerOffPicture, 0, 0).share(), 0.9);
  const ShotPixels restarted = shot("41-restarted");
  EXPECT_EQ(matchImage(restarted, kDefaultCover, 0, 0, kStatusBarHeight, kCoverSize).share(), 1.0);
  EXPECT_EQ(countChanged(shot("38-back-to-player"), restarted, 8, 495, 478, 545), 0)
      << "the same title over the same wallpaper";
  EXPECT_GT(matchImage(restarted, kSecondWallpaper, 0, 0, 480, 800).share(), 0.3);

  EXPECT_EQ(logCount("main#####################"), 2);
  EXPECT_GE(logCount("start() success!"), 7);

  // The contact sheet of the whole tour: every screenshot, 8 to a row.
  int shots = 0;
  for (const auto& entry : fs::directory_iterator(mShots)) shots += entry.path().extension() == ".png";
  EXPECT_EQ(shots, 41);
  const std::string sheet = mTemp.path() + "/sheet.png";
  ASSERT_EQ(runCommand({"/usr/bin/python3", ZELIO_SOURCE_DIR "/sim/tour/contact_sheet.py", mShots,
                        sheet},
                       mTemp.path() + "/sheet.txt"),
            0)
      << readText(mTemp.path() + "/sheet.txt");
  // The PNG header's size fields (big-endian, bytes 16 to 23).
  const std::string header = readText(sheet).substr(0, 24);
  ASSERT_EQ(header.size(), 24u);
  const auto word = [&header](size_t at) {
    uint32_t value = 0;
    for (size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<uint8_t>(header[i]);
    return value;
  };
  const uint32_t rows = (shots + 7) / 8;
  EXPECT_EQ(header.substr(1, 3), "PNG");
  EXPECT_EQ(word(16), 8u * (240 + 16) + 16);
  EXPECT_EQ(word(20), rows * (400 + 28 + 16) + 16);
}

}  // namespace
}  // namespace zelio::test
