// Browsing end to end in player-sim: the scripts of this folder (library.sim, folders.sim,
// menus.sim) run headless on cards this test writes, and their screenshots are checked
// against the resource images, against each other and against the databases. Each script
// is one player start; its header says what it shows and how to run it by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../player_shots.h"
#include "Corpus.h"

namespace zelio::test {
namespace {

namespace fs = std::filesystem;

constexpr int kTitle = 72;  // the title bar above every list
constexpr int kRow = 110;   // list rows
constexpr int kVisibleRows = 7;
constexpr uint32_t kLitText = 0x0000FF;  // a lit track row's name

constexpr int kFastThumb = 2294;
constexpr int kGridNoCover = 2063;
constexpr int kNewPlaylist = 2054;
constexpr int kDeviceIcon = 2003;
constexpr int kFolderIcon = 2000;
constexpr int kUpdateIcon = 2134;
constexpr int kShuffleIcon = 2081;
constexpr int kInOrderIcon = 2083;

// ---- the cards ----

std::string syncsafe(size_t n) {
  std::string out;
  for (int shift = 21; shift >= 0; shift -= 7) out += static_cast<char>((n >> shift) & 0x7f);
  return out;
}

// An ID3v2.4 tag of UTF-8 text frames (so a tag can hold bytes that are no UTF-8) and an
// optional JPEG cover; the corpus writes v2.3 tags, whose text is Latin-1.
std::string utf8Tag(const std::map<std::string, std::string>& frames, const std::string& jpeg) {
  std::string body;
  for (const auto& [id, text] : frames) {
    body += id + syncsafe(text.size() + 1) + std::string(2, '\0') + '\3' + text;
  }
  if (!jpeg.empty()) {
    const std::string picture = std::string(1, '\0') + "image/jpeg" + '\0' + '\3' + '\0' + jpeg;
    body += "APIC" + syncsafe(picture.size()) + std::string(2, '\0') + picture;
  }
  return std::string("ID3\4\0\0", 6) + syncsafe(body.size()) + body;
}

struct Tags {
  std::string title, artist, album, genre;  // an empty genre: no genre frame
  int track = 1;
  int disc = 0;  // 0: no disc frame
  bool cover = false;
};

class CardWriter {
 public:
  // Makes the audio and the cover (in `folder`, the case's own).
  void prepare(const std::string& folder) {
    mAudio = corpus::rawMp3Frames(20.0);
    const std::string picture = folder + "/cover.jpg";
    corpus::makePicture(picture, 200, 200, "red");
    mCover = corpus::readFile(picture);
  }
  bool ready() const { return !mAudio.empty() && !mCover.empty(); }

  void track(const std::string& path, const Tags& tags) const {
    std::map<std::string, std::string> frames = {{"TIT2", tags.title},
                                                 {"TPE1", tags.artist},
                                                 {"TALB", tags.album},
                                                 {"TRCK", std::to_string(tags.track)}};
    if (!tags.genre.empty()) frames["TCON"] = tags.genre;
    if (tags.disc > 0) frames["TPOS"] = std::to_string(tags.disc);
    write(path, utf8Tag(frames, tags.cover ? mCover : "") + mAudio);
  }
  void write(const std::string& path, const std::string& bytes) const {
    fs::create_directories(fs::path(path).parent_path());
    corpus::writeFile(path, bytes);
  }
  const std::string& audio() const { return mAudio; }
  const std::string& cover() const { return mCover; }

