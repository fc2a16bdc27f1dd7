/*
 * Scans audio files, made under a host folder that stands for the device, and checks what each
 * scan leaves behind: library rows, thumbnails, the card's own database copy, playlists, messages
 * and log lines. A test makes its files, starts a volume or folder scan on the fixture's provider,
 * and waits for the scanner before it reads rows back by SQL, since scans run in the background.
 * The message queue and the notify targets are shared by the whole process, so the fixture empties
 * the one and sets and clears the other around each test. How many files a scan really opened is
 * read from the log, which tells a full analysis from a row taken over from the card copy or
 * already known.
 */
#include "player/library/MediaScanner.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Corpus.h"
#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "party/MessageQueue.h"
#include "player/library/BitmapFactory.h"
#include "player/library/LibraryQueries.h"
#include "player/library/mediaprovider.h"

namespace zelio {
namespace {

namespace fs = std::filesystem;

View* const kPlayingView = reinterpret_cast<View*>(0x1000);
View* const kDialogView = reinterpret_cast<View*>(0x2000);

// The parts of a VM_NOTIFY message that the tests compare. Code 14 marks the start of a scan, 26
// its progress with a percentage in value, and 15 its end.
struct Posted {
  View* view;
  uint32_t code;
  uint32_t value;
};

// Takes every waiting message off the global queue and keeps the VM_NOTIFY ones in their order.
// Reading removes them, so a second call returns only what was posted since; a test with several
// checks must hold on to the result.
std::vector<Posted> drain() {
  std::vector<Posted> out;
  Message m;
  while (gMessageQueue.peek(m, true) == 1) {
    if (m.mId == VM_NOTIFY) out.push_back({m.mView, m.mParameter1, m.mParameter2});
  }
  return out;
}

// Counts lines, not occurrences: each comparison adds 0 or 1. With "------>end" it gives the
// number of files that were analysed.
int countLines(const test::LogCapture& log, const std::string& fragment) {
  int n = 0;
  for (const auto& line : log.lines()) n += line.text.find(fragment) != std::string::npos;
  return n;
}

// The buffer holds the 32 hex digits of an MD5 and the closing zero.
std::string md5(const std::string& text) {
  char out[33];
  Environment::MD5(text.c_str(), out);
  return out;
}

class MediaScannerTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    for (const char* dir :
         {"/data", "/mnt/firstsd", "/mnt/external_sd", "/sys/power", "/dev/block"}) {
      makeDir(dir);
    }
    mountBothCards();
    ASSERT_EQ(media.initialize(), 0);
    mediaprovider::setNotifyTargets([] { return kPlayingView; }, [] { return kDialogView; });
    // Drops whatever was queued before the test, so that the first message a test drains is its
    // own scan's.
    drain();
  }
  void TearDown() override {
    // The scanner must have ended before the database is closed and the device folders go, because
    // it works on both. The notify targets are static and would otherwise outlast the fixture.
    media.waitForScanners();
    media.close();
    mediaprovider::setNotifyTargets(nullptr, nullptr);
    drain();
    DeviceRootTest::TearDown();
  }
  void audio(const std::string& device, const std::string& format, const corpus::Tags& tags = {}) {
    ASSERT_TRUE(corpus::makeFormat(hostPath(device), format, 1.0, tags)) << device;
  }
  // Blocks until the scan is over, so rows and messages are complete on return. The text "null",
  // not a null pointer, asks for a scan of all cards.
  void scanVolume(const char* path) {
    media.externVolumeScanner(path);
    media.waitForScanners();
  }
  void scanFolder(const char* path) {
    media.externFileScanner(path);
    media.waitForScanners();
  }
  // Reads one column of the row with this path, bound as an argument so that quotes in a path do
  // no harm. "<no row>" and "<null>" keep a missing row and a null text apart from the text
  // "(null)", which the scanner stores for an absent value.
  std::string value(const std::string& path, const char* column) {
    Cursor cur;
    media.queryCursor("where path = ?", &cur, {path});
    CString out;
    if (!cur.getValueCstring(0, column, out)) return "<no row>";
    return out.getString() ? out.getString() : "<null>";
  }
  int rows(const char* where = "") {
    ArrayMediaInfo array;
    return media.queryMusicArray(where, &array);
  }
  mediaprovider media;
};

