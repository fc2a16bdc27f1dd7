/*
 * Tests the library browser on a small SQLite library that each test fills itself. One of the
 * renew calls builds a first-level list such as albums, artists or genres; tap() then goes a level
 * deeper, back() returns, and mMode tells which list is showing. Rows added later appear only
 * after another renew call, so insertion comes first. Tapping a track hands the whole list to the
 * shared playlist. The conversion between scroll offset and bar value is static and is checked
 * with plain numbers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../../../base/view/control_test_loop.h"
#include "../../../../base/view/drawing/image_session.h"
#include "player/shell/Player.h"
#include "player/screens/mediaView.h"
#include "player/library/mediaprovider.h"
#include "player/playback/playlist.h"
#include "player/widgets/titleView.h"
#include "view/Trackbar.h"

namespace zelio {
namespace {

// The tests fill this by position, with track before disc: a trailing "1, 2" means track 1 on disc
// 2. Both may be left out and are then 0.
struct Row {
  std::string path, title, artist, album, genre;
  int track = 0;
  int disc = 0;
};

// Every text is a heap copy of its own for freeMediaInfo() to release. The sort keys repeat the
// plain texts, so the expected orders below can be read off the names. The path must contain a
// slash.
mediainfo record(const Row& row) {
  mediainfo info;
  memset(&info, 0, sizeof info);
  info.path = strdup(row.path.c_str());
  const char* name = strrchr(info.path, '/') + 1;
  info.name = strdup(name);
  info.name_key = strdup(name);
  info.title = strdup(row.title.c_str());
  info.title_key = strdup(row.title.c_str());
  info.artist = strdup(row.artist.c_str());
  info.artist_key = strdup(row.artist.c_str());
  info.album = strdup(row.album.c_str());
  info.album_key = strdup(row.album.c_str());
  info.genre = strdup(row.genre.c_str());
  info.genre_key = strdup(row.genre.c_str());
  info.img_path = strdup("(null)");
  info.coverimg_path = strdup("(null)");
  info.md5 = strdup(row.path.c_str());
  info.track = row.track;
  info.disc_num = row.disc;
  info.duration = 1000;
  return info;
}

class MediaViewTest : public test::ControlLoopTest {
 protected:
  void SetUp() override {
    ControlLoopTest::SetUp();
    test::openImageSession();
    setenv("ZELIO_AUDIO_SINK", "null", 1);
    makeDir("/data");
    makeDir("/mnt/firstsd");
    ASSERT_EQ(gmediaprovider.initialize(), SQLITE_OK);
    // The playlist table has to exist before the Playlist object and the playlist screen make use
    // of the library.
    Playlist::createTable(gmediaprovider);
    list = std::make_unique<Playlist>();
    gPlaylist = list.get();
    const Rect screenRect(0, 0, 480, 800);
    view = std::make_unique<MediaView>(L"Media", nullptr, &screenRect, VS_FULLSCREEN);
    view->onCreate();
  }
  void TearDown() override {
    // The view is destroyed before the playlist and the library it reads from.
    view.reset();
    gPlaylist = nullptr;
    list.reset();
    gmediaprovider.close();
    ControlLoopTest::TearDown();
  }
  void add(const Row& row) {
    mediainfo info = record(row);
    gmediaprovider.insert("music", &info);
    freeMediaInfo(info);
  }
  int rows() { return view->mListView->getItemCount(); }
  // Reads the record from the list's adapter. A tap or back() fills the list anew, so callers copy
  // what they want to keep before they go on.
  const mediainfo* at(int row) {
    return static_cast<const mediainfo*>(view->mListView->getAdapter()->getItem(row));
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 0; i < rows(); ++i) out.emplace_back(at(i)->name);
    return out;
  }
  std::vector<std::string> albums() {
    std::vector<std::string> out;
    for (int i = 0; i < rows(); ++i) out.emplace_back(at(i)->album);
    return out;
  }
  void tap(int row) {
    view->mListView->selectItem(row);
    view->onNotify(view->mListView, LISTVIEW_NOTIFY_TAP, static_cast<uint32_t>(row));
  }
  void back() { view->onNotify(view->mTitleView, TitleView::kNotifyBack, 0); }
  void menu() { view->onNotify(view->mTitleView, TitleView::kNotifyMenu, 0); }

  std::unique_ptr<Playlist> list;
  std::unique_ptr<MediaView> view;
};

TEST_F(MediaViewTest, AnAlbumUnderTwoArtistsShowsOnceButUnderEachArtist) {
  add({"/mnt/firstsd/a/1.flac", "One", "Ann", "Shared", "Pop", 1});
  add({"/mnt/firstsd/b/2.flac", "Two", "Bob", "Shared", "Pop", 1});
  add({"/mnt/firstsd/b/3.flac", "Three", "Bob", "Other", "Pop", 2});
  view->renewALbumList();
  EXPECT_EQ(albums(), (std::vector<std::string>{"Other", "Shared"}));
  view->renewAristList();
  // Albums are merged by name over the whole library, but below an artist only that artist's
  // tracks count. Ann therefore sees "Shared" alone, and Bob sees both albums.
  ASSERT_EQ(rows(), 2);
  tap(0);  // Ann
  EXPECT_EQ(view->mMode, MEDIA_ARTIST_ALBUM);
  EXPECT_EQ(albums(), (std::vector<std::string>{"Shared"}));
  back();
  tap(1);  // Bob
  EXPECT_EQ(albums(), (std::vector<std::string>{"Other", "Shared"}));
  tap(1);
  EXPECT_EQ(view->mMode, MEDIA_ARTIST_ALBUM_MUSIC);
  // "Shared" also holds Ann's 1.flac, which must not turn up here: the track list is limited by
  // artist and album together.
  EXPECT_EQ(names(), (std::vector<std::string>{"2.flac"}));
}

TEST_F(MediaViewTest, TappingTheFifthTrackPlaysTheAlbumInDiscTrackNameOrderFromIt) {
  // Inserted out of order: disc 2 before disc 1, equal track numbers ordered by name.
  add({"/mnt/firstsd/x/e.flac", "e", "A", "Album", "G", 1, 2});
  add({"/mnt/firstsd/x/d.flac", "d", "A", "Album", "G", 3, 1});
  add({"/mnt/firstsd/x/b.flac", "b", "A", "Album", "G", 2, 1});
  add({"/mnt/firstsd/x/c.flac", "c", "A", "Album", "G", 2, 1});
  add({"/mnt/firstsd/x/a.flac", "a", "A", "Album", "G", 1, 1});
  add({"/mnt/firstsd/x/f.flac", "f", "A", "Album", "G", 2, 2});
  // A track of another album, which must stay out of both the list and the playlist.
  add({"/mnt/firstsd/y/z.flac", "z", "B", "Elsewhere", "G", 1, 1});
  view->renewALbumList();
  ASSERT_EQ(albums(), (std::vector<std::string>{"Album", "Elsewhere"}));
  tap(0);
  EXPECT_EQ(view->mMode, MEDIA_MUSIC_ALBUM_MUSIC);
  // Written as disc/track the order is a 1/1, b and c 1/2, d 1/3, e 2/1, f 2/2. Only the name
  // separates b from c.
  ASSERT_EQ(names(), (std::vector<std::string>{"a.flac", "b.flac", "c.flac", "d.flac", "e.flac",
                                               "f.flac"}));
  tap(4);
  ASSERT_EQ(list->getCount(), 6);
  EXPECT_STREQ(list->getItem(0)->name, "a.flac");
  EXPECT_STREQ(list->getItem(5)->name, "f.flac");
  ASSERT_NE(list->getPlayingItem(), nullptr);
  EXPECT_STREQ(list->getPlayingItem()->name, "e.flac");
  // Row and playlist index agree because the playlist takes over the list in the order shown.
  EXPECT_EQ(list->mCurrent, 4);
}

TEST_F(MediaViewTest, TheFastMoveBarAppearsFrom31Tracks) {
  for (int i = 0; i < 30; ++i) add({"/mnt/firstsd/t/" + std::to_string(100 + i) + ".flac", "t", "A", "B", "G"});
  view->renewMusicViewList();
  EXPECT_EQ(rows(), 30);
  EXPECT_FALSE(view->mFastMoveTrackbar->isShown());
  add({"/mnt/firstsd/t/200.flac", "t", "A", "B", "G"});
  // The new track becomes visible only when the list is built again, and that is also when the bar
  // is shown or hidden.
  view->renewMusicViewList();
  EXPECT_EQ(rows(), 31);
  EXPECT_TRUE(view->mFastMoveTrackbar->isShown());
  EXPECT_EQ(view->mFastMoveTrackbar->getPosition(), 0);
}

TEST_F(MediaViewTest, FastScrollingMapsBetweenOffsetAndBarValue) {
  const int h = 3410;  // 31 rows of 110 pixels
  struct Case {
    int offset, value;
  };
  // The list shows 800 - 72 = 728 pixels, so it can travel 3410 - 728 = 2682. Half of that, -1341,
  // gives 50. One pixel short of the end gives 99, because the value is rounded down and 100 is
  // kept for the very end.
  const Case cases[] = {{0, 0}, {728 - h, 100}, {-(h - 728) / 2, 50}, {-1, 0}, {-(h - 728) + 1, 99}};
  for (const Case& c : cases) {
    EXPECT_EQ(MediaView::barValueForOffset(c.offset, h), c.value) << c.offset;
  }
  EXPECT_EQ(MediaView::offsetForBarValue(0, h), 0);
  // In this direction the share is taken of the full height: 50 gives -1705, and 100 would give
  // -3410 but is held at -2682. The two functions are therefore not exact inverses.
  EXPECT_EQ(MediaView::offsetForBarValue(50, h), -h / 2);
  EXPECT_EQ(MediaView::offsetForBarValue(100, h), 728 - h);  // never past the end
}

TEST_F(MediaViewTest, AGenreNamedNullIsListedAndOpened) {
  // This genre is the six-character text "(null)", not a missing value, and has to work like any
  // other name.
  add({"/mnt/firstsd/n/1.flac", "n", "Nobody", "Untagged", "(null)"});
  add({"/mnt/firstsd/r/2.flac", "r", "Rocker", "Loud", "Rock"});
  view->renewGenreList();
  ASSERT_EQ(rows(), 2);
  // The test looks the row up, so it does not depend on where "(null)" sorts against "Rock".
  const int nullRow = std::string(at(0)->genre) == "(null)" ? 0 : 1;
  tap(nullRow);
  EXPECT_EQ(view->mMode, MEDIA_MUSIC_GENERARTIST);
  ASSERT_EQ(rows(), 1);
  EXPECT_STREQ(at(0)->artist, "Nobody");
  tap(0);
  EXPECT_EQ(view->mMode, MEDIA_MUSIC_GENERARTISTALBLUM);
  tap(0);
  EXPECT_EQ(view->mMode, MEDIA_MUSIC_GENER_ARTISTALBUM_MUSIC);
  EXPECT_EQ(names(), std::vector<std::string>{"1.flac"});
  // Three steps lead back from the tracks over the albums and artists to the genres.
  back();
  back();
  back();
  EXPECT_EQ(view->mMode, MEDIA_MUSIC_GENRE);
  EXPECT_EQ(rows(), 2);
}

TEST_F(MediaViewTest, TheNewPlaylistEntryWorksUpToEightEntries) {
  view->renewPlayList();
  EXPECT_EQ(rows(), 1);  // only the new-playlist entry
  // The entry that makes a new playlist stays last and moves down as the list grows. Seven taps on
  // it take the list from 1 row to 8.
  for (int i = 1; i < 8; ++i) tap(rows() - 1);
  EXPECT_EQ(rows(), 8);
  tap(rows() - 1);  // eight entries: one more playlist
  EXPECT_EQ(rows(), 9);
  tap(rows() - 1);  // nine: nothing
  EXPECT_EQ(rows(), 9);
}

TEST_F(MediaViewTest, BackRestoresTheParentsScrollPosition) {
  for (int a = 0; a < 20; ++a) {
    add({"/mnt/firstsd/al/" + std::to_string(a) + ".flac", "t", "A",
         "Album " + std::to_string(100 + a), "G"});
  }
  view->renewALbumList();
  runLoop();
  // Twenty rows are 2200 pixels high and can scroll to -1472, so -700 is kept as it is.
  view->mListView->setZoneY(-700);
  runLoop();
  tap(10);
  EXPECT_EQ(view->mMode, MEDIA_MUSIC_ALBUM_MUSIC);
  runLoop();
  back();
  EXPECT_EQ(view->mMode, MEDIA_MUSIC_ALBUM);
  EXPECT_EQ(view->mListView->getZoneY(), -700);
  back();  // the album list is a first level: the view closes itself
  runLoop();
}

TEST_F(MediaViewTest, TheMenuButtonSwitchesAlbumsToTheCoverGridAndBack) {
  add({"/mnt/firstsd/a/1.flac", "1", "A", "Grid", "G"});
  view->renewALbumList();
  menu();
  EXPECT_EQ(view->mMode, MEDIA_MUSIC_ALBUMBIG);
  runLoop();
  menu();
  EXPECT_EQ(view->mMode, MEDIA_MUSIC_ALBUM);
  view->renewMusicViewList();
  // In the track list the same button opens the menu of sort orders. The command below stands for
  // a choice in that menu, which closes it and sets the order.
  menu();
  EXPECT_TRUE(view->mMenuisshow);
  view->onCommand(MEDIA_ORDER_TIME, 0, nullptr);
  EXPECT_FALSE(view->mMenuisshow);
  EXPECT_EQ(view->mMusicAdapter->mOrderBy, MEDIA_ORDER_TIME);
}

TEST_F(MediaViewTest, AwkwardNamesGiveCorrectListsAndEveryListDrawsWhenEmpty) {
  // Nothing has been added yet, so each list is built and drawn without tracks.
  for (auto renew : {&MediaView::renewPlayingList, &MediaView::renewMusicViewList,
                     &MediaView::renewAristList, &MediaView::renewALbumList,
                     &MediaView::renewPlayList, &MediaView::renewGenreList}) {
    (view.get()->*renew)();
    runLoop();
  }
  const char* awkward[] = {"It's", "100%", "a_b", "\"quoted\"", "bad \xff\xfe utf8"};
  for (const char* name : awkward) {
    // Each name serves as title, artist, album and genre at once, so every kind of list meets it.
    add({std::string("/mnt/firstsd/w/") + name + ".flac", name, name, name, name});
  }
  // The album 1000 fits the pattern 100% and the genre aXb fits a_b, so a comparison by pattern
  // would give two rows where one is expected.
  add({"/mnt/firstsd/w/plain.flac", "plain", "abc", "1000", "aXb"});
  view->renewALbumList();
  ASSERT_EQ(rows(), 6);
  for (int i = 0; i < rows(); ++i) {
    // Copied before the tap, which replaces the rows this record belongs to.
    const std::string album = at(i)->album;
    tap(i);
    ASSERT_EQ(rows(), 1) << album;  // % and _ are no wildcards, quotes change no statement
    // The bytes 0xff and 0xfe are not valid UTF-8, yet the name must come back from the library
    // byte for byte.
    EXPECT_EQ(std::string(at(0)->album), album);
    runLoop();
    back();
  }
  view->renewGenreList();
  for (int i = 0; i < rows(); ++i) {
    tap(i);
    EXPECT_EQ(rows(), 1);
    back();
  }
}

}  // namespace
}  // namespace zelio
