// Saves made of several statements, killed inside: a child process (this program again)
// runs one save and is killed with SIGKILL just before its n-th statement, for every n
// until the save completes; after each kill the database is opened again and holds either
// all of the save or none of it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../PlaybackFakes.h"
#include "DeviceRootFixture.h"
#include "Emulator.h"
#include "party/DeviceRoot.h"
#include "party/FaultPoint.h"
#include "player/device/SettingProvider.h"
#include "player/library/mediaprovider.h"
#include "player/playback/playlist.h"

extern char** environ;

namespace zelio {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChildFilter = "--gtest_filter=KillChild.DISABLED_RunsOneSave";
constexpr int kTracks = 7;
constexpr int kMaxStatements = 200;

// ---- the child ----

int gKillAt = 0;
int gStatements = 0;
void killAtStatement(const char* name) {
  if (std::string(name) == "sql" && ++gStatements == gKillAt) raise(SIGKILL);
}

int playlistIdOf(mediaprovider& media, const char* name) {
  ArrayPlayListItem items;
  Playlist::queryPlaylist(media, &items, "where name=?", {name});
  return items.getCount() > 0 ? items.mList[0].id : -1;
}

// The saves, as the player runs them. Each leaves the database untouched until armed.
void runSave(const std::string& save, mediaprovider& media, Playlist& list,
             const std::function<void()>& arm) {
  if (save == "group add") {
    ArrayMediaInfo album;
    media.queryMusicArray("order by _id", &album);
    const int id = playlistIdOf(media, "Playlist1");
    arm();
    list.insertToPlaylist(id, album);
  } else if (save == "playlist delete") {
    const int id = playlistIdOf(media, "Playlist1");
    arm();
    list.delPlaylist(id);
  } else if (save == "m3u import") {
    arm();
    media.ReadDataFromFileLBLIntoChar("/mnt/firstsd/Mix.m3u");
  } else if (save == "playing list") {
    ArrayMediaInfo tracks;  // rows 3 to 5: up to half the library, so kept in order
    media.queryMusicArray("where _id>=3 and _id<=5 order by _id", &tracks);
    list.addArrayItem(tracks);
    list.moveToPosition(1);
    list.mOrderBy = 6;
    arm();
    list.savePlayintList();
  } else if (save == "settings defaults") {
    SettingProvider settings;
    arm();
    settings.initialize();
    settings.uninitialize();
  }
}

TEST(KillChild, DISABLED_RunsOneSave) {
  const char* root = std::getenv("ZELIO_KILL_ROOT");
  const char* save = std::getenv("ZELIO_KILL_SAVE");
  const char* at = std::getenv("ZELIO_KILL_AT");
  if (root == nullptr || save == nullptr || at == nullptr) GTEST_SKIP() << "run by KillSaves";
  setDeviceRoot(root);
  mediaprovider media;
  ASSERT_EQ(media.initialize(), SQLITE_OK);
  test::FakeHost host;
  // The playing list's track and order go to a settings database as on the device.
  SettingProvider settings;
  DevicePlaylistHost settingsHost(nullptr, &settings);
  const bool withSettings = std::string(save) == "playing list";
  if (withSettings) settings.initialize();
  Playlist list(withSettings ? static_cast<PlaylistHost*>(&settingsHost) : &host, &media);
  gKillAt = std::atoi(at);
  runSave(save, media, list, [] { setFaultHandler(killAtStatement); });
  setFaultHandler(nullptr);
  media.close();
}

// ---- the parent ----

class KillSavesTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    makeDir("/data");
    ASSERT_EQ(media.initialize(), SQLITE_OK);
    list = std::make_unique<Playlist>(&host, &media);
    for (int i = 1; i <= kTracks; ++i) {
      const std::string path = "/mnt/firstsd/Album/" + std::to_string(i) + ".flac";
      mediainfo info = test::track(0, path, "MD5-" + std::to_string(i));
      media.insert("music", &info);
      freeMediaInfo(info);
    }
  }
  void TearDown() override {
    list.reset();
    media.close();
    DeviceRootTest::TearDown();
  }
  int count(const std::string& sql) {
    Cursor rows;
    media.querySqlCursor(sql.c_str(), &rows);
    return rows.getCount();
  }
  // Runs the child until the save completes; after every kill `whole` judges the stored
  // state (false: torn). Returns the number of kills.
  int killAtEveryStatement(const std::string& save, const std::function<void(bool)>& whole) {
    list.reset();
    media.close();
    const fs::path data = hostPath("/data");
    const fs::path before = hostPath("/data.before");
    fs::copy(data, before, fs::copy_options::recursive);
    int kills = 0;
    for (int at = 1; at <= kMaxStatements; ++at) {
      fs::remove_all(data);
      fs::copy(before, data, fs::copy_options::recursive);
      const int status = runChild(save, at);
      const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
          << save << ": the child ended with status " << status;
      EXPECT_EQ(media.initialize(), SQLITE_OK);
      EXPECT_EQ(count("PRAGMA quick_check"), 1);
      {
        SCOPED_TRACE(save + (killed ? ", killed at statement " + std::to_string(at) : ", whole"));
        whole(!killed);
      }
      media.close();
      if (!killed) break;
      ++kills;
    }
    media.initialize();
    list = std::make_unique<Playlist>(&host, &media);
    return kills;
  }
  int runChild(const std::string& save, int at) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.push_back("ZELIO_KILL_ROOT=" + root());
    env.push_back("ZELIO_KILL_SAVE=" + save);
    env.push_back("ZELIO_KILL_AT=" + std::to_string(at));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = kChildFilter;
    std::string disabled = "--gtest_also_run_disabled_tests";
    // Under an emulator the child starts through it (tests/support/Emulator.h).
    std::vector<std::string> command = test::underEmulator(
        {fs::read_symlink("/proc/self/exe").string(), filter, disabled});
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start the child: " << rc;
      return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }

  mediaprovider media;
  test::FakeHost host;
  std::unique_ptr<Playlist> list;
};