// Letter case does not matter, but the whole extension must match: "flac5" is not "flac". A name
// that is nothing but an extension, as ".mp3", is no audio file.
TEST_F(MediaScannerTest, FileKindsByExtension) {
  EXPECT_EQ(scanFileType("song.MP3"), SCAN_FILE_AUDIO);
  EXPECT_EQ(scanFileType("a.aiff"), SCAN_FILE_AUDIO);
  EXPECT_EQ(scanFileType("track.flac5"), SCAN_FILE_OTHER);
  EXPECT_EQ(scanFileType(".mp3"), SCAN_FILE_OTHER);
  EXPECT_EQ(scanFileType("x.Cue"), SCAN_FILE_CUE);
  EXPECT_EQ(scanFileType("c.JPG"), SCAN_FILE_PICTURE);
  EXPECT_EQ(scanFileType("noext"), SCAN_FILE_OTHER);
}

TEST_F(MediaScannerTest, FirstScanOfACardThenRescanOfTheUnchangedCard) {
  audio("/mnt/firstsd/Album1/a.mp3", "mp3",
        {{"title", "It's \"A\"; --"},
         {"artist", "O'Neil"},
         {"album", "Best"},
         {"genre", "Pop"},
         {"track", "3/12"},
         {"disc", "2"}});
  audio("/mnt/firstsd/Album1/b.flac", "flac24", {{"track", "A1"}});
  ASSERT_TRUE(corpus::makePicture(hostPath("/mnt/firstsd/Album1/cover.jpg"), 300, 200));
  audio("/mnt/firstsd/Album1/Sub/c.ogg", "ogg");
  audio("/mnt/firstsd/Album1/song.MP3", "mp3");
  audio("/mnt/firstsd/.hidden/x.mp3", "mp3");
  audio("/mnt/firstsd/Album1/.hidden.mp3", "mp3");
  // Written under its real extension and then renamed, so the file holds valid audio and only the
  // name "flac5" keeps it out of the library.
  audio("/mnt/firstsd/Album1/track.flac", "flac16");
  fs::rename(hostPath("/mnt/firstsd/Album1/track.flac"),
             hostPath("/mnt/firstsd/Album1/track.flac5"));
  audio("/mnt/firstsd/m.m4a", "m4a");
  audio("/mnt/firstsd/w.wav", "wav16");
  ASSERT_TRUE(corpus::writeDsf(hostPath("/mnt/firstsd/d.dsf")));
  // The picture lies outside the card, so the scan can find it only inside e.mp3 and not as a
  // picture in the folder.
  ASSERT_TRUE(corpus::makePicture(hostPath("/tmp/emb.jpg"), 40, 40));
  ASSERT_TRUE(
      corpus::makeMp3WithCover(hostPath("/mnt/firstsd/Emb/e.mp3"), hostPath("/tmp/emb.jpg")));
  audio("/mnt/firstsd/Whole/whole.flac", "flac16");
  // INDEX times are minutes, seconds and frames of 1/75 second: 00:00:50 is about 0.67 s, inside
  // the one-second file, so both tracks have a length.
  writeFile("/mnt/firstsd/Whole/whole.cue",
            "TITLE \"W\"\r\n  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
            "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 00:00:50\r\n");

  test::LogCapture log;
  scanVolume("/mnt/firstsd");
  EXPECT_EQ(rows(), 10);  // 8 files + 2 CUE tracks
  EXPECT_EQ(rows("where path like '%hidden%' or path like '%flac5'"), 0);

  const std::string a = "/mnt/firstsd/Album1/a.mp3";
  // Apostrophes are stored as backticks while double quotes stay; the key is the same text in
  // lower case.
  EXPECT_EQ(value(a, "title"), "It`s \"A\"; --");
  EXPECT_EQ(value(a, "title_key"), "it`s \"a\"; --");
  EXPECT_EQ(value(a, "artist"), "O`Neil");
  EXPECT_EQ(value(a, "name"), "a.mp3");
  // Only the leading number of "3/12" counts. A track tag that does not start with a number, as
  // "A1" in b.flac, gives 0, and a file without the tag gets 1000.
  EXPECT_EQ(value(a, "track"), "3");
  EXPECT_EQ(value(a, "disc_num"), "2");
  EXPECT_EQ(value(a, "md5"), md5(a));
  EXPECT_EQ(value(a, "times"), "0");
  EXPECT_EQ(value(a, "coverimg_path"), "/mnt/firstsd/Album1/cover.jpg");
  // The thumbnail is named by the MD5 of the picture's path, not of the track's, which is why the
  // tracks of one folder share it.
  const std::string thumb = "/data/.album_img/" + md5("/mnt/firstsd/Album1/cover.jpg");
  EXPECT_EQ(value(a, "img_path"), thumb);
  EXPECT_EQ(value("/mnt/firstsd/Album1/b.flac", "img_path"), thumb);  // one per folder
  // Eight bytes plus 100 by 100 pixels of four bytes make 40008, although the picture itself is
  // 300 by 200.
  EXPECT_EQ(readFile(thumb).size(), 8u + 100u * 100u * 4u);
  EXPECT_EQ(value("/mnt/firstsd/Album1/b.flac", "track"), "0");
  const std::string c = "/mnt/firstsd/Album1/Sub/c.ogg";
  // A file without tags takes its title from its name and its album from its folder. The cover.jpg
  // one folder up is not used for it.
  EXPECT_EQ(value(c, "title"), "c");
  EXPECT_EQ(value(c, "album"), "Sub");
  EXPECT_EQ(value(c, "artist"), "(null)");
  EXPECT_EQ(value(c, "track"), "1000");
  EXPECT_EQ(value(c, "img_path"), "(null)");
  EXPECT_EQ(value("/mnt/firstsd/m.m4a", "album"), "");  // directly in the card's top folder
  EXPECT_EQ(value("/mnt/firstsd/m.m4a", "album_key"), "");
  // Durations are in milliseconds; the file is one second long, and 50 ms of difference are
  // allowed.
  EXPECT_NEAR(std::stoi(value("/mnt/firstsd/d.dsf", "duration")), 1000, 50);
  const std::string e = "/mnt/firstsd/Emb/e.mp3";
  // An embedded cover has no picture file of its own, so the thumbnail is named by the track's
  // path and coverimg_path stays "(null)".
  EXPECT_EQ(value(e, "img_path"), "/data/.album_img/" + md5(e));
  EXPECT_EQ(value(e, "coverimg_path"), "(null)");
  EXPECT_EQ(rows("where iscue = 1 and path = '/mnt/firstsd/Whole/whole.flac'"), 2);

  // Messages: start to the now-playing screen, growing progress to the dialog, end.
  const std::vector<Posted> posted = drain();
  ASSERT_GE(posted.size(), 3u);
  EXPECT_EQ(posted.front().view, kPlayingView);
  EXPECT_EQ(posted.front().code, 14u);
  EXPECT_EQ(posted.back().view, kPlayingView);
  EXPECT_EQ(posted.back().code, 15u);
  int last = -1;
  // Everything between the first and the last message must be progress for the dialog. Since last
  // starts at -1, it can reach 100 only through such a message.
  for (size_t i = 1; i + 1 < posted.size(); ++i) {
    EXPECT_EQ(posted[i].view, kDialogView);
    EXPECT_EQ(posted[i].code, 26u);
    EXPECT_LE(posted[i].value, 100u);
    last = static_cast<int>(posted[i].value);
  }
  EXPECT_EQ(last, 100);
  // Thirteen characters: the twelve letters and the closing zero, which is written to the file as
  // well.
  EXPECT_EQ(readFile("/sys/power/wake_lock"), std::string("mediascanner", 13));
  EXPECT_EQ(readFile("/sys/power/wake_unlock"), std::string("mediascanner", 13));

  // The card now carries its copy: one row per analysed file, CUE-split files excluded.
  const std::string copy = hostPath("/mnt/firstsd/.audio_data/audio.db");
  ASSERT_TRUE(fs::exists(copy));
  const auto copyTime = fs::last_write_time(copy);
  // Nine files are opened for ten rows, because whole.flac is analysed once and gives two.
  EXPECT_EQ(countLines(log, "------>end"), 9);

  // Rescan: every file but the CUE-split one comes from the card copy.
  log.clear();
  // Lets the clock move on, so that a copy written again by the rescan would carry a later time
  // than copyTime and fail the comparison below.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  scanVolume("/mnt/firstsd");
  EXPECT_EQ(rows(), 10);
  EXPECT_EQ(countLines(log, "------>end"), 1);
  EXPECT_EQ(countLines(log, "cmd ###########copy /data/zelio-ex.db"), 0);
  EXPECT_EQ(fs::last_write_time(copy), copyTime);
  EXPECT_EQ(value(a, "title"), "It`s \"A\"; --");
  EXPECT_EQ(value(a, "img_path"), thumb);

  // A deleted thumbnail makes its file be analysed again, with a new thumbnail (which the
  // folder's other file then finds).
  fs::remove(hostPath(thumb));
  log.clear();
  scanVolume("/mnt/firstsd");
  EXPECT_EQ(countLines(log, "------>end"), 1 + 1);
  EXPECT_TRUE(fs::exists(hostPath(thumb)));
}

