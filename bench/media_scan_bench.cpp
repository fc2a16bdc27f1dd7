// First scan of a card (serially and with the analysis workers), the rescan of an unchanged
// card from its card copy, and the floor of probing every file once with libavformat on one
// thread (open, stream information, the tags the scanner reads). The card is a generated
// library of 2,000 files in 200 folders, or the folder ZELIO_SCAN_CORPUS names (the
// corpus of real music that scripts/bench-scan builds). Each figure is the median of
// several runs; items per second are files per second.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sqlite3.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "Corpus.h"
#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "player/library/MediaScanner.h"
#include "player/library/ScanPool.h"
#include "player/library/mediaprovider.h"

namespace {

namespace fs = std::filesystem;
using zelio::mediaprovider;

// The generated card's size: ZELIO_BENCH_SCAN_FILES files (default 2,000; hard links of
// one file per format from 20,000 on), ten a folder.
int benchFiles() {
  const char* text = getenv("ZELIO_BENCH_SCAN_FILES");
  const int files = text != nullptr ? atoi(text) : 0;
  return files > 0 ? files : 2000;
}
// The scan's fixed pause before the card copy is written back; not part of the per-file
// cost the rescan is measured by.
constexpr double kFixedPause = 0.1;

struct Library {
  std::string root;
  std::string card;                // host folder of the card's content
  std::vector<std::string> files;  // host paths
  Library() {
    root = (fs::temp_directory_path() / "zelio-media-bench").string();
    const char* corpus = getenv("ZELIO_SCAN_CORPUS");
    if (corpus != nullptr && *corpus != '\0') {
      card = fs::absolute(corpus).string();
      fs::remove_all(root);
      fs::create_directories(root + "/mnt");
      fs::create_directory_symlink(card, root + "/mnt/firstsd");
    } else {
      card = root + "/mnt/firstsd";
      const int files = benchFiles();
      const std::string stamp = std::to_string(files);
      if (!fs::exists(card + "/.complete") ||
          zelio::corpus::readFile(card + "/.complete") != stamp) {
        fs::remove_all(root);
        zelio::corpus::makeLibrary(card, files, files / 10, files >= 20000);
        zelio::corpus::writeFile(card + "/.complete", stamp);
      }
    }
    fs::create_directories(root + "/data");
    fs::create_directories(root + "/dev/block");
    zelio::corpus::writeFile(root + "/dev/block/mmcblk0p1", "");
    // The card is mounted, so that its copy is read and written back as on the device.
    fs::create_directories(root + "/proc");
    zelio::corpus::writeFile(root + "/proc/mounts",
                             "/dev/block/mmcblk0p1 /mnt/firstsd vfat rw 0 0\n");
    for (const auto& entry : fs::recursive_directory_iterator(card)) {
      const std::string path = entry.path().string();
      if (entry.is_regular_file() && path.find("/.") == std::string::npos &&
          zelio::scanFileType(path.c_str()) == zelio::SCAN_FILE_AUDIO) {
        files.push_back(path);
      }
    }
    zelio::setDeviceRoot(root);
    // Keep informational log lines out of the measurement (errors still pass).
    zelio::gLog.addRule(zelio::LOG_WARNING, "bench", nullptr);
    av_log_set_level(AV_LOG_QUIET);
  }
  // Forget everything the scanner wrote: the library, thumbnails and card copies.
  void reset() const {
    for (const char* p : {"/data/zelio.db", "/data/zelio.db-wal", "/data/zelio.db-shm",
                          "/data/zelio-ex.db", "/data/.album_img"}) {
      fs::remove_all(root + p);
    }
    fs::remove_all(card + "/.audio_data");
  }
};

const Library& library() {
  static const Library instance;
  return instance;
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double cpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Argument: analysis workers (0: as many as the hardware gives, 1: serial).
void BM_FirstScan(benchmark::State& state) {
  const Library& lib = library();
  zelio::setScanWorkers(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    lib.reset();
    mediaprovider media;
    media.initialize();
    const auto start = std::chrono::steady_clock::now();
    media.mediascanner("/mnt/firstsd", true);
    state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start) - kFixedPause);
    const int stored = media.queryMusicNum();
    if (stored < static_cast<int>(lib.files.size())) {
      state.SkipWithError(("stored " + std::to_string(stored) + " of " +
                           std::to_string(lib.files.size()) + " files")
                              .c_str());
      break;
    }
  }
  zelio::setScanWorkers(0);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lib.files.size()));
  state.counters["workers"] = zelio::scanWorkerCount();
}
BENCHMARK(BM_FirstScan)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime();

