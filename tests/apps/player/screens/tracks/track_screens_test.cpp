// The track, group and playlist pop-ups, the playlist chooser, the track information and
// the wallpaper list, opened through the application shell with a recording engine.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../PlaybackFakes.h"
#include "LogCapture.h"
#include "PlayerFixture.h"
#include "player/screens/LibraryPlay.h"
#include "player/screens/MusicInfoView.h"
#include "player/screens/MusicOptionView.h"
#include "player/shell/Player.h"
#include "player/screens/PlaylistOperateView.h"
#include "player/screens/PlaylistViewHome.h"
#include "player/library/TrackFiles.h"
#include "player/widgets/ValueTextView.h"
#include "player/screens/brightnessView.h"
#include "player/screens/mediaView.h"
#include "player/screens/messageView.h"
#include "player/playback/playlist.h"
#include "view/ListView.h"

namespace zelio {
namespace {

// Middles of the pop-up tiles: the dialogs they ask run inside the loop the taps go through.
constexpr int kDeleteX = 248 + 78, kDeleteY = 408 + 78;
// Export at (326, 314) lies in the same column as delete at (326, 486).
constexpr int kExportX = 248 + 78, kExportY = 236 + 78;

// Runs the whole shell on a card mounted at /mnt/external_sd, with a fake engine that records what
// it is asked. Tests add real files with library rows, open a pop-up, tap it and then compare the
// library, the card and the playing list.
class TrackScreensTest : public test::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // The fake engine has to be in place before start() brings the shell up.
    swap = std::make_unique<test::PlayerSwap>(&engine);
    setNote("system_language_id", 0);
    insertCard(2);
    start();
    ASSERT_TRUE(pumpUntilIdle());
  }
  // The shell goes down first, while the fake engine is still there to be called; only then is the
  // swap undone.
  void TearDown() override {
    PlayerTest::TearDown();
    swap.reset();
  }
  // A track file on the external card and its library row; returns the row as read back.
  mediainfo addTrack(const std::string& name) {
    const std::string path = "/mnt/external_sd/album/" + name;
    writeCardFile(2, "album/" + name, "not really audio");
    // The id of -1 is only a placeholder for the insert; the row read back below is what the tests
    // use. The md5 text is made from the name, so different names give different tracks to the
    // playlists, which refer to tracks by it.
    mediainfo info = test::track(-1, path, "MD5-" + name);
    gmediaprovider.insert("music", &info);
    freeMediaInfo(info);
    ArrayMediaInfo found;
    queryTrackByPath(path.c_str(), found);
    // The array's texts go with it at the end of this method, so the row gets its own copies. The
    // caller owns them and releases them with freeMediaInfo.
    mediainfo row{};
    copyMediaInfo(row, *found.getMediaInfo(0));
    return row;
  }
  // Wants exactly one row for the path: a duplicate counts as a failure just as a missing row
  // does.
  bool inLibrary(const mediainfo& track) {
    ArrayMediaInfo found;
    queryTrackByPath(track.path, found);
    return found.getCount() == 1;
  }
  // Looks at the file itself, through the test root's folder for the device path, so it is
  // independent of what the library says.
  bool onCard(const mediainfo& track) {
    struct stat st {};
    return ::stat(hostPath(track.path).c_str(), &st) == 0;
  }
  // Makes the playlist and then looks its id up by name, since the id is not taken from
  // newPlaylist. Gives -1 when no such row is found; with several of one name, the first counts.
  int playlistId(const char* name) {
    gPlaylist->newPlaylist(name);
    ArrayPlayListItem lists;
    gPlaylist->queryPlaylist(&lists, " where name = ? ", {name});
    return lists.getCount() > 0 ? lists.mList[0].id : -1;
  }

  // Lit pixels of the presented frame in [left, right) x [top, bottom): a line's text.
  static int litPixels(int left, int top, int right, int bottom) {
    // The colour is compared as one packed number without its alpha: for greys, 0x414141 counts as
    // lit and 0x404040 does not.
    int lit = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) lit += (pixel(x, y) & 0xFFFFFF) > 0x404040 ? 1 : 0;
    }
    return lit;
  }

  test::FakePlayer engine;
  std::unique_ptr<test::PlayerSwap> swap;
};