TEST_F(KillSavesTest, AnAlbumAddedToAPlaylistIsAddedWholeOrNotAtAll) {
  list->newPlaylist();
  const int kills = killAtEveryStatement("group add", [&](bool done) {
    const int members = count("select * from playlistmem");
    if (done) {
      EXPECT_EQ(members, kTracks);
    } else {
      EXPECT_TRUE(members == 0 || members == kTracks) << members << " of " << kTracks;
    }
  });
  EXPECT_GE(kills, kTracks);
}

TEST_F(KillSavesTest, ADeletedPlaylistGoesWithAllItsMembers) {
  list->newPlaylist();
  ArrayMediaInfo album;
  media.queryMusicArray("order by _id", &album);
  ASSERT_EQ(list->insertToPlaylist(playlistIdOf(media, "Playlist1"), album), kTracks);
  const int kills = killAtEveryStatement("playlist delete", [&](bool done) {
    const int playlists = count("select * from playlist");
    const int members = count("select * from playlistmem");
    if (done) {
      EXPECT_EQ(playlists, 0);
    }
    EXPECT_TRUE((playlists == 1 && members == kTracks) || (playlists == 0 && members == 0))
        << playlists << " playlists, " << members << " members";
  });
  EXPECT_GE(kills, 2);
}

TEST_F(KillSavesTest, AnImportedPlaylistIsStoredWholeOrNotAtAll) {
  std::string m3u;
  for (int i = 1; i <= kTracks; ++i) m3u += "Album/" + std::to_string(i) + ".flac\r\n";
  writeFile("/mnt/firstsd/Mix.m3u", m3u);
  const int kills = killAtEveryStatement("m3u import", [&](bool done) {
    const int playlists = count("select * from playlist where name='Mix'");
    const int members = count("select * from playlistmem");
    if (done) {
      EXPECT_EQ(playlists, 1);
    }
    EXPECT_TRUE((playlists == 1 && members == kTracks) || (playlists == 0 && members == 0))
        << playlists << " playlists, " << members << " members";
  });
  EXPECT_GE(kills, kTracks);
}