// When the rows committed so far crossed each tenth of the card, read on a connection of
// its own every few milliseconds while the scan runs (the scan commits in short batches).
class RowClock {
 public:
  RowClock(const std::string& library, int files) : mFiles(files) {
    pthread_getcpuclockid(pthread_self(), &mScannerClock);  // the scan runs on this thread
    mThread = std::thread([this, library] { watch(library); });
  }
  ~RowClock() { stop(); }
  void stop() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
  }
  // Seconds at which the first row and then each tenth of the files were committed, and
  // the CPU seconds the process had used by then (every thread's: the analysis workers'
  // too), which the machine's other load changes less.
  const std::vector<double>& marks() const { return mMarks; }
  const std::vector<double>& cpuMarks() const { return mCpuMarks; }
  const std::vector<double>& scannerMarks() const { return mScannerMarks; }

 private:
  void watch(const std::string& library) {
    const auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    sqlite3_stmt* rows = nullptr;
    size_t next = 0;  // 0: the first row, k: k tenths
    while (!mStop && next <= 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (db == nullptr &&
          sqlite3_open_v2(library.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        db = nullptr;
        continue;
      }
      if (rows == nullptr &&
          sqlite3_prepare_v2(db, "select max(_id) from music", -1, &rows, nullptr) != SQLITE_OK) {
        continue;  // the table is not made yet
      }
      const int64_t stored = sqlite3_step(rows) == SQLITE_ROW ? sqlite3_column_int64(rows, 0) : 0;
      sqlite3_reset(rows);
      const double now = seconds(std::chrono::steady_clock::now() - start);
      while (next <= 10 &&
             stored >= (next == 0 ? 1 : int64_t{mFiles} * static_cast<int64_t>(next) / 10)) {
        mMarks.push_back(now);
        mCpuMarks.push_back(cpuSeconds(CLOCK_PROCESS_CPUTIME_ID));
        mScannerMarks.push_back(cpuSeconds(mScannerClock));
        ++next;
      }
    }
    sqlite3_finalize(rows);
    sqlite3_close_v2(db);
  }

  int mFiles;
  std::atomic<bool> mStop{false};
  std::thread mThread;
  std::vector<double> mMarks;
  std::vector<double> mCpuMarks;
  std::vector<double> mScannerMarks;  // the scanner thread's own CPU seconds
  clockid_t mScannerClock{};
};

