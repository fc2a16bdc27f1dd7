// The scan with analysis workers writes the library a serial scan writes: the same rows in
// the same order, the same thumbnails, messages and log lines; and it survives bad cards.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Corpus.h"
#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "party/MessageQueue.h"
#include "player/library/BitmapFactory.h"
#include "player/library/LibraryQueries.h"
#include "player/library/MediaScanner.h"
#include "player/library/ScanPool.h"
#include "player/library/SdcardAudioData.h"
#include "player/library/mediaprovider.h"

namespace zelio {
namespace {

namespace fs = std::filesystem;

View* const kPlayingView = reinterpret_cast<View*>(0x1000);
View* const kDialogView = reinterpret_cast<View*>(0x2000);

// Everything a scan leaves behind that a user or the screens can see.
struct Outcome {
  std::vector<std::string> rows;  // every column of every row, in row order ("NULL" for NULL)
  std::map<std::string, std::string> thumbnails;
  std::vector<std::string> messages;
  std::vector<std::string> log;

  void expectSame(const Outcome& other) const {
    ASSERT_EQ(rows.size(), other.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], other.rows[i]) << "row " << i;
    EXPECT_EQ(thumbnails.size(), other.thumbnails.size());
    for (const auto& [name, bytes] : thumbnails) {
      const auto found = other.thumbnails.find(name);
      ASSERT_NE(found, other.thumbnails.end()) << name;
      EXPECT_TRUE(found->second == bytes) << "thumbnail " << name << " differs";
    }
    EXPECT_EQ(messages, other.messages);
    ASSERT_EQ(log.size(), other.log.size());
    for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i], other.log[i]) << "line " << i;
  }
};

// How many of the lists' indexes the library holds as they are defined.
int listIndexesOf(mediaprovider& media) {
  int made = 0;
  for (int i = 0; i < LibraryQueries::kIndexCount; ++i) {
    const LibraryQueries::Index& index = LibraryQueries::kIndexes[i];
    Cursor found;
    media.querySqlCursor("select sql from sqlite_master where type='index' and name=?", &found,
                         {index.name});
    CString sql;
    made += found.getValueCstring(0, "sql", sql) && sql.getString() != nullptr &&
            strcmp(sql.getString(), index.sql) == 0;
  }
  return made;
}

class ParallelScanTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    for (const char* dir : {"/data", "/mnt/firstsd", "/mnt/external_sd", "/sys/power"}) {
      makeDir(dir);
    }
    mountBothCards();
    mediaprovider::setNotifyTargets([] { return kPlayingView; }, [] { return kDialogView; });
    ASSERT_EQ(media.initialize(), 0);
    drainMessages();
  }
  void TearDown() override {
    media.waitForScanners();
    media.close();
    setScanWorkers(0);
    ScanPool::failNextStarts(0);
    mediaprovider::setNotifyTargets(nullptr, nullptr);
    drainMessages();
    DeviceRootTest::TearDown();
  }

  static std::vector<std::string> drainMessages() {
    std::vector<std::string> out;
    Message m;
    while (gMessageQueue.peek(m, true) == 1) {
      if (m.mId != VM_NOTIFY) continue;
      out.push_back(std::to_string(reinterpret_cast<uintptr_t>(m.mView)) + " " +
                    std::to_string(m.mParameter1) + " " + std::to_string(m.mParameter2));
    }
    return out;
  }

  // A card of most kinds the scanner meets: tagged files of every format, folder covers
  // (one folder with two pictures), embedded covers of two sizes, a CUE-split file, files
  // in the card's top folder, broken files and an undecodable cover.
  void makeCard(const std::string& card) {
    const std::string host = hostPath(card);
    ASSERT_TRUE(corpus::makePicture(hostPath("/tmp/small.jpg"), 60, 40, "blue"));
    ASSERT_TRUE(corpus::makePicture(hostPath("/tmp/large.jpg"), 900, 900, "green"));
    const char* formats[] = {"mp3", "flac16", "flac24", "ogg", "m4a", "wav16", "opus"};
    const char* extensions[] = {"mp3", "flac", "flac", "ogg", "m4a", "wav", "opus"};
    for (int folder = 0; folder < 6; ++folder) {
      const std::string dir =
          host + "/Artist" + std::to_string(folder % 2) + "/Album" + std::to_string(folder);
      for (int i = 0; i < 7; ++i) {
        const int f = (folder + i) % 7;
        const std::string file = dir + "/" + std::to_string(i) + " track." + extensions[f];
        corpus::Tags tags;
        if (i % 3 != 0) {
          tags = {{"title", "Title " + std::to_string(i)},
                  {"artist", "Artist's " + std::to_string(folder)},
                  {"album", "Album " + std::to_string(folder)},
                  {"track", std::to_string(i + 1) + "/7"}};
        }
        ASSERT_TRUE(corpus::makeFormat(file, formats[f], 0.3, tags)) << file;
      }
      if (folder % 2 == 0) {
        ASSERT_TRUE(corpus::makePicture(dir + "/cover.jpg", 300 + folder, 300, "red"));
      }
      if (folder == 4) {
        ASSERT_TRUE(corpus::makePicture(dir + "/back.png", 50, 80, "yellow"));
      }
    }
    ASSERT_TRUE(corpus::makeMp3WithCover(host + "/Embedded/small.mp3", hostPath("/tmp/small.jpg"),
                                         {{"title", "Small"}}));
    ASSERT_TRUE(corpus::makeMp3WithCover(host + "/Embedded/large.mp3", hostPath("/tmp/large.jpg"),
                                         {{"title", "Large"}}));
    ASSERT_TRUE(corpus::makePicture(host + "/Embedded/folder.jpg", 120, 120, "white"));
    ASSERT_TRUE(corpus::makeFormat(host + "/Whole/whole.flac", "flac16", 2.0));
    corpus::writeFile(host + "/Whole/whole.cue",
                      "TRACK 01 AUDIO\r\n  TITLE \"One\"\r\n  INDEX 01 00:00:00\r\n"
                      "TRACK 02 AUDIO\r\n  TITLE \"Two\"\r\n  INDEX 01 00:01:00\r\n");
    ASSERT_TRUE(corpus::makeFormat(host + "/top.mp3", "mp3", 0.3));
    ASSERT_TRUE(corpus::writeDsf(host + "/top.dsf", 0.3));
    corpus::writeFile(host + "/Broken/zero.flac", "");
    corpus::writeFile(host + "/Broken/cut.mp3", corpus::readFile(host + "/top.mp3").substr(0, 300));
    corpus::writeFile(host + "/Broken/cover.jpg", "not a picture");
  }

  Outcome outcome(const test::LogCapture& log) {
    Outcome out;
    Cursor cur;
    media.querySqlCursor("select * from music order by _id", &cur);
    for (int i = 0; i < cur.getCount(); ++i) {
      const CursorItem* item = cur.getCursorItem(i);
      std::string row;
      for (int c = 0; c < item->getCount(); ++c) {
        CString key, value;
        item->mKey.getCString(c, key);
        item->mValue.getCString(c, value);
        const char* text = value.getString() != nullptr ? value.getString() : "NULL";
        row += std::string(key.getString()) + "=" + text + "|";
      }
      out.rows.push_back(row);
    }
    const std::string images = hostPath("/data/.album_img");
    if (fs::exists(images)) {
      for (const auto& entry : fs::directory_iterator(images)) {
        out.thumbnails[entry.path().filename().string()] = corpus::readFile(entry.path().string());
      }
    }
    out.messages = drainMessages();
    for (const auto& line : log.lines()) {
      if (line.text.find("scan worker") != std::string::npos) continue;
      out.log.push_back(line.tag + ": " + withoutTimes(line.text));
    }
    return out;
  }

  // Elapsed times ("12ms", "t1=3") are the only texts that may differ: their digits go.
  static std::string withoutTimes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
      size_t end = i;
      while (end < text.size() && isdigit(static_cast<unsigned char>(text[end])) != 0) ++end;
      if (end == i) {
        out += text[i++];
        continue;
      }
      const bool time =
          text.compare(end, 2, "ms") == 0 || (i >= 3 && text.compare(i - 3, 3, "t1=") == 0);
      out += time ? std::string("N") : text.substr(i, end - i);
      i = end;
    }
    return out;
  }

  // Forgets everything scans wrote, as on a new device with the same cards.
  void forgetLibrary() {
    media.close();
    for (const char* path : {"/data/zelio.db", "/data/zelio.db-wal", "/data/zelio.db-shm",
                             "/data/zelio-ex.db", "/data/.album_img", "/mnt/firstsd/.audio_data"}) {
      fs::remove_all(hostPath(path));
    }
    ASSERT_EQ(media.initialize(), 0);
    drainMessages();
  }

  // A first scan of the card, then a rescan from its card copy after one thumbnail went.
  std::vector<Outcome> scanTwice(int workers) {
    forgetLibrary();
    setScanWorkers(workers);
    std::vector<Outcome> outcomes;
    {
      test::LogCapture log;
      media.externVolumeScanner("/mnt/firstsd");
      media.waitForScanners();
      outcomes.push_back(outcome(log));
    }
    fs::remove(hostPath("/data/.album_img/" + md5("/mnt/firstsd/Artist0/Album0/cover.jpg")));
    {
      test::LogCapture log;
      media.externVolumeScanner("/mnt/firstsd");
      media.waitForScanners();
      outcomes.push_back(outcome(log));
    }
    return outcomes;
  }

  static std::string md5(const std::string& text) {
    char out[33];
    Environment::MD5(text.c_str(), out);
    return out;
  }

  int rowCount(const char* sql = "select count(*) from music") {
    IntegerArray result;
    media.queryIntegers(sql, &result);
    return result.getItem(0);
  }

  int listIndexes() { return listIndexesOf(media); }

  // Kills a scan of the card once some rows are in; the library opens whole, and a rescan
  // completes it.
  void killMidScan(int bulkFrom);

  mediaprovider media;
};