TEST_F(MediaScannerTest, FolderScanTakesOnlyTheFolderAndSkipsKnownFiles) {
  audio("/mnt/firstsd/F/a.mp3", "mp3");
  audio("/mnt/firstsd/F/Sub/b.mp3", "mp3");
  scanFolder("/mnt/firstsd/F");
  EXPECT_EQ(rows(), 1);
  audio("/mnt/firstsd/F/c.wav", "wav16");
  test::LogCapture log;
  scanFolder("/mnt/firstsd/F");
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(countLines(log, "------>end"), 1);  // only the new file is opened
  // A scan numbers its new rows one above the highest times in the library: a.mp3 has 0 from the
  // first scan, so c.wav gets 1.
  EXPECT_EQ(value("/mnt/firstsd/F/c.wav", "times"), "1");
}

// A scan leaves the grouped lists filled with its rows (the browser reads them without
// walking the library), in the order of their own queries.
TEST_F(MediaScannerTest, AScanLeavesTheGroupListsFilled) {
  // The mixed case makes byte order ("Zeta" first) differ from lower-case order ("alpha" first),
  // so a list filled in an order other than its query's would show.
  audio("/mnt/firstsd/A/a.mp3", "mp3", {{"album", "Zeta"}, {"artist", "Bo"}, {"genre", "Pop"}});
  audio("/mnt/firstsd/A/b.mp3", "mp3", {{"album", "alpha"}, {"artist", "Al"}, {"genre", "Jazz"}});
  for (const char* folder : {"/mnt/firstsd/A", "/mnt/firstsd/B"}) {
    SCOPED_TRACE(folder);
    // Index 13 is the letter after "/mnt/firstsd/". The second folder is filled only in the second
    // round, which checks that lists already filled take in the rows of a later scan.
    if (folder[13] == 'B')
      audio("/mnt/firstsd/B/c.mp3", "mp3", {{"album", "Mid"}, {"artist", "Cy"}});
    scanFolder(folder);
    for (const LibraryQuery& list :
         {LibraryQueries::albums("", ""), LibraryQueries::artists(""), LibraryQueries::genres()}) {
      std::vector<int> kept, queried;
      // The tables are read directly, because LibraryRows would fill a stale list again on its
      // first read and hide that the scan had left it so.
      media.selectIntegers("select stale from music_lists where name=?", {list.listTable},
                           [](int stale) { EXPECT_EQ(stale, 0); });
      media.selectIntegers(("select music_id from " + list.listTable + " order by pos").c_str(), {},
                           [&kept](int id) { kept.push_back(id); });
      media.selectIntegers(list.sql.c_str(), list.args,
                           [&queried](int id) { queried.push_back(id); });
      EXPECT_EQ(kept, queried) << list.listTable;
      EXPECT_FALSE(queried.empty());
    }
  }
}