// One first scan with the cost per file of each tenth of it, from the commits: whether a
// file costs more once the library holds many rows, free of the machine's load changes
// between runs. Counters: "first_ms" and "last_ms" (per 1,000 files, the first and the
// last tenth), "ratio" (last / first; goal 1.2), "ms_per_1000" (the whole scan).
void BM_FirstScanTenths(benchmark::State& state) {
  const Library& lib = library();
  const int files = static_cast<int>(lib.files.size());
  std::vector<double> tenths;
  std::vector<double> cpuTenths;
  std::vector<double> scannerTenths;
  double firstRow = 0;
  double afterLastRow = 0;  // the indexes, the lists' tables, the card copy's write-back
  for (auto _ : state) {
    lib.reset();
    mediaprovider media;
    media.initialize();
    RowClock clock(lib.root + "/data/zelio.db", files);
    const auto start = std::chrono::steady_clock::now();
    media.mediascanner("/mnt/firstsd", true);
    const double took = seconds(std::chrono::steady_clock::now() - start);
    state.SetIterationTime(took - kFixedPause);
    clock.stop();
    const std::vector<double>& marks = clock.marks();
    if (marks.size() < 11) {
      state.SkipWithError("the scan did not store every file");
      return;
    }
    firstRow = marks[0];
    afterLastRow = took - kFixedPause - marks[10];
    const std::vector<double>& cpu = clock.cpuMarks();
    const std::vector<double>& scanner = clock.scannerMarks();
    for (size_t k = 1; k < marks.size(); ++k) {
      tenths.push_back(marks[k] - marks[k - 1]);
      cpuTenths.push_back(cpu[k] - cpu[k - 1]);
      scannerTenths.push_back(scanner[k] - scanner[k - 1]);
    }
  }
  const double perThousand = 1000.0 / (files / 10.0) * 1000.0;
  for (size_t k = 0; k < tenths.size() && k < 10; ++k) {
    char name[8];
    snprintf(name, sizeof name, "t%zu", k + 1);
    state.counters[name] = tenths[k] * perThousand;
  }
  state.counters["sqlite_peak_mb"] = static_cast<double>(sqlite3_memory_highwater(0)) / 1048576.0;
  state.counters["first_row_s"] = firstRow;
  state.counters["after_last_row_s"] = afterLastRow;
  state.counters["first_ms"] = tenths.front() * perThousand;
  state.counters["last_ms"] = tenths[9] * perThousand;
  state.counters["cpu_first_ms"] = cpuTenths.front() * perThousand;
  state.counters["cpu_last_ms"] = cpuTenths[9] * perThousand;
  state.counters["cpu_ratio"] = cpuTenths[9] / cpuTenths.front();
  state.counters["scanner_first_ms"] = scannerTenths.front() * perThousand;
  state.counters["scanner_last_ms"] = scannerTenths[9] * perThousand;
  state.counters["scanner_ratio"] = scannerTenths[9] / scannerTenths.front();
  state.counters["ratio"] = tenths[9] / tenths.front();
  state.counters["goal"] = 1.2;
}
BENCHMARK(BM_FirstScanTenths)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The rescan of an unchanged card, as the settings menu asks for it: the card's rows go,
// then the scan takes every file back from the card copy without opening it.
void BM_RescanUnchangedCard(benchmark::State& state) {
  const Library& lib = library();
  lib.reset();
  mediaprovider media;
  media.initialize();
  media.mediascanner("/mnt/firstsd", true);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    media.deleteMusicOnDir("/mnt/firstsd");
    media.mediascanner("/mnt/firstsd", true);
    state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start) - kFixedPause);
  }
  const int stored = media.queryMusicNum();
  if (stored < static_cast<int>(lib.files.size())) {
    state.SkipWithError(
        ("stored " + std::to_string(stored) + " of " + std::to_string(lib.files.size()) + " files")
            .c_str());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lib.files.size()));
}
BENCHMARK(BM_RescanUnchangedCard)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime();

// The floor: open and probe every file once with libavformat on one thread and read the
// tags the scanner stores, nothing else.
void BM_ProbeEveryFileOnce(benchmark::State& state) {
  const Library& lib = library();
  static const char* const kTags[] = {"title", "artist", "album", "track", "genre", "disc"};
  int64_t found = 0;
  for (auto _ : state) {
    for (const std::string& file : lib.files) {
      AVFormatContext* ctx = nullptr;
      if (avformat_open_input(&ctx, file.c_str(), nullptr, nullptr) != 0) continue;
      if (avformat_find_stream_info(ctx, nullptr) >= 0) {
        for (const char* tag : kTags) {
          found += av_dict_get(ctx->metadata, tag, nullptr, 0) != nullptr;
          for (unsigned s = 0; s < ctx->nb_streams; ++s) {
            found += av_dict_get(ctx->streams[s]->metadata, tag, nullptr, 0) != nullptr;
          }
        }
      }
      avformat_close_input(&ctx);
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lib.files.size()));
}
BENCHMARK(BM_ProbeEveryFileOnce)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace
