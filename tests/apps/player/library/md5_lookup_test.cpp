// The library's md5 lookup: one statement reused by every caller, correct from several
// threads at once (the main and scanner threads share the connection), across a reopen.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DeviceRootFixture.h"
#include "player/library/mediaprovider.h"

namespace zelio {
namespace {

class Md5LookupTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    makeDir("/data");
    ASSERT_EQ(media.initialize(), SQLITE_OK);
    for (int i = 0; i < 50; ++i) addMd5(md5(i));
  }
  void TearDown() override {
    media.close();
    DeviceRootTest::TearDown();
  }
  static std::string md5(int i) { return "MD5-" + std::to_string(i); }
  void addMd5(const std::string& value) {
    const std::string sql =
        "insert into music (path, md5) values ('/mnt/firstsd/" + value + ".mp3', '" + value + "');";
    ASSERT_EQ(media.exec(sql.c_str(), nullptr, nullptr), SQLITE_OK);
  }

  mediaprovider media;
};

TEST_F(Md5LookupTest, FindsRowsByMd5AndSeesRowsAddedLater) {
  EXPECT_TRUE(media.isInLibrary(md5(0)));
  EXPECT_TRUE(media.isInLibrary(md5(49)));
  EXPECT_FALSE(media.isInLibrary(md5(50)));
  EXPECT_FALSE(media.isInLibrary(""));
  EXPECT_FALSE(media.isInLibrary("MD5-1' or '1'='1"));  // a bound text, never SQL
  addMd5(md5(50));
  EXPECT_TRUE(media.isInLibrary(md5(50)));
}

TEST_F(Md5LookupTest, SeveralThreadsAtOnceGetTheirOwnAnswers) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 400; ++i) {
        const int n = (i * 7 + t) % 100;  // half of them are in the library
        if (media.isInLibrary(md5(n)) != (n < 50)) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(Md5LookupTest, AReopenedLibraryIsAskedAgain) {
  EXPECT_TRUE(media.isInLibrary(md5(3)));
  media.close();
  EXPECT_FALSE(media.isInLibrary(md5(3)));  // no connection
  ASSERT_EQ(media.initialize(), SQLITE_OK);
  EXPECT_TRUE(media.isInLibrary(md5(3)));
  ASSERT_EQ(media.exec("delete from music;", nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(media.isInLibrary(md5(3)));
}

}  // namespace
}  // namespace zelio