TEST_F(MediaScannerTest, HostileFileNamesAreStoredAsSpecifiedAndChangeNoStatement) {
  const std::string path = "/mnt/firstsd/H/x'\"; drop table music; --.mp3";
  audio(path, "mp3");
  audio("/mnt/firstsd/H/Rock'n'Roll/b.mp3", "mp3");
  scanVolume("/mnt/firstsd");
  EXPECT_EQ(rows(), 2);
  // Only the texts for display have their apostrophes replaced. The path and its MD5 keep the real
  // name, so the file can still be opened and recognised in a later scan.
  EXPECT_EQ(value(path, "name"), "x`\"; drop table music; --.mp3");
  EXPECT_EQ(value(path, "title"), "x`\"; drop table music; --");
  EXPECT_EQ(value(path, "md5"), md5(path));
  EXPECT_EQ(value("/mnt/firstsd/H/Rock'n'Roll/b.mp3", "album"), "Rock`n`Roll");
  // Known now: a second folder scan finds both by their path's MD5 and opens neither.
  test::LogCapture log;
  scanFolder("/mnt/firstsd/H");
  EXPECT_EQ(countLines(log, "------>end"), 0);
  EXPECT_EQ(rows(), 2);
}

TEST_F(MediaScannerTest, EmptyFolderPostsOneHundredOnce) {
  makeDir("/mnt/firstsd/Empty");
  scanFolder("/mnt/firstsd/Empty");
  const std::vector<Posted> posted = drain();
  // Start, a single progress message and end: with no files to count, the dialog still gets its
  // 100.
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[1].code, 26u);
  EXPECT_EQ(posted[1].value, 100u);
}