// What a start finds of the playing list: its tracks by id, the current track's id and the
// order, as the restore gives them back.
std::string restoredList(mediaprovider& media) {
  SettingProvider settings;
  settings.initialize();
  DevicePlaylistHost host(nullptr, &settings);
  Playlist list(&host, &media);
  list.cursorInit();
  std::string text;
  for (int i = 0; i < list.getCount(); ++i) text += std::to_string(list.getItem(i)->id) + " ";
  const mediainfo* current = list.getPlayingItem();
  text += "current " + std::to_string(current != nullptr ? current->id : 0);
  text += " order " + std::to_string(list.mOrderBy);
  settings.uninitialize();
  return text;
}

// The playing list saved at power-off (and while it plays), with its track and order in
// the settings database: a start after a kill at any statement finds the old list with its
// track or the new one with its own, never the new list with the old track. Also from a
// database of an older player, which kept the track in the settings database alone.
TEST_F(KillSavesTest, APlayingListIsSavedWholeWithItsTrackOrTheOldOneStays) {
  const std::string old = "1 2 current 2 order 5";
  const std::string saved = "3 4 5 current 4 order 6";
  for (const bool olderDatabase : {false, true}) {
    SCOPED_TRACE(olderDatabase ? "an older database" : "a database of this player");
    {  // the list saved before: rows 1 and 2, the second one playing
      SettingProvider settings;
      settings.initialize();
      DevicePlaylistHost settingsHost(nullptr, &settings);
      Playlist before(&settingsHost, &media);
      ArrayMediaInfo tracks;
      media.queryMusicArray("where _id<=2 order by _id", &tracks);
      before.addArrayItem(tracks);
      before.moveToPosition(1);
      before.mOrderBy = 5;
      before.savePlayintList();
      settings.uninitialize();
    }
    if (olderDatabase) media.querySqlCursor("drop table playingstate", nullptr);
    ASSERT_EQ(restoredList(media), old);
    const int kills = killAtEveryStatement("playing list", [&](bool done) {
      const std::string list = restoredList(media);
      if (done) {
        EXPECT_EQ(list, saved);
      } else {
        EXPECT_TRUE(list == old || list == saved) << list;
      }
    });
    EXPECT_GE(kills, 6);
    fs::remove_all(hostPath("/data.before"));
  }
}

// The settings database's first start: its rows and presets all, or nothing (the next
// start then makes them), never a part that the next start would take for whole.
TEST_F(KillSavesTest, TheSettingsDefaultsAreStoredWholeOrNotAtAll) {
  const std::string file = hostPath("/data/zeliosetting.db");
  auto rowsOf = [&](const char* table) {
    sqlite3* db = nullptr;
    int count = 0;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* statement = nullptr;
      // Appended rather than operator+: GCC 12 at -O2 warns falsely (-Warray-bounds) there.
      std::string sql = "select count(*) from ";
      sql += table;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW) {
        count = sqlite3_column_int(statement, 0);
      }
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
  };
  constexpr int kRows = 18 + 2;  // the first databases' rows and the two of ReplayGain
  const int kills = killAtEveryStatement("settings defaults", [&](bool done) {
    const int settings = rowsOf("settings");
    const int presets = rowsOf("eqdata");
    if (done) {
      EXPECT_EQ(settings, kRows);
    }
    EXPECT_TRUE((settings == 0 && presets == 0) || (settings == kRows && presets == 6))
        << settings << " settings, " << presets << " presets";
  });
  EXPECT_GE(kills, 18);
}

}  // namespace
}  // namespace zelio
