// Bad input to the media engine: broken, short, empty, missing and disappearing files,
// seeks past the end and very long paths. Each is logged and answered with a result.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "DeviceRootFixture.h"
#include "EngineTestSupport.h"
#include "LogCapture.h"

namespace omxal::test {
namespace {

namespace fs = std::filesystem;
using zelio::test::LogCapture;
using zelio::test::TempDir;

// GoogleTest builds a new fixture object for each test and each parameter value, so every case
// works with its own mDir.
class RobustnessTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return mDir.path() + "/" + name; }
  // The stream is a temporary that closes at the end of the statement, so the bytes are flushed
  // before a player opens the path. Existing content is replaced, and an empty vector leaves a
  // file of zero bytes.
  void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  TempDir mDir;
};

enum class Expect { kFails, kPlaysToTheEnd };

// The name picks the branch that builds the file and also goes into the file name and the test
// name. A new entry needs its own branch in the test body, or no file is written and it repeats
// the vanished case.
struct BadFile {
  const char* name;
  Expect expect;
};

// The parameter comes in through WithParamInterface because RobustnessTest already derives from
// ::testing::Test; TestWithParam would add a second Test base.
class BadFileTest : public RobustnessTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFileTest, IsLoggedAndAnsweredWithAResult) {
  const BadFile& c = GetParam();
  const std::string good = file("good.flac");
  makeAudio(good, "sine=frequency=440:duration=2", {"-ac", "2"});
  const std::vector<uint8_t> goodBytes = readBytes(good);
  std::string path = file(std::string("bad-") + c.name + ".flac");
  const std::string name = c.name;
  if (name == "random") {
    // The fixed seed gives the same 40000 bytes on every run, so a failure can be repeated.
    std::mt19937 random(11);
    std::vector<uint8_t> bytes(40000);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    writeBytes(path, bytes);
  } else if (name == "garbled-header") {
    std::vector<uint8_t> bytes = goodBytes;
    // Starting at 4 keeps the "fLaC" marker, so the file still looks like FLAC while the metadata
    // after it is damaged. XOR with a nonzero value changes every byte from 4 to 199, and the
    // encoded tone must be at least 200 bytes long.
    for (size_t i = 4; i < 200; ++i) bytes[i] ^= 0x5A;
    writeBytes(path, bytes);
  } else if (name == "truncated") {
    // The first half keeps the header intact, so realize succeeds and the missing audio only shows
    // during playback, which must still reach the end event.
    writeBytes(path,
               std::vector<uint8_t>(goodBytes.begin(), goodBytes.begin() + goodBytes.size() / 2));
  } else if (name == "zero-length") {
    writeBytes(path, {});
  } else if (name == "vanished") {
    // Nothing is created here; path is reassigned so that the log check below looks for the name
    // the player was given.
    path = file("gone.flac");
  } else if (name == "directory") {
    fs::create_directory(path);
  }

  SinkEnvironment env("null", "unpaced");
  // Capturing starts before the player exists, so messages from opening the file are included.
  LogCapture log;
  TestPlayer p(path);
  const XAresult result = p.realize();
  if (c.expect == Expect::kFails) {
    EXPECT_NE(result, XA_RESULT_SUCCESS);
    EXPECT_TRUE(log.contains(path)) << "the failure names the file";
    // A player whose realize failed still answers calls, refusing them with a result code.
    EXPECT_EQ(p.player()->setPlayState(XA_PLAYSTATE_PLAYING), XA_RESULT_PRECONDITIONS_VIOLATED);
    XAmillisecond ms = 0;
    EXPECT_EQ(p.player()->getDuration(&ms), XA_RESULT_PRECONDITIONS_VIOLATED);
  } else {
    ASSERT_EQ(result, XA_RESULT_SUCCESS);
    p.play();
    ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND, 1, 5000));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest,
                         ::testing::Values(BadFile{"random", Expect::kFails},
                                           BadFile{"garbled-header", Expect::kFails},
                                           BadFile{"truncated", Expect::kPlaysToTheEnd},
                                           BadFile{"zero-length", Expect::kFails},
                                           BadFile{"vanished", Expect::kFails},
                                           BadFile{"directory", Expect::kFails}),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "garbled-header" becomes "garbled_header".
                           std::string n = info.param.name;
                           for (char& ch : n) ch = ch == '-' ? '_' : ch;
                           return n;
                         });

