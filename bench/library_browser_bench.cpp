// The library browser on a library of ZELIO_BENCH_TRACKS tracks (default 20,000; albums of
// ten tracks, five albums an artist, about 360 bytes of text a row as a scan stores them):
//
// - BM_TapToFirstFrame/LIST: a tap on the library menu's tile (the album tile and then the
//   title bar's menu button for the cover grid) to the list's first presented frame,
//   `tap_ms`, against `floor_ms`: one full frame of the same screen composed again (every
//   texture already drawn), in the same run. Medians of every tap.
// - BM_FlingFrames/LIST: frames of a fling back and forth over the whole list, as frames a
//   second (`fling_fps`) beside the same screen composed from its drawn textures
//   (`floor_fps`).
// - BM_ScrollWholeList/all_tracks: the all-tracks list moved one list height a frame from
//   its first row to its last, every row drawn once; `rss_growth_mb` is what the process's
//   resident memory grew by (VmRSS at the end minus at the start), `anon_growth_mb` and
//   `file_growth_mb` its two parts; `textures_held` and `records_held` what the list view
//   holds at the end.
//
// Needs the device image (ZELIO_TEST_IMAGE) for the fonts and the resource file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FloorRatio.h"
#include "InsnMarks.h"
#include "SurfaceEngine.h"
#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "party/MessageQueue.h"
#include "party/Party.h"
#include "party/Session.h"
#include "party/Time.h"
#include "player/library/LibraryQueries.h"
#include "player/library/mediaprovider.h"
#include "player/playback/playlist.h"
#include "player/screens/mediaView.h"
#include "player/screens/myMusiceFrameView.h"
#include "player/widgets/titleView.h"
#include "view/ListView.h"

namespace zelio {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int W = SurfaceEngine::kScreenWidth;
constexpr int H = SurfaceEngine::kScreenHeight;
constexpr int kDefaultTracks = 20000;
constexpr int kTapsPerIteration = 5;
// Centres of the library menu's tiles (the menu's own table).
struct Tile {
  int x, y;
};
constexpr Tile kAllMusicTile{127, 362};
constexpr Tile kArtistTile{92, 547};
constexpr Tile kAlbumTile{242, 619};
constexpr Tile kGenreTile{92, 692};

int benchTracks() {
  const char* value = std::getenv("ZELIO_BENCH_TRACKS");
  const int tracks = value != nullptr ? std::atoi(value) : kDefaultTracks;
  return tracks >= 50 ? tracks : kDefaultTracks;
}

uint64_t gNowUs = 1'000'000'000;
// Every read is 50 ms later, so a fling's paced steps never wait: a frame's cost is measured.
uint64_t racingClock() { return gNowUs += 50'000; }

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string numbered(const char* format, int n) {
  char text[96];
  snprintf(text, sizeof text, format, n);
  return text;
}

// One track as the scanner stores it: album = track / 10, artist = album % (tracks / 50).
// Returns the bytes of text of the row.
size_t insertTrack(int i, int artists) {
  const int album = i / 10;
  const std::string artist = numbered("Artist Name %05d", album % artists);
  const std::string albumName = numbered("Album Title %05d", album) + " (" +
                                std::to_string(1970 + album % 50) + ")";
  const std::string title = numbered("Title of the Track %06d", i);
  const std::string name = numbered("%02d ", i % 10 + 1) + title + ".flac";
  const std::string path = "/mnt/firstsd/Music/" + artist + "/" + albumName + "/" + name;
  const std::string genre = numbered("Genre %02d", album % 24);
  const std::string md5 = numbered("%08X", i * 2654435761u) + "9E3779B97F4A7C15" +
                          numbered("%08X", i ^ 0x5A5A5A5A);
  CursorItem item;
  size_t bytes = 0;
  auto text = [&](const char* column, const std::string& value) {
    item.addItem(column, value.c_str());
    bytes += value.size();
  };
  text("path", path);
  text("name", name);
  text("name_key", lower(name));
  text("title", title);
  text("title_key", lower(title));
  text("artist", artist);
  text("artist_key", lower(artist));
  text("album", albumName);
  text("album_key", lower(albumName));
  text("genre", genre);
  text("genre_key", lower(genre));
  text("img_path", "(null)");
  text("coverimg_path", "(null)");
  text("md5", md5);
  item.addItem("track", i % 10 + 1);
  item.addItem("disc_num", 1);
  item.addItem("duration", 180000 + i % 120000);
  item.addItem("times", i / 2000);
  gmediaprovider.insertCursorItem(item);
  return bytes;
}

double gTextBytesPerRow = 0;

// A device root that borrows the image's fonts, tables and resource file, with the
// library in its music database; false without an image.
bool prepare() {
  static const bool ready = [] {
    const char* image = std::getenv("ZELIO_TEST_IMAGE");
    if (image == nullptr) return false;
    const fs::path root = fs::temp_directory_path() / ("zelio-browser-bench-" +
                                                       std::to_string(getpid()));
    fs::remove_all(root);
    static std::string made;
    made = root.string();
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(made, ignored);
    });
    for (const char* dir : {"dev/graphics", "system/zelio", "data", "mnt/firstsd"}) {
      fs::create_directories(root / dir);
    }
    for (const char* data : {"apps", "font", "cwidth", "codepage"}) {
      fs::create_directory_symlink(fs::path(image) / "system/zelio" / data,
                                   root / "system/zelio" / data);
    }
    std::ofstream(root / "dev/graphics/fb0", std::ios::binary)
        .seekp(2 * SurfaceEngine::kFrameBytes - 1)
        .put('\0');
    setDeviceRoot(root.string());
    gLog.addRule(LOG_WARNING, nullptr, nullptr);  // the lists log every query and draw
    if (gSessionLocal.initialize(nullptr) != 1 || gSessionLocal.setLangId(0) != 1) return false;
    if (gmediaprovider.initialize() != 0) return false;
    const int tracks = benchTracks();
    const int artists = std::max(1, tracks / 50);
    size_t bytes = 0;
    gmediaprovider.exec("begin", nullptr, nullptr);
    for (int i = 0; i < tracks; ++i) bytes += insertTrack(i, artists);
    LibraryQueries::refreshListTables(gmediaprovider.db);  // as a scan's end does
    gmediaprovider.exec("commit", nullptr, nullptr);
    gTextBytesPerRow = static_cast<double>(bytes) / tracks;
    Time::setSource(racingClock);
    return true;
  }();
  return ready;
}

// The process's resident memory in kB: VmRSS, RssAnon, RssFile.
struct Resident {
  long total = 0, anon = 0, file = 0;
  static Resident now() {
    Resident r;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      long* field = line.rfind("VmRSS:", 0) == 0     ? &r.total
                    : line.rfind("RssAnon:", 0) == 0 ? &r.anon
                    : line.rfind("RssFile:", 0) == 0 ? &r.file
                                                     : nullptr;
      if (field != nullptr) *field = std::atol(line.c_str() + line.find(':') + 1);
    }
    return r;
  }
};
double megabytes(long kB) { return static_cast<double>(kB) / 1024.0; }

enum class ListKind { AllTracks, Albums, CoverGrid, Artists, Genres };

// The library menu on the screen, as the player shows it, opening a list the way a tap on
// its tile does.
struct MenuScene {
  Party party;
  std::unique_ptr<Playlist> playing = std::make_unique<Playlist>();
  std::unique_ptr<MyMusiceFrameView> menu;

  MenuScene() {
    gPlaylist = playing.get();
    const Rect screen(0, 0, W, H);
    menu = std::make_unique<MyMusiceFrameView>(L"My Music", nullptr, &screen, VS_FULLSCREEN);
    menu->onCreate();
    party.screenRender();
  }
  ~MenuScene() {
    close();
    menu.reset();
    gPlaylist = nullptr;
    gMessageQueue.clear();
  }
  MediaView* browser() const { return menu->mMeidaView; }
  ListView& rows() const { return *browser()->mListView; }
  // The browser closed (a new tap then creates it anew, as after its back button).
  void close() {
    delete menu->mMeidaView;
    menu->mMeidaView = nullptr;
    gMessageQueue.clear();
  }
  void tapTile(Tile tile) {
    menu->onTouchDown(tile.x, tile.y, 0);
    menu->onTouchUp(tile.x, tile.y, 0);
  }
  // The tap and everything up to the presented frame.
  void open(ListKind kind) {
    switch (kind) {
      case ListKind::AllTracks:
        tapTile(kAllMusicTile);
        break;
      case ListKind::Albums:
      case ListKind::CoverGrid:
        tapTile(kAlbumTile);
        break;
      case ListKind::Artists:
        tapTile(kArtistTile);
        break;
      case ListKind::Genres:
        tapTile(kGenreTile);
        break;
    }
    if (kind == ListKind::CoverGrid && browser() != nullptr) {
      browser()->onNotify(browser()->mTitleView, TitleView::kNotifyMenu, 0);
    }
    party.screenRender();
  }
  // The same screen composed again from its drawn textures.
  void composeAgain() {
    rows().invalidateRect(nullptr);
    party.screenRender();
    benchmark::DoNotOptimize(gSurfaceEngine.getFrame());
  }
};

