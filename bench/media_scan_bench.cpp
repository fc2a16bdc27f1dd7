// First scan, rescan of a known card and the floor of probing every file once with
// libavformat, on a generated library of 2,000 files in 200 folders.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "Corpus.h"
#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "player/MediaScanner.h"
#include "player/mediaprovider.h"

namespace {

namespace fs = std::filesystem;
using zelio::mediaprovider;

constexpr int kFiles = 2000;
constexpr int kFolders = 200;

struct Library {
  std::string root;
  std::vector<std::string> files;  // host paths
  Library() {
    root = (fs::temp_directory_path() / "zelio-media-bench").string();
    const std::string card = root + "/mnt/firstsd";
    if (!fs::exists(card + "/.complete")) {
      fs::remove_all(root);
      zelio::corpus::makeLibrary(card, kFiles, kFolders);
      zelio::corpus::writeFile(card + "/.complete", "");
    }
    fs::create_directories(root + "/data");
    fs::create_directories(root + "/dev/block");
    zelio::corpus::writeFile(root + "/dev/block/mmcblk0p1", "");
    for (const auto& entry : fs::recursive_directory_iterator(card)) {
      const std::string path = entry.path().string();
      if (entry.is_regular_file() && path.find("/.") == std::string::npos &&
          zelio::scanFileType(path.c_str()) == zelio::SCAN_FILE_AUDIO) {
        files.push_back(entry.path().string());
      }
    }
    zelio::setDeviceRoot(root);
    // Keep informational log lines out of the measurement (errors still pass).
    zelio::gLog.addRule(zelio::LOG_WARNING, "bench", nullptr);
    av_log_set_level(AV_LOG_QUIET);
  }
  // Forget everything the scanner wrote: the library, thumbnails and card copies.
  void reset() const {
    for (const char* p :
         {"/data/zelio.db", "/data/zelio-ex.db", "/data/.album_img", "/mnt/firstsd/.audio_data"}) {
      fs::remove_all(root + p);
    }
  }
};

const Library& library() {
  static const Library instance;
  return instance;
}

void BM_FirstScan(benchmark::State& state) {
  const Library& lib = library();
  for (auto _ : state) {
    state.PauseTiming();
    lib.reset();
    mediaprovider media;
    media.initialize();
    state.ResumeTiming();
    media.mediascanner("/mnt/firstsd", true);
    state.PauseTiming();
    const int stored = media.queryMusicNum();
    state.ResumeTiming();
    if (stored != static_cast<int>(lib.files.size())) {
      state.SkipWithError(("stored " + std::to_string(stored) + " of " +
                           std::to_string(lib.files.size()) + " files")
                              .c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lib.files.size()));
}
BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// What a rescan of a known card does: drop the card's rows, then scan with its copy.
void BM_RescanKnownCard(benchmark::State& state) {
  const Library& lib = library();
  lib.reset();
  mediaprovider media;
  media.initialize();
  media.mediascanner("/mnt/firstsd", true);
  for (auto _ : state) {
    media.deleteMusicOnDir("/mnt/firstsd");
    media.mediascanner("/mnt/firstsd", true);
  }
  const int stored = media.queryMusicNum();
  if (stored != static_cast<int>(lib.files.size())) {
    state.SkipWithError(
        ("stored " + std::to_string(stored) + " of " + std::to_string(lib.files.size()) + " files")
            .c_str());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lib.files.size()));
}
BENCHMARK(BM_RescanKnownCard)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The floor: open and probe every file once with libavformat, nothing else.
void BM_ProbeEveryFileOnce(benchmark::State& state) {
  const Library& lib = library();
  for (auto _ : state) {
    for (const std::string& file : lib.files) {
      AVFormatContext* ctx = nullptr;
      if (avformat_open_input(&ctx, file.c_str(), nullptr, nullptr) == 0) {
        avformat_find_stream_info(ctx, nullptr);
        avformat_close_input(&ctx);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lib.files.size()));
}
BENCHMARK(BM_ProbeEveryFileOnce)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
