// The cover of the now-playing screen: which picture it shows for a track (the folder
// picture, the picture in the file, the default image) and what taps and swipes on it do.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Corpus.h"
#include "playing_fixture.h"

namespace zelio {
namespace {

using test::PlayingViewTest;

constexpr int kDefaultCover = 2310;

// The colour at the middle of the cover, below everything laid over it.
uint32_t coverColour() { return gSurfaceEngine.getFrame()[300 * 480 + 240] & 0xFFFFFF; }

bool near(uint32_t colour, uint32_t expected) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((colour >> shift) & 0xFF);
    const int b = static_cast<int>((expected >> shift) & 0xFF);
    if (a - b > 12 || b - a > 12) return false;
  }
  return true;
}

class PlayingCoverTest : public PlayingViewTest {
 protected:
  // A track whose record names `img` and `cover`; the file holds a green picture in its
  // tags when `embedded`.
  void addTrackWithCover(const char* img, const char* cover, bool embedded) {
    const std::string path = "/mnt/external_sd/album/song.mp3";
    makeDir("/mnt/external_sd/album");
    if (embedded) {
      const std::string picture = hostPath("/mnt/external_sd/album/.embedded.png");
      ASSERT_TRUE(corpus::makePicture(picture, 64, 64, "lime"));
      ASSERT_TRUE(corpus::makeMp3WithCover(hostPath(path), picture));
    } else {
      ASSERT_TRUE(corpus::makeFormat(hostPath(path), "mp3"));
    }
    mediainfo info = test::track(1, path);
    free(info.img_path);
    free(info.coverimg_path);
    info.img_path = img != nullptr ? strdup(img) : nullptr;
    info.coverimg_path = cover != nullptr ? strdup(cover) : nullptr;
    list->playMediaInfo(info, nullptr);
    freeMediaInfo(info);
  }
  void show() {
    view->onActivate();
    runLoop();
  }
};

TEST_F(PlayingCoverTest, FolderPictureIsShownOverThePictureInTheFile) {
  ASSERT_TRUE(corpus::makePicture(hostPath("/mnt/external_sd/album/cover.jpg"), 100, 100, "blue"));
  addTrackWithCover("/data/.album_img/THUMB", "/mnt/external_sd/album/cover.jpg", true);
  show();
  ASSERT_NE(view->mCoverView->mMSkBitmap, nullptr);
  EXPECT_EQ(view->mCoverView->mMSkBitmap->width, 480);
  EXPECT_EQ(view->mCoverView->mMSkBitmap->height, 480);
  EXPECT_TRUE(near(coverColour(), 0x0000FF)) << std::hex << coverColour();
}

TEST_F(PlayingCoverTest, WithoutAFolderPictureThePictureInTheFileIsShown) {
  addTrackWithCover("/data/.album_img/THUMB", "(null)", true);
  show();
  ASSERT_NE(view->mCoverView->mMSkBitmap, nullptr);
  EXPECT_TRUE(near(coverColour(), 0x00FF00)) << std::hex << coverColour();
}

// A folder picture that is gone or is no picture falls back to the picture in the file,
// and with none there to the default image; each says so in the log.
TEST_F(PlayingCoverTest, UnreadableFolderPictureFallsBack) {
  struct Case {
    const char* what;
    bool writeText;  // the cover file holds text instead of a picture
    bool embedded;
  };
  const Case cases[] = {
      {"missing, picture in the file", false, true},
      {"not an image, picture in the file", true, true},
      {"missing, nothing in the file", false, false},
      {"not an image, nothing in the file", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list->clearAllSong();
    const std::string cover = "/mnt/external_sd/album/folder.jpg";
    ::unlink(hostPath(cover).c_str());
    if (c.writeText) writeFile(cover, "this is not a picture\n");
    addTrackWithCover("/data/.album_img/THUMB", cover.c_str(), c.embedded);
    test::LogCapture log;
    show();
    EXPECT_TRUE(log.contains("cover " + cover + " cannot be shown"));
    if (c.embedded) {
      ASSERT_NE(view->mCoverView->mMSkBitmap, nullptr);
      EXPECT_TRUE(near(coverColour(), 0x00FF00)) << std::hex << coverColour();
    } else {
      EXPECT_EQ(view->mCoverView->mMSkBitmap, nullptr);
      EXPECT_TRUE(log.contains("default cover"));
      test::expectImageAt(kDefaultCover, 0, 0, "default cover", 42);
    }
  }
}

TEST_F(PlayingCoverTest, RecordWithoutImagePathShowsTheDefaultCover) {
  for (const char* img : {static_cast<const char*>(nullptr), "(null)"}) {
    list->clearAllSong();
    addTrackWithCover(img, "/mnt/external_sd/album/cover.jpg", true);
    show();
    EXPECT_EQ(view->mCoverView->mMSkBitmap, nullptr);
    EXPECT_EQ(view->mCoverView->resId, kDefaultCover);
    test::expectImageAt(kDefaultCover, 0, 0, "default cover", 42);
  }
}

// Three taps on the cover: the overlay, then nothing over the cover (the status bar too is
// hidden), then the first look again.
TEST_F(PlayingCoverTest, ThreeTapsReturnToTheFirstLook) {
  addTracks(2);
  show();
  const std::vector<uint32_t> first(gSurfaceEngine.getFrame(), gSurfaceEngine.getFrame() + 480 * 800);
  struct Step {
    bool overlay;
    bool statusbar;
  };
  const Step steps[] = {{true, true}, {false, false}, {false, true}};
  for (const Step& s : steps) {
    tapOn(view->mCoverView, 240, 300);
    runLoop();
    EXPECT_EQ(view->mPlaylistAddButton->isShown(), s.overlay);
    EXPECT_EQ(view->mMediaInfoViewButton->isShown(), s.overlay);
    EXPECT_EQ(view->mMusicCount->isShown(), s.overlay);
    EXPECT_EQ(view->mStatusbar->isShown(), s.statusbar);
    if (s.overlay) {
      test::expectImageAt(2088, 98, 42 + 28, "add button");
      EXPECT_EQ(test::shownText(view->mMusicCount), "1/2");
    }
  }
  EXPECT_EQ(view->mCoverclick, 0);
  const uint32_t* last = gSurfaceEngine.getFrame();
  int differences = 0;
  for (size_t i = 0; i < first.size(); ++i) differences += first[i] != last[i] ? 1 : 0;
  EXPECT_EQ(differences, 0);
}

TEST_F(PlayingCoverTest, TapsWithoutATrackDoNothing) {
  show();
  tapOn(view->mCoverView, 240, 300);
  runLoop();
  EXPECT_EQ(view->mCoverclick, 0);
  EXPECT_FALSE(view->mPlaylistAddButton->isShown());
}

}  // namespace
}  // namespace zelio