TEST_F(TrackScreensTest, DeletingThePlayingTrackStopsItAndRemovesItEverywhere) {
  mediainfo first = addTrack("01.flac");
  mediainfo second = addTrack("02.flac");
  ArrayMediaInfo album;  // takes the records' texts over: give it copies
  for (const mediainfo* track : {&first, &second}) {
    mediainfo copy{};
    copyMediaInfo(copy, *track);
    album.addMediaInfo(&copy);
  }
  // The list holds both tracks and plays the second, so the deletion below hits the playing entry
  // and must leave the other one alone.
  playTracks(album, second);
  ASSERT_EQ(gPlaylist->isPlaying(), 1);

  gPlayer.showMusicOperateView(&second);
  ASSERT_TRUE(pumpUntilIdle());
  // The answer has to be waiting before the tap: the dialog runs its own loop inside the tap's,
  // and an answer given afterwards would come too late.
  answerDialogs({VIEW_ID_YES});
  tap(kDeleteX, kDeleteY);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(dialogsAnswered(), 1);
  EXPECT_TRUE(engine.called("stop"));
  EXPECT_EQ(gPlaylist->isPlaying(), 0);
  // Of the two entries one is left, and it is the first track, not merely any track.
  ASSERT_EQ(gPlaylist->getCount(), 1);
  EXPECT_STREQ(gPlaylist->getItem(0)->path, first.path);
  EXPECT_FALSE(inLibrary(second));
  EXPECT_FALSE(onCard(second));
  EXPECT_TRUE(inLibrary(first));
  EXPECT_TRUE(onCard(first));
  freeMediaInfo(first);
  freeMediaInfo(second);
}

TEST_F(TrackScreensTest, DeletingInsideASavedPlaylistKeepsTheFile) {
  mediainfo track = addTrack("keep.flac");
  const int list = playlistId("Keepers");
  ASSERT_GT(list, 0);
  gPlaylist->insertToPlaylist(list, track.md5);
  gPlayer.showMusicOperateView(&track);
  // Type and playlist number tell the pop-up that the track was opened from inside a saved
  // playlist. Set before the tap, they make the same delete tile take out the membership instead
  // of the file.
  gPlayer.mMusicOperateView->mType = OPERATE_TYPE_MUSIC_PLAYLIST;
  gPlayer.mMusicOperateView->mPlaylistnum = list;
  ASSERT_TRUE(pumpUntilIdle());
  answerDialogs({VIEW_ID_YES});
  tap(kDeleteX, kDeleteY);
  ASSERT_TRUE(pumpUntilIdle());
  EXPECT_EQ(dialogsAnswered(), 1);
  ArrayMediaInfo members;
  gPlaylist->queryPlaylistMem(&members, list);
  EXPECT_EQ(members.getCount(), 0);
  EXPECT_TRUE(inLibrary(track));
  EXPECT_TRUE(onCard(track));
  freeMediaInfo(track);
}

TEST_F(TrackScreensTest, AnswersOtherThanYesDeleteNothing) {
  mediainfo track = addTrack("stay.flac");
  gPlayer.showMusicOperateView(&track);
  ASSERT_TRUE(pumpUntilIdle());
  answerDialogs({VIEW_ID_NO});
  tap(kDeleteX, kDeleteY);
  ASSERT_TRUE(pumpUntilIdle());
  // One answered dialog shows that the question was really asked; a tap that missed the tile would
  // also delete nothing.
  EXPECT_EQ(dialogsAnswered(), 1);
  EXPECT_TRUE(inLibrary(track));
  EXPECT_TRUE(onCard(track));
  freeMediaInfo(track);
}

TEST_F(TrackScreensTest, AFileAlreadyGoneStillLeavesTheLibrary) {
  mediainfo track = addTrack("gone.flac");
  ASSERT_EQ(::remove(hostPath(track.path).c_str()), 0);
  // A missing file counts as success, because the wanted state is already reached; otherwise the
  // row could never be deleted.
  EXPECT_TRUE(deleteTrackFromCard(track));
  EXPECT_FALSE(inLibrary(track));
  freeMediaInfo(track);
}