 private:
  std::string mAudio;
  std::string mCover;
};

const char* const kAwkward[] = {"It's", "100%", "a_b", "\"quoted\"", "bad \xff\xfe utf8"};

// Card 1 of library.sim: 30 tracks. "0 Shared" under two artists; "0 Order" whose file
// names, discs and track numbers disagree (disc, track, name order: c d e b a g); the awkward
// names as titles, artists, albums and genres; one track without a genre; 14 single-track
// albums to make the lists longer than the screen. The "0" keeps the two albums near the
// top of the album list (rows 1 and 2, after "quoted").
void writeLibraryCard(const CardWriter& cards, const std::string& card) {
  for (const char* artist : {"Alpha", "Beta"}) {
    for (int n = 1; n <= 2; ++n) {
      cards.track(card + "/" + artist + "/Shared/" + std::to_string(n) + ".mp3",
                  {std::string(artist) + " shared", artist, "0 Shared", "Rock", n});
    }
  }
  const struct {
    const char* name;
    int disc, track;
  } order[] = {{"a", 2, 1}, {"b", 1, 3}, {"c", 1, 1}, {"d", 1, 2}, {"e", 1, 2}, {"g", 2, 2}};
  for (const auto& t : order) {
    cards.track(
        card + "/Gamma/Order/" + t.name + ".mp3",
        {std::string("Order ") + t.name, "Gamma", "0 Order", "Jazz", t.track, t.disc, true});
  }
  for (size_t i = 0; i < std::size(kAwkward); ++i) {
    cards.track(card + "/awkward/" + std::to_string(i) + ".mp3",
                {kAwkward[i], kAwkward[i], kAwkward[i], kAwkward[i]});
  }
  cards.track(card + "/Delta/ng.mp3", {"No genre", "Delta", "No Genre", ""});
  for (int i = 0; i < 14; ++i) {
    const std::string name = std::string(i < 10 ? "0" : "") + std::to_string(i);
    cards.track(card + "/fill/" + name + ".mp3",
                {"Filler " + name, "Epsilon", "Filler " + name, "Pop"});
  }
}

// The cards of folders.sim: card 1 (scanned) with the filter case, an album folder with a
// subfolder, 40 folders, folders with awkward names and one whose name is no UTF-8; card 2
// (not scanned) with a new folder; USB storage with 10,000 files in one folder.
void writeFolderCards(const CardWriter& cards, const std::string& first, const std::string& second,
                      const std::string& usb) {
  fs::create_directories(first + "/filter/A");
  fs::create_directories(first + "/filter/b");
  cards.track(first + "/filter/Song.MP3", {"Song", "Filter", "Filter", "Pop"});
  cards.write(first + "/filter/cover.jpg", cards.cover());
  for (const char* skipped : {".hidden.flac", "track.flac5", "mp3"}) {
    cards.write(first + "/filter/" + skipped, cards.audio());
  }
  for (int i = 1; i <= 3; ++i) {
    cards.track(first + "/album/0" + std::to_string(i) + ".mp3",
                {"Folder 0" + std::to_string(i), "Folk", "Folder album", "Pop", i});
  }
  cards.track(first + "/album/sub/04.mp3", {"Folder sub", "Folk", "Folder album", "Pop", 4});
  for (int i = 0; i < 40; ++i) {
    fs::create_directories(first + "/many/d" + (i < 10 ? "0" : "") + std::to_string(i));
  }
  cards.track(first + "/a_b/0.mp3", {"a_b 0", "Odd", "a_b", "Pop", 1});
  cards.track(first + "/a_b/1.mp3", {"a_b 1", "Odd", "a_b", "Pop", 2});
  cards.track(first + "/axb/0.mp3", {"axb 0", "Odd", "axb", "Pop", 1});
  cards.track(first + "/It's 100%/0.mp3", {"It's 100% 0", "Odd", "It's 100%", "Pop", 1});
  cards.track(first + "/bad \xff name/t.mp3", {"Bad folder", "Odd", "Bad", "Pop", 1});
  cards.track(second + "/new/n1.mp3", {"New 1", "Fresh", "New", "Pop", 1});
  cards.track(second + "/new/n2.mp3", {"New 2", "Fresh", "New", "Pop", 2});
  fs::create_directories(usb + "/big");
  for (int i = 0; i < 10000; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/big/f%05d.mp3", i);
    corpus::writeFile(usb + name, "");
  }
}

// ---- reading the screenshots ----

bool isText(uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) > 0xC0 && ((pixel >> 8) & 0xFF) > 0xC0 && (pixel & 0xFF) > 0xC0;
}

int countColour(const ShotPixels& shot, uint32_t colour, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = top; y < std::min(bottom, kScreenHeight); ++y) {
    for (int x = left; x < right; ++x) count += pixelAt(shot, x, y) == colour;
  }
  return count;
}

int rowTop(int row) { return kTitle + row * kRow; }

// The text stays left of the fast-move bar's column.
constexpr int kTextRight = 400;

// White text pixels in list row `row`, x from `left` to the bar's column. Track rows have
// their white number left of x = 100; other rows an icon there.
int rowText(const ShotPixels& shot, int row, int left) {
  int count = 0;
  const int top = rowTop(row);
  for (int y = top; y < std::min(top + kRow, kScreenHeight); ++y) {
    for (int x = left; x < kTextRight; ++x) count += isText(pixelAt(shot, x, y));
  }
  return count;
}