TEST_F(ParallelScanTest, ManyWorkersWriteTheLibraryOfOne) {
  makeCard("/mnt/firstsd");
  const std::vector<Outcome> serial = scanTwice(1);
  ASSERT_EQ(serial[0].rows.size(), 6u * 7u + 2u + 2u + 2u + 2u);  // CUE file split in two
  EXPECT_GE(serial[0].thumbnails.size(), 5u);
  EXPECT_GT(serial[0].log.size(), 300u);
  EXPECT_GT(serial[1].log.size(), 100u);
  for (const int workers : {2, 7}) {
    SCOPED_TRACE(workers);
    const std::vector<Outcome> parallel = scanTwice(workers);
    serial[0].expectSame(parallel[0]);
    serial[1].expectSame(parallel[1]);
  }
}

// A scan adding many files to a library holding fewer writes its rows without the lists'
// indexes and makes them at its end: the rows are those a scan keeping them writes, the
// indexes are there again after a whole scan and after a stopped one, and a scan adding
// fewer files than the library holds keeps them throughout.
TEST_F(ParallelScanTest, BulkScanMakesTheListsIndexesAtItsEnd) {
  makeCard("/mnt/firstsd");
  const std::vector<Outcome> kept = scanTwice(4);
  ASSERT_EQ(listIndexes(), LibraryQueries::kIndexCount);
  setBulkScanFrom(1);
  const std::vector<Outcome> bulk = scanTwice(4);
  EXPECT_EQ(bulk[0].rows, kept[0].rows);
  EXPECT_EQ(bulk[1].rows, kept[1].rows);
  EXPECT_EQ(listIndexes(), LibraryQueries::kIndexCount);
  auto made = [](const Outcome& outcome) {
    int lines = 0;
    for (const std::string& line : outcome.log) lines += line.find("indexes made in") != line.npos;
    return lines;
  };
  EXPECT_EQ(made(bulk[0]), 1);
  EXPECT_EQ(made(bulk[1]), 1);  // the rescan first deleted the card's rows
  EXPECT_EQ(made(kept[0]), 0);

  // One new file in a folder of a library of many rows: the indexes stay.
  ASSERT_TRUE(corpus::makeFormat(hostPath("/mnt/firstsd/New/new.mp3"), "mp3", 0.3));
  {
    test::LogCapture log;
    media.externFileScanner("/mnt/firstsd/New");
    media.waitForScanners();
    EXPECT_FALSE(log.contains("indexes made"));
  }
  EXPECT_EQ(rowCount("select count(*) from music where path like '%/New/%'"), 1);

  // Stopped while the workers read the 20th file: the indexes are gone then, made at the end.
  forgetLibrary();
  fs::remove_all(hostPath("/mnt/firstsd/.audio_data"));
  static std::atomic<int> analysed;
  static std::atomic<int> indexesAtStop;
  static mediaprovider* scanner;
  analysed = 0;
  indexesAtStop = -1;
  scanner = &media;
  setAnalysisHook([](const std::string&) {
    if (++analysed != 20) return;
    indexesAtStop = listIndexesOf(*scanner);
    scanner->stopMediaScanner();
  });
  media.externVolumeScanner("/mnt/firstsd");
  media.waitForScanners();
  setAnalysisHook(nullptr);
  setBulkScanFrom(0);
  EXPECT_EQ(indexesAtStop, 0);
  EXPECT_LT(rowCount(), 56);
  EXPECT_EQ(listIndexes(), LibraryQueries::kIndexCount);
}