// The vanished case above accepts any failure; this one pins the exact code.
TEST_F(RobustnessTest, MissingFileIsContentNotFound) {
  SinkEnvironment env("null", "unpaced");
  TestPlayer p(file("nothing-here.mp3"));
  EXPECT_EQ(p.realize(), XA_RESULT_CONTENT_NOT_FOUND);
}

struct Change {
  const char* name;
  bool remove;  // else the file is cut to nothing
};

class ChangedWhilePlaying : public RobustnessTest, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangedWhilePlaying, TheTrackEndsWithoutAHang) {
  const std::string path = file("long.flac");
  makeAudio(path, "sine=frequency=440:duration=30", {"-ac", "2"});
  SinkEnvironment env("null", "20");
  TestPlayer p(path);
  ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
  p.play();
  // Playback gets a moment to start, and the 30 second tone leaves plenty unplayed when the file
  // changes.
  sleepMs(100);
  if (GetParam().remove) {
    ASSERT_EQ(unlink(path.c_str()), 0);
  } else {
    // Truncating acts on the file itself, so a descriptor that is already open sees the new length
    // of zero too.
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
  }
  // A removed file stays readable while open and plays out; a cut one ends early.
  ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND, 1, 5000));
  // Seeking back into a file that is gone answers and ends again.
  EXPECT_EQ(p.seek()->setPosition(1000, 0), XA_RESULT_SUCCESS);
  // The count is 2 because the end reached before the seek is still among the recorded events.
  ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND, 2, 5000));
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedWhilePlaying,
                         ::testing::Values(Change{"removed", true}, Change{"cut", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RobustnessTest, SeekPastTheEndEndsTheTrack) {
  const std::string path = file("tone.flac");
  makeAudio(path, "sine=frequency=440:duration=10", {"-ac", "2"});
  SinkEnvironment env("null", "1");
  LogCapture log;
  TestPlayer p(path);
  ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
  p.play();
  sleepMs(50);
  ASSERT_EQ(p.seek()->setPosition(60000, 0), XA_RESULT_SUCCESS);
  EXPECT_TRUE(log.contains("past the end"));
  // The 60000 ms target is held to the track's 10000 ms, both right after the seek and once the
  // end is reported.
  EXPECT_EQ(p.position(), 10000u);
  ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND, 1, 2000));
  EXPECT_EQ(p.position(), 10000u);
  // Exactly one recorded event shows that the seek and the end of the track did not each report an
  // end.
  EXPECT_EQ(p.events().list().size(), 1u);
}

TEST_F(RobustnessTest, LongPathsArePlayedOrRefused) {
  // A real file at a path of 780 bytes (folders of 200-byte names) plays; a missing one of
  // the same length is refused with a log line.
  std::string dir = mDir.path();
  // Each round adds 201 bytes, a slash and 200 letters, and 30 stay free for the file name. From a
  // 20-byte temporary path the length goes 221, 422, 623 and stops, as 623 + 231 exceeds 780. The
  // file name then takes 156 bytes; it stays between 30 and 230, under the usual limit of 255 for
  // one name.
  while (dir.size() + 201 + 30 < 780) {
    dir += "/" + std::string(200, 'd');
    fs::create_directory(dir);
  }
  std::string path = dir + "/";
  path += std::string(780 - path.size() - 5, 'f') + ".flac";
  ASSERT_EQ(path.size(), 780u);
  makeAudio(path, "sine=frequency=440:duration=0.5", {"-ac", "2"});
  SinkEnvironment env("null", "unpaced");
  {
    TestPlayer p(path);
    ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
    p.play();
    EXPECT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
  }
  std::string missing = path;
  // Index size - 7 is the last but one 'f' before ".flac", so the length and folder stay the same
  // and only the name differs.
  missing[missing.size() - 7] = 'x';
  LogCapture log;
  TestPlayer p(missing);
  EXPECT_EQ(p.realize(), XA_RESULT_CONTENT_NOT_FOUND);
  EXPECT_TRUE(log.contains("cannot open"));
}