TEST_F(MediaScannerTest, PathOutsideTheCardRootRuleHasNoCardCopy) {
  // This path differs from the card's only in letter case. Its row is stored, but no copy is made
  // on either path, nor the /data/zelio-ex.db from which card copies are made.
  audio("/mnt/FirstSD/a.mp3", "mp3");
  scanFolder("/mnt/FirstSD");
  EXPECT_EQ(rows(), 1);
  EXPECT_FALSE(fs::exists(hostPath("/mnt/FirstSD/.audio_data")));
  EXPECT_FALSE(fs::exists(hostPath("/mnt/firstsd/.audio_data")));
  EXPECT_FALSE(fs::exists(hostPath("/data/zelio-ex.db")));
}

TEST_F(MediaScannerTest, FullScanClearsTheLibraryUnlessAPlaylistIsPending) {
  audio("/mnt/firstsd/a.mp3", "mp3");
  audio("/mnt/external_sd/b.mp3", "mp3");
  ASSERT_TRUE(corpus::makePicture(hostPath("/mnt/external_sd/cover.png"), 10, 10));
  scanVolume("null");
  EXPECT_EQ(rows(), 2);
  EXPECT_TRUE(fs::exists(hostPath("/mnt/external_sd/.audio_data/audio.db")));
  // A stale row of a file that no longer exists is dropped by a full scan.
  CursorItem stale;
  stale.addItem("path", "/mnt/firstsd/old.mp3");
  media.insertCursorItem(stale);
  scanVolume("null");
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(rows("where path = '/mnt/firstsd/old.mp3'"), 0);

  // With a pending playlist the rows stay and only new files are added; the list is imported.
  media.exec("update music set times = 9", nullptr, nullptr);
  audio("/mnt/firstsd/n.mp3", "mp3");
  // One relative entry, one on the other card, and one for a file that this very scan adds, so the
  // import can find all three only after the new rows are in.
  writeFile("/mnt/firstsd/list.m3u", "a.mp3\r\n/mnt/external_sd/b.mp3\r\nn.mp3");
  media.setM3uFile("/mnt/firstsd/list.m3u");
  scanVolume("null");
  EXPECT_EQ(rows(), 3);
  EXPECT_EQ(value("/mnt/firstsd/a.mp3", "times"), "9");
  EXPECT_EQ(value("/mnt/firstsd/n.mp3", "times"), "10");
  EXPECT_EQ(media.mM3uFile, nullptr);
  Cursor members;
  media.querySqlCursor(
      "select audio_md5 from playlistmem, playlist where playlist._id = playlistmem.playlist_id "
      "and playlist.name = 'list'",
      &members);
  EXPECT_EQ(members.getCount(), 3);
}

