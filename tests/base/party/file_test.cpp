/*
 * Checks folder listing, the directory query, in-place path editing and extension matching. The
 * listing tests build a small tree with writeFile and makeDir, open it with findOpen and then call
 * findNext until it returns 0, comparing names, attributes and logged text with what was created.
 * The path and pattern tests touch no files and mostly run from tables of input and expected
 * result. A LogCapture has to exist before the call whose log text is checked.
 */
#include "party/File.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "DeviceRootFixture.h"
#include "LogCapture.h"

namespace zelio {
namespace {

namespace fs = std::filesystem;

using FileTest = test::DeviceRootTest;

struct Entry {
  int attribute;
  std::string rawName;
};

// Every entry findNext returns, by wide name, without the dot entries.
std::map<std::wstring, Entry> listFolder(File& file) {
  // Keyed by name, so the size is the number of distinct names; a name returned twice would count
  // once.
  std::map<std::wstring, Entry> entries;
  wchar_t name[File::kPathBuffer];
  char raw[File::kNameBuffer];
  int attribute = 0;
  while (file.findNext(name, attribute, raw)) {
    std::wstring wide(name);
    if (wide != L"." && wide != L"..") entries[wide] = {attribute, raw};
  }
  return entries;
}

TEST_F(FileTest, EnumeratesEveryEntryWithAttributes) {
  // Enough names that a file system ordering by hash puts a file first.
  for (int i = 0; i < 20; ++i)
    writeFile("/mnt/firstsd/music/track" + std::to_string(i) + ".mp3", "");
  // The bytes C3 A9 are UTF-8 for U+00E9, so this name checks both the wide conversion and the raw
  // bytes that findNext hands back.
  writeFile("/mnt/firstsd/music/caf\xC3\xA9.flac", "");
  makeDir("/mnt/firstsd/music/album");

  File file;
  test::LogCapture capture;
  ASSERT_EQ(file.findOpen(L"/mnt/firstsd/music"), 1);
  EXPECT_TRUE(capture.contains("opendir path = /mnt/firstsd/music"));
  auto entries = listFolder(file);
  // 20 tracks, the .flac file and the album folder.
  EXPECT_EQ(entries.size(), 22u);
  ASSERT_TRUE(entries.count(L"album"));
  EXPECT_EQ(entries[L"album"].attribute, 144);
  ASSERT_TRUE(entries.count(L"caf\u00E9.flac"));
  EXPECT_EQ(entries[L"caf\u00E9.flac"].attribute, 128);
  EXPECT_EQ(entries[L"caf\u00E9.flac"].rawName, "caf\xC3\xA9.flac");
  EXPECT_TRUE(entries.count(L"track19.mp3"));

  // The first form logs each name.
  File again;
  // album/.. leads back to the music folder, so album must turn up again in this listing.
  ASSERT_EQ(again.findOpen(L"/mnt/firstsd/music/album/.."), 1);
  wchar_t name[File::kPathBuffer];
  int attribute = 0;
  // Drops the text logged so far, so the name found below must come from this second listing.
  capture.clear();
  while (again.findNext(name, attribute)) {
  }
  EXPECT_TRUE(capture.contains("name album"));
}

TEST_F(FileTest, OpenFailuresAreLogged) {
  File file;
  test::LogCapture capture;
  EXPECT_EQ(file.findOpen(L"/mnt/missing"), 0);
  EXPECT_TRUE(capture.contains("Can't open dir /mnt/missing"));
  wchar_t name[File::kPathBuffer];
  int attribute = 0;
  // After a failed findOpen there is nothing to iterate, and findNext reports the end at once.
  EXPECT_EQ(file.findNext(name, attribute), 0);
  writeFile("/mnt/plain", "x");
  // A path that exists but is a regular file fails to open just as a missing one does.
  EXPECT_EQ(file.findOpen(L"/mnt/plain"), 0);
}

TEST_F(FileTest, EntryThatCannotBeStatedEndsTheListing) {
  makeDir("/mnt/firstsd/d");
  // The link's target does not exist, so a stat that follows links fails while the folder still
  // holds the name.
  fs::create_symlink(hostPath("/nowhere"), hostPath("/mnt/firstsd/d/dangling"));
  File file;
  ASSERT_EQ(file.findOpen(L"/mnt/firstsd/d"), 1);
  test::LogCapture capture;
  wchar_t name[File::kPathBuffer];
  int attribute = 0;
  int returned = 0;
  while (file.findNext(name, attribute)) ++returned;
  // The file system decides the order, so the dot entries may come before or after the link and
  // the count may be 0, 1 or 2.
  EXPECT_LE(returned, 2);  // at most the dot entries
  EXPECT_TRUE(capture.contains("Get stat Error:"));
}

// A 32-bit build without 64-bit offsets fails stat on such a file (EOVERFLOW), which ends
// the listing; the file itself is sparse and takes no room.
TEST_F(FileTest, AFileOverTwoGigabytesIsListedAndStated) {
  writeFile("/mnt/firstsd/big/before.flac", "");
  writeFile("/mnt/firstsd/big/huge.iso", "");
  // 3 GiB + 1 byte lies beyond 2^31 - 1, the largest signed 32-bit offset.
  fs::resize_file(hostPath("/mnt/firstsd/big/huge.iso"), (3ULL << 30) + 1);
  writeFile("/mnt/firstsd/big/after.flac", "");
  File file;
  ASSERT_EQ(file.findOpen(L"/mnt/firstsd/big"), 1);
  test::LogCapture capture;
  const auto entries = listFolder(file);
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_TRUE(entries.count(L"huge.iso"));
  EXPECT_FALSE(capture.contains("Get stat Error:"));
  EXPECT_EQ(File::isDirect("/mnt/firstsd/big/huge.iso"), 0);
  EXPECT_FALSE(capture.contains("Get stat Error:"));
}

TEST_F(FileTest, IsDirect) {
  makeDir("/mnt/firstsd/dir");
  writeFile("/mnt/firstsd/file", "");
  EXPECT_EQ(File::isDirect(L"/mnt/firstsd/dir"), 1);
  EXPECT_EQ(File::isDirect("/mnt/firstsd/dir"), 1);
  EXPECT_EQ(File::isDirect(L"/mnt/firstsd/file"), 0);
  test::LogCapture capture;
  // A path that cannot be stated also gives 0, so the result alone does not tell a file from a
  // missing path; the log line does.
  EXPECT_EQ(File::isDirect(L"/mnt/firstsd/none"), 0);
  EXPECT_TRUE(capture.contains("Get stat Error:"));
}

TEST(FilePath, AddBackslash) {
  wchar_t path[8] = L"/mnt";
  EXPECT_EQ(File::pathAddBackslash(path), 1);
  EXPECT_EQ(std::wstring(path), L"/mnt/");
  // The slash is already there, so nothing is added, and the call still counts as a success.
  EXPECT_EQ(File::pathAddBackslash(path), 1);
  EXPECT_EQ(std::wstring(path), L"/mnt/");
  wchar_t full[4] = L"abc";
  EXPECT_EQ(File::pathAddBackslash(full, 4), 0);  // no room for "/" and the terminator
  EXPECT_EQ(std::wstring(full), L"abc");
}

TEST(FilePath, FindFileNameAndRemoveFileSpec) {
  // A trailing slash stays with the name, so /mnt/dir/ gives dir/ and the folder /mnt. folder is
  // the buffer after the cut: /a leaves an empty string, while a.mp3 and / have nothing to cut,
  // return 0 and stay as they were.
  struct Case {
    const wchar_t* path;
    const wchar_t* fileName;
    int removed;
    const wchar_t* folder;
  } cases[] = {
      {L"/mnt/firstsd/a.mp3", L"a.mp3", 1, L"/mnt/firstsd"},
      {L"a.mp3", L"a.mp3", 0, L"a.mp3"},
      {L"/mnt/dir/", L"dir/", 1, L"/mnt"},
      {L"/a", L"a", 1, L""},
      {L"/", L"/", 0, L"/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::wstring(File::pathFindFileName(c.path)), c.fileName);
    // pathRemoveFileSpec cuts in place, so each literal is first copied to a writable buffer.
    wchar_t path[64];
    String::copy(path, c.path);
    EXPECT_EQ(File::pathRemoveFileSpec(path), c.removed);
    EXPECT_EQ(std::wstring(path), c.folder);
  }
  EXPECT_STREQ(File::pathFindFileName("/x/y.cue"), "y.cue");
}

TEST(PathMatchSpec, Extensions) {
  // Patterns are separated by semicolons and one match is enough. Case is ignored but the whole
  // extension must agree, so neither song.fla nor song.flac2 matches *.flac. The pattern *.*
  // accepts even a name without a dot.
  struct Case {
    const char* file;
    const char* patterns;
    int expected;
  } cases[] = {
      {"/mnt/a/song.Mp3", "*.mp3;*.flac", 1},
      {"song.FLAC", "*.mp3;*.flac", 1},
      {"song.flac2", "*.mp3;*.flac", 0},
      {"song.fla", "*.mp3;*.flac", 0},
      {"a.b/c", "*.mp3;*.b", 0},  // a dot only in a folder name
      {"a.b\\c", "*.b", 0},
      {"noext", "*.mp3", 0},
      {"anything", "*.*", 1},
      {"x.wav", "*.mp3;*.*", 1},
      {"x.tar.gz", "*.gz", 1},
      {"x.", "*.mp3", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Path::matchSpec(c.file, c.patterns, 0), c.expected) << c.file << " " << c.patterns;
  }
  EXPECT_EQ(Path::matchSpec(L"/mnt/\u4F60.Mp3", L"*.mp3;*.flac", 0), 1);
  EXPECT_EQ(Path::matchSpec(L"a.b/c", L"*.b", 0), 0);
}

}  // namespace
}  // namespace zelio