TEST_F(TrackScreensTest, ExportingRoadWritesOnePathPerLineWithCrLf) {
  mediainfo a = addTrack("a.flac");
  mediainfo b = addTrack("b.flac");
  const int road = playlistId("Road");
  // The order of these two inserts is the order of the lines expected in the exported file.
  gPlaylist->insertToPlaylist(road, a.md5);
  gPlaylist->insertToPlaylist(road, b.md5);
  PlaylistItem item;
  item.id = road;
  item.setName("Road");
  gPlayer.showPlaylistOperateView(&item);
  ASSERT_TRUE(pumpUntilIdle());
  tap(kExportX, kExportY);
  ASSERT_TRUE(pumpUntilIdle());
  // The last line ends in CR LF as well, not only the lines between.
  EXPECT_EQ(readFile("/mnt/external_sd/m3u/Road.m3u"),
            std::string(a.path) + "\r\n" + b.path + "\r\n");
  freeMediaInfo(a);
  freeMediaInfo(b);
}

TEST_F(TrackScreensTest, ExportNamesStayInsideTheExportFolder) {
  struct Case {
    const char* name;
    const char* file;
  };
  // Slashes and backslashes become underscores and leading dots are dropped: "../../etc/passwd"
  // loses its first two dots and then has each slash replaced, giving "_.._etc_passwd". A name of
  // dots alone leaves nothing, so "playlist" stands in. Quotes are kept.
  const Case cases[] = {
      {"../../etc/passwd", "_.._etc_passwd.m3u"},
      {"a/b\\c", "a_b_c.m3u"},
      {"..", "playlist.m3u"},
      {"\"Quote's\"", "\"Quote's\".m3u"},
  };
  for (const Case& c : cases) EXPECT_EQ(playlistExportName(c.name), c.file) << c.name;
  const std::string longName(300, 'x');
  // The limit is 200 bytes for the name, and the four of ".m3u" come on top.
  EXPECT_EQ(playlistExportName(longName.c_str()).size(), 200u + 4u);
  const std::string wide = std::string(99, 'x') + "\xc3\xa9\xc3\xa9";  // cut inside an é
  // The name is 99 + 4 + 150 = 253 bytes long and gets shortened; its two é sit in bytes 99 to 102
  // and must come through unchanged.
  EXPECT_EQ(playlistExportName((wide + std::string(150, 'y')).c_str()).substr(99, 4),
            "\xc3\xa9\xc3\xa9");
  ArrayMediaInfo none;
  // An empty track list still makes an export, and the returned path is the device path with the
  // cleaned name, not the name asked for.
  EXPECT_EQ(exportPlaylist("../x", none), "/mnt/external_sd/m3u/_x.m3u");
  // A file where the folder should be: the export is refused, nothing is written.
  ::remove(hostPath("/mnt/external_sd/m3u/_x.m3u").c_str());
  ::rmdir(hostPath("/mnt/external_sd/m3u").c_str());
  // The export was removed before its folder, as rmdir takes only empty folders. A plain file now
  // holds the folder's name, so nothing can be created below it, and the empty result reports the
  // refusal.
  writeFile("/mnt/external_sd/m3u", "in the way");
  EXPECT_EQ(exportPlaylist("Road", none), "");
}

// A path holding a line break would make two entries of one: it is left out, logged. An
// export killed half-way left its ".part": the next export (and the next start) removes it.
TEST_F(TrackScreensTest, ExportLeavesOutPathsWithLineBreaksAndUnfinishedExports) {
  // Left over from a playlist of another name, so the export of "Breaks" has to look through the
  // folder and not just at its own partial file.
  writeFile("/mnt/external_sd/m3u/Old.m3u.part", "/mnt/firstsd/half");
  ArrayMediaInfo tracks;
  for (const char* path : {"/mnt/firstsd/a.flac", "/mnt/firstsd/b\n.flac", "/mnt/firstsd/c\r.flac",
                           "/mnt/firstsd/d.flac"}) {
    mediainfo track{};
    track.path = strdup(path);  // the array owns it
    tracks.addMediaInfo(&track);
  }
  test::LogCapture log;
  EXPECT_EQ(exportPlaylist("Breaks", tracks), "/mnt/external_sd/m3u/Breaks.m3u");
  // Only the two entries with a break are missing; those before and after them are written in
  // their order.
  EXPECT_EQ(readFile("/mnt/external_sd/m3u/Breaks.m3u"),
            "/mnt/firstsd/a.flac\r\n/mnt/firstsd/d.flac\r\n");
  // The expected text stops where the break begins, so it does not depend on how the log shows the
  // break itself.
  EXPECT_TRUE(log.contains("exportPlaylist: a path with a line break is left out: /mnt/firstsd/b"));
  EXPECT_TRUE(log.contains("exportPlaylist: a path with a line break is left out: /mnt/firstsd/c"));
  EXPECT_TRUE(log.contains("removing the unfinished export /mnt/external_sd/m3u/Old.m3u.part"));
  EXPECT_FALSE(std::filesystem::exists(hostPath("/mnt/external_sd/m3u/Old.m3u.part")));
  writeFile("/mnt/external_sd/m3u/Again.m3u.part", "");
  removeUnfinishedExports();
  EXPECT_FALSE(std::filesystem::exists(hostPath("/mnt/external_sd/m3u/Again.m3u.part")));
  // The clean-up goes by the ".part" ending: a finished export in the same folder stays.
  EXPECT_TRUE(std::filesystem::exists(hostPath("/mnt/external_sd/m3u/Breaks.m3u")));
}