TEST_F(MediaScannerTest, PlaylistImportLineEndings) {
  audio("/mnt/firstsd/P/one.mp3", "mp3");
  audio("/mnt/firstsd/P/two.mp3", "mp3");
  audio("/mnt/firstsd/P/it's.mp3", "mp3");
  scanFolder("/mnt/firstsd/P");
  ASSERT_EQ(rows(), 3);
  // Four entries name three tracks. The one with an apostrophe must match its row although that
  // row's title holds a backtick.
  writeFile("/mnt/firstsd/P/crlf.m3u",
            "one.mp3\r\n/mnt/firstsd/P/two.mp3\r\nit's.mp3\r\none.mp3\r\n");
  writeFile("/mnt/firstsd/P/lf.m3u", "one.mp3\ntwo.mp3\nit's.mp3");
  writeFile("/mnt/firstsd/P/Rock'n'Roll; --.m3u", "one.mp3\r\n");
  media.ReadDataFromFileLBLIntoChar("/mnt/firstsd/P/crlf.m3u");
  media.ReadDataFromFileLBLIntoChar("/mnt/firstsd/P/lf.m3u");
  media.ReadDataFromFileLBLIntoChar("/mnt/firstsd/P/Rock'n'Roll; --.m3u");
  // A playlist file that cannot be opened creates no playlist, so three remain in the count below.
  media.ReadDataFromFileLBLIntoChar("/mnt/firstsd/P/missing.m3u");
  auto members = [&](const char* name) {
    Cursor cur;
    media.querySqlCursor(
        "select audio_md5 from playlistmem, playlist where playlist._id = playlistmem.playlist_id "
        "and playlist.name = ?",
        &cur, {name});
    return cur.getCount();
  };
  EXPECT_EQ(members("crlf"), 3);  // the repeated entry is added once
  EXPECT_EQ(members("lf"), 3);    // bare line feeds are line ends too
  EXPECT_EQ(members("Rock'n'Roll; --"), 1);
  Cursor lists;
  media.querySqlCursor("select name from playlist", &lists);
  EXPECT_EQ(lists.getCount(), 3);
}

// Entries relative to the playlist's folder, with either separator, name the tracks they
// point at; a line is a path, never a pattern.
TEST_F(MediaScannerTest, PlaylistImportResolvesRelativeEntriesAndMatchesLiterally) {
  // Read as a LIKE pattern, "100%_x.mp3" would also match 100ab_x.mp3, with % standing for "ab";
  // only the file of exactly that name may be added.
  for (const char* file : {"/mnt/firstsd/Album/01.mp3", "/mnt/firstsd/Album/02.mp3",
                           "/mnt/firstsd/Lists/Near/03.mp3", "/mnt/firstsd/Lists/100%_x.mp3",
                           "/mnt/firstsd/Lists/100ab_x.mp3", "/mnt/firstsd/Other/04.mp3"}) {
    audio(file, "mp3");
  }
  scanVolume("/mnt/firstsd");
  ASSERT_EQ(rows(), 6);
  // Comments and blank lines are skipped. Of the seven paths, Near/03.mp3 comes twice and
  // missing.mp3 has no row, which leaves five. The drive path C:\Other\04.mp3 is looked up from
  // the card's root.
  writeFile("/mnt/firstsd/Lists/rel.m3u",
            "#EXTM3U\r\n#EXTINF:1,One\r\n../Album/01.mp3\r\n..\\Album\\02.mp3\n"
            "Near/03.mp3\nNear\\03.mp3\r\n./100%_x.mp3\n\r\nC:\\Other\\04.mp3\n"
            "../Album/missing.mp3\n");
  writeFile("/mnt/firstsd/Lists/all.m3u", "%\r\n_\n%.mp3\n/mnt/firstsd/%\n");
  media.ReadDataFromFileLBLIntoChar("/mnt/firstsd/Lists/rel.m3u");
  media.ReadDataFromFileLBLIntoChar("/mnt/firstsd/Lists/all.m3u");
  auto members = [&](const char* name) {
    Cursor cur;
    // Ordering by playlistmem._id returns the members as they were inserted, so the comparison
    // also checks that the playlist keeps the order of its file.
    media.querySqlCursor(
        "select music.path from playlistmem, playlist, music where playlist._id = "
        "playlistmem.playlist_id and music.md5 = playlistmem.audio_md5 and playlist.name = ? "
        "order by playlistmem._id",
        &cur, {name});
    std::vector<std::string> paths;
    for (int i = 0; i < cur.getCount(); ++i) {
      CString path;
      cur.getValueCstring(i, "path", path);
      paths.push_back(path.getString());
    }
    return paths;
  };
  EXPECT_EQ(members("rel"), (std::vector<std::string>{
                                "/mnt/firstsd/Album/01.mp3", "/mnt/firstsd/Album/02.mp3",
                                "/mnt/firstsd/Lists/Near/03.mp3", "/mnt/firstsd/Lists/100%_x.mp3",
                                "/mnt/firstsd/Other/04.mp3"}));
  EXPECT_TRUE(members("all").empty());
}