TEST_F(RobustnessTest, BadCallsAreRefused) {
  EngineInterface* engine = nullptr;
  ASSERT_EQ(createEngine(&engine, 0, nullptr, 0, nullptr, nullptr), XA_RESULT_SUCCESS);
  PlayerInterface* player = nullptr;
  XADataLocator_URI uri = {XA_DATALOCATOR_URI, reinterpret_cast<const XAchar*>("/x.flac")};
  XADataSource source = {&uri, nullptr};
  // The arguments are the same as in the successful call below; only the engine's unrealized state
  // makes this one fail.
  EXPECT_EQ(engine->createMediaPlayer(&player, &source, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      0, nullptr, nullptr),
            XA_RESULT_PRECONDITIONS_VIOLATED);
  ASSERT_EQ(engine->realize(XA_BOOLEAN_FALSE), XA_RESULT_SUCCESS);
  XADataLocator_URI empty = {XA_DATALOCATOR_URI, reinterpret_cast<const XAchar*>("")};
  XADataSource emptySource = {&empty, nullptr};
  EXPECT_EQ(engine->createMediaPlayer(&player, &emptySource, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, 0, nullptr, nullptr),
            XA_RESULT_PARAMETER_INVALID);
  ASSERT_EQ(engine->createMediaPlayer(&player, &source, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      0, nullptr, nullptr),
            XA_RESULT_SUCCESS);
  // The player is not realized yet, but bad arguments still give PARAMETER_INVALID, so they are
  // judged ahead of the state.
  EXPECT_EQ(player->setBandLevel(10, 3), XA_RESULT_PARAMETER_INVALID);
  EXPECT_EQ(player->selectChannel(2), XA_RESULT_PARAMETER_INVALID);
  EXPECT_EQ(player->setPlayState(7), XA_RESULT_PARAMETER_INVALID);
  EXPECT_EQ(player->gaplessPlay("/x.flac"), XA_RESULT_PRECONDITIONS_VIOLATED);
  SeekInterface* seek = nullptr;
  EXPECT_EQ(player->getInterface(XA_IID_SEEK, &seek), XA_RESULT_PRECONDITIONS_VIOLATED);
  EXPECT_EQ(player->getInterface(XA_IID_NULL, &seek), XA_RESULT_FEATURE_UNSUPPORTED);
  player->destroy();
  engine->destroy();
}

// Destroying a player from inside its own callback must neither hang nor crash.
TEST_F(RobustnessTest, DestroyFromTheCallback) {
  const std::string path = file("short.wav");
  makeAudio(path, "sine=frequency=440:duration=0.2");
  SinkEnvironment env("null", "unpaced");
  EngineInterface* engine = nullptr;
  ASSERT_EQ(createEngine(&engine, 0, nullptr, 0, nullptr, nullptr), XA_RESULT_SUCCESS);
  ASSERT_EQ(engine->realize(XA_BOOLEAN_FALSE), XA_RESULT_SUCCESS);
  XADataLocator_URI uri = {XA_DATALOCATOR_URI, reinterpret_cast<const XAchar*>(path.c_str())};
  XADataSource source = {&uri, nullptr};
  PlayerInterface* player = nullptr;
  ASSERT_EQ(engine->createMediaPlayer(&player, &source, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      0, nullptr, nullptr),
            XA_RESULT_SUCCESS);
  ASSERT_EQ(player->realize(XA_BOOLEAN_FALSE), XA_RESULT_SUCCESS);
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    bool destroyed = false;
  } state;
  player->registerCallback(
      [](PlayerInterface* caller, void* context, XAuint32) {
        auto* s = static_cast<State*>(context);
        // The flag is set only after destroy returns, so a hang inside it shows up as a timeout of
        // the wait below.
        caller->destroy();
        std::lock_guard<std::mutex> lock(s->mutex);
        s->destroyed = true;
        // Notifying under the lock keeps the waiting test from moving on while the condition
        // variable is still in use.
        s->done.notify_all();
      },
      &state);
  // Only the end event is let through, since the callback destroys its player and must not run for
  // an earlier event.
  player->setCallbackEventsMask(XA_PLAYEVENT_HEADATEND);
  player->setPlayState(XA_PLAYSTATE_PLAYING);
  std::unique_lock<std::mutex> lock(state.mutex);
  // The predicate also covers a callback that finished before this wait began. From here on the
  // player pointer is dead, and only the engine is left to destroy.
  EXPECT_TRUE(state.done.wait_for(lock, std::chrono::seconds(5), [&] { return state.destroyed; }));
  lock.unlock();
  sleepMs(50);  // let the detached threads finish
  engine->destroy();
}

}  // namespace
}  // namespace omxal::test