void BM_TapToFirstFrame(benchmark::State& state, ListKind kind) {
  if (!prepare()) {
    state.SkipWithError("no device image: set ZELIO_TEST_IMAGE");
    return;
  }
  MenuScene scene;
  std::vector<double> taps, floors;
  int rows = 0;
  for (auto _ : state) {
    for (int i = 0; i < kTapsPerIteration; ++i) {
      scene.close();
      const auto t0 = Clock::now();
      {
        const bench::CountedRegion counted;
        scene.open(kind);
      }
      const auto t1 = Clock::now();
      if (scene.browser() == nullptr) {
        state.SkipWithError("the tile opened no list");
        return;
      }
      scene.composeAgain();
      const auto t2 = Clock::now();
      taps.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      floors.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
      rows = scene.rows().getItemCount();
    }
  }
  const double tap = bench::median(taps);
  const double floor = bench::median(floors);
  state.counters["tap_ms"] = tap;
  state.counters["floor_ms"] = floor;
  state.counters["tap/floor"] = floor > 0 ? tap / floor : 0;
  state.counters["rows"] = rows;
  state.counters["tracks"] = benchTracks();
  state.counters["text_bytes_row"] = gTextBytesPerRow;
}

void BM_FlingFrames(benchmark::State& state, ListKind kind) {
  if (!prepare()) {
    state.SkipWithError("no device image: set ZELIO_TEST_IMAGE");
    return;
  }
  MenuScene scene;
  scene.open(kind);
  ListView& rows = scene.rows();
  Clock::duration flingTime{}, floorTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!rows.isFlinging() && !rows.mCartoon.isExistGearshift()) {
      const bool nearEnd = rows.getZoneY() < -rows.getZoneCY() / 2;
      rows.cartoonRiffle(nearEnd ? 100 : -100);
      if (!rows.isFlinging()) rows.setZoneY(-H);  // at the very top a fling does not start
    }
    rows.invalidateRect(nullptr);
    scene.party.screenRender();
    benchmark::DoNotOptimize(gSurfaceEngine.getFrame());
    const auto t1 = Clock::now();
    scene.composeAgain();
    floorTime += Clock::now() - t1;
    flingTime += t1 - t0;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["fling_fps"] = n / std::chrono::duration<double>(flingTime).count();
  state.counters["floor_fps"] = n / std::chrono::duration<double>(floorTime).count();
  state.counters["rows"] = rows.getItemCount();
}

void BM_ScrollWholeList(benchmark::State& state, ListKind kind) {
  if (!prepare()) {
    state.SkipWithError("no device image: set ZELIO_TEST_IMAGE");
    return;
  }
  MenuScene scene;
  for (auto _ : state) {
    scene.close();
    scene.open(kind);
    ListView& rows = scene.rows();
    const Resident before = Resident::now();
    const auto t0 = Clock::now();
    int frames = 0;
    const int step = rows.height();
    for (int y = 0; y > -rows.getZoneCY(); y -= step, ++frames) {
      rows.setZoneY(y);
      scene.party.screenRender();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const Resident after = Resident::now();
    state.counters["rss_growth_mb"] = megabytes(after.total - before.total);
    state.counters["anon_growth_mb"] = megabytes(after.anon - before.anon);
    state.counters["file_growth_mb"] = megabytes(after.file - before.file);
    state.counters["rss_end_mb"] = megabytes(after.total);
    state.counters["frames"] = frames;
    state.counters["frames_per_s"] = frames / seconds;
    state.counters["rows"] = rows.getItemCount();
    state.counters["textures_held"] = rows.getTextureCount();
    state.counters["records_held"] = rows.mRecordHead.count;
  }
}

const struct {
  const char* name;
  ListKind kind;
} kLists[] = {
    {"all_tracks", ListKind::AllTracks}, {"albums", ListKind::Albums},
    {"cover_grid", ListKind::CoverGrid}, {"artists", ListKind::Artists},
    {"genres", ListKind::Genres},
};

const bool kRegistered = [] {
  for (const auto& list : kLists) {
    benchmark::RegisterBenchmark((std::string("BM_TapToFirstFrame/") + list.name).c_str(),
                                 BM_TapToFirstFrame, list.kind)
        ->Unit(benchmark::kMillisecond);
  }
  for (const auto& list : kLists) {
    benchmark::RegisterBenchmark((std::string("BM_FlingFrames/") + list.name).c_str(),
                                 BM_FlingFrames, list.kind)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_ScrollWholeList/all_tracks", BM_ScrollWholeList,
                               ListKind::AllTracks)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace zelio
