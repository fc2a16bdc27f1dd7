/*
 * Exercises the library copy that a card carries in .audio_data: how the card root is cut from a
 * path, which stored rows are accepted, and how thumbnails are listed for backup. Rows go in
 * through insertCursor, closeDb ends the work on the database, and copyData then puts the result
 * on the card. A later SdcardAudioData object for the same card reads it back through queryFile,
 * so the cases put each stage in a scope of its own. Progress reaches the tests through the global
 * message queue, which the fixture empties around each case.
 */
#include "player/library/SdcardAudioData.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "party/MessageQueue.h"
#include "player/library/MediaScanner.h"
#include "player/library/mediaprovider.h"

namespace zelio {
namespace {

namespace fs = std::filesystem;

// Empties the whole queue, not just the progress messages: a message with another id or code is
// dropped. The values come back in the order they were queued.
std::vector<uint32_t> progressPosted() {
  std::vector<uint32_t> out;
  Message m;
  while (gMessageQueue.peek(m, true) == 1) {
    if (m.mId == VM_NOTIFY && m.mParameter1 == 26) out.push_back(m.mParameter2);
  }
  return out;
}

// The root is lower-cased and cut at 16 characters, the length of "/mnt/external_sd". A longer
// card name is therefore shortened: "/mnt/" plus the 11 characters "a_very_long". An empty path
// gives an empty root.
TEST(SdcardRootTest, CardRootRule) {
  struct Case {
    const char* path;
    const char* root;
  } cases[] = {
      {"/mnt/firstsd/Music/a", "/mnt/firstsd"},
      {"/mnt/external_sd", "/mnt/external_sd"},
      {"/mnt/external_sd/x/y", "/mnt/external_sd"},
      {"/MNT/FirstSD/x", "/mnt/firstsd"},
      {"/mnt/a_very_long_card_name/x", "/mnt/a_very_long"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SdcardAudioData::getSdcardpath(c.path), c.root) << c.path;
}

class SdcardAudioDataTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    makeDir("/data");
    makeDir("/mnt/firstsd");
    makeDir("/dev/block");
    mountBothCards();
    // Messages left by an earlier case would otherwise be counted as this one's progress.
    progressPosted();
  }
  void TearDown() override {
    progressPosted();
    DeviceRootTest::TearDown();
  }
  // The path is derived from the md5, so a row can be recognised by either. An img of "(null)" is
  // the text form of a row without a thumbnail.
  static CursorItem row(const std::string& md5, const std::string& img) {
    CursorItem item;
    item.addItem("path", ("/mnt/firstsd/" + md5 + ".mp3").c_str());
    item.addItem("md5", md5.c_str());
    item.addItem("img_path", img.c_str());
    item.addItem("times", 0);
    return item;
  }
};

TEST_F(SdcardAudioDataTest, NewCardGetsItsCopyAndAKnownCardIsNotRewritten) {
  {
    SdcardAudioData card("/mnt/firstsd/Music");
    EXPECT_TRUE(card.isSdcard);
    EXPECT_FALSE(card.existBack);
    ASSERT_NE(card.db, nullptr);
    card.insertCursor(row("AAA", "(null)"));
    card.closeDb();
    card.copyData("/mnt/firstsd/Music");
  }
  ASSERT_TRUE(fs::exists(hostPath("/mnt/firstsd/.audio_data/audio.db")));
  EXPECT_TRUE(fs::is_directory(hostPath("/mnt/firstsd/.audio_data/album_img")));
  {
    // The copy made anew got its md5 index at the end, with its rows committed.
    sqlite3* copy = nullptr;
    ASSERT_EQ(sqlite3_open_v2(hostPath("/mnt/firstsd/.audio_data/audio.db").c_str(), &copy,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    // One number carries both checks: the index count times 10 plus the row count, so 1 * 10 + 1 =
    // 11. A result of 10 means the row is missing and 1 means the index is. Starting from 0 makes
    // a failed query fail the check as well.
    int found = 0;
    sqlite3_exec(
        copy,
        "select (select count(*) from sqlite_master where name='music_md5') * 10 + "
        "(select count(*) from music where md5='AAA')",
        [](void* out, int, char** values, char**) {
          *static_cast<int*>(out) = atoi(values[0]);
          return 0;
        },
        &found, nullptr);
    sqlite3_close_v2(copy);
    EXPECT_EQ(found, 11);
  }
  // Taken before the second round, which inserts no row: its copyData must leave the file alone,
  // and a rewrite would show as a newer time.
  const auto written = fs::last_write_time(hostPath("/mnt/firstsd/.audio_data/audio.db"));
  {
    SdcardAudioData card("/mnt/firstsd/Music");
    EXPECT_TRUE(card.existBack);
    CursorItem item;
    AudioFileInfo info{"/mnt/firstsd/AAA.mp3", "", "AAA"};
    ASSERT_TRUE(card.queryFile(item, info, "/mnt/firstsd/Music"));
    CString value;
    // The row's _id in the card copy is not passed on, while its other columns, such as path, are.
    EXPECT_FALSE(item.getValue("_id", value));
    ASSERT_TRUE(item.getValue("path", value));
    EXPECT_STREQ(value.getString(), "/mnt/firstsd/AAA.mp3");
    AudioFileInfo unknown{"/mnt/firstsd/B.mp3", "", "BBB"};
    EXPECT_FALSE(card.queryFile(item, unknown, "/mnt/firstsd/Music"));
    card.closeDb();
    card.copyData("/mnt/firstsd/Music");
  }
  EXPECT_EQ(fs::last_write_time(hostPath("/mnt/firstsd/.audio_data/audio.db")), written);
}

// None of the three thumbnails exists at its stored path. OLD is still accepted because the card's
// album_img folder holds a file named OLDTHUMB; LIB and LOST have no such file and are refused.
TEST_F(SdcardAudioDataTest, CachedRowWithAMissingThumbnailIsOnlyUsableFromTheCardsBackup) {
  {
    SdcardAudioData card("/mnt/firstsd");
    card.insertCursor(row("LIB", "/data/.album_img/GONE"));
    card.insertCursor(row("OLD", "/mnt/sdcard/.album_img/OLDTHUMB"));
    card.insertCursor(row("LOST", "/mnt/sdcard/.album_img/LOSTTHUMB"));
    card.closeDb();
    card.copyData("/mnt/firstsd");
  }
  writeFile("/mnt/firstsd/.audio_data/album_img/OLDTHUMB", "x");
  SdcardAudioData card("/mnt/firstsd");
  CursorItem item;
  EXPECT_FALSE(
      card.queryFile(item, AudioFileInfo{"/mnt/firstsd/LIB.mp3", "", "LIB"}, "/mnt/firstsd"));
  EXPECT_TRUE(
      card.queryFile(item, AudioFileInfo{"/mnt/firstsd/OLD.mp3", "", "OLD"}, "/mnt/firstsd"));
  EXPECT_FALSE(
      card.queryFile(item, AudioFileInfo{"/mnt/firstsd/LOST.mp3", "", "LOST"}, "/mnt/firstsd"));
}

// A scan of many files reads the card copy once (loadRows); every answer, row and log line
// is the one the query per file gives: first row of a repeated md5, NULL columns, thumbnails
// present, gone, or kept in the card's backup, and a file added to the copy mid-scan.
TEST_F(SdcardAudioDataTest, LoadedCopyAnswersAsTheQueryPerFile) {
  makeDir("/data/.album_img");
  writeFile("/data/.album_img/HERE", "t");
  {
    SdcardAudioData card("/mnt/firstsd");
    card.insertCursor(row("A", "/data/.album_img/HERE"));
    card.insertCursor(row("A", "(null)"));  // a second row of one file: the first one counts
    card.insertCursor(row("GONE", "/data/.album_img/GONE"));
    card.insertCursor(row("OLD", "/mnt/sdcard/.album_img/OLDTHUMB"));
    card.insertCursor(row("LOST", "/mnt/sdcard/.album_img/LOSTTHUMB"));
    card.insertCursor(row("EMPTY", ""));
    CursorItem nulls;  // every other column NULL
    nulls.addItem("md5", "NULLS");
    card.insertCursor(nulls);
    card.closeDb();
    card.copyData("/mnt/firstsd");
  }
  writeFile("/mnt/firstsd/.audio_data/album_img/OLDTHUMB", "x");
  // OLD is asked twice, so a repeated lookup of a thumbnail kept only in the backup is compared
  // too.
  const char* asked[] = {"A", "GONE", "OLD", "LOST", "EMPTY", "NULLS", "NONE", "NEW", "OLD"};
  // Puts the same questions to a fresh object, with or without loadRows, and flattens answers and
  // log lines into strings, so that one vector comparison covers both. The nine answers come
  // first, in the order of asked; log lines follow from index 9.
  auto answers = [&](bool loaded) {
    test::LogCapture log;
    SdcardAudioData card("/mnt/firstsd");
    card.setBackupsFixed();
    if (loaded) card.loadRows();
    // Inserted after loadRows, so the rows read earlier cannot contain it and the lookup has to
    // notice the addition.
    card.insertCursor(row("NEW", "(null)"));
    std::vector<std::string> out;
    for (const char* md5 : asked) {
      CursorItem item;
      // A marker that shows whether a refusal alters the caller's item: a refused answer must
      // still read exactly "untouched=1,".
      item.addItem("untouched", 1);
      const bool found = card.queryFile(item, AudioFileInfo{"/mnt/firstsd/x.mp3", "", md5}, "");
      std::string text = std::string(md5) + (found ? " found:" : " refused:");
      for (int i = 0; i < item.getCount(); ++i) {
        const char* key = item.mKey.getText(i);
        // A NULL column yields a null pointer, which must not be appended to a std::string; the
        // marker also keeps it distinct from an empty text.
        const char* value = item.mValue.getText(i);
        text += std::string(key) + "=" + (value != nullptr ? value : "<NULL>") + ",";
      }
      out.push_back(text);
    }
    for (const auto& line : log.lines()) out.push_back(line.text);
    return out;
  };
  const std::vector<std::string> queried = answers(false);
  EXPECT_EQ(answers(true), queried);
  // What the answers are: the first row of A, refusals without a usable thumbnail.
  ASSERT_GE(queried.size(), 9u);
  EXPECT_NE(queried[0].find("A found:"), std::string::npos);
  EXPECT_NE(queried[0].find("img_path=/data/.album_img/HERE"), std::string::npos);
  EXPECT_EQ(queried[0].find("_id="), std::string::npos);
  EXPECT_EQ(queried[1], "GONE refused:untouched=1,");
  EXPECT_NE(queried[2].find("OLD found:"), std::string::npos);
  EXPECT_EQ(queried[3], "LOST refused:untouched=1,");
  EXPECT_NE(queried[4].find("EMPTY found:"), std::string::npos);
  EXPECT_NE(queried[5].find("name=<NULL>"), std::string::npos);
  EXPECT_EQ(queried[6], "NONE refused:untouched=1,");
  EXPECT_NE(queried[7].find("NEW found:"), std::string::npos);
}

TEST_F(SdcardAudioDataTest, PathsOffTheCardRootAndRemovedCardsTouchNoCopy) {
  {
    // Unlike getSdcardpath, the constructor does not accept the root in another case: the object
    // has no database, and copyData on it creates nothing.
    SdcardAudioData card("/mnt/FirstSD/x");
    EXPECT_FALSE(card.isSdcard);
    EXPECT_EQ(card.db, nullptr);
    card.copyData("/mnt/FirstSD/x");
  }
  EXPECT_FALSE(fs::exists(hostPath("/data/zelio-ex.db")));
  test::LogCapture log;
  {
    SdcardAudioData card("/mnt/firstsd");
    card.insertCursor(row("AAA", "(null)"));
    card.closeDb();
    // The card goes after the row is stored but before the copy, so copyData has data to write and
    // must still leave the bare mount point empty.
    unmountCard("/dev/block/mmcblk1p1", "/mnt/firstsd");
    card.copyData("/mnt/firstsd");
  }
  EXPECT_TRUE(log.contains("sdcard eject,meidaprovider copydata stop."));
  EXPECT_FALSE(fs::exists(hostPath("/mnt/firstsd/.audio_data")));
}

TEST_F(SdcardAudioDataTest, BackupListAndItsProgress) {
  makeDir("/data/.album_img");
  SdcardAudioData card("/mnt/firstsd");
  // A thumbnail with a backup on the card is not listed; one without is.
  const std::string thumb = "/data/.album_img/0123456789ABCDEF0123456789ABCDEF";
  writeFile(thumb, "t");
  EXPECT_TRUE(card.checkAlbumImage(row("M", thumb), "/mnt/firstsd"));
  EXPECT_EQ(card.getBackupCount(), 1);
  CString listed;
  card.imgBackArray.getCString(0, listed);
  // Offset 23 is the length of "/mnt/sdcard/.album_img/". The prefix "/data/.album_img/" has only
  // 17 characters, so the backup name also loses the first 6 of the thumbnail's name and starts at
  // "6789AB".
  EXPECT_EQ(std::string(listed.getString()),
            "/mnt/firstsd/.audio_data/album_img/" + thumb.substr(23));
  // Another file of the same folder cover: listed again, the path kept once.
  EXPECT_TRUE(card.checkAlbumImage(row("M2", thumb), "/mnt/firstsd"));
  // The count goes up per file, while the two arrays hold each path once; the count can therefore
  // exceed the array length.
  EXPECT_EQ(card.getBackupCount(), 2);
  EXPECT_EQ(card.imgBackArray.getCount(), 1);
  EXPECT_EQ(card.imgSrcArray.getCount(), 1);
  writeFile(listed.getString(), "b");
  // With its backup now on the card the thumbnail still counts as present, hence true, but the
  // count stays at 2.
  EXPECT_TRUE(card.checkAlbumImage(row("M", thumb), "/mnt/firstsd"));
  EXPECT_EQ(card.getBackupCount(), 2);
  EXPECT_FALSE(card.checkAlbumImage(row("N", "(null)"), "/mnt/firstsd"));
  EXPECT_FALSE(card.checkAlbumImage(row("N", "/data/.album_img/none"), "/mnt/firstsd"));

  // 10 files and 25 listed thumbnails: denominator 15.
  for (int i = 2; i < 25; ++i) card.imgBackArray.addString("/x");
  card.setScanFileNum(10);
  card.closeDb();
  test::LogCapture log;
  card.copyData("/mnt/firstsd");
  std::vector<uint32_t> expected;
  // Five thumbnails weigh as much as one file, so 25 of them add 5 to the 10 files. The first five
  // post 11 * 100 / 15 = 73 in integer division, the next five 12 * 100 / 15 = 80, and the last
  // five reach 100.
  for (uint32_t v : {73u, 80u, 86u, 93u, 100u}) expected.insert(expected.end(), 5, v);
  std::vector<uint32_t> logged;
  for (const auto& line : log.lines()) {
    const size_t at = line.text.find("progress = ");
    // The 11 skipped characters are "progress = "; stoul stops at the first character that is not
    // a digit.
    if (at != std::string::npos) logged.push_back(std::stoul(line.text.substr(at + 11)));
  }
  EXPECT_EQ(logged, expected) << "every value is posted";
  // Not yet fetched, each post replaced the one before in the queue.
  EXPECT_EQ(progressPosted(), std::vector<uint32_t>{100u});
}

}  // namespace
}  // namespace zelio