// The rows (of those on screen) that show text.
int rowsWithText(const ShotPixels& shot, int left = 100) {
  int rows = 0;
  while (rows < kVisibleRows && rowText(shot, rows, left) > 20) ++rows;
  return rows;
}

// Whether two rows (of two screenshots, their tops at `topA` and `topB`) show the same text:
// the same pixels are text in the band [from, to) of each row; the translucent rows let
// different wallpaper through.
bool sameRowText(const ShotPixels& a, int topA, const ShotPixels& b, int topB, int from, int to) {
  int text = 0;
  for (int dy = from; dy < to; ++dy) {
    const int ya = topA + dy;
    const int yb = topB + dy;
    if (ya >= kScreenHeight || yb >= kScreenHeight) return false;
    for (int x = 100; x < kTextRight; ++x) {
      const bool inA = isText(pixelAt(a, x, ya));
      if (inA != isText(pixelAt(b, x, yb))) return false;
      text += inA;
    }
  }
  return text > 20;
}

bool sameList(const ShotPixels& a, const ShotPixels& b) {
  return countChanged(a, b, 0, kTitle, kScreenWidth, kScreenHeight) == 0;
}

double shown(const ShotPixels& shot, int id, int left, int top) {
  return matchImage(shot, id, left, top).share();
}

class BrowseShotsTest : public PlayerSimTest {
 protected:
  void SetUp() override {
    PlayerSimTest::SetUp();
    mCards.prepare(mTemp.path());
    ASSERT_TRUE(mCards.ready()) << "ffmpeg made no audio or picture";
  }
  std::string card(const std::string& name) const { return mRoot + "/sim/cards/" + name; }
  int run(const std::string& script) {
    const std::string text = readText(ZELIO_SOURCE_DIR "/tests/sim/player/browse/" + script);
    EXPECT_FALSE(text.empty()) << script;
    return runPlayer(text);
  }
  // No statement failed and nothing crashed in the player's log.
  void expectCleanLog() {
    EXPECT_EQ(logCount("sqlite3_exec error"), 0);
    EXPECT_EQ(logCount("can't prepare"), 0);
    EXPECT_EQ(logCount("ERROR: AddressSanitizer"), 0);
    EXPECT_EQ(logCount("runtime error:"), 0);
  }

  void TearDown() override {
    // ZELIO_KEEP_SHOTS=DIR keeps each case's screenshots and log in DIR/CASE, and the cards
    // it wrote in DIR/CASE/cards (for a run by hand).
    if (const char* keep = getenv("ZELIO_KEEP_SHOTS")) {
      const std::string to =
          std::string(keep) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
      fs::remove_all(to);
      fs::create_directories(to + "/cards");
      fs::copy(mShots, to, fs::copy_options::recursive);
      fs::copy_file(logPath(), to + "/player.log");
      for (const auto& card : fs::directory_iterator(mRoot + "/sim/cards")) {
        if (card.path().filename() == "demo") continue;
        fs::copy(card.path(), to + "/cards/" + card.path().filename().string(),
                 fs::copy_options::recursive);
      }
    }
    PlayerSimTest::TearDown();
  }

  CardWriter mCards;
};