TEST_F(MediaScannerTest, OpusFilesAreScannedLikeOgg) {
  audio("/mnt/firstsd/O/a.opus", "opus",
        {{"title", "Op"}, {"artist", "Art"}, {"album", "Alb"}, {"track", "2"}});
  audio("/mnt/firstsd/O/b.OPUS", "opus");
  scanVolume("/mnt/firstsd");
  ASSERT_EQ(rows(), 2);
  const std::string a = "/mnt/firstsd/O/a.opus";
  EXPECT_EQ(value(a, "title"), "Op");
  EXPECT_EQ(value(a, "artist"), "Art");
  EXPECT_EQ(value(a, "album"), "Alb");
  EXPECT_EQ(value(a, "track"), "2");
  EXPECT_NEAR(std::stoi(value(a, "duration")), 1000, 50);
  EXPECT_EQ(value("/mnt/firstsd/O/b.OPUS", "title"), "b");
}

TEST_F(MediaScannerTest, BadFilesAreStoredFromTheirPathAndTheScanGoesOn) {
  audio("/mnt/firstsd/Bad/good.flac", "flac16", {{"title", "Good"}});
  writeFile("/mnt/firstsd/Bad/zero.mp3", "");
  writeFile("/mnt/firstsd/Bad/cut.flac", readFile("/mnt/firstsd/Bad/good.flac").substr(0, 200));
  // The first 100 bytes stay, so the file still begins as FLAC; after them every seventh byte is
  // changed, since XOR with a value other than zero always alters it.
  std::string corrupt = readFile("/mnt/firstsd/Bad/good.flac");
  for (size_t i = 100; i < corrupt.size(); i += 7)
    corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
  writeFile("/mnt/firstsd/Bad/corrupt.flac", corrupt);
  // 4 GiB is one more than the largest unsigned 32-bit number. The file is sparse, so it takes
  // hardly any disk space.
  ASSERT_TRUE(corpus::makeSparse(hostPath("/mnt/firstsd/Bad/huge.wav"), 4LL << 30));
  writeFile("/mnt/firstsd/Bad/cover.jpg", "not a picture");
  std::string garbage(9999, 'G');
  // i grows by 13, so the value grows by 403, an odd number, and the 770 bytes written run through
  // all 256 values, zero and line ends included. The sheet shares its name with good.flac.
  for (size_t i = 0; i < garbage.size(); i += 13) garbage[i] = static_cast<char>(i * 31);
  writeFile("/mnt/firstsd/Bad/good.cue", garbage);
  test::LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  scanFolder("/mnt/firstsd/Bad");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(rows(), 5);
  EXPECT_EQ(value("/mnt/firstsd/Bad/good.flac", "title"), "Good");
  EXPECT_EQ(rows("where iscue = 1"), 0);  // the garbage sheet split nothing
  for (const char* path : {"/mnt/firstsd/Bad/zero.mp3", "/mnt/firstsd/Bad/huge.wav"}) {
    const std::string name = fs::path(path).stem().string();
    EXPECT_EQ(value(path, "title"), name);
    EXPECT_EQ(value(path, "album"), "Bad");
    EXPECT_EQ(value(path, "track"), "1000");
    EXPECT_EQ(value(path, "duration"), "0");
    EXPECT_EQ(value(path, "img_path"), "(null)");
  }
  EXPECT_TRUE(log.contains("DecodeFile fail path=/mnt/firstsd/Bad/cover.jpg"));
  EXPECT_EQ(drain().back().code, 15u);
}