TEST_F(TrackScreensTest, AFileThatCannotBeRemovedKeepsItsRowAndItsPlaceInTheList) {
  mediainfo track = addTrack("locked.flac");
  const std::string file = hostPath(track.path);
  // Immutable: not even root may remove it, as on a card whose file system refuses.
  if (std::system(("chattr +i '" + file + "' 2>/dev/null").c_str()) != 0) {
    // GTEST_SKIP returns from the test, so the row's texts are released first.
    freeMediaInfo(track);
    GTEST_SKIP() << "chattr +i is not available on this file system";
  }
  // Removable again at the end whatever happens, or the root's folder could not go.
  struct Unlock {
    std::string file;
    ~Unlock() { std::system(("chattr -i '" + file + "'").c_str()); }
  } unlock{file};
  ArrayMediaInfo list;
  mediainfo copy{};
  // The array takes over the texts of what it is given; the copy leaves the track's own texts
  // valid for the checks and the final release.
  copyMediaInfo(copy, track);
  list.addMediaInfo(&copy);
  playTracks(list, track);
  ASSERT_EQ(gPlaylist->getCount(), 1);
  gPlayer.showMusicOperateView(&track);
  ASSERT_TRUE(pumpUntilIdle());
  {
    const test::LogCapture log;
    answerDialogs({VIEW_ID_YES});
    tap(kDeleteX, kDeleteY);
    ASSERT_TRUE(pumpUntilIdle());
    // The text after the colon is the system's wording for EPERM, which removing an immutable file
    // gives.
    EXPECT_TRUE(log.contains("locked.flac stays: Operation not permitted"));
  }
  EXPECT_EQ(dialogsAnswered(), 1);
  // The user said yes, yet all three traces of the track stay: had the row or the list entry gone
  // without the file, the track would be on the card but out of reach.
  EXPECT_TRUE(inLibrary(track));
  EXPECT_TRUE(onCard(track));
  EXPECT_EQ(gPlaylist->getCount(), 1) << "still in the playing list";
  freeMediaInfo(track);
}

TEST_F(TrackScreensTest, AFullCardDuringTheExportLosesNothing) {
  mediainfo a = addTrack("a.flac");
  ArrayMediaInfo tracks;
  mediainfo copy{};
  copyMediaInfo(copy, a);
  tracks.addMediaInfo(&copy);
  // An earlier export stays as it was; the new one goes to a file that takes no byte.
  writeFile("/mnt/external_sd/m3u/Road.m3u", "earlier\r\n");
  // /dev/full accepts being opened but fails writes with ENOSPC. The link puts it where the export
  // writes first, so the failure comes during writing, before the finished name is touched.
  ASSERT_EQ(::symlink("/dev/full", hostPath("/mnt/external_sd/m3u/Road.m3u.part").c_str()), 0);
  const test::LogCapture log;
  EXPECT_EQ(exportPlaylist("Road", tracks), "");
  EXPECT_TRUE(log.contains("writing /mnt/external_sd/m3u/Road.m3u failed: No space left on device"));
  EXPECT_EQ(readFile("/mnt/external_sd/m3u/Road.m3u"), "earlier\r\n");
  struct stat st {};
  // lstat looks at the link itself, so a link left behind would be found whatever it points to.
  EXPECT_NE(::lstat(hostPath("/mnt/external_sd/m3u/Road.m3u.part").c_str(), &st), 0)
      << "the partial file is removed";
  freeMediaInfo(a);
}