TEST_F(BrowseShotsTest, LibraryListsDrillDownsAndPlayback) {
  writeLibraryCard(mCards, card("library"));
  mCards.track(card("extra") + "/Extra/x.mp3", {"Extra one", "Zeta", "Extra", "Pop"});
  ASSERT_EQ(run("library.sim"), 0) << mOutput;

  // An empty library: every list is empty, only the playlists offer the new entry.
  const ShotPixels emptyTracks = shot("01-empty-tracks");
  for (const char* name : {"02-empty-albums", "03-empty-grid", "04-empty-artists",
                           "05-empty-genres", "07-empty-playing"}) {
    EXPECT_TRUE(sameList(emptyTracks, shot(name))) << name;
  }
  EXPECT_GT(shown(shot("06-empty-playlists"), kNewPlaylist, 21, kTitle + 16), 0.9);

  // 30 tracks: no fast-move bar; the 31st (the second card) brings it, with its thumb at
  // the top; moving the thumb down shows the end of the list.
  const ShotPixels tracks30 = shot("08-tracks-30");
  const ShotPixels tracks31 = shot("09-tracks-31");
  const ShotPixels barEnd = shot("10-tracks-bar-end");
  EXPECT_GT(countChanged(tracks30, tracks31, 437, 200, 443, 700), 2000) << "the bar's line";
  EXPECT_LT(shown(tracks30, kFastThumb, 410, 93), 0.1);
  EXPECT_GT(shown(tracks31, kFastThumb, 410, 93), 0.9);
  EXPECT_GT(shown(barEnd, kFastThumb, 410, 93 + 650 - 60), 0.9);
  EXPECT_TRUE(sameRowText(tracks30, rowTop(0), tracks31, rowTop(0), 20, 60)) << "same first track";
  EXPECT_FALSE(sameRowText(tracks31, rowTop(5), barEnd, rowTop(5), 0, kRow)) << "the list moved";
  EXPECT_EQ(query("/data/zelio.db", "select count(*) from music;"), "31\n");

  // Back restores the album list's scroll position, from a track list and from the grid.
  const ShotPixels albums = shot("11-albums");
  const ShotPixels scrolled = shot("12-albums-scrolled");
  EXPECT_FALSE(sameList(albums, scrolled));
  EXPECT_TRUE(sameList(scrolled, shot("14-albums-back")));
  EXPECT_TRUE(sameList(scrolled, shot("16-albums-again")));
  EXPECT_EQ(rowsWithText(shot("13-album-tracks"), 0), 1);
  // The grid: two covers a row, the default cover where an album has none.
  const ShotPixels grid = shot("15-grid");
  EXPECT_GT(shown(grid, kGridNoCover, 14, kTitle + 11), 0.9);
  const auto red = [](const ShotPixels& shot, int left, int top, int size) {
    return countColour(shot, 0xFE0000, left, top, left + size, top + size) +
           countColour(shot, 0xFF0000, left, top, left + size, top + size);
  };
  EXPECT_GT(red(grid, 240 + 14, kTitle + 11, 219), 219 * 219 * 9 / 10) << "0 Order's cover";

  // The top of the album list: "0 Order" with its red cover, then "0 Shared" once.
  const ShotPixels albumsTop = shot("17-albums-top");
  const int orderTop = rowTop(1);
  EXPECT_GT(red(albumsTop, 0, orderTop + 5, 91), 91 * 91 * 9 / 10);
  EXPECT_TRUE(sameList(albums, albumsTop));

  // The fifth of Order's tracks (disc, track, name order) plays; the playing list holds the
  // album in that order with the fifth lit, as the album's list shows it.
  const ShotPixels orderTracks = shot("18-order-tracks");
  const ShotPixels orderPlaying = shot("20-order-tracks-playing");
  const ShotPixels playingList = shot("21-playing-list");
  EXPECT_EQ(rowsWithText(orderTracks, 0), 6);
  EXPECT_EQ(rowsWithText(playingList, 0), 6);
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(countColour(orderTracks, kLitText, 110, rowTop(row) + 20, 480, rowTop(row) + 60), 0)
        << row;
    const int lit =
        countColour(playingList, kLitText, 110, rowTop(row) + 20, 480, rowTop(row) + 60);
    EXPECT_EQ(lit > 20, row == 4) << row;
    EXPECT_EQ(countChanged(orderPlaying, playingList, 0, rowTop(row) + 20, 480, rowTop(row) + 60),
              0)
        << "row " << row;
  }
  const std::string firstPlayed = "playPath =/mnt/firstsd/Gamma/Order/";
  const std::string log = readText(logPath());
  ASSERT_NE(log.find(firstPlayed), std::string::npos);
  EXPECT_EQ(log.substr(log.find(firstPlayed) + firstPlayed.size(), 5), "a.mp3");

  // "0 Shared" shows once in the album list (above) but under Alpha and under Beta each.
  const ShotPixels alpha = shot("23-alpha-albums");
  const ShotPixels beta = shot("25-beta-albums");
  EXPECT_EQ(rowsWithText(alpha), 1);
  EXPECT_EQ(rowsWithText(beta), 1);
  EXPECT_TRUE(sameRowText(alpha, rowTop(0), beta, rowTop(0), 20, 60)) << "the same album name";
  EXPECT_FALSE(sameRowText(alpha, rowTop(0), beta, rowTop(0), 60, 90)) << "other artists";
  EXPECT_TRUE(sameRowText(alpha, rowTop(0), albumsTop, rowTop(2), 20, 60)) << "row 2";
  for (int other : {1, 3}) {
    EXPECT_FALSE(sameRowText(albumsTop, rowTop(other), albumsTop, rowTop(2), 20, 60)) << other;
  }
  EXPECT_EQ(rowsWithText(shot("24-alpha-shared"), 0), 2);

  // The genre "(null)" (a track without one) is listed and opens to its artist, album and
  // track.
  EXPECT_EQ(rowsWithText(shot("26-genres")), kVisibleRows);
  for (const char* name : {"27-null-artists", "28-null-albums", "29-null-tracks"}) {
    EXPECT_EQ(rowsWithText(shot(name), 0), 1) << name;
  }
  EXPECT_EQ(query("/data/zelio.db", "select count(*) from music where genre = '(null)';"), "1\n");

  // The new-playlist entry: with 8 entries it adds the 8th playlist, with 9 nothing.
  const ShotPixels nine = shot("31-playlists-9");
  EXPECT_GT(shown(shot("30-playlists-8"), kNewPlaylist, 160 + 21, kTitle + 320 + 16), 0.9);
  EXPECT_GT(shown(nine, kNewPlaylist, 320 + 21, kTitle + 320 + 16), 0.9);
  EXPECT_TRUE(sameList(nine, shot("32-playlists-9-again")));
  EXPECT_EQ(query("/data/zelio.db", "select count(*) from playlist;"), "8\n");
  expectCleanLog();
}