TEST_F(MediaScannerTest, RemovedCardDuringScanStopsAndWritesNoCopy) {
  audio("/mnt/external_sd/t/seed.flac", "flac16");
  // Enough files that the scan is still running when the card is pulled.
  for (int i = 0; i < 150; ++i) {
    fs::copy_file(hostPath("/mnt/external_sd/t/seed.flac"),
                  hostPath("/mnt/external_sd/t/f" + std::to_string(i) + ".flac"));
  }
  media.externVolumeScanner("/mnt/external_sd");
  // Wait for the first progress, then pull the card as the application does.
  bool started = false;
  // Waits at most about ten seconds (2000 times 5 ms) for progress above zero, which shows that
  // the scanner is among the files and not just started.
  for (int i = 0; i < 2000 && !started; ++i) {
    for (const Posted& p : drain()) started = started || (p.code == 26 && p.value > 0);
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(started);
  ASSERT_TRUE(media.mediaCanStop());
  // The card pulled: its node goes, and the application unmounts it, leaving the bare
  // mount-point folder.
  unmountCard("/dev/block/mmcblk2p1", "/mnt/external_sd");
  fs::rename(hostPath("/mnt/external_sd"), hostPath("/pulled"));
  makeDir("/mnt/external_sd");
  // The stop is only a request: the rows are deleted while the scanner may still be finishing a
  // file, and the wait comes last.
  media.stopMediaScanner();
  media.deleteMusicOnDir("/mnt/external_sd");
  media.waitForScanners();
  EXPECT_FALSE(media.mediaCanStop());
  EXPECT_LE(rows(), 1);  // at most the file being inserted when the rows were deleted
  // The bare mount-point folder exists and could be written to, so the scan itself has to refrain
  // from leaving a copy there.
  EXPECT_FALSE(fs::exists(hostPath("/mnt/external_sd/.audio_data")));
}

TEST_F(MediaScannerTest, FullDataPartitionIsLoggedAndTheScanEnds) {
  const std::string data = hostPath("/data");
  if (mount("tmpfs", data.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a small /data here";
  }
  // Its destructor also runs when an ASSERT leaves the test early. The database is closed first
  // because its files lie on the mount.
  struct Unmount {
    std::string path;
    mediaprovider& media;
    ~Unmount() {
      media.close();
      umount2(path.c_str(), MNT_DETACH);
    }
  } unmount{data, media};
  // SetUp opened the database in the folder that the mount now covers; opening it again puts it on
  // the small partition.
  media.close();
  ASSERT_EQ(media.initialize(), 0);
  makeDir("/data/.album_img");
  // Ten folders need ten thumbnails of 40008 bytes, more than the 256 KiB partition holds even
  // without the filler.
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(corpus::makePicture(hostPath("/mnt/firstsd/F" + std::to_string(i) + "/cover.png"),
                                    64 + i, 64));
    audio("/mnt/firstsd/F" + std::to_string(i) + "/a.mp3", "mp3");
  }
  // Fill what is left.
  writeFile("/data/filler", std::string(1 << 20, 'x'));
  test::LogCapture log;
  scanVolume("/mnt/firstsd");
  EXPECT_EQ(drain().back().code, 15u);
  // Which write fails first depends on where the space ends, so any one of the three messages will
  // do, and any number of rows from none to ten.
  EXPECT_TRUE(log.contains("saveToFile write error") || log.contains("sqlite3_exec error") ||
              log.contains("copy /data/zelio-ex.db"));
  const int stored = rows();
  EXPECT_GE(stored, 0);
  EXPECT_LE(stored, 10);
}

}  // namespace
}  // namespace zelio