TEST_F(TrackScreensTest, TheChooserMakesPlaylistsUpToEightRowsAndAddsTheTrack) {
  mediainfo track = addTrack("add.flac");
  gPlayer.showPlaylistViewHome(&track, 0);
  PlaylistViewHome* chooser = gPlayer.mPlaylistViewHome;
  ASSERT_NE(chooser, nullptr);
  auto rows = [&] { return chooser->mListView->getItemCount(); };
  // The row that makes a new playlist is the one with a negative id. Its index is looked up again
  // before each use, as the rows may shift when a playlist is added.
  auto newRow = [&] {
    for (int i = 0; i < rows(); ++i) {
      if (chooser->mPlayListAdapter->mArrayPlayList.mList[i].id < 0) return i;
    }
    return -1;
  };
  // With no playlists yet, the row for a new one stands alone.
  EXPECT_EQ(rows(), 1);
  while (rows() < 8) chooser->onNotify(chooser->mListView, 1, static_cast<uint32_t>(newRow()));
  // The loop above stops at 8 rows, which are 7 playlists and the row for a new one. This choice
  // makes the eighth playlist and 9 rows; the next one must change nothing.
  chooser->onNotify(chooser->mListView, 1, static_cast<uint32_t>(newRow()));
  EXPECT_EQ(rows(), 9);
  chooser->onNotify(chooser->mListView, 1, static_cast<uint32_t>(newRow()));
  EXPECT_EQ(rows(), 9);

  // Takes a row that is a real playlist: row 0, or row 1 when the row for a new playlist comes
  // first.
  const int target = newRow() == 0 ? 1 : 0;
  // Read before the row is chosen, so the chooser is not needed any more once it has acted on the
  // choice.
  const int id = chooser->mPlayListAdapter->mArrayPlayList.mList[target].id;
  chooser->onNotify(chooser->mListView, 1, static_cast<uint32_t>(target));
  ArrayMediaInfo members;
  gPlaylist->queryPlaylistMem(&members, id);
  ASSERT_EQ(members.getCount(), 1);
  EXPECT_STREQ(members.getMediaInfo(0)->path, track.path);
  freeMediaInfo(track);
}

TEST_F(TrackScreensTest, InformationOfATrackNotPlayingShowsASpaceForItsFormat) {
  mediainfo track = addTrack("info.flac");
  gPlayer.showMusicInfoView(&track);
  MusicInfoView* info = gPlayer.mMusicInfoView;
  ASSERT_NE(info, nullptr);
  // Nothing has been played in this test, so these lines have no values from the engine. Each
  // holds a single space, neither a null text nor an empty one.
  for (ValueTextView* line : {info->mSimpleRate, info->mSimpleBit, info->mSimpleBps,
                              info->mTrackGain, info->mAlbumGain}) {
    ASSERT_NE(line->mText, nullptr);
    EXPECT_STREQ(line->mText, " ");
  }
  // The track lies in the album folder, so the line shows the path's last part only.
  EXPECT_STREQ(info->mFilename->mText, "info.flac");
  ASSERT_TRUE(pumpUntilIdle());
  freeMediaInfo(track);
}

// The playing track's ReplayGain as the engine read its tags: the gain, or a dash without one;
// both lines drawn below the path.
TEST_F(TrackScreensTest, InformationOfThePlayingTrackShowsItsReplayGainOrADash) {
  mediainfo track = addTrack("gain.flac");
  ArrayMediaInfo album;
  mediainfo copy{};
  copyMediaInfo(copy, track);
  album.addMediaInfo(&copy);
  playTracks(album, track);
  ASSERT_EQ(gPlaylist->isPlaying(), 1);
  struct Case {
    vantrel::ReplayGainInfo gain;
    const char* trackText;
    const char* albumText;
  };
  // Gains are in hundredths of a dB: -600 reads "-6.00 dB", and 312 gets its plus sign, "+3.12
  // dB". The first flag and the third number belong to the track, the second flag and the fourth
  // number to the album; a cleared flag gives the dash, whatever the number is.
  const Case cases[] = {
      {{true, false, -600, 0, -600}, "-6.00 dB", "-"},
      {{true, true, 312, -1050, -1050}, "+3.12 dB", "-10.50 dB"},
      {{false, false, 0, 0, 0}, "-", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trackText);
    // Set before the screen opens, as its lines are filled while it is shown.
    engine.replayGain = c.gain;
    gPlayer.showMusicInfoView(&track);
    ASSERT_TRUE(pumpUntilIdle());
    MusicInfoView* info = gPlayer.mMusicInfoView;
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->mTrackGain, nullptr);
    EXPECT_STREQ(info->mTrackGain->mText, c.trackText);
    EXPECT_STREQ(info->mAlbumGain->mText, c.albumText);
    EXPECT_GT(litPixels(31, 470, 311, 490), 50) << "the track gain line is drawn";
    EXPECT_GT(litPixels(31, 504, 311, 524), 50) << "the album gain line is drawn";
    // The back button closes the screen, so the next case opens it afresh with its own gain.
    tap(30, 36);
    ASSERT_TRUE(pumpUntilIdle());
  }
  freeMediaInfo(track);
}

// A value wider than its line (the file name's: 280 pixels from x 31, y 280, key
// included) ends in dots within the line instead of a letter cut at its edge.
TEST_F(TrackScreensTest, InformationCutsALongValueAtAWholeCharacterWithDots) {
  mediainfo track = addTrack("Overture and Variations on a Theme of the Long Winter.flac");
  gPlayer.showMusicInfoView(&track);
  ASSERT_TRUE(pumpUntilIdle());
  const int left = 31, right = 31 + 280, top = 280, bottom = 300;
  // Judges by the green byte alone, so 0x41 and above count as ink.
  auto ink = [](uint32_t colour) { return ((colour >> 8) & 0xff) > 0x40; };
  // Columns are scanned from left to right, so what remains at the end is the rightmost column
  // with ink; -1 would mean an empty line.
  int lastColumn = -1;
  for (int x = left; x < right; ++x) {
    for (int y = top; y < bottom; ++y) {
      if (ink(pixel(x, y))) lastColumn = x;
    }
  }
  ASSERT_GT(lastColumn, left + 200);  // the line is full
  // The line's last column is 310, so ink may reach 309 at most.
  EXPECT_LT(lastColumn, right - 1) << "a letter cut at the edge";
  // The last ink is the dots: on the baseline, nothing in the upper half of the line.
  int dotsHigh = 0;
  // Covers the last 13 columns and the rows 280 to 289. A letter ending there would usually reach
  // into those rows, while dots leave them empty.
  for (int x = lastColumn - 12; x <= lastColumn; ++x) {
    for (int y = top; y < top + 10; ++y) dotsHigh += ink(pixel(x, y)) ? 1 : 0;
  }
  EXPECT_EQ(dotsHigh, 0);
  freeMediaInfo(track);
}

TEST_F(TrackScreensTest, InformationShownAgainAfterItsBackButtonShowsTheNextTrack) {
  mediainfo first = addTrack("first.flac");
  mediainfo second = addTrack("second.flac");
  gPlayer.showMusicInfoView(&first);
  ASSERT_TRUE(pumpUntilIdle());
  // Kept as a measure for the second showing: a line that is never drawn gives next to no lit
  // pixels.
  const int fileNameLine = litPixels(31, 280, 311, 300);
  EXPECT_GT(fileNameLine, 50);
  tap(30, 36);  // back: the screen goes down and destroys its lines
  ASSERT_TRUE(pumpUntilIdle());
  gPlayer.showMusicInfoView(&second);
  ASSERT_TRUE(pumpUntilIdle());
  MusicInfoView* info = gPlayer.mMusicInfoView;
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->mFilename, nullptr);
  EXPECT_STREQ(info->mFilename->mText, "second.flac");
  // The second name is another text with another pixel count, so half of the first count is enough
  // to tell a drawn line from an empty one.
  EXPECT_GT(litPixels(31, 280, 311, 300), fileNameLine / 2) << "the file name line is drawn";
  EXPECT_GT(litPixels(31, 416, 431, 456), 50) << "the path line is drawn";
  freeMediaInfo(first);
  freeMediaInfo(second);
}

