// A file chosen before its folder was in the library is played when the scan ends: the
// playing list becomes that folder's tracks (not its subfolders'), sorted by file name.
// Paths with quotes and LIKE wildcards in their folder names are looked up literally.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "playing_fixture.h"

namespace zelio {
namespace {

class PlayingScanEndTest : public test::PlayingViewTest {
 protected:
  void SetUp() override {
    PlayingViewTest::SetUp();
    makeDir("/data");
    ASSERT_EQ(gmediaprovider.initialize(), SQLITE_OK);
  }
  void TearDown() override {
    gmediaprovider.close();
    PlayingViewTest::TearDown();
  }
  void inLibrary(const std::string& path) {
    writeFile(path, std::string(64, 'x'));
    mediainfo info = test::track(++mId, path, "MD5-" + path);
    gmediaprovider.insert("music", &info);
    freeMediaInfo(info);
  }
  std::vector<std::string> listPaths() {
    std::vector<std::string> paths;
    for (int i = 0; i < list->getCount(); ++i) paths.push_back(list->getItem(i)->path);
    return paths;
  }
  void scanEnds(const std::string& chosen) {
    view->mNeedPlayPath = strdup(chosen.c_str());
    gMessageQueue.post(view.get(), VM_NOTIFY, 15, 0);
    runLoop();
  }

 private:
  int mId = 0;
};

TEST_F(PlayingScanEndTest, ChosenFilePlaysWithTheTracksOfItsFolder) {
  struct Case {
    const char* what;
    const char* folder;
    const char* sibling;  // a folder an unescaped pattern would also match
  };
  const Case cases[] = {
      {"plain", "/mnt/external_sd/album", "/mnt/external_sd/albums"},
      {"wildcards", "/mnt/external_sd/100%_a", "/mnt/external_sd/100x_a"},
      {"quote", "/mnt/external_sd/it's", "/mnt/external_sd/it_s"},
      {"backslash", "/mnt/external_sd/a\\b", "/mnt/external_sd/a\\\\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = c.folder;
    inLibrary(folder + "/b.flac");
    inLibrary(folder + "/a.flac");
    inLibrary(folder + "/sub/c.flac");
    inLibrary(std::string(c.sibling) + "/d.flac");
    list->clearAllSong();
    addTrack("/mnt/external_sd/other/x.flac");
    scanEnds(folder + "/b.flac");
    EXPECT_EQ(listPaths(), (std::vector<std::string>{folder + "/a.flac", folder + "/b.flac"}));
    EXPECT_EQ(currentPath(), folder + "/b.flac");
    EXPECT_EQ(player.source, folder + "/b.flac");
    EXPECT_TRUE(player.playing);
    EXPECT_EQ(view->mNeedPlayPath, nullptr);
    EXPECT_EQ(test::shownText(view->mMusicCount), "2/2");
  }
}

TEST_F(PlayingScanEndTest, FileMissingFromTheLibraryLeavesTheListAndSaysSo) {
  inLibrary("/mnt/external_sd/other/x.flac");
  addTrack("/mnt/external_sd/other/x.flac");
  test::LogCapture log;
  scanEnds("/mnt/external_sd/new/'; drop table music; --.flac");
  EXPECT_EQ(listPaths(), (std::vector<std::string>{"/mnt/external_sd/other/x.flac"}));
  EXPECT_TRUE(log.contains("is not in the library"));
  EXPECT_EQ(view->mNeedPlayPath, nullptr);
  EXPECT_EQ(gmediaprovider.queryMusicNum(), 1);  // the table and its row are still there
  // Nothing waiting: the end of a scan changes nothing.
  gMessageQueue.post(view.get(), VM_NOTIFY, 15, 0);
  runLoop();
  EXPECT_EQ(list->getCount(), 1);
}

}  // namespace
}  // namespace zelio
