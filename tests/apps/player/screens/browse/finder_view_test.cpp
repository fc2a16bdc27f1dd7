/*
 * Drives the file browser over real folders and an SQLite library, without the application shell.
 * A test marks devices as present and creates its files before it calls onCreate(), because the
 * device list is built from what is there at that moment. From then on open() and back() hand the
 * view the notifications of its list and title bar, and the tests read back the level, the path,
 * the row texts and the scroll offset. Level 0 is the device list. Opening a file ends either in
 * the shared playlist, if the library knows it, or in a path left with the now-playing view.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../../../base/view/control_test_loop.h"
#include "../../../../base/view/drawing/image_session.h"
#include "player/screens/LibraryPlay.h"
#include "player/shell/Player.h"
#include "player/screens/finderView.h"
#include "player/library/mediaprovider.h"
#include "player/screens/playingView.h"
#include "player/playback/playlist.h"
#include "player/widgets/titleView.h"

namespace zelio {
namespace {

// Builds a library record whose texts are separate heap copies, so that freeMediaInfo() can
// release each one. The path must contain a slash, since the name is whatever follows the last
// one.
mediainfo track(const std::string& path, int number) {
  mediainfo info;
  memset(&info, 0, sizeof info);
  info.path = strdup(path.c_str());
  const char* name = strrchr(info.path, '/') + 1;
  for (char** field : {&info.name, &info.name_key, &info.title, &info.title_key}) {
    *field = strdup(name);
  }
  // No test here looks at these fields, so one text serves them all.
  for (char** field : {&info.artist, &info.artist_key, &info.album, &info.album_key, &info.genre,
                       &info.genre_key}) {
    *field = strdup("x");
  }
  info.img_path = strdup("(null)");
  info.coverimg_path = strdup("(null)");
  info.md5 = strdup(path.c_str());
  info.track = number;
  return info;
}

// The finder is constructed here but onCreate() is left to each test, which first has to set up
// its devices and folders.
class FinderViewTest : public test::ControlLoopTest {
 protected:
  void SetUp() override {
    ControlLoopTest::SetUp();
    test::openImageSession();
    setenv("ZELIO_AUDIO_SINK", "null", 1);
    for (const char* dir : {"/data", "/mnt/firstsd", "/mnt/external_sd", "/mnt/usb_storage"}) {
      makeDir(dir);
    }
    ASSERT_EQ(gmediaprovider.initialize(), SQLITE_OK);
    list = std::make_unique<Playlist>();
    gPlaylist = list.get();
    // gPlayer is global, so a device marked by an earlier test would otherwise still be listed in
    // the next one.
    for (int& slot : gPlayer.mDeviceManager.mHotplugDeviceStatus) slot = 0;
    const Rect screenRect(0, 0, 480, 800);
    finder = std::make_unique<FinderView>(L"Finder View", nullptr, &screenRect, VS_FULLSCREEN);
  }
  void TearDown() override {
    // The view goes first, while the playlist and the library it works with still exist. The
    // global pointer is cleared before the playlist is destroyed, so it never points at a dead
    // object.
    finder.reset();
    gPlaylist = nullptr;
    list.reset();
    gmediaprovider.close();
    ControlLoopTest::TearDown();
  }
  // Puts the file on the card and in the library; a file made with writeFile() alone is listed but
  // unknown to the library.
  void addTrack(const std::string& path, int number) {
    writeFile(path, "");
    mediainfo info = track(path, number);
    gmediaprovider.insert("music", &info);
    freeMediaInfo(info);
  }
  std::vector<std::wstring> names() {
    std::vector<std::wstring> out;
    for (int i = 0; i < finder->mListView->getItemCount(); ++i) {
      const WCHAR* text = finder->mListView->recordAt(i)->item().pszText;
      // Constructing a wstring from a null pointer is undefined, so a row without text counts as
      // empty.
      out.emplace_back(text != nullptr ? text : L"");
    }
    return out;
  }
  void open(int row) {
    finder->mListView->selectItem(row);
    // The view is called directly rather than through the message queue, so the tests can check
    // the result at once.
    finder->onNotify(finder->mListView, 1, static_cast<uint32_t>(row));
  }
  void back() { finder->onNotify(finder->mTitleView, 1, 0); }
  // Device 0 is /mnt/firstsd, 1 is /mnt/external_sd and 2 is /mnt/usb_storage.
  void present(int device) { gPlayer.mDeviceManager.mHotplugDeviceStatus[device] = 1; }

  std::unique_ptr<Playlist> list;
  std::unique_ptr<FinderView> finder;
};

TEST_F(FinderViewTest, ListsOnlyThePresentDevices) {
  present(0);
  present(2);
  finder->onCreate();
  ASSERT_EQ(finder->mListView->getItemCount(), 2);
  ListViewItem usb;
  // Row 1 belongs to device 2, because the absent device 1 takes no row. Row numbers and device
  // numbers must not be mixed up.
  usb.iItem = 1;
  usb.mask = LVIF_PARAM;
  finder->mListView->getItem(usb);
  EXPECT_EQ(usb.lParam, 0x20010);
}

TEST_F(FinderViewTest, FoldersFirstThenPlayableFilesOnly) {
  present(1);
  // Four of these eight must not be listed: cover.jpg is no audio file, .hidden.flac begins with a
  // dot, flac5 is not flac, and mp3 has no extension at all.
  for (const char* file : {"Song.MP3", "cover.jpg", ".hidden.flac", "track.flac5", "mp3",
                           "list.m3u8", "a.wv", "x.opus"}) {
    writeFile(std::string("/mnt/external_sd/") + file, "");
  }
  for (const char* dir : {"b", "A", ".dot", "System Volume Information"}) {
    makeDir(std::string("/mnt/external_sd/") + dir);
  }
  finder->onCreate();
  open(0);
  EXPECT_EQ(finder->mDirectoryLevel, 1);
  // Song.MP3 stands between list.m3u8 and x.opus because case is ignored; by byte value its
  // capital S would put it before a.wv. The folder b precedes a.wv because folders form a group of
  // their own.
  EXPECT_EQ(names(),
            (std::vector<std::wstring>{L"A", L"b", L"a.wv", L"list.m3u8", L"Song.MP3", L"x.opus"}));
}

TEST_F(FinderViewTest, FolderAndFileRowsAreWrittenInWhite) {
  present(1);
  makeDir("/mnt/external_sd/Album");
  writeFile("/mnt/external_sd/Song.mp3", "");
  finder->onCreate();
  open(0);
  runLoop();
  // Rows are 110 pixels high under the 72-pixel title bar; the names start at x 33 (folder,
  // after its icon further right) and are white on the dark row fill.
  const auto whitePixels = [](int top) {
    // Counting white pixels in a band inside the row, with the alpha byte masked off, keeps the
    // test independent of the exact shape of the letters.
    int white = 0;
    for (int y = top + 30; y < top + 80; ++y) {
      for (int x = 20; x < 300; ++x) white += (pixel(x, y) & 0xffffff) == 0xffffff ? 1 : 0;
    }
    return white;
  };
  EXPECT_GT(whitePixels(72), 100) << "the folder row";
  EXPECT_GT(whitePixels(72 + 110), 100) << "the file row";
}

TEST_F(FinderViewTest, BackRestoresTheParentsScrollPositionAndAtTheTopCloses) {
  present(0);
  for (int i = 0; i < 40; ++i) makeDir("/mnt/firstsd/d" + std::to_string(100 + i));
  makeDir("/mnt/firstsd/d100/inner");
  finder->onCreate();
  open(0);
  ASSERT_EQ(finder->mListView->getItemCount(), 40);
  // Forty rows of 110 pixels are 4400 high, so -500 is well within the scroll range and is not cut
  // back.
  finder->mListView->setZoneY(-500);
  open(0);
  EXPECT_EQ(finder->mDirectoryLevel, 2);
  EXPECT_EQ(std::wstring(finder->mCurrentPath), L"/mnt/firstsd/d100");
  // A folder just entered starts at its top; the -500 has to be kept for the parent until back()
  // asks for it.
  EXPECT_EQ(finder->mListView->getZoneY(), 0);
  back();
  EXPECT_EQ(std::wstring(finder->mCurrentPath), L"/mnt/firstsd");
  EXPECT_EQ(finder->mListView->getZoneY(), -500);
  back();
  EXPECT_EQ(finder->mDirectoryLevel, 0);
  EXPECT_EQ(finder->mListView->getItemCount(), 1);
}

TEST_F(FinderViewTest, RemovingTheBrowsedDeviceReturnsToTheDeviceList) {
  present(0);
  present(2);
  makeDir("/mnt/usb_storage/music");
  finder->onCreate();
  open(1);  // USB storage
  ASSERT_EQ(finder->mCurrentDeviceId, 2);
  finder->onDeviceChange(DBT_SDCARD_REMOVE, 1 << 8);  // the internal card: not browsed
  EXPECT_EQ(finder->mDirectoryLevel, 1);
  // The flag is cleared before the event is sent, since the rebuilt device list shows only devices
  // still marked present. That leaves one row.
  gPlayer.mDeviceManager.mHotplugDeviceStatus[2] = 0;
  finder->onDeviceChange(DBT_OTG_STORAGE_REMOVE, 0);
  EXPECT_EQ(finder->mDirectoryLevel, 0);
  EXPECT_EQ(finder->mListView->getItemCount(), 1);
}

TEST_F(FinderViewTest, DeepAndLongFoldersNeitherOverflowNorCrash) {
  present(0);
  std::string path = "/mnt/firstsd";
  // The finished path has 12 + 10 * 27 + 54 * 28 = 1794 characters.
  for (int i = 0; i < 64; ++i) {
    path += "/level-" + std::to_string(i) + "-with-a-longer-name";
    makeDir(path);
  }
  finder->onCreate();
  open(0);
  // The view may refuse to go deeper once the path no longer fits, so later calls may change
  // nothing. The test asks only for a path below the limit and more than 10 levels.
  for (int i = 0; i < 64; ++i) open(0);
  EXPECT_LT(wcslen(finder->mCurrentPath), static_cast<size_t>(File::kMaxPath));
  // The depth is read and not assumed. As many steps back must end exactly at the device list, so
  // a refused folder must not count as a level.
  const int deepest = finder->mDirectoryLevel;
  EXPECT_GT(deepest, 10);
  for (int i = 0; i < deepest; ++i) back();
  EXPECT_EQ(finder->mDirectoryLevel, 0);
}

TEST_F(FinderViewTest, AFileInTheLibraryPlaysItsFolderWithoutSubfolders) {
  present(0);
  // In an SQL LIKE pattern % and _ are wildcards, and a single quote ends an SQL string, so this
  // name upsets a query that pastes the path in unescaped.
  const std::string folder = "/mnt/firstsd/50% off_it's";
  makeDir(folder);
  makeDir(folder + "/sub");
  makeDir("/mnt/firstsd/50x offXit's");  // matches the folder only if % and _ were wildcards
  // Track 2 is inserted before track 1, so the order expected below cannot come from the order of
  // insertion.
  addTrack(folder + "/02.flac", 2);
  addTrack(folder + "/01.flac", 1);
  addTrack(folder + "/sub/03.flac", 3);
  addTrack("/mnt/firstsd/50x offXit's/04.flac", 4);
  finder->onCreate();
  open(0);
  open(0);  // '%' sorts before 'x'
  ASSERT_EQ(std::wstring(finder->mCurrentPath), L"/mnt/firstsd/50% off_it's");
  ASSERT_EQ(names(), (std::vector<std::wstring>{L"sub", L"01.flac", L"02.flac"}));
  // Row 2 is 02.flac, but in the playlist it is the second of two items, because the folder row
  // "sub" and the track inside it are left out.
  open(2);
  ASSERT_EQ(list->getCount(), 2);
  EXPECT_STREQ(list->getItem(0)->path, (folder + "/01.flac").c_str());
  ASSERT_NE(list->getPlayingItem(), nullptr);
  EXPECT_STREQ(list->getPlayingItem()->path, (folder + "/02.flac").c_str());
}

// A folder and a file whose names are not valid UTF-8 (Latin-1 bytes of an old card) are
// listed without those bytes, and still open and play from the names the card gives.
TEST_F(FinderViewTest, NamesThatAreNotUtf8OpenAndPlay) {
  present(0);
  // In UTF-8 the byte 0xe9 must be followed by two continuation bytes. Here comes the end of the
  // name, a "t" or a dot, so the sequence is broken.
  const std::string folder = "/mnt/firstsd/Caf\xe9";
  makeDir(folder);
  addTrack(folder + "/01 \xe9t\xe9.flac", 1);
  addTrack(folder + "/02.flac", 2);
  finder->onCreate();
  open(0);
  ASSERT_EQ(names(), (std::vector<std::wstring>{L"Caf"}));
  open(0);
  ASSERT_EQ(names(), (std::vector<std::wstring>{L"01 t.flac", L"02.flac"}));
  // No file is called "01 t.flac", so the path to play must be built from the name as stored on
  // the card and not from the row text.
  open(0);
  ASSERT_EQ(list->getCount(), 2);
  ASSERT_NE(list->getPlayingItem(), nullptr);
  EXPECT_STREQ(list->getPlayingItem()->path, (folder + "/01 \xe9t\xe9.flac").c_str());
  back();
  EXPECT_EQ(names(), (std::vector<std::wstring>{L"Caf"}));
}

TEST_F(FinderViewTest, AFileNotInTheLibraryIsScannedAndPlayedLater) {
  present(1);
  makeDir("/mnt/external_sd/new");
  writeFile("/mnt/external_sd/new/fresh.mp3", "");
  finder->onCreate();
  open(0);
  open(0);
  // The three calls open the device, the folder and then the file.
  open(0);
  ASSERT_NE(gPlayer.mPlayingView, nullptr);
  ASSERT_NE(gPlayer.mPlayingView->mNeedPlayPath, nullptr);
  EXPECT_STREQ(gPlayer.mPlayingView->mNeedPlayPath, "/mnt/external_sd/new/fresh.mp3");
  // A scan may still be using the library, which TearDown() closes.
  gmediaprovider.waitForScanners();
}

TEST(FinderNames, PlayableExtensions) {
  struct Case {
    const char* name;
    bool playable;
  };
  // The whole extension must match, in either case, and something must stand before the dot:
  // ".mp3" and "x." both fail.
  const Case cases[] = {{"a.mp3", true},    {"A.FLAC", true}, {"x.aiff", true}, {"x.m3u8", true},
                        {"x.flac5", false}, {"mp3", false},   {".mp3", false},  {"x.jpg", false},
                        {"x.", false},      {"x.Dsf", true},  {"x.au", true},   {"x.opus", true}};
  for (const Case& c : cases) EXPECT_EQ(FinderView::isPlayableName(c.name), c.playable) << c.name;
}

}  // namespace
}  // namespace zelio
