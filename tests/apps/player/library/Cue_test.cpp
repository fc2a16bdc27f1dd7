/*
 * Builds cue sheets as text, parses them with CCue and checks the start, length, title and
 * performer of each track, then follows the same sheets into the music library. The CueTest cases
 * work in memory, CueFileTest covers loading from disk, and CueLibraryTest passes an analysed file
 * to cueCheckCursor and reads back the rows it inserted. CCue alone knows the marks but not the
 * length of the audio, so its last track has length 0. The library has the file's duration and
 * uses it to close such tracks.
 */
#include "player/library/Cue.h"

#include <gtest/gtest.h>

#include <string>

#include "Corpus.h"
#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "player/library/mediaprovider.h"

namespace zelio {
namespace {

// Writes one track block with CR LF line ends. An empty title or performer leaves its line out
// altogether, and both are inserted as given, so the caller decides whether there are quotes and
// whether they are closed.
std::string track(int n, const std::string& title, const std::string& index,
                  const std::string& performer = "") {
  char number[16];
  snprintf(number, sizeof number, "%02d", n);
  std::string out = std::string("  TRACK ") + number + " AUDIO\r\n";
  if (!title.empty()) out += "    TITLE " + title + "\r\n";
  if (!performer.empty()) out += "    PERFORMER " + performer + "\r\n";
  out += "    INDEX 01 " + index + "\r\n";
  return out;
}

// The sheet's own PERFORMER and TITLE come before the first TRACK, so a parser that took them for
// a track's values would fail the title checks.
const std::string kHeader =
    "PERFORMER \"Sheet Artist\"\r\nTITLE \"Sheet Title\"\r\nFILE \"a.flac\" WAVE\r\n";

// The vectors run in parallel: the same index in each belongs to the same track.
struct Parsed {
  int total;
  std::vector<int> starts;
  std::vector<int> lengths;
  std::vector<std::string> titles;
};

// Parses a sheet that is expected to be accepted and copies the songs out, so the tests can
// compare whole lists. The sheet is passed with its length, not as terminated text.
Parsed parse(const std::string& sheet) {
  CCue cue;
  EXPECT_EQ(cue.parse(sheet.data(), static_cast<int>(sheet.size())), 0);
  Parsed p{cue.getTotal(), {}, {}, {}};
  for (int i = 0; i < cue.getTotal(); ++i) {
    song_t song;
    EXPECT_EQ(cue.get_cert_song(i, song), 0);
    p.starts.push_back(song.star);
    p.lengths.push_back(song.len);
    // A song without a title may return null, from which a std::string must not be built.
    p.titles.push_back(song.m_strname.getString() ? song.m_strname.getString() : "");
  }
  return p;
}

TEST(CueTest, IndexTimesAreMinutesSecondsAndFramesOfOneSeventyFifth) {
  const Parsed p =
      parse(kHeader + track(1, "\"One\"", "03:25:50") + track(2, "\"Two\"", "103:00:74"));
  ASSERT_EQ(p.total, 2);
  // 3 x 60 + 25 = 205 seconds, and 50 frames are 50 x 1000 / 75 = 666 ms after rounding down.
  EXPECT_EQ(p.starts[0], 205666);
  // Minutes may have three digits, and 74 is the highest frame number within a second: 6180000 +
  // 986 ms.
  EXPECT_EQ(p.starts[1], (103 * 60) * 1000 + 74 * 1000 / 75);
}

TEST(CueTest, ATrackEndsAtTheNextMarkAndBadMarksGiveNoLength) {
  const Parsed p = parse(kHeader + track(1, "A", "00:00:00") + track(2, "B", "03:20:00") +
                         track(3, "C", "06:40:00") + track(4, "D", "06:40:60"));
  ASSERT_EQ(p.total, 4);
  EXPECT_EQ(p.lengths[0], 200000);
  EXPECT_EQ(p.lengths[1], 200000);
  // The two marks differ by 60 frames, and 60 x 1000 / 75 = 800 ms.
  EXPECT_EQ(p.lengths[2], 800);
  EXPECT_EQ(p.lengths[3], 0);  // the last track
  // Marks going backwards or repeating: no length (the track plays to the file's end).
  const Parsed bad = parse(kHeader + track(1, "A", "05:00:00") + track(2, "B", "01:00:00") +
                           track(3, "C", "01:00:00") + track(4, "D", "02:00:00"));
  ASSERT_EQ(bad.total, 4);
  // A at 300000 is followed by 60000, which goes back, and B by an equal mark, so both get 0. C
  // runs from 60000 to 120000, and D is last.
  EXPECT_EQ(bad.lengths, (std::vector<int>{0, 0, 60000, 0}));
}

TEST(CueTest, TitlesQuotedUnquotedMissingAndSheetLevelLines) {
  const Parsed p =
      parse(kHeader + track(1, "\"It's Quoted\"", "00:00:00") + track(2, "Intro", "01:00:00") +
            track(3, "", "02:00:00") + track(4, "\"Unclosed", "03:00:00", "\"Guest\""));
  ASSERT_EQ(p.total, 4);
  EXPECT_EQ(p.titles[0], "It's Quoted");
  EXPECT_EQ(p.titles[1], "Intro");
  EXPECT_EQ(p.titles[2], "Unclosed");  // no TITLE line: the next track's title
  // An opening quote without its partner is dropped and the title ends with the line.
  EXPECT_EQ(p.titles[3], "Unclosed");
  CCue cue;
  const std::string sheet = kHeader + track(1, "X", "00:00:00", "\"Guest\"");
  cue.parse(sheet.data(), static_cast<int>(sheet.size()));
  song_t song;
  cue.get_cert_song(0, song);
  EXPECT_STREQ(song.m_strart.getString(), "Guest");
  // With one track, index 0 is the sole valid one, and both neighbours are refused.
  EXPECT_EQ(cue.get_cert_song(1, song), -1);
  EXPECT_EQ(cue.get_cert_song(-1, song), -1);
}

TEST(CueTest, MalformedTracksAreSkippedAndTheRestKeepTheirOrder) {
  std::string broken = "  TRACK 02 AUDIO\r\n    TITLE \"NoIndex\"\r\n";
  const Parsed p = parse(kHeader + track(1, "A", "00:10:00") + broken + track(3, "C", "00:20:xx") +
                         track(4, "D", "00:30:00") + "  TRACK 05 AUDIO\r\n    TITLE E");
  // Track 2 has no INDEX of its own and takes track 3's; track 5 has no line end.
  ASSERT_EQ(p.total, 4);
  EXPECT_EQ(p.titles[0], "A");
  EXPECT_EQ(p.titles[1], "NoIndex");
  // The borrowed mark is 00:20:xx. Its frames are not a number and count as zero, which leaves 20
  // seconds.
  EXPECT_EQ(p.starts[1], 20000);
  EXPECT_EQ(p.titles[2], "C");
  EXPECT_EQ(p.titles[3], "D");
}

// A sheet saved with bare line feeds gives the same tracks as its CR LF twin, quoted and
// unquoted titles, performers and index times alike; so does one with mixed line ends.
TEST(CueTest, BareLineFeedsYieldTheTracksOfTheCrLfTwinAndTheLimitIs128) {
  const std::string crlf = kHeader + track(1, "\"One\"", "00:00:00", "\"P1\"") +
                           track(2, "Two words", "01:02:03") + track(3, "\"Three", "10:00:74");
  std::string lf = crlf;
  // Erasing one character at the match removes the CR and keeps the LF. Each pass leaves one pair
  // fewer, so the loop ends.
  for (size_t pos; (pos = lf.find("\r\n")) != std::string::npos;) lf.erase(pos, 1);
  std::string mixed = crlf;
  // Takes the CR from the line that holds the unquoted title, so the end of that title has to be
  // found at a bare LF while the lines around it still use CR LF.
  mixed.erase(mixed.find("\r\n", mixed.find("Two words")), 1);
  for (const std::string& sheet : {lf, mixed}) {
    CCue a, b;
    ASSERT_EQ(a.parse(crlf.data(), static_cast<int>(crlf.size())), 0);
    ASSERT_EQ(b.parse(sheet.data(), static_cast<int>(sheet.size())), 0);
    ASSERT_EQ(a.getTotal(), 3);
    ASSERT_EQ(b.getTotal(), a.getTotal());
    for (int i = 0; i < a.getTotal(); ++i) {
      EXPECT_EQ(b.m_songs[i].star, a.m_songs[i].star) << i;
      EXPECT_EQ(b.m_songs[i].len, a.m_songs[i].len) << i;
      EXPECT_STREQ(b.m_songs[i].m_strname.getString(), a.m_songs[i].m_strname.getString()) << i;
      EXPECT_STREQ(b.m_songs[i].m_strart.getString(), a.m_songs[i].m_strart.getString()) << i;
    }
  }
  EXPECT_EQ(parse(lf).titles, (std::vector<std::string>{"One", "Two words", "Three"}));
  std::string many = kHeader;
  // 10 + i % 50 stays between 10 and 59, so the seconds are valid and have two digits. There are
  // 129 tracks, one more than the limit.
  for (int i = 1; i <= 129; ++i) many += track(i, "T", "00:" + std::to_string(10 + i % 50) + ":00");
  EXPECT_EQ(parse(many).total, 128);
}

class CueFileTest : public test::DeviceRootTest {};

TEST_F(CueFileTest, SizeLimitAndGarbage) {
  std::string sheet = kHeader + track(1, "A", "00:00:00");
  // Padding brings the sheet to 9999 bytes, the largest size accepted. The one extra blank in the
  // other file makes it 10000, which is refused.
  std::string padded = sheet + std::string(9999 - sheet.size(), ' ');
  writeFile("/mnt/firstsd/ok.cue", padded);
  writeFile("/mnt/firstsd/big.cue", padded + " ");
  CCue ok, big, missing;
  EXPECT_EQ(ok.file_load("/mnt/firstsd/ok.cue"), 0);
  EXPECT_EQ(ok.getTotal(), 1);
  EXPECT_EQ(big.file_load("/mnt/firstsd/big.cue"), -1);
  EXPECT_EQ(missing.file_load("/mnt/firstsd/none.cue"), -1);

  std::string garbage(9999, '\0');
  // A fixed seed gives the same bytes on every run, so a failure can be repeated. The arithmetic
  // is unsigned, where overflow wraps in a defined way.
  uint32_t seed = 7;
  for (char& c : garbage) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  for (const char* word : {"TRACK", "TITLE \"", "INDEX 01 ", ":", "\r\n", "PERFORMER"}) {
    // Each word replaces as many bytes as it has, and the margin of 20 exceeds the longest word,
    // so the text keeps its 9999 bytes and is not refused for its size.
    for (size_t at = 100; at + 20 < garbage.size(); at += 997)
      garbage.replace(at, strlen(word), word);
  }
  writeFile("/mnt/firstsd/garbage.cue", garbage);
  CCue g;
  EXPECT_EQ(g.file_load("/mnt/firstsd/garbage.cue"), 0);
  // Nothing can be said about which tracks come out of random bytes, so just the upper limit is
  // checked.
  EXPECT_LE(g.getTotal(), 128);
}

class CueLibraryTest : public test::DeviceRootTest {
 protected:
  // The base class goes first because it provides the root in which /data is made, and the folder
  // exists before the library is initialised.
  void SetUp() override {
    DeviceRootTest::SetUp();
    makeDir("/data");
    ASSERT_EQ(media.initialize(), 0);
  }
  // Runs in the reverse order, so the library is closed before the base class takes its root down.
  void TearDown() override {
    media.close();
    DeviceRootTest::TearDown();
  }
  // Builds the row that the analysis of an audio file would deliver, with the text "(null)" for
  // values the file lacks. Duration and genre are parameters because the tests vary them. The
  // unusual track number 1000 and the count of 3 make it visible where those values end up.
  CursorItem analysed(const char* path, int duration, const char* genre = "(null)") {
    CursorItem item;
    item.addItem("path", path);
    item.addItem("genre", genre);
    item.addItem("name", "a.flac");
    item.addItem("title", "a");
    item.addItem("artist", "File Artist");
    item.addItem("album", "Album");
    item.addItem("track", 1000);
    item.addItem("duration", duration);
    item.addItem("img_path", "(null)");
    item.addItem("coverimg_path", "(null)");
    item.addItem("times", 3);
    item.addItem("md5", "M");
    return item;
  }
  mediaprovider media;
};

TEST_F(CueLibraryTest, SheetBesideTheFileBecomesOneRowPerTrack) {
  // One byte is enough, since duration and tags come from the item and not from the audio.
  writeFile("/mnt/firstsd/al/a.flac", "x");
  writeFile("/mnt/firstsd/al/a.cue", kHeader + track(1, "\"Rock'n'Roll\"", "00:00:00") +
                                         track(2, "Two", "03:20:00", "\"Guest\"") +
                                         track(3, "Three", "06:40:00"));
  ASSERT_TRUE(
      media.cueCheckCursor(analysed("/mnt/firstsd/al/a.flac", 500000), "/mnt/firstsd/al/a.flac"));
  ArrayMediaInfo rows;
  ASSERT_EQ(media.queryMusicArray("order by track", &rows), 3);
  const mediainfo* first = rows.getMediaInfo(0);
  // Apostrophes are stored as backticks in the title, name and key, and the key is lower case as
  // well.
  EXPECT_STREQ(first->title, "Rock`n`Roll");
  EXPECT_STREQ(first->name, "Rock`n`Roll");
  EXPECT_STREQ(first->title_key, "rock`n`roll");
  // A PERFORMER is searched from the track on, so track 1 takes track 2's; track 3 has
  // none after it and keeps the file's artist.
  EXPECT_STREQ(first->artist, "Guest");
  EXPECT_STREQ(rows.getMediaInfo(2)->artist, "File Artist");
  EXPECT_STREQ(first->genre, "(null)");
  EXPECT_EQ(first->isCue, 1);
  EXPECT_EQ(first->duration, 200000);
  EXPECT_EQ(first->times, 3);
  EXPECT_STREQ(rows.getMediaInfo(1)->artist, "Guest");
  EXPECT_STREQ(rows.getMediaInfo(1)->artist_key, "guest");
  EXPECT_EQ(rows.getMediaInfo(1)->cueStart, 200000);
  // The last track is closed by the file's duration: 500000 - 400000.
  EXPECT_EQ(rows.getMediaInfo(2)->duration, 100000);
  EXPECT_EQ(rows.getMediaInfo(2)->track, 3);
  IntegerArray disc;
  media.queryIntegers("select disc_num from music", &disc);
  // The file's own track value moves to disc_num, while the track column takes the number from the
  // sheet.
  EXPECT_EQ(disc.getItem(0), 1000);
}

// A false result means that the caller keeps its single row, so cueCheckCursor must not have
// inserted anything by then. The first file has a sheet whose extension is in upper case, the
// second has none at all.
TEST_F(CueLibraryTest, NoSheetWrongCaseOrAShortFileKeepTheSingleRow) {
  writeFile("/mnt/firstsd/b/a.FLAC", "x");
  writeFile("/mnt/firstsd/b/a.CUE", kHeader + track(1, "A", "00:00:00"));
  EXPECT_FALSE(
      media.cueCheckCursor(analysed("/mnt/firstsd/b/a.FLAC", 1000), "/mnt/firstsd/b/a.FLAC"));
  EXPECT_FALSE(
      media.cueCheckCursor(analysed("/mnt/firstsd/c/x.flac", 1000), "/mnt/firstsd/c/x.flac"));
  EXPECT_EQ(media.queryMusicNum(), 0);
  // The last track of a sheet longer than its file gets length 0.
  writeFile("/mnt/firstsd/b/s.cue",
            kHeader + track(1, "A", "00:00:00") + track(2, "B", "09:00:00"));
  // The audio file itself is not created here: the sheet beside the given path is sufficient.
  ASSERT_TRUE(
      media.cueCheckCursor(analysed("/mnt/firstsd/b/s.flac", 1000), "/mnt/firstsd/b/s.flac"));
  IntegerArray durations;
  media.queryIntegers("select duration from music order by track", &durations);
  EXPECT_EQ(durations.getItem(1), 0);
}

TEST_F(CueLibraryTest, MarksPastTheEndBackwardsOrRepeatedKeepEveryTrackWithinTheFile) {
  writeFile("/mnt/firstsd/m/a.flac", "x");
  writeFile("/mnt/firstsd/m/a.cue", kHeader + track(1, "A", "00:00:00") +
                                        track(2, "B", "00:20:00") + track(3, "C", "00:10:00") +
                                        track(4, "D", "00:10:00") + track(5, "E", "00:50:00"));
  ASSERT_TRUE(
      media.cueCheckCursor(analysed("/mnt/firstsd/m/a.flac", 30000), "/mnt/firstsd/m/a.flac"));
  IntegerArray durations;
  media.queryIntegers("select duration from music order by track", &durations);
  ASSERT_EQ(durations.getCount(), 5);
  // A to B's mark; B's next mark goes back and C's repeats: both to the file's end; D to the
  // file's end (E's mark lies past it); E starts past the end.
  const int want[] = {20000, 10000, 20000, 20000, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(durations.getItem(i), want[i]) << i;
}

TEST_F(CueLibraryTest, SheetWithBareLineFeedsSplitsItsFile) {
  writeFile("/mnt/firstsd/b/a.flac", "x");
  // The sheet has neither a header nor a FILE line, so the tracks must be recognised from their
  // own lines alone.
  writeFile("/mnt/firstsd/b/a.cue",
            "TRACK 01 AUDIO\n  TITLE A\n  INDEX 01 00:00:00\nTRACK 02 AUDIO\n  TITLE \"B\"\n"
            "  INDEX 01 00:10:00\n");
  ASSERT_TRUE(
      media.cueCheckCursor(analysed("/mnt/firstsd/b/a.flac", 30000), "/mnt/firstsd/b/a.flac"));
  ArrayMediaInfo rows;
  ASSERT_EQ(media.queryMusicArray("order by track", &rows), 2);
  EXPECT_STREQ(rows.getMediaInfo(0)->title, "A");
  EXPECT_STREQ(rows.getMediaInfo(1)->title, "B");
  EXPECT_EQ(rows.getMediaInfo(0)->duration, 10000);
  EXPECT_EQ(rows.getMediaInfo(1)->cueStart, 10000);
}

TEST_F(CueLibraryTest, GenreIsTheSheetsRemGenreElseTheFilesTag) {
  struct Case {
    const char* rem;        // the sheet's REM line, or none
    const char* fileGenre;  // the file's own tag as the scanner stored it
    const char* genre;
    const char* key;
  };
  const Case cases[] = {
      {"REM GENRE Soundtrack\r\n", "Jazz", "Soundtrack", "soundtrack"},
      {"REM GENRE \"Rock'n'Roll\"\r\n", "(null)", "Rock`n`Roll", "rock`n`roll"},
      {nullptr, "Soundtrack", "Soundtrack", "soundtrack"},
      {nullptr, "(null)", "(null)", "(null)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // Each case gets a folder of its own, because the rows of earlier cases stay in the library
    // and the query below picks out its rows by path.
    const std::string audio = "/mnt/firstsd/g" + std::to_string(n++) + "/a.flac";
    // Removes the four letters of "flac" but keeps the dot, which turns a.flac into a.cue.
    const std::string sheet = audio.substr(0, audio.size() - 4) + "cue";
    writeFile(audio, "x");
    // The remark is placed before the header and so before the first TRACK, where it counts for
    // the whole sheet.
    writeFile(sheet, std::string(c.rem != nullptr ? c.rem : "") + kHeader +
                         track(1, "A", "00:00:00") + track(2, "B", "00:10:00"));
    ASSERT_TRUE(media.cueCheckCursor(analysed(audio.c_str(), 30000, c.fileGenre), audio.c_str()));
    ArrayMediaInfo rows;
    ASSERT_EQ(media.queryMusicArray(("where path = '" + audio + "' order by track").c_str(), &rows),
              2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_STREQ(rows.getMediaInfo(i)->genre, c.genre);
      EXPECT_STREQ(rows.getMediaInfo(i)->genre_key, c.key);
    }
  }
  // A REM GENRE after the first track is a track's remark, not the sheet's genre.
  writeFile("/mnt/firstsd/h/a.flac", "x");
  writeFile("/mnt/firstsd/h/a.cue", kHeader + track(1, "A", "00:00:00") + "REM GENRE Late\r\n");
  ASSERT_TRUE(media.cueCheckCursor(analysed("/mnt/firstsd/h/a.flac", 30000, "Jazz"),
                                   "/mnt/firstsd/h/a.flac"));
  ArrayMediaInfo late;
  ASSERT_EQ(media.queryMusicArray("where path = '/mnt/firstsd/h/a.flac'", &late), 1);
  EXPECT_STREQ(late.getMediaInfo(0)->genre, "Jazz");
}

}  // namespace
}  // namespace zelio
