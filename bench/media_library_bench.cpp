// Lookups on a library of 20,000 rows: the per-file "already in the library?" check at
// growing sizes (it must stay flat) and the album, artist and genre lists.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "player/library/BitmapFactory.h"
#include "player/library/mediaprovider.h"

namespace {

namespace fs = std::filesystem;
using zelio::mediaprovider;

std::string md5(const std::string& text) {
  // Room for the 32 hex digits of an MD5 and the terminating null that the conversion to a string
  // relies on.
  char out[33];
  zelio::Environment::MD5(text.c_str(), out);
  return out;
}

// File 2401 becomes artist1/album401/track2401.flac. Because 400 divides 2000, an album number
// always falls under the same artist, five albums to each.
std::string pathOf(int i) {
  return "/mnt/firstsd/artist" + std::to_string(i % 400) + "/album" + std::to_string(i % 2000) +
         "/track" + std::to_string(i) + ".flac";
}

// A library database of `rows` rows, built once per size (and once more without the md5
// index, for comparison).
mediaprovider& libraryOf(int rows, bool indexed = true) {
  static std::map<std::pair<int, bool>, std::unique_ptr<mediaprovider>> libraries;
  // The lookup inserts an empty pointer for a new key, which is filled further down through this
  // reference. Later calls with the same key get the finished library back, so benchmarks share it
  // and must leave its rows unchanged.
  auto& media = libraries[{rows, indexed}];
  if (media) return *media;
  const std::string root =
      (fs::temp_directory_path() /
       ("zelio-library-bench-" + std::to_string(rows) + (indexed ? "" : "-plain")))
          .string();
  // A folder left by an earlier run would add its rows to the new ones, so it goes first.
  fs::remove_all(root);
  fs::create_directories(root + "/data");
  zelio::setDeviceRoot(root);
  zelio::gLog.addRule(zelio::LOG_WARNING, "bench", nullptr);
  media = std::make_unique<mediaprovider>();
  media->initialize();
  // One transaction holds all the inserts, which spares SQLite a commit for each row.
  media->exec("begin", nullptr, nullptr);
  for (int i = 0; i < rows; ++i) {
    zelio::CursorItem item;
    const std::string path = pathOf(i);
    const std::string artist = "Artist " + std::to_string(i % 400);
    const std::string album = "Album " + std::to_string(i % 2000);
    const std::string genre = "Genre " + std::to_string(i % 40);
    item.addItem("path", path.c_str());
    item.addItem("name", ("track" + std::to_string(i) + ".flac").c_str());
    item.addItem("title", ("Title " + std::to_string(i)).c_str());
    item.addItem("title_key", ("title " + std::to_string(i)).c_str());
    item.addItem("artist", artist.c_str());
    item.addItem("artist_key", artist.c_str());
    item.addItem("album", album.c_str());
    item.addItem("album_key", album.c_str());
    // Since 40 divides both 400 and 2000, each artist and album has a single genre.
    item.addItem("genre", genre.c_str());
    item.addItem("genre_key", genre.c_str());
    item.addItem("track", i % 12 + 1);
    item.addItem("times", 0);
    item.addItem("md5", md5(path).c_str());
    media->insertCursorItem(item);
  }
  media->exec("commit", nullptr, nullptr);
  // Dropped only after loading, so both variants hold the same rows and differ in the index alone.
  if (!indexed) media->exec("drop index music_md5", nullptr, nullptr);
  return *media;
}

void BM_AlreadyInLibraryCheck(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  // Fetched before the timed loop, so building the library is not measured.
  mediaprovider& media = libraryOf(rows, state.range(1) != 0);
  int i = 0;
  for (auto _ : state) {
    zelio::ArrayMediaInfo found;
    // Making the path and hashing it are timed along with the query, at the same cost with or
    // without the index.
    const std::string key = md5(pathOf((i++ * 7919) % rows));
    benchmark::DoNotOptimize(media.querymusic("md5 = ?", nullptr, {key}));
  }
}
// Second argument: 1 with the md5 index (as the library is created), 0 without.
BENCHMARK(BM_AlreadyInLibraryCheck)
    ->ArgNames({"rows", "indexed"})
    ->Args({1000, 1})
    ->Args({5000, 1})
    ->Args({20000, 1})
    ->Args({1000, 0})
    ->Args({20000, 0})
    ->Unit(benchmark::kMicrosecond);

void listQuery(benchmark::State& state, const char* clause) {
  mediaprovider& media = libraryOf(20000);
  int64_t count = 0;
  for (auto _ : state) {
    zelio::ArrayMediaInfo array;
    // Filling and freeing a fresh array is part of each timed pass. The count of the last pass
    // becomes the "rows" counter.
    count = media.queryMusicArray(clause, &array);
    benchmark::DoNotOptimize(array.mplaylist);
  }
  state.counters["rows"] = static_cast<double>(count);
}

void BM_AlbumList(benchmark::State& state) {
  listQuery(state, "group by album order by album_key");
}
void BM_ArtistList(benchmark::State& state) {
  listQuery(state, "group by artist order by artist_key");
}
void BM_GenreList(benchmark::State& state) { listQuery(state, "group by genre"); }
// At 20,000 rows this genre covers 500 tracks in 50 albums (numbers 7, 47, 87 and so on), so the
// filter leaves a fortieth of the table to group.
void BM_OneGenresAlbums(benchmark::State& state) {
  listQuery(state, "where  genre='Genre 7'  group by album order by album_key");
}
BENCHMARK(BM_AlbumList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArtistList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenreList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneGenresAlbums)->Unit(benchmark::kMillisecond);

}  // namespace