// Workers that cannot be started leave the scan to fewer workers or to the scanner thread
// alone; the library is the same.
TEST_F(ParallelScanTest, WorkersThatFailToStartChangeNothing) {
  makeCard("/mnt/firstsd");
  const std::vector<Outcome> serial = scanTwice(1);
  for (const int failing : {3, 8}) {
    SCOPED_TRACE(failing);
    ScanPool::failNextStarts(failing);
    const std::vector<Outcome> parallel = scanTwice(4);
    serial[0].expectSame(parallel[0]);
    serial[1].expectSame(parallel[1]);
  }
}

TEST_F(ParallelScanTest, CardOfBrokenFilesIsStoredWholeFromTheirPaths) {
  const std::string good = hostPath("/tmp/good.flac");
  ASSERT_TRUE(corpus::makeFormat(good, "flac16", 0.3));
  const std::string bytes = corpus::readFile(good);
  const char* extensions[] = {"flac", "mp3", "wav", "ogg", "m4a", "dsf", "opus"};
  for (int i = 0; i < 2000; ++i) {
    const std::string dir = "/mnt/firstsd/B" + std::to_string(i / 100);
    const std::string content = i % 2 == 0 ? "" : bytes.substr(0, static_cast<size_t>(i % 97) * 3);
    corpus::writeFile(hostPath(dir + "/f" + std::to_string(i) + "." + extensions[i % 7]), content);
  }
  setScanWorkers(8);
  media.externVolumeScanner("/mnt/firstsd");
  media.waitForScanners();
  EXPECT_EQ(rowCount(), 2000);
  EXPECT_EQ(rowCount("select count(distinct md5) from music"), 2000);
  EXPECT_EQ(rowCount("select count(*) from music where duration <> 0 or track <> 1000"), 0);
  EXPECT_EQ(drainMessages().back(),
            std::to_string(reinterpret_cast<uintptr_t>(kPlayingView)) + " 15 0");
}