TEST_F(TrackScreensTest, TheWallpaperListOffersTheUserPictureOnlyWhenItDecodes) {
  BrightnessView brightness(L"Brightness", nullptr, nullptr, VS_FULLSCREEN);
  brightness.onCreate();
  // The three built-in pictures are there without any file on the card.
  EXPECT_EQ(brightness.mListwallView->getItemCount(), 3);

  // The name is right but the content is plain text, so an offer based on the file name alone
  // would show up as a fourth row.
  writeCardFile(2, "wallpaper.png", "not a picture at all");
  brightness.mWallPaperListAdapter->refresh();
  EXPECT_EQ(brightness.mListwallView->getItemCount(), 3);
  EXPECT_TRUE(gWallpaperBitmap.isEmpty());

  // A real picture: a 4 x 4 PNG written by the image decoder's counterpart in the tests.
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:s=64x64 "
                         "-frames:v 1 '" + cardFolder(2) + "/wallpaper.png'").c_str()),
            0);
  brightness.mWallPaperListAdapter->refresh();
  EXPECT_EQ(brightness.mListwallView->getItemCount(), 4);
  // Rows count from 0, so row 3 is the fourth one, the user's picture just added. Choosing it must
  // change both the running player and the stored note.
  brightness.onNotify(brightness.mListwallView, 1, 3);
  EXPECT_EQ(gPlayer.WallPaperID, WALLPAPER_USER);
  EXPECT_EQ(note("system_wallper_id"), WALLPAPER_USER);

  ::remove((cardFolder(2) + "/wallpaper.png").c_str());
  brightness.mWallPaperListAdapter->refresh();  // gone: the default picture is drawn again
  EXPECT_EQ(brightness.mListwallView->getItemCount(), 3);
  EXPECT_TRUE(gWallpaperBitmap.isEmpty());
  ASSERT_TRUE(pumpUntilIdle());
}

TEST_F(TrackScreensTest, AWallpaperThatDoesNotDecodeIsNotOffered) {
  const std::string picture = cardFolder(2) + "/wallpaper.png";
  // Writes one frame of the given source over the card's picture and tells whether ffmpeg
  // succeeded. The source goes into the shell command without quotes, so it must hold no spaces or
  // shell characters.
  const auto ffmpeg = [&picture](const std::string& source) {
    return std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i " + source +
                        " -frames:v 1 -f image2 -c:v png '" + picture + "'")
                           .c_str()) == 0;
  };
  BrightnessView brightness(L"Brightness", nullptr, nullptr, VS_FULLSCREEN);
  brightness.onCreate();
  struct Case {
    const char* what;
    // Gives false when the picture could not be made, which stops the test; otherwise a missing
    // file could pass for a refused one.
    std::function<bool()> make;
  };
  const Case cases[] = {
      {"cut in half", [&] {
         if (!ffmpeg("color=c=blue:s=480x800")) return false;
         // The first half still has a valid PNG header with the full size, so only decoding the
         // pixel data shows that the rest is absent.
         const std::string whole = readFile("/mnt/external_sd/wallpaper.png");
         writeCardFile(2, "wallpaper.png", whole.substr(0, whole.size() / 2));
         return true;
       }},
      {"a PNG header and nothing more",
       [&] {
         // The length of 8 covers exactly the PNG signature, with no size or pixel data after it.
         writeCardFile(2, "wallpaper.png", std::string("\x89PNG\r\n\x1a\n", 8));
         return true;
       }},
      // 100 million pixels: refused before any pixel memory is taken.
      {"10000 x 10000", [&] { return ffmpeg("color=c=gray:s=10000x10000,format=gray"); }},
      {"empty", [&] {
         writeCardFile(2, "wallpaper.png", "");
         return true;
       }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.make()) << c.what;
    // A new capture for each case, so the message has to come from this refresh and not from an
    // earlier one.
    const test::LogCapture log;
    brightness.mWallPaperListAdapter->refresh();
    EXPECT_EQ(brightness.mListwallView->getItemCount(), 3) << c.what;
    EXPECT_TRUE(gWallpaperBitmap.isEmpty()) << c.what;
    EXPECT_TRUE(log.contains("is no picture; it is not offered")) << c.what;
  }
  ASSERT_TRUE(pumpUntilIdle());
}

}  // namespace
}  // namespace zelio
