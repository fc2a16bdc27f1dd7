/*
 * Tests the note store, which keeps named values as rows of an SQLite table, on a database below
 * the fixture's device root. A case opens a Note with initialize, writes and reads through set and
 * get, and then often checks the outcome from outside that object: by a separate sqlite3
 * connection that counts rows, by the change counter in the file's header, or by a second Note.
 * Calls answer 1 when done and 0 when refused, and a refused get must leave the caller's variable
 * as it was. Nothing is stored or found before initialize or after unintialize.
 */
#include "party/Note.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DeviceRootFixture.h"
#include "LogCapture.h"

namespace zelio {
namespace {

class NoteTest : public test::DeviceRootTest {
 public:
  // For the table of broken stores below.
  using test::DeviceRootTest::makeDir;
  using test::DeviceRootTest::writeFile;

 protected:
  // Rows of the note table with that name, read straight from the file.
  int rowsNamed(const std::string& name) {
    sqlite3* database = nullptr;
    EXPECT_EQ(sqlite3_open(hostPath("/data/zelio/system.db").c_str(), &database), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // Without the table the prepare fails and leaves the statement null. The step then yields no
    // row, so the result is -1, which no case expects.
    sqlite3_prepare_v2(database, "select count(*) from zelio where name=?", -1, &statement,
                       nullptr);
    // Bound rather than pasted into the SQL, so a name with quotes in it is compared as plain
    // text.
    sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    // The statement must go first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return count;
  }
};

TEST_F(NoteTest, FreshDeviceGetsFolderTableAndNoNotes) {
  Note note;
  ASSERT_EQ(note.initialize(), 1);
  struct stat info {};
  ASSERT_EQ(stat(hostPath("/data/zelio").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0775u);
  EXPECT_EQ(note.IsExistTable("zelio"), 1);
  EXPECT_EQ(note.IsExistTable("music"), 0);
  for (const char* key :
       {"system_language_id", "system_wallper_id", "system_gapless", "system_play_mode",
        "system_volume", "system_lr_balance", "system_gaingital_filter", "system_digital_filter",
        "system_usb_mode", "system_bright", "system_backlight_off_time",
        "system_auto_power_off_time", "system_force_power_off_time"}) {
    int value = -7;
    EXPECT_EQ(note.get(key, value), 0) << key;
    EXPECT_EQ(value, -7) << "an absent note leaves the reader's default";
  }
}

TEST_F(NoteTest, SetKeepsOneRowPerNameAndPersists) {
  {
    // This Note ends with the inner scope, so the second one has to find 120 in what the first
    // left behind.
    Note note;
    ASSERT_EQ(note.initialize(), 1);
    EXPECT_EQ(note.set("system_volume", 100), 1);
    EXPECT_EQ(note.set("system_volume", 120), 1);
    int value = 0;
    EXPECT_EQ(note.get("system_volume", value), 1);
    EXPECT_EQ(value, 120);
  }
  EXPECT_EQ(rowsNamed("system_volume"), 1);
  Note again;
  ASSERT_EQ(again.initialize(), 1);
  int value = 0;
  EXPECT_EQ(again.get("system_volume", value), 1);
  EXPECT_EQ(value, 120);
}

// The database's change counter (bytes 24-27 of its header), which every write transaction
// advances.
uint32_t changeCounter(const std::string& path) {
  // The comparison needs a rollback journal: in WAL mode SQLite does not advance this counter for
  // each transaction. A file too short to read leaves the bytes, and so the result, at 0.
  std::ifstream in(path, std::ios::binary);
  unsigned char bytes[4] = {};
  in.seekg(24);
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  // The counter is stored big-endian: bytes 0, 0, 1, 2 give 1 << 8 | 2 = 258.
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

TEST_F(NoteTest, StoringTheTextANoteHoldsWritesNothing) {
  // The pairs tell an exact text comparison from weaker ones: 120 and 12 catch a prefix match in
  // either direction, abc and ABC one that ignores case, 0 and the empty text one that compares
  // numbers.
  struct Case {
    const char* stored;
    const char* next;
    bool written;
  } cases[] = {
      {"2314", "2314", false}, {"", "", false},       {"120", "12", true},
      {"12", "120", true},     {"abc", "ABC", true},  {"0", "", true},
  };
  Note note;
  ASSERT_EQ(note.initialize(), 1);
  const std::string file = hostPath("/data/zelio/system.db");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " then " + c.next);
    ASSERT_EQ(note.set("system_wallper_id", c.stored), 1);
    // Taken after the first set, which may itself write, so that only the second set is measured.
    const uint32_t before = changeCounter(file);
    EXPECT_EQ(note.set("system_wallper_id", c.next), 1);
    EXPECT_EQ(changeCounter(file) != before, c.written);
    char text[16] = {};
    EXPECT_EQ(note.get("system_wallper_id", text, sizeof text), 1);
    EXPECT_STREQ(text, c.next);
    EXPECT_EQ(rowsNamed("system_wallper_id"), 1);
  }
}

TEST_F(NoteTest, ABatchOfNotesIsOneCommitSeenByOthersAtItsEnd) {
  Note note;
  ASSERT_EQ(note.initialize(), 1);
  ASSERT_EQ(note.set("system_volume", 100), 1);
  const std::string file = hostPath("/data/zelio/system.db");
  const uint32_t before = changeCounter(file);
  {
    // Both batches end at the closing brace in reverse order, the inner one first, so its end must
    // not commit yet.
    Note::Batch outer(note);
    Note::Batch inner(note);  // nested: the outer one commits
    EXPECT_EQ(note.set("system_volume", 120), 1);
    EXPECT_EQ(note.set("system_gapless", 3), 1);
    // A refused name must not spoil the batch: the two values set before it are still expected
    // after the commit.
    EXPECT_EQ(note.set("", 1), 0);
    int value = 0;
    EXPECT_EQ(note.get("system_volume", value), 1);
    EXPECT_EQ(value, 120) << "the store reads its own batch";
    EXPECT_EQ(changeCounter(file), before) << "nothing committed inside the batch";
  }
  // Exactly one more: a commit for each of the two stored notes would give before + 2.
  EXPECT_EQ(changeCounter(file), before + 1);
  Note other;
  ASSERT_EQ(other.initialize(), 1);
  int volume = 0, gapless = 0;
  EXPECT_EQ(other.get("system_volume", volume), 1);
  EXPECT_EQ(other.get("system_gapless", gapless), 1);
  EXPECT_EQ(volume, 120);
  EXPECT_EQ(gapless, 3);
  EXPECT_EQ(rowsNamed("system_volume"), 1);
}

TEST_F(NoteTest, TextReadsAreCutToTheBuffer) {
  Note note;
  ASSERT_EQ(note.initialize(), 1);
  ASSERT_EQ(note.set("long", "0123456789abcdefXYZ"), 1);
  char text[8];
  // Filled without a terminator, so the comparison below shows whether get wrote one: 8 bytes hold
  // 7 characters and the null.
  std::fill(std::begin(text), std::end(text), 'x');
  EXPECT_EQ(note.get("long", text, sizeof text), 1);
  EXPECT_STREQ(text, "0123456");
  int value = 0;
  EXPECT_EQ(note.get("long", value), 1);  // read through a 16-byte buffer
  // Parsing stops at the letter a, and the leading 0 does not make the number octal.
  EXPECT_EQ(value, 123456789);
  ASSERT_EQ(note.set("negative", -5), 1);
  EXPECT_EQ(note.get("negative", value), 1);
  EXPECT_EQ(value, -5);
}

TEST_F(NoteTest, EmptyNameAndQuotesAreSafe) {
  Note note;
  ASSERT_EQ(note.initialize(), 1);
  int value = 3;
  char text[4] = "abc";
  EXPECT_EQ(note.get("", value), 0);
  EXPECT_EQ(note.get(nullptr, text, sizeof text), 0);
  EXPECT_EQ(note.set("", 1), 0);
  EXPECT_EQ(value, 3);

  // Pasted into a statement, this name would close the literal and drop the table; the checks
  // below need both the table and the row to be there.
  const char* quoted = "it's'); drop table zelio; --";
  EXPECT_EQ(note.set(quoted, "a'b"), 1);
  char stored[16] = {};
  EXPECT_EQ(note.get(quoted, stored, sizeof stored), 1);
  EXPECT_STREQ(stored, "a'b");
  EXPECT_EQ(note.IsExistTable("zelio"), 1);
  // If the quotes took effect, the or condition would hold for every row and the answer would be
  // 1.
  EXPECT_EQ(note.IsExistTable("x' or '1'='1"), 0);
  EXPECT_EQ(rowsNamed(quoted), 1);
}

TEST_F(NoteTest, UnusableStoresAnswerDefaults) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas capture nothing and get the fixture as an argument.
    // Protected members can't be reached through a NoteTest& from the derived test class, hence
    // the public using lines in the fixture.
    void (*prepare)(NoteTest&);
    const char* logFragment;
  } cases[] = {
      {"garbage database file",
       [](NoteTest& t) { t.writeFile("/data/zelio/system.db", std::string(4096, 'G')); },
       "not usable"},
      {"/data is not a folder", [](NoteTest& t) { t.writeFile("/data", "x"); },
       "can't create the note folder"},
      {"database path is a folder", [](NoteTest& t) { t.makeDir("/data/zelio/system.db"); },
       "note database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new device root for each row keeps one row's broken files from the next. SetUp comes last
    // so that the framework's own TearDown finds a root to remove.
    TearDown();
    SetUp();
    c.prepare(*this);
    test::LogCapture capture;
    Note note;
    EXPECT_EQ(note.initialize(), 0);
    EXPECT_TRUE(capture.contains(c.logFragment));
    EXPECT_FALSE(note.isOpen());
    int value = 11;
    EXPECT_EQ(note.get("system_volume", value), 0);
    EXPECT_EQ(value, 11);
    EXPECT_EQ(note.set("system_volume", 120), 0);
  }
  // The garbage file is left as it was.
  TearDown();
  SetUp();
  writeFile("/data/zelio/system.db", std::string(4096, 'G'));
  Note note;
  // The results were checked above; here only the file's bytes count, after both an attempt to
  // open it and one to write.
  note.initialize();
  note.set("system_volume", 1);
  EXPECT_EQ(readFile("/data/zelio/system.db"), std::string(4096, 'G'));
}

TEST_F(NoteTest, WritesFromSeveralThreadsAllLand) {
  Note note;
  ASSERT_EQ(note.initialize(), 1);
  std::vector<std::thread> threads;
  // One slot per thread, sized before any thread starts, so the threads write separate elements
  // without a lock. They are read only after the joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&note, &failures, t] {
      std::string name = "note" + std::to_string(t);
      for (int i = 0; i <= 50; ++i) failures[t] += note.set(name.c_str(), i) ? 0 : 1;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(failures[t], 0);
    int value = 0;
    EXPECT_EQ(note.get(("note" + std::to_string(t)).c_str(), value), 1);
    EXPECT_EQ(value, 50);
    EXPECT_EQ(rowsNamed("note" + std::to_string(t)), 1);
  }
}

TEST_F(NoteTest, ClosedStoreIgnoresEverything) {
  Note note;
  int value = 4;
  EXPECT_EQ(note.get("system_volume", value), 0);
  EXPECT_EQ(note.set("system_volume", 1), 0);
  EXPECT_EQ(note.IsExistTable("zelio"), 0);
  ASSERT_EQ(note.initialize(), 1);
  EXPECT_EQ(note.unintialize(), 1);
  EXPECT_EQ(note.set("system_volume", 1), 0);
  // Closing a store that is already closed also answers 1.
  EXPECT_EQ(note.unintialize(), 1);
}

}  // namespace
}  // namespace zelio
