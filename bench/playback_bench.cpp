// Playback costs on the main thread: a track start over the engine (null sink), saving and
// restoring a playing list against a large library (and the part of a save the main thread
// does), and the silent-file probe.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <vector>
#include <fstream>
#include <memory>
#include <string>

#include "DeviceRootFixture.h"
#include "party/DeviceRoot.h"
#include "player/playback/MedaiPlayerService.h"
#include "player/playback/playlist.h"

namespace zelio {
namespace {

// No sleeping: the benchmark measures the work, not the pauses between hardware steps.
class QuickHost : public PlaylistHost {
 public:
  void sleepMs(uint32_t) override {}
  int wakeLock(const char*) override { return 0; }
  int wakeUnlock(const char*) override { return 0; }
};

// Makes each parent folder in turn, then writes the file: for /t/mnt/a.wav it creates /t and
// /t/mnt. The path must be absolute; a folder that already exists just makes its mkdir fail, which
// is ignored.
void writeBytes(const std::string& hostPath, const std::string& bytes) {
  const size_t slash = hostPath.rfind('/');
  std::string dir;
  for (size_t i = 1; i <= slash; ++i) {
    if (hostPath[i] == '/') mkdir(hostPath.substr(0, i).c_str(), 0755);
  }
  // The temporary stream closes at the end of the statement, so the file is complete on return.
  std::ofstream(hostPath, std::ios::binary) << bytes;
}

// Appends the value low byte first, as WAV requires: 44100 (0xAC44) becomes 44 AC 00 00.
void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A 16-bit stereo 44.1 kHz WAV of a tone.
std::string toneWav(double seconds) {
  const uint32_t frames = static_cast<uint32_t>(seconds * 44100);
  std::string out = "RIFF";
  // The RIFF size counts what follows this field: 36 bytes of headers plus 4 bytes per frame. Five
  // seconds are 220500 frames, giving 882036.
  put32(out, 36 + frames * 4);
  out += "WAVEfmt ";
  put32(out, 16);
  // The explicit length keeps the zero bytes, at which a plain literal would end. The fields are
  // format 1 (PCM) and two channels.
  out += std::string("\x01\x00\x02\x00", 4);
  put32(out, 44100);
  put32(out, 44100 * 4);
  out += std::string("\x04\x00\x10\x00", 4);
  out += "data";
  put32(out, frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto s = static_cast<int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / 44100));
    // Both channels get the same sample, low byte first.
    for (int c = 0; c < 2; ++c) {
      out.push_back(static_cast<char>(s & 0xff));
      out.push_back(static_cast<char>((s >> 8) & 0xff));
    }
  }
  return out;
}

// Redirects the device root to a temporary folder for the object's lifetime. The old root is read
// before the constructor body replaces it, and put back before mDir is destroyed.
class Root {
 public:
  Root() : mPrevious(deviceRoot()) { setDeviceRoot(mDir.path()); }
  ~Root() { setDeviceRoot(mPrevious); }
  std::string host(const std::string& devicePath) const { return mDir.path() + devicePath; }

 private:
  test::TempDir mDir;
  std::string mPrevious;
};

void BM_TrackStart(benchmark::State& state) {
  // Set before any playback begins, replacing values inherited from the environment.
  setenv("ZELIO_AUDIO_SINK", "null", 1);
  setenv("ZELIO_AUDIO_SPEED", "1", 1);
  Root root;
  writeBytes(root.host("/mnt/firstsd/a.wav"), toneWav(5));
  writeBytes(root.host("/mnt/firstsd/b.wav"), toneWav(5));
  QuickHost host;
  mediaprovider media;
  Playlist list(&host, &media);
  for (const char* path : {"/mnt/firstsd/a.wav", "/mnt/firstsd/b.wav"}) {
    mediainfo info{};
    info.id = -1;
    // A heap copy, because the record is handed to freeMediaInfo after use.
    info.path = strdup(path);
    list.playMediaInfo(info, nullptr);
    freeMediaInfo(info);
  }
  for (auto _ : state) {
    list.playNext(true);  // a fresh engine and player every time
    benchmark::DoNotOptimize(list.isPlaying());
  }
  list.stop();
}
BENCHMARK(BM_TrackStart)->Unit(benchmark::kMillisecond);