TEST_F(BrowseShotsTest, FolderBrowserFiltersPlaysScansAndFollowsDevices) {
  writeFolderCards(mCards, card("folders1"), card("folders2"), card("usb"));
  ASSERT_EQ(run("folders.sim"), 0) << mOutput;

  // The device list follows the slots: none, the internal card, then all three.
  const auto devices = [this](const char* name) {
    const ShotPixels s = shot(name);
    int rows = 0;
    while (rows < 4 && shown(s, kDeviceIcon, 10, kTitle + rows * kRow + 25) > 0.9) ++rows;
    return rows;
  };
  EXPECT_EQ(devices("01-devices-none"), 0);
  EXPECT_EQ(devices("02-devices-1"), 1);
  EXPECT_EQ(devices("03-devices-3"), 3);

  // A, b (folders, case-insensitive), then Song.MP3; no picture, dotted file, 5-letter
  // extension or name without a dot.
  const ShotPixels empty = shot("01-devices-none");
  const ShotPixels filter = shot("05-filter");
  EXPECT_GT(shown(filter, kFolderIcon, 10, kTitle + 25), 0.9);
  EXPECT_GT(shown(filter, kFolderIcon, 10, kTitle + kRow + 25), 0.9);
  EXPECT_LT(shown(filter, kFolderIcon, 10, kTitle + 2 * kRow + 25), 0.5);
  EXPECT_GT(rowText(filter, 2, 0), 200) << "Song.MP3, in white";
  EXPECT_EQ(countChanged(empty, filter, 0, kTitle + 3 * kRow, 480, kScreenHeight), 0);

  // A file of the library plays its folder without the subfolder: three tracks, the second
  // lit.
  const ShotPixels albumList = shot("09-album-playing-list");
  EXPECT_EQ(rowsWithText(albumList, 0), 3);
  EXPECT_GT(countColour(albumList, kLitText, 110, rowTop(1) + 20, 480, rowTop(1) + 60), 20);
  EXPECT_GE(logCount("playPath =/mnt/firstsd/album/02.mp3"), 1);

  // Back from a subfolder restores the parent's scroll position.
  const ShotPixels scrolled = shot("11-many-scrolled");
  EXPECT_FALSE(sameList(shot("10-many"), scrolled));
  EXPECT_TRUE(sameList(scrolled, shot("13-many-back")));

  // "a_b" plays its own two tracks, not "axb"'s (the pattern's _ is no wildcard); the
  // apostrophe and percent folder plays from the library too.
  EXPECT_EQ(rowsWithText(shot("15-a_b-playing-list"), 0), 2);
  EXPECT_GE(logCount("playPath =/mnt/firstsd/It's 100%/0.mp3"), 1);
  EXPECT_EQ(logCount(": info : external "), 1) << "only the new card's file needed a scan";

  // The new card's folder is scanned, then its file plays; taking the card out while its
  // folder is listed returns to the devices left.
  EXPECT_GE(logCount("playPath =/mnt/external_sd/new/n1.mp3"), 1);
  EXPECT_EQ(query("/data/zelio.db",
                  "select count(*) from music where path like '/mnt/external_sd/new/%';"),
            "0\n")
      << "the card's rows go with it";
  EXPECT_EQ(devices("19-removed"), 2);

  // 10,000 files list (their names in white on every row) and scroll.
  EXPECT_EQ(rowsWithText(shot("21-big"), 0), kVisibleRows);
  EXPECT_FALSE(sameList(shot("21-big"), shot("22-big-scrolled")));
  expectCleanLog();
}

TEST_F(BrowseShotsTest, MenusOptionListsAndThePanel) {
  mCards.track(card("menus") + "/m.mp3", {"Menu track", "Menu", "Menu", "Pop"});
  mCards.write(card("menus") + "/update.img", "not really a firmware image\n");
  fs::create_directories(mRoot + "/data/zelio");
  query("/data/zelio/system.db",
        "create table zelio(ID integer primary key autoincrement, name char(32), content "
        "char(96)); insert into zelio values(NULL, 'system_backlight_off_time', '120000');");
  ASSERT_EQ(run("menus.sim"), 0) << mOutput;

  // Only a tap that stays on its tile opens it: a touch moved to another tile and a swipe
  // leave the menu as it was.
  const ShotPixels settings = shot("01-settings");
  EXPECT_EQ(countChanged(settings, shot("02-moved"), 0, 0, 480, 800), 0);
  EXPECT_EQ(countChanged(settings, shot("03-swiped"), 0, 0, 480, 800), 0);
  EXPECT_GT(countChanged(settings, shot("04-gapless"), 0, kTitle, 480, 800), 10000);

  // Choice rows: the mark follows the choice ("off", then "on").
  EXPECT_GT(countChanged(shot("04-gapless"), shot("05-gapless-on"), 0, rowTop(1), 480, rowTop(3)),
            1000);

  // The backlight list marks no row for 120 s: with 10 minutes (row 4) stored, row 4 alone
  // looks different. "Never" stores -1; reopened, the auto power-off list looks as with its
  // 20 minutes but for rows 2 and 4.
  const auto sameRows = [](const ShotPixels& a, const ShotPixels& b, int rows) {
    std::vector<bool> same;
    for (int row = 0; row < rows; ++row) {
      same.push_back(countChanged(a, b, 0, rowTop(row), 480, rowTop(row) + kRow) == 0);
    }
    return same;
  };
  EXPECT_EQ(sameRows(shot("08-backlight-120"), shot("09-backlight-600"), 5),
            (std::vector<bool>{true, true, true, true, false}));
  EXPECT_EQ(sameRows(shot("10-auto-off"), shot("12-never-again"), 5),
            (std::vector<bool>{true, true, false, true, false}));
  EXPECT_EQ(query("/data/zelio/system.db",
                  "select content from zelio where name = 'system_auto_power_off_time';"),
            "-1\n");
  EXPECT_EQ(query("/data/zelio/system.db",
                  "select content from zelio where name = 'system_backlight_off_time';"),
            "600000\n");
  EXPECT_GE(logCount("backlightOffEntery time=120000"), 1);

  // The advanced list: 6 rows without the update image, 7 with it on the external card.
  EXPECT_LT(shown(shot("06-advanced-6"), kUpdateIcon, 10, rowTop(6) + 25), 0.5);
  EXPECT_GT(shown(shot("13-advanced-7"), kUpdateIcon, 10, rowTop(6) + 25), 0.9);

  // The back corner: the now-playing screen while the finger is still down.
  EXPECT_GT(countChanged(shot("14-library-menu"), shot("15-corner"), 0, 0, 480, 800), 50000);

  // The panel: pushed up 80 pixels it stays, 81 it goes; random chosen on it shows on the
  // now-playing screen's mode button.
  const ShotPixels panel = shot("16-panel");
  EXPECT_EQ(countChanged(panel, shot("17-panel-80"), 0, 0, 480, 388), 0);
  EXPECT_GT(countChanged(panel, shot("18-panel-81"), 0, 80, 480, 388), 50000);
  EXPECT_GT(shown(shot("18-panel-81"), kInOrderIcon, 400, 567), 0.9);
  EXPECT_GT(shown(shot("20-random-on-playing"), kShuffleIcon, 400, 567), 0.9);
  // USB mode 2: playback stops, the USB screen shows.
  EXPECT_GT(countChanged(shot("20-random-on-playing"), shot("21-usb-mode-2"), 0, 0, 480, 800),
            100000);
  // (The script waited for the mode's switch and then the stop's wake-lock release.)
  expectCleanLog();
}

}  // namespace
}  // namespace zelio::test
