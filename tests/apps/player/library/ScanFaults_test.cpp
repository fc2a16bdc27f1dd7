// Faults the scanner meets on real cards: entries that are not files, reads that never
// return, and a card pulled while it is scanned or its card copy is written back. In every
// case the scan ends, nothing is written into a mount point that lost its card, and the
// card's library is whole once the card is back and scanned.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Corpus.h"
#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "party/FaultPoint.h"
#include "party/MessageQueue.h"
#include "player/library/FolderReader.h"
#include "player/library/MediaScanner.h"
#include "player/library/PathChecks.h"
#include "player/library/ScanPool.h"
#include "player/library/mediaprovider.h"

namespace zelio {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

View* const kPlayingView = reinterpret_cast<View*>(0x1000);
View* const kDialogView = reinterpret_cast<View*>(0x2000);
constexpr auto kDeadline = std::chrono::seconds(120);

// A read that does not return: the analysis of a file whose name ends with `name` waits
// until the gate opens. Shared with the worker threads, which may outlive a test case.
struct Stall {
  std::mutex mutex;
  std::condition_variable opened;
  std::string name;
  bool open = true;
  int reached = 0;
};
Stall& stall() {
  static Stall instance;
  return instance;
}

void stallingHook(const std::string& path) {
  Stall& s = stall();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (s.open || path.size() < s.name.size() ||
      path.compare(path.size() - s.name.size(), s.name.size(), s.name) != 0) {
    return;
  }
  ++s.reached;
  s.opened.notify_all();
  s.opened.wait(lock, [&] { return s.open; });
}

class ScanFaultsTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    for (const char* dir : {"/data", "/sys/power", "/dev/block"}) makeDir(dir);
    mountBothCards();
    ASSERT_EQ(media.initialize(), 0);
    mediaprovider::setNotifyTargets([] { return kPlayingView; }, [] { return kDialogView; });
    drain();
  }
  void TearDown() override {
    openGate();
    for (const std::string& fifo : mFifos) {  // a reader stuck in its open gets its writer
      const int fd = open(hostPath(fifo).c_str(), O_RDWR | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
    media.waitForScanners();
    // Workers left to themselves end once released; none may outlive this case's root.
    const auto deadline = Clock::now() + kDeadline;
    while ((ScanPool::runningWorkers() > 0 || FolderReader::running() > 0) &&
           Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(ScanPool::runningWorkers(), 0);
    EXPECT_EQ(FolderReader::running(), 0);
    setAnalysisHook(nullptr);
    FolderReader::setHook(nullptr);
    PathChecks::setHook(nullptr);
    setFaultHandler(nullptr);
    setAnalysisLimit(0);
    media.close();
    mediaprovider::setNotifyTargets(nullptr, nullptr);
    drain();
    DeviceRootTest::TearDown();
  }

  // Scan-end messages (code 15) seen so far, the queue drained.
  int ends() {
    Message m;
    while (gMessageQueue.peek(m, true) == 1) {
      if (m.mId == VM_NOTIFY && m.mParameter1 == 15) ++mEnds;
    }
    return mEnds;
  }
  void drain() { ends(); }
  // Waits, with a generous deadline, until `count` scans have ended.
  bool waitForEnds(int count) {
    const auto deadline = Clock::now() + kDeadline;
    while (ends() < count) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  // Starts a volume scan and waits for it to end; false if it hung.
  bool scan(const char* volume) {
    const int before = ends();
    media.externVolumeScanner(volume);
    if (!waitForEnds(before + 1)) return false;
    media.waitForScanners();
    return true;
  }
  int rows(const std::string& under) {
    ArrayMediaInfo array;
    return media.queryMusicArray("where path like ?", &array, {under + "/%"});
  }
  void fifo(const std::string& device) {
    fs::create_directories(fs::path(hostPath(device)).parent_path());
    ASSERT_EQ(mkfifo(hostPath(device).c_str(), 0644), 0) << device;
    mFifos.push_back(device);
  }
  void tracks(const std::string& folder, int count, int first = 0) {
    const std::string seed = hostPath("/seed.flac");
    if (!fs::exists(seed)) {
      ASSERT_TRUE(corpus::makeFormat(seed, "flac16", 0.3));
    }
    fs::create_directories(hostPath(folder));
    for (int i = first; i < first + count; ++i) {
      fs::copy_file(seed, hostPath(folder + "/t" + std::to_string(i) + ".flac"));
    }
  }
  // What the gate stalls: the analysis of a file, the listing of a folder, or the check
  // that a file is still there.
  enum class Gate { ANALYSIS, LISTING, CHECK };
  static void closeGate(const std::string& name, Gate gate = Gate::ANALYSIS) {
    std::lock_guard<std::mutex> lock(stall().mutex);
    stall().name = name;
    stall().open = false;
    stall().reached = 0;
    switch (gate) {
      case Gate::ANALYSIS:
        setAnalysisHook(stallingHook);
        break;
      case Gate::LISTING:
        FolderReader::setHook(stallingHook);
        break;
      case Gate::CHECK:
        PathChecks::setHook(stallingHook);
        break;
    }
  }
  static void openGate() {
    std::lock_guard<std::mutex> lock(stall().mutex);
    stall().open = true;
    stall().opened.notify_all();
  }
  static bool gateReached() {
    std::unique_lock<std::mutex> lock(stall().mutex);
    return stall().opened.wait_for(lock, kDeadline, [] { return stall().reached > 0; });
  }

  mediaprovider media;
  std::vector<std::string> mFifos;
  int mEnds = 0;
};

// Directory entries that are not regular files are skipped (a FIFO would block its open
// for good); a link is followed to a regular file only.
TEST_F(ScanFaultsTest, EntriesThatAreNotRegularFilesAreSkipped) {
  tracks("/mnt/firstsd/A", 2);
  fifo("/mnt/firstsd/A/pipe.mp3");
  fifo("/mnt/firstsd/A/t0.cue");  // a "sheet" beside a track
  fifo("/mnt/firstsd/A/cover.jpg");
  ASSERT_EQ(symlink("pipe.mp3", hostPath("/mnt/firstsd/A/link.mp3").c_str()), 0);
  ASSERT_EQ(symlink("t1.flac", hostPath("/mnt/firstsd/A/same.flac").c_str()), 0);
  test::LogCapture log;
  ASSERT_TRUE(scan("/mnt/firstsd"));
  EXPECT_EQ(rows("/mnt/firstsd"), 3);  // t0, t1 and the link to t1
  ArrayMediaInfo linked;
  EXPECT_EQ(media.queryMusicArray("where path = '/mnt/firstsd/A/same.flac'", &linked), 1);
  EXPECT_TRUE(log.contains("listFile: /mnt/firstsd/A/pipe.mp3 is not a regular file, skipped"));
  EXPECT_TRUE(log.contains("listFile: /mnt/firstsd/A/link.mp3 is not a regular file, skipped"));
  // The folder scan walks the same way.
  const int before = ends();
  media.externFileScanner("/mnt/firstsd/A");
  ASSERT_TRUE(waitForEnds(before + 1));
}

// A file whose read never returns is left out after the time limit; the scan ends with
// every other file, and the card is scanned again later whatever that worker is stuck in.
TEST_F(ScanFaultsTest, ReadThatNeverReturnsIsLeftOutAndScansGoOn) {
  tracks("/mnt/firstsd/A", 5);
  tracks("/mnt/firstsd/B", 1, 9);
  fs::rename(hostPath("/mnt/firstsd/B/t9.flac"), hostPath("/mnt/firstsd/B/stuck.flac"));
  closeGate("stuck.flac");
  test::LogCapture log;
  ASSERT_TRUE(scan("/mnt/firstsd"));
  EXPECT_EQ(rows("/mnt/firstsd"), 5);
  EXPECT_TRUE(log.contains("analysis of /mnt/firstsd/B/stuck.flac did not return within " +
                           std::to_string(kAnalysisLimitMs) + " ms: left out"));
  // Still stuck: the other card, and this one again, are scanned.
  tracks("/mnt/external_sd/C", 3);
  ASSERT_TRUE(scan("/mnt/external_sd"));
  EXPECT_EQ(rows("/mnt/external_sd"), 3);
  openGate();
  ASSERT_TRUE(scan("/mnt/firstsd"));
  EXPECT_EQ(rows("/mnt/firstsd"), 6);
}

// A folder whose listing never returns (a stalled card) is left out after the time limit,
// as a file is: the scan ends with the folders around it, another card is scanned while
// it is still stuck, and the folder comes in once it answers again.
TEST_F(ScanFaultsTest, FolderWhoseListingNeverReturnsIsLeftOutAndScansGoOn) {
  tracks("/mnt/firstsd/A", 3);
  tracks("/mnt/firstsd/Stalled/Deeper", 2, 3);
  tracks("/mnt/firstsd/Stalled", 1, 5);
  tracks("/mnt/firstsd/Z", 2, 6);
  closeGate("/Stalled", Gate::LISTING);
  test::LogCapture log;
  ASSERT_TRUE(scan("/mnt/firstsd"));
  EXPECT_EQ(rows("/mnt/firstsd"), 5);
  EXPECT_EQ(rows("/mnt/firstsd/Stalled"), 0);
  EXPECT_TRUE(log.contains("listing of /mnt/firstsd/Stalled did not return within " +
                           std::to_string(kAnalysisLimitMs) + " ms: left out"));
  tracks("/mnt/external_sd/C", 3);
  ASSERT_TRUE(scan("/mnt/external_sd"));
  EXPECT_EQ(rows("/mnt/external_sd"), 3);
  openGate();
  ASSERT_TRUE(scan("/mnt/firstsd"));
  EXPECT_EQ(rows("/mnt/firstsd"), 8);
  EXPECT_EQ(rows("/mnt/firstsd/Stalled"), 3);
}

// A file whose check never returns (a stalled card) is not taken for a gone one: the row
// stored of it stays, a new one is left out until it answers; the scans end meanwhile and
// the other card is scanned.
TEST_F(ScanFaultsTest, CheckThatNeverReturnsLosesNothingAndScansGoOn) {
  tracks("/mnt/firstsd/A", 3);
  tracks("/mnt/firstsd/B", 3, 5);
  fs::rename(hostPath("/mnt/firstsd/B/t7.flac"), hostPath("/mnt/firstsd/B/stuck.flac"));
  ASSERT_TRUE(scan("/mnt/firstsd"));
  ASSERT_EQ(rows("/mnt/firstsd"), 6);
  fs::remove(hostPath("/mnt/firstsd/B/t6.flac"));  // gone: its row goes
  tracks("/mnt/firstsd/B", 1, 8);                   // new: its row comes
  closeGate("stuck.flac", Gate::CHECK);
  test::LogCapture log;
  // A folder scan checks the folder's stored rows against their files.
  const int before = ends();
  media.externFileScanner("/mnt/firstsd/B");
  ASSERT_TRUE(waitForEnds(before + 1));
  media.waitForScanners();
  const std::string limit = std::to_string(kAnalysisLimitMs);
  EXPECT_TRUE(log.contains("check of /mnt/firstsd/B/stuck.flac did not return within " + limit +
                           " ms: kept"));
  ArrayMediaInfo stuck;
  EXPECT_EQ(media.queryMusicArray("where path = '/mnt/firstsd/B/stuck.flac'", &stuck), 1);
  EXPECT_EQ(rows("/mnt/firstsd/B"), 3);  // t5, t8 and the stuck one
  // Still stuck: the other card is scanned, and this one, without the file it cannot check.
  tracks("/mnt/external_sd/C", 3);
  ASSERT_TRUE(scan("/mnt/external_sd"));
  EXPECT_EQ(rows("/mnt/external_sd"), 3);
  ASSERT_TRUE(scan("/mnt/firstsd"));
  EXPECT_TRUE(log.contains("check of /mnt/firstsd/B/stuck.flac did not return within " + limit +
                           " ms: left out"));
  EXPECT_EQ(rows("/mnt/firstsd"), 5);
  openGate();
  ASSERT_TRUE(scan("/mnt/firstsd"));
  EXPECT_EQ(rows("/mnt/firstsd"), 6);
}

// A stop request ends a scan that waits for a stuck file, or whose walk waits for a
// stalled folder, or for a file's check, at once, not after the limit; the next card is
// scanned.
TEST_F(ScanFaultsTest, StopEndsAScanWaitingForAStuckFileOrFolder) {
  struct Case {
    const char* gate;
    Gate kind;
    const char* stuck;  // made the stuck file or folder
    const char* next;   // the folder of the card scanned afterwards
  };
  const Case cases[] = {
      {"stuck.flac", Gate::ANALYSIS, "/mnt/external_sd/C/stuck.flac", "/mnt/firstsd/A"},
      {"/Stalled", Gate::LISTING, "/mnt/external_sd/Stalled", "/mnt/firstsd/B"},
      {"stuck.flac", Gate::CHECK, "/mnt/external_sd/C/stuck.flac", "/mnt/firstsd/C"}};
  setAnalysisLimit(24 * 3600 * 1000);  // the limit never helps here
  int scanned = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stuck);
    tracks("/mnt/external_sd/C", 3, 3 * scanned);
    if (c.kind == Gate::LISTING) {
      tracks(c.stuck, 2);
    } else {
      fs::rename(hostPath("/mnt/external_sd/C/t" + std::to_string(3 * scanned) + ".flac"),
                 hostPath(c.stuck));
    }
    closeGate(c.gate, c.kind);
    const int before = ends();
    media.externVolumeScanner("/mnt/external_sd");
    ASSERT_TRUE(gateReached());
    media.stopMediaScanner();
    EXPECT_TRUE(waitForEnds(before + 1));
    media.waitForScanners();
    EXPECT_FALSE(media.mediaCanStop());
    tracks(c.next, 2);
    EXPECT_TRUE(scan("/mnt/firstsd"));
    scanned += 1;
    EXPECT_EQ(rows("/mnt/firstsd"), 2 * scanned);
    openGate();
    setAnalysisHook(nullptr);
    FolderReader::setHook(nullptr);
    PathChecks::setHook(nullptr);
  }
}

// ---- a card pulled ----

class CardPullTest : public ScanFaultsTest {
 public:
  // The hardware's part of a pull: the node goes and the mount table drops the card.
  void pullNode() const { unmountCard(kNode, kPoint); }

 protected:
  static constexpr const char* kNode = "/dev/block/mmcblk2p1";
  static constexpr const char* kPoint = "/mnt/external_sd";
  // The card leaves: its node goes, the application unmounts it (the bare folder stays)
  // and drops its rows, as Player::cardRemoved does. The card's content is kept aside.
  void pull() {
    unmountCard(kNode, kPoint);
    fs::rename(hostPath(kPoint), hostPath("/pulled"));
    makeDir(kPoint);
    media.stopMediaScanner();
    media.waitForScanners();
    media.deleteMusicOnDir(kPoint);
  }
  // The card comes back: nothing was written into the bare folder meanwhile.
  void reinsert() {
    std::vector<std::string> stray;
    for (const auto& entry : fs::recursive_directory_iterator(hostPath(kPoint))) {
      stray.push_back(entry.path().string());
    }
    EXPECT_TRUE(stray.empty()) << "written into the bare mount point: " << stray.front();
    fs::remove_all(hostPath(kPoint));
    fs::rename(hostPath("/pulled"), hostPath(kPoint));
    mountCard(kNode, kPoint);
  }
  // Pulls the card when the `nth` file is analysed (on that worker's thread) and waits
  // for the scan to end.
  void pullAtAnalysis(int nth) {
    mPullAt = nth;
    mAnalysed = 0;
    mPulled = false;
    setAnalysisHook([this](const std::string&) {
      if (++mAnalysed == mPullAt) {
        std::lock_guard<std::mutex> lock(mPullMutex);
        pullNode();  // the rest below
        mPulled = true;
      }
    });
    const int before = ends();
    media.externVolumeScanner(kPoint);
    const auto deadline = Clock::now() + kDeadline;
    while (!mPulled && ends() == before && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
      std::lock_guard<std::mutex> lock(mPullMutex);
      ASSERT_TRUE(mPulled) << "the scan never reached file " << nth;
      fs::rename(hostPath(kPoint), hostPath("/pulled"));
      makeDir(kPoint);
      media.stopMediaScanner();
    }
    ASSERT_TRUE(waitForEnds(before + 1));
    media.waitForScanners();
    media.deleteMusicOnDir(kPoint);
    setAnalysisHook(nullptr);
  }

  std::atomic<int> mPullAt{0};
  std::atomic<int> mAnalysed{0};
  std::atomic<bool> mPulled{false};
  std::mutex mPullMutex;
};

TEST_F(CardPullTest, PulledDuringItsFirstScanTheCardComesBackWhole) {
  tracks("/mnt/external_sd/A", 8);
  tracks("/mnt/external_sd/B", 8, 8);
  for (const int nth : {1, 8, 16}) {
    SCOPED_TRACE(nth);
    pullAtAnalysis(nth);
    EXPECT_EQ(rows(kPoint), 0);
    reinsert();
    ASSERT_TRUE(scan(kPoint));
    EXPECT_EQ(rows(kPoint), 16);
    // The next round starts from a card without a copy again.
    fs::remove_all(hostPath("/mnt/external_sd/.audio_data"));
  }
}

TEST_F(CardPullTest, PulledDuringARescanTheCardComesBackWhole) {
  tracks("/mnt/external_sd/A", 8);
  ASSERT_TRUE(scan(kPoint));
  ASSERT_TRUE(fs::exists(hostPath("/mnt/external_sd/.audio_data/audio.db")));
  int files = 8;
  for (const int nth : {1, 3, 6}) {
    SCOPED_TRACE(nth);
    tracks("/mnt/external_sd/N" + std::to_string(nth), 6, 100 * nth);  // new since the last
    files += 6;
    pullAtAnalysis(nth);
    reinsert();
    ASSERT_TRUE(scan(kPoint));
    EXPECT_EQ(rows(kPoint), files);
  }
}

// Pulled while the card copy is written back: the old copy stays whole on the card (the
// new one is written beside it and renamed over it), the unfinished one goes at the next
// scan.
TEST_F(CardPullTest, PulledDuringTheWriteBackTheCardKeepsAWholeCopy) {
  tracks("/mnt/external_sd/A", 4);
  ASSERT_TRUE(scan(kPoint));
  const std::string copy = "/mnt/external_sd/.audio_data/audio.db";
  const std::string before = readFile(copy);
  ASSERT_FALSE(before.empty());
  tracks("/mnt/external_sd/B", 4, 4);
  static CardPullTest* self;
  self = this;
  setFaultHandler([](const char* name) {
    if (std::string(name) == "card copy") self->pullNode();
  });
  test::LogCapture log;
  media.externVolumeScanner(kPoint);
  media.waitForScanners();
  setFaultHandler(nullptr);
  EXPECT_TRUE(log.contains("sdcard eject,meidaprovider copydata stop."));
  EXPECT_TRUE(readFile(copy) == before) << "the old copy changed";
  EXPECT_TRUE(fs::exists(hostPath(copy + ".part")));
  pull();
  reinsert();
  ASSERT_TRUE(scan(kPoint));
  EXPECT_EQ(rows(kPoint), 8);
  EXPECT_FALSE(fs::exists(hostPath(copy + ".part")));
  EXPECT_FALSE(readFile(copy) == before) << "the new copy was not written";
}

}  // namespace
}  // namespace zelio