// Files that vanish while the workers read ahead are skipped, never stored twice; a stop
// request ends the scan after the current file and the workers with it.
TEST_F(ParallelScanTest, VanishingFilesAndAStopMidScan) {
  ASSERT_TRUE(corpus::makeFormat(hostPath("/tmp/seed.mp3"), "mp3", 0.3));
  for (int i = 0; i < 400; ++i) {
    const std::string file =
        "/mnt/firstsd/V" + std::to_string(i / 40) + "/" + std::to_string(i) + ".mp3";
    fs::create_directories(fs::path(hostPath(file)).parent_path());
    fs::copy_file(hostPath("/tmp/seed.mp3"), hostPath(file));
  }
  setScanWorkers(6);
  media.externVolumeScanner("/mnt/firstsd");
  bool started = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!started && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& m : drainMessages()) started = started || m.find(" 26 ") != m.npos;
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(started) << "no progress within two minutes";
  for (int i = 0; i < 400; i += 3) {
    fs::remove(
        hostPath("/mnt/firstsd/V" + std::to_string(i / 40) + "/" + std::to_string(i) + ".mp3"));
  }
  media.waitForScanners();
  const int stored = rowCount();
  EXPECT_LE(stored, 400);
  EXPECT_GE(stored, 400 - 134);
  EXPECT_EQ(rowCount("select count(distinct md5) from music"), stored);

  // A stop request: the scan ends after the file it is at, with fewer rows. The card copy
  // goes first, so that the files are read again, and the stop comes while the workers
  // read the 20th (a scan from the card copy could end before any stop reaches it).
  forgetLibrary();
  fs::remove_all(hostPath("/mnt/firstsd/.audio_data"));
  static std::atomic<int> analysed;
  static mediaprovider* scanner;
  analysed = 0;
  scanner = &media;
  setAnalysisHook([](const std::string&) {
    if (++analysed == 20) scanner->stopMediaScanner();
  });
  media.externVolumeScanner("/mnt/firstsd");
  media.waitForScanners();
  setAnalysisHook(nullptr);
  EXPECT_GE(analysed, 20);
  EXPECT_LT(rowCount(), 266);
  EXPECT_EQ(rowCount("select count(distinct md5) from music"), rowCount());
}

// A power-off (the process killed) in the middle of a parallel scan leaves a database that
// opens, holds each file at most once, and the next rescan of the card completes it.
TEST_F(ParallelScanTest, PowerOffMidScanLeavesAConsistentLibrary) {
  ASSERT_TRUE(corpus::makeFormat(hostPath("/tmp/seed.flac"), "flac16", 0.3));
  for (int i = 0; i < 300; ++i) {
    const std::string file =
        "/mnt/firstsd/P" + std::to_string(i / 30) + "/" + std::to_string(i) + ".flac";
    fs::create_directories(fs::path(hostPath(file)).parent_path());
    fs::copy_file(hostPath("/tmp/seed.flac"), hostPath(file));
  }
  // Killed keeping the lists' indexes, and killed while they are gone until the scan's end.
  for (const int bulkFrom : {0, 1}) {
    SCOPED_TRACE(bulkFrom);
    forgetLibrary();
    fs::remove_all(hostPath("/mnt/firstsd/.audio_data"));
    killMidScan(bulkFrom);
  }
}

void ParallelScanTest::killMidScan(int bulkFrom) {
  media.close();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    mediaprovider scanner;
    setScanWorkers(6);
    setBulkScanFrom(bulkFrom);
    // The reads stop returning after the 100th file: the kill comes in the middle.
    setAnalysisHook([](const std::string&) {
      static std::atomic<int> read{0};
      while (++read > 100) std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    if (scanner.initialize() != 0) _exit(3);
    scanner.mediascanner("/mnt/firstsd", true);
    _exit(0);
  }
  // Kill it once some rows are in, watching on a connection that opens nothing anew.
  sqlite3* watch = nullptr;
  auto count = [&watch](const char* sql) {
    sqlite3_stmt* statement = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(watch, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      n = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    return n;
  };
  for (int i = 0; i < 20000 && count("select count(*) from music") < 20; ++i) {
    if (watch == nullptr && sqlite3_open_v2(hostPath("/data/zelio.db").c_str(), &watch,
                                            SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close_v2(watch);
      watch = nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  const int killedWith = count("select count(*) from music");
  const int indexesLeft = count(
      "select count(*) from sqlite_master where type='index' and name like 'music_%' and "
      "name <> 'music_md5'");
  sqlite3_close_v2(watch);
  EXPECT_GE(killedWith, 20);
  EXPECT_LE(killedWith, 100);
  EXPECT_EQ(indexesLeft, bulkFrom > 0 ? 0 : LibraryQueries::kIndexCount);

  ASSERT_EQ(media.initialize(), 0);
  Cursor check;
  media.querySqlCursor("pragma integrity_check", &check);
  CString verdict;
  ASSERT_TRUE(check.getValueCstring(0, "integrity_check", verdict));
  EXPECT_STREQ(verdict.getString(), "ok");
  const int stored = rowCount();
  EXPECT_LE(stored, 300);
  EXPECT_EQ(rowCount("select count(distinct md5) from music"), stored);
  EXPECT_EQ(listIndexes(), LibraryQueries::kIndexCount);  // made again by the open
  setScanWorkers(6);
  media.externVolumeScanner("/mnt/firstsd");
  media.waitForScanners();
  EXPECT_EQ(rowCount(), 300);
  EXPECT_EQ(rowCount("select count(distinct md5) from music"), 300);
}

// A rescan that reads the card copy at once (and inserts its rows from their texts) leaves
// what the query per file leaves: rows, thumbnails, messages, log lines; with folder
// covers, a thumbnail deleted before the rescan, a CUE-split file and a file added since.
TEST_F(ParallelScanTest, CardCopyReadAtOnceRescansAsTheQueryPerFile) {
  const std::string card = hostPath("/mnt/firstsd");
  ASSERT_TRUE(corpus::makeFormat(hostPath("/tmp/seed.mp3"), "mp3", 0.3));
  for (int i = 0; i < 90; ++i) {
    const std::string dir = card + "/Album" + std::to_string(i / 10);
    fs::create_directories(dir);
    fs::copy_file(hostPath("/tmp/seed.mp3"), dir + "/" + std::to_string(i) + ".mp3");
    if (i % 20 == 0) {
      ASSERT_TRUE(corpus::makePicture(dir + "/cover.jpg", 80, 80, "red"));
    }
  }
  corpus::writeFile(card + "/Album3/35.cue",
                    "TRACK 01 AUDIO\r\n  TITLE \"One\"\r\n  INDEX 01 00:00:00\r\n");
  forgetLibrary();
  setScanWorkers(1);
  media.externVolumeScanner("/mnt/firstsd");
  media.waitForScanners();
  fs::remove(hostPath("/data/.album_img/" + md5("/mnt/firstsd/Album2/cover.jpg")));
  fs::copy_file(hostPath("/tmp/seed.mp3"), card + "/Album1/new.mp3");
  CursorItem other;  // a row of a later generation elsewhere: the rescan writes generation 6
  other.addItem("path", "/mnt/external_sd/other.mp3");
  other.addItem("md5", "OTHER");
  other.addItem("times", 5);
  media.insertCursorItem(other);
  media.close();
  const std::string saved = hostPath("/tmp/saved");
  for (const char* dir : {"/data", "/mnt/firstsd/.audio_data"}) {
    fs::create_directories(saved + dir);
    fs::copy(hostPath(dir), saved + dir, fs::copy_options::recursive);
  }
  std::vector<Outcome> outcomes;
  // Never, then as a rescan of the card does; serially, then with workers (one of them
  // reading the card copy while the folders are walked, its rows forgotten when unused).
  for (const auto& [loadFrom, workers] : {std::pair{1000000, 1}, {0, 1}, {1000000, 4}, {0, 4}}) {
    for (const char* dir : {"/data", "/mnt/firstsd/.audio_data"}) {
      fs::remove_all(hostPath(dir));
      fs::copy(saved + dir, hostPath(dir), fs::copy_options::recursive);
    }
    ASSERT_EQ(media.initialize(), 0);
    drainMessages();
    setCardCopyLoadedFrom(loadFrom);
    setScanWorkers(workers);
    test::LogCapture log;
    media.externVolumeScanner("/mnt/firstsd");
    media.waitForScanners();
    outcomes.push_back(outcome(log));
    media.close();
  }
  setCardCopyLoadedFrom(0);
  for (size_t i = 1; i < outcomes.size(); ++i) {
    SCOPED_TRACE(i);
    outcomes[0].expectSame(outcomes[i]);
  }
  ASSERT_EQ(outcomes[1].rows.size(), 92u);  // 90 files (one as its CUE track), new, other
  EXPECT_NE(outcomes[1].rows[1].find("|times=6|"), std::string::npos) << outcomes[1].rows[1];
  ASSERT_EQ(media.initialize(), 0);
}

// The value of `key` in a row as outcome() writes it ("key=value|..."), and the row with
// that value replaced.
std::string valueIn(const std::string& row, const std::string& key) {
  const std::string field = (row.compare(0, key.size() + 1, key + "=") == 0 ? "" : "|") + key + "=";
  size_t at = row.compare(0, key.size() + 1, key + "=") == 0 ? 0 : row.find(field);
  if (at == std::string::npos) return "<none>";
  at += field.size();
  return row.substr(at, row.find('|', at) - at);
}

std::string withValue(const std::string& row, const std::string& key, const std::string& value) {
  const bool first = row.compare(0, key.size() + 1, key + "=") == 0;
  const size_t start = first ? key.size() + 1 : row.find("|" + key + "=") + key.size() + 2;
  return row.substr(0, start) + value + row.substr(row.find('|', start));
}

// A rescan of an unchanged card writes the first scan's rows again, field by field, in the
// walk's order (the first scan's), under new ids that follow the last one given and with
// the new scan generation; a query without ORDER BY sees them in that order. Thumbnails
// and the card's copy stay as they were; every file's thumbnail is checked in that order.
TEST_F(ParallelScanTest, RescanOfAnUnchangedCardWritesTheFirstScansRowsAgainInWalkOrder) {
  makeCard("/mnt/firstsd");
  for (int i = 0; i < 24; ++i) {  // enough files to read the card copy at once
    ASSERT_TRUE(corpus::makeFormat(hostPath("/mnt/firstsd/Many/" + std::to_string(i) + ".wav"),
                                   "wav16", 0.05));
  }
  for (const int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    forgetLibrary();
    setScanWorkers(workers);
    Outcome first;
    {
      test::LogCapture log;
      media.externVolumeScanner("/mnt/firstsd");
      media.waitForScanners();
      first = outcome(log);
    }
    ASSERT_EQ(first.rows.size(), 6u * 7u + 2u + 2u + 2u + 2u + 24u);
    const int lastId = std::stoi(valueIn(first.rows.back(), "_id"));
    CursorItem other;  // a row of a later generation elsewhere: the rescan writes generation 6
    other.addItem("path", "/mnt/external_sd/other.mp3");
    other.addItem("md5", "OTHER");
    other.addItem("times", 5);
    media.insertCursorItem(other);
    const std::string copy = corpus::readFile(hostPath("/mnt/firstsd/.audio_data/audio.db"));
    drainMessages();

    test::LogCapture log;
    media.externVolumeScanner("/mnt/firstsd");
    media.waitForScanners();
    const Outcome again = outcome(log);
    ASSERT_EQ(again.rows.size(), first.rows.size() + 1);
    EXPECT_EQ(valueIn(again.rows[0], "md5"), "OTHER");
    // Each file's thumbnail is checked in the walk's order: a CUE-split file's once, with
    // the file's row, before its tracks are made from it.
    std::vector<std::string> images;
    std::string lastCuePath;
    for (size_t k = 0; k < first.rows.size(); ++k) {
      std::string expected = withValue(first.rows[k], "_id", std::to_string(lastId + 2 + k));
      expected = withValue(expected, "times", "6");
      // What the card copy holds as NULL comes back as the text "(null)".
      for (size_t at = 0; (at = expected.find("=NULL|", at)) != std::string::npos;) {
        expected.replace(at + 1, 4, "(null)");
      }
      EXPECT_EQ(again.rows[k + 1], expected) << "row " << k;
      const std::string path = valueIn(first.rows[k], "path");
      if (valueIn(first.rows[k], "iscue") == "1") {
        if (path == lastCuePath) continue;
        lastCuePath = path;
      }
      images.push_back(valueIn(first.rows[k], "img_path"));
    }
    Cursor unordered;
    media.querySqlCursor("select * from music", &unordered);
    ASSERT_EQ(unordered.getCount(), static_cast<int>(again.rows.size()));
    for (int i = 0; i < unordered.getCount(); ++i) {
      CString id;
      unordered.getValueCstring(i, "_id", id);
      EXPECT_EQ(id.getString(), valueIn(again.rows[static_cast<size_t>(i)], "_id"));
    }
    EXPECT_EQ(again.thumbnails, first.thumbnails);
    EXPECT_TRUE(corpus::readFile(hostPath("/mnt/firstsd/.audio_data/audio.db")) == copy);

    std::vector<std::string> checked;
    for (const std::string& line : again.log) {
      const size_t at = line.find("checkAlbumImage str=");
      if (at != std::string::npos)
        checked.push_back(line.substr(at + 20, line.find(" ---[") - at - 20));
    }
    EXPECT_EQ(checked, images);
    std::vector<std::string> progress;
    for (const std::string& line : again.log) {
      const size_t at = line.find("progress = ");
      if (at != std::string::npos)
        progress.push_back(line.substr(at + 11, line.find(' ', at + 11) - at - 11));
    }
    // Every value is posted (and logged), but one still waiting is replaced by the newer:
    // drained after the scan, the queue holds the start, the last value and the end.
    ASSERT_GE(progress.size(), 2u);
    ASSERT_EQ(again.messages.size(), 3u);
    EXPECT_EQ(again.messages[1],
              std::to_string(reinterpret_cast<uintptr_t>(kDialogView)) + " 26 " + progress.back());
    EXPECT_EQ(progress.back(), "100");
  }
}

// The scanner commits its rows in batches on a connection of its own. A write the main
// thread makes while a scan runs is committed when the call returns: a power-off right
// after it, in the middle of the scan's batch, keeps it.
TEST_F(ParallelScanTest, MainThreadWriteDuringAScanSurvivesAPowerOff) {
  constexpr int kFiles = 3000;  // a known card: the rescan takes every row from its copy
  {
    SdcardAudioData card("/mnt/firstsd");
    for (int i = 0; i < kFiles; ++i) {
      const std::string file =
          "/mnt/firstsd/F" + std::to_string(i / 100) + "/" + std::to_string(i) + ".mp3";
      fs::create_directories(fs::path(hostPath(file)).parent_path());
      writeFile(file, "");
      CursorItem row;
      row.addItem("path", file.c_str());
      row.addItem("md5", md5(file).c_str());
      row.addItem("img_path", "(null)");
      card.insertCursor(row);
    }
    card.closeDb();
    card.copyData("/mnt/firstsd");
  }
  CursorItem kept;
  kept.addItem("path", "/mnt/external_sd/kept.mp3");
  kept.addItem("md5", "KEPT");
  kept.addItem("add_time", 0);
  kept.addItem("inplay", 0);
  media.insertCursorItem(kept);
  const int id = rowCount("select _id from music where md5='KEPT'");
  ASSERT_GT(id, 0);
  media.close();

  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    mediaprovider player;
    if (player.initialize() != 0) _exit(3);
    player.externVolumeScanner("/mnt/firstsd");
    auto cardRows = [&] {
      IntegerArray rows;
      player.queryIntegers("select count(*) from music where path like '/mnt/firstsd/%'", &rows);
      return rows.getItem(0);
    };
    for (int i = 0; i < 20000 && cardRows() == 0; ++i) {  // the scan's first batch (20 s)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    player.updateAddTime(4321, id);
    const int rc = player.updateInPlay(9, id);
    const int said[2] = {rc, cardRows()};
    if (write(report[1], said, sizeof said) != static_cast<ssize_t>(sizeof said)) _exit(4);
    for (;;) pause();  // the power goes off here
  }
  close(report[1]);
  pollfd wait{report[0], POLLIN, 0};
  int said[2] = {-1, -1};
  const bool answered = poll(&wait, 1, 60000) == 1 &&
                        read(report[0], said, sizeof said) == static_cast<ssize_t>(sizeof said);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(report[0]);
  ASSERT_TRUE(answered);
  EXPECT_EQ(said[0], SQLITE_OK);
  EXPECT_GT(said[1], 0);

  ASSERT_EQ(media.initialize(), 0);
  EXPECT_EQ(rowCount("select add_time from music where md5='KEPT'"), 4321);
  EXPECT_EQ(rowCount("select inplay from music where md5='KEPT'"), 9);
  EXPECT_LE(rowCount("select count(*) from music where path like '/mnt/firstsd/%'"), kFiles);
  Cursor check;
  media.querySqlCursor("pragma integrity_check", &check);
  CString verdict;
  ASSERT_TRUE(check.getValueCstring(0, "integrity_check", verdict));
  EXPECT_STREQ(verdict.getString(), "ok");
}

}  // namespace
}  // namespace zelio