// A library of `rows` tracks with a playing list of `listed` of them.
class Library {
 public:
  // The members are built in declaration order: root redirects the device root first, and host and
  // media exist before list takes their addresses.
  Library(int rows, int listed) : list(&host, &media) {
    mkdir(root.host("/data").c_str(), 0755);
    media.initialize();
    media.querySqlCursor("begin", nullptr);
    for (int i = 1; i <= rows; ++i) {
      const std::string path = "/mnt/firstsd/lib/" + std::to_string(i) + ".flac";
      media.querySqlCursor("insert into music (path,name,md5,inplay,add_time) values(?,?,?,0,0)",
                           nullptr, {path, std::to_string(i), "MD5-" + std::to_string(i)});
    }
    media.querySqlCursor("commit", nullptr);
    ArrayMediaInfo tracks;
    // Relies on _id counting up from 1 in the new table, so a library of 5000 with 500 listed
    // takes the first 500 rows.
    media.queryMusicArray("where _id<=?", &tracks, {std::to_string(listed)});
    list.addArrayItem(tracks);
  }
  // Closes the database while the temporary root is still in place, since members are destroyed
  // after this body.
  ~Library() { media.close(); }

  Root root;
  QuickHost host;
  mediaprovider media;
  Playlist list;
};

// From the second pass on, each save meets the list that the previous pass saved.
void BM_SavePlayingList(benchmark::State& state) {
  Library library(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) library.list.savePlayintList();
}
// The library size stays the same, so the two figures differ by list length only.
BENCHMARK(BM_SavePlayingList)->Args({5000, 500})->Args({5000, 3000})->Unit(benchmark::kMillisecond);

// What a save as the list changes costs the main thread: the list's ids and its track
// handed to the writer thread (the writing itself, BM_SavePlayingList's work, is the
// writer's). The edit before each save is not timed.
void BM_SaveHandOver(benchmark::State& state) {
  Library library(5000, static_cast<int>(state.range(0)));
  const int last = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    library.list.removeItem(library.list.getCount() - 1);
    library.list.addTrackIds({last});
    state.ResumeTiming();
    library.list.saveChanges();
  }
  library.list.waitForSaves();
}
BENCHMARK(BM_SaveHandOver)->Arg(500)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_RestorePlayingList(benchmark::State& state) {
  Library library(5000, static_cast<int>(state.range(0)));
  // Saved once outside the timing; each pass then restores this same list into a new Playlist.
  library.list.savePlayintList();
  for (auto _ : state) {
    Playlist restored(&library.host, &library.media);
    restored.cursorInit();
    benchmark::DoNotOptimize(restored.getCount());
  }
}
BENCHMARK(BM_RestorePlayingList)->Arg(500)->Arg(3000)->Unit(benchmark::kMillisecond);

// The heap the playing list holds with the whole library in it (the list a tap on a track
// of All Music hands over, by ids), the current track's record read; `list_mb` against
// the 2 MB it may cost at 100,000 tracks.
void BM_PlayingListOfTheLibrary(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Library library(rows, 0);
  std::vector<int> ids(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) ids[static_cast<size_t>(i)] = i + 1;
  double bytes = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const struct mallinfo2 start = mallinfo2();
    const size_t before = start.uordblks + start.hblkhd;
    {
      Playlist list(&library.host, &library.media);
      list.addTrackIds(ids);
      list.moveToPosition(rows / 2);
      benchmark::DoNotOptimize(list.getPlayingItem());
      const struct mallinfo2 end = mallinfo2();
      bytes = static_cast<double>(end.uordblks + end.hblkhd - before);
      if (list.getCount() != rows) state.SkipWithError("not every track was handed over");
    }
  }
  state.counters["list_mb"] = bytes / (1024.0 * 1024.0);
  state.counters["bytes_per_track"] = bytes / rows;
}
BENCHMARK(BM_PlayingListOfTheLibrary)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SilentFileProbe(benchmark::State& state) {
  Root root;
  // 6 MiB of zero bytes without a WAV header, so the file holds no non-zero byte for the probe to
  // find.
  writeBytes(root.host("/mnt/firstsd/quiet.wav"), std::string(6291456, '\0'));
  for (auto _ : state) {
    benchmark::DoNotOptimize(Playlist::isSilentFile("/mnt/firstsd/quiet.wav"));
  }
}
BENCHMARK(BM_SilentFileProbe)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelio
