#include "PlayerFixture.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

#include "player/shell/Player.h"
#include "SurfaceEngine.h"
#include "player/library/mediaprovider.h"
#include "player/screens/messageView.h"
#include "player/screens/playingView.h"
#include "player/playback/playlist.h"
#include "view/Button.h"
#include "party/DeviceRoot.h"
#include "party/MessageQueue.h"
#include "party/Session.h"
#include "party/TimingTask.h"
#include "util/Point.h"
#include "view/View.h"

namespace fs = std::filesystem;

extern char** environ;

namespace zelio::test {

namespace {

using Clock = std::chrono::steady_clock;

// The card slots as the simulator links them: mmcblkN on its controller.
struct Slot {
  const char* controller;
  int number;
};
constexpr Slot kSlots[] = {{"10214000", 1}, {"10218000", 2}};

std::vector<fs::path> slotLinks(const std::string& root, int slot) {
  const Slot& card = kSlots[slot - 1];
  const std::string node = "mmcblk" + std::to_string(card.number) + "p1";
  return {root + "/dev/block/" + node,
          root + "/dev/block/platform/" + card.controller + ".rksdmmc/" + node};
}

// Instead of ending the process, a power-off request is written down.
constexpr const char* kRebootStub =
    "#!/bin/sh\n"
    "# in-process tests: record the request; the test process must live on\n"
    "/bin/mkdir -p \"$ZELIO_ROOT/sim\"\n"
    "printf '%s\\n' \"${*:-reboot}\" >>\"$ZELIO_ROOT/sim/power-requests\"\n"
    "exit 0\n";

// The session's key task turns raw key words into presses, repeats and releases; without
// the session's threads the fixture registers it once per process and runs it in step().
void registerKeyTask() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  KeyTimingTask& task = gSession.mKeyTask;
  task.setElapse(5);
  task.setStatus(TIMINGTASK_STAUS_RUNING);
  task.setDispatcher(
      [](uint32_t keyCode, uint32_t flags) { gSession.dispatchKeycode(keyCode, flags); });
  gSession.mTaskManger.add(&task);
}

// The device manager keeps its poll task on a manager until it is destroyed itself, and
// gPlayer may outlive the session at exit; this manager lives as long as the process.
TimingTaskManger& devicePollManager() {
  static TimingTaskManger* manager = new TimingTaskManger();
  return *manager;
}

// `cp -a`: the image holds FIFOs and sockets, which std::filesystem does not copy.
int copyTree(const std::string& from, const std::string& to) {
  char cp[] = "/bin/cp";
  char archive[] = "-a";
  std::string source = from;
  std::string target = to;
  char* argv[] = {cp, archive, source.data(), target.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, cp, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// An invisible view at the bottom of the z-order that ends a pump pass: when its
// notification is handled everything queued before it was handled too. Inside a message
// dialog's nested loop it answers the dialog instead.
class PlayerTest::Probe : public View {
 public:
  Probe() : View(nullptr, nullptr, &kNoArea, 0, VIEW_SHOW_HIDE) {}

  // At most one notification is queued: a pass ends at the first.
  void post() {
    if (mPending) return;
    mPending = true;
    gMessageQueue.post(this, VM_NOTIFY, 0, 0);
  }

  int onNotify(View*, uint32_t, uint32_t) override {
    mPending = false;
    MessageView* dialog = gPlayer.mMessageView;
    if (gPlayer.messageViesShow && dialog != nullptr) {
      // Dialogs are told apart by handle: the next one is often allocated where the last
      // was freed, so an address alone would take it for the one answered already.
      if (dialog->handle() != mAnsweredHandle) {
        mAnsweredHandle = dialog->handle();
        mAnsweredAt = Clock::now();
        int answer = VIEW_ID_NO;
        if (mAnswers.empty()) {
          ADD_FAILURE() << "a message dialog opened without an answer from answerDialogs()";
        } else {
          answer = mAnswers.front();
          mAnswers.pop_front();
        }
        ++mAnsweredCount;
        Button* button = dialog->mButton[answer == VIEW_ID_YES ? 0 : 1];
        if (button != nullptr) {
          const Point middle((button->mRect.left + button->mRect.right) / 2,
                             (button->mRect.top + button->mRect.bottom) / 2);
          gSession.dispatchTouch(middle, true);
          gSession.dispatchTouch(middle, false);
        } else {
          dialog->onCommand(static_cast<uint32_t>(answer), 0, nullptr);
        }
      } else if (Clock::now() - mAnsweredAt > kDialogDeadline) {
        // The nested loop has no deadline of its own: end it, so that the test fails
        // instead of hanging.
        ADD_FAILURE() << "the message dialog's loop did not end after its answer";
        mAnsweredAt = Clock::now();
        gMessageQueue.post(nullptr, VM_QUIT, VIEW_ID_NO, 0);
      }
      post();  // again once the dialog's loop has ended
      return 0;
    }
    gMessageQueue.post(nullptr, VM_QUIT, 0, 0);
    return 0;
  }

  std::deque<int> mAnswers;
  int mAnsweredCount = 0;

 private:
  static inline const Rect kNoArea{0, 0, 0, 0};
  static constexpr std::chrono::seconds kDialogDeadline{10};
  uint32_t mAnsweredHandle = 0;  // 0 is no view's handle
  Clock::time_point mAnsweredAt;
  bool mPending = false;
};

PlayerTest::PlayerTest() = default;
PlayerTest::~PlayerTest() = default;

void PlayerTest::SetUp() {
  const char* image = std::getenv("ZELIO_TEST_IMAGE");
  ASSERT_NE(image, nullptr) << "ZELIO_TEST_IMAGE names the device image";
  mRoot = mTemp.path() + "/root";
  ASSERT_EQ(copyTree(image, mRoot), 0) << "copying the image " << image;
  std::error_code code;
  {
    const std::string reboot = mRoot + "/system/bin/reboot";
    fs::remove(reboot, code);
    std::ofstream(reboot) << kRebootStub;
    ::chmod(reboot.c_str(), 0755);
  }
  // Playback keeps time without a sound device unless a test asks for another sink.
  setenv("ZELIO_AUDIO_SINK", "null", 0);
  mPreviousRoot = deviceRoot();
  setDeviceRoot(mRoot);
  gMessageQueue.clear();
  registerKeyTask();
  mProbe = std::make_unique<Probe>();
  gSession.mViewZAxis.moveToBottommest(mProbe.get());
}

void PlayerTest::TearDown() {
  if (!mProbe) return;  // SetUp failed before touching the player
  if (mStarted) {
    pumpUntilIdle(2000);
    gPlayer.shutDownForTest();
    mStarted = false;
  }
  if (gSessionLocal.isScreenBlank()) gSessionLocal.setScreenBlank(false);
  gPlayer.mNote.unintialize();
  mProbe.reset();
  gMessageQueue.clear();
  setDeviceRoot(mPreviousRoot);
}

void PlayerTest::setNote(const char* name, int value) {
  if (!mStarted) gPlayer.mNote.initialize();
  gPlayer.setNoteVariable(name, value);
}

int PlayerTest::note(const char* name, int fallback) {
  if (!mStarted) gPlayer.mNote.initialize();
  int value = fallback;
  return gPlayer.getNoteVariable(name, value) != 0 ? value : fallback;
}

std::string PlayerTest::cardFolder(int slot) const {
  return mTemp.path() + "/card" + std::to_string(slot);
}

std::string PlayerTest::insertCard(int slot) {
  const std::string folder = cardFolder(slot);
  std::error_code code;
  fs::create_directories(folder, code);
  for (const fs::path& link : slotLinks(mRoot, slot)) {
    fs::create_directories(link.parent_path(), code);
    fs::remove(link, code);
    fs::create_directory_symlink(folder, link, code);
    EXPECT_FALSE(code) << "linking " << link << ": " << code.message();
  }
  return folder;
}

void PlayerTest::removeCard(int slot) {
  std::error_code code;
  for (const fs::path& link : slotLinks(mRoot, slot)) fs::remove(link, code);
}

void PlayerTest::writeCardFile(int slot, const std::string& relativePath,
                               const std::string& content) {
  writeHostFile(cardFolder(slot) + "/" + relativePath, content);
}

void PlayerTest::start() {
  if (!mProbe) return;  // SetUp failed
  gPlayer.mDeviceManager.setTimingTaskManger(&devicePollManager());
  gPlayer.startUp(false);
  mStarted = true;
}

void PlayerTest::startOnNowPlaying() {
  if (note("system_language_id") < 0) setNote("system_language_id", 0);
  start();
  ASSERT_TRUE(pumpUntilIdle());
  ASSERT_EQ(gSession.mViewZAxis.findToppestFullView(), gPlayer.mPlayingView);
}

void PlayerTest::restart() {
  if (mStarted) {
    pumpUntilIdle(2000);
    gPlayer.shutDownForTest();
    mStarted = false;
  }
  gMessageQueue.clear();
  start();
}

void PlayerTest::touch(int x, int y, bool pressed) { gSession.dispatchTouch(Point(x, y), pressed); }

void PlayerTest::tap(int x, int y) {
  touch(x, y, true);
  pumpFor(60);
  touch(x, y, false);
}

void PlayerTest::drag(int x1, int y1, int x2, int y2, int steps) {
  touch(x1, y1, true);
  pumpFor(20);
  for (int i = 1; i <= steps; ++i) {
    touch(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps, true);
    pumpFor(20);
  }
  touch(x2, y2, false);
}

void PlayerTest::keyEvent(uint32_t keyCode, uint32_t flags) {
  gSession.dispatchKeycode(keyCode, flags);
}

void PlayerTest::key(uint32_t keyCode) {
  keyEvent(keyCode, 1);
  keyEvent(keyCode, 0);
}

void PlayerTest::holdKey(uint32_t keyCode, int holdMs) {
  gSession.mKeyTask.push(keyCode + KeyTimingTask::kKeyPressed);
  pumpFor(holdMs);
  gSession.mKeyTask.push(keyCode);
  pumpFor(20);
  pumpUntilIdle();
}

void PlayerTest::deviceEvent(uint32_t code, uint32_t value) {
  gMessageQueue.post(nullptr, VM_SYSDEVICECHANGE, code, value);
}

void PlayerTest::answerDialogs(const std::vector<int>& answers) {
  mProbe->mAnswers.insert(mProbe->mAnswers.end(), answers.begin(), answers.end());
}

int PlayerTest::dialogsAnswered() const { return mProbe->mAnsweredCount; }

int PlayerTest::messageView(int textId, uint32_t style) {
  mProbe->post();
  return gPlayer.messageView(nullptr, textId, style);
}

void PlayerTest::scanCard(int slot) {
  gmediaprovider.externVolumeScanner(slot == 1 ? "/mnt/firstsd" : "/mnt/external_sd");
  gmediaprovider.waitForScanners();
  EXPECT_TRUE(pumpUntilIdle());
}

int PlayerTest::loadLibrary(int playIndex) {
  ArrayMediaInfo library;
  gmediaprovider.queryMusicArray("order by path", &library);
  gPlaylist->clearAllSong();
  gPlaylist->addArrayItem(library);
  if (playIndex >= 0 && playIndex < gPlaylist->getCount()) {
    gPlaylist->moveToPosition(playIndex);
    gPlaylist->startPlay();
  }
  return gPlaylist->getCount();
}

bool PlayerTest::step() {
  if (!mProbe) return true;  // SetUp failed
  ViewZAxis& zAxis = gSession.mViewZAxis;
  const bool drawPending = zAxis.isExistInvalidateView() != 0 && !gSessionLocal.isScreenBlank();
  const bool idle = gMessageQueue.count() == 0 && !drawPending;
  if (!idle) {
    mProbe->post();
    gPlayer.messageAndRenderLoop(nullptr);
  }
  gSession.timerTimerProc();
  gSession.mTaskManger.timingProcess();
  devicePollManager().timingProcess();
  return idle;
}

bool PlayerTest::pumpUntilIdle(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    if (step() && gMessageQueue.count() == 0) return true;
  }
  return false;
}

bool PlayerTest::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    if (done()) return true;
    if (step()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

void PlayerTest::pumpFor(int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    if (step()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

uint32_t PlayerTest::pixel(int x, int y) {
  return gSurfaceEngine.getFrame()[static_cast<size_t>(y) * SurfaceEngine::kScreenWidth + x];
}

std::vector<uint32_t> PlayerTest::frame() {
  const uint32_t* pixels = gSurfaceEngine.getFrame();
  return {pixels, pixels + SurfaceEngine::kScreenWidth * SurfaceEngine::kScreenHeight};
}

std::string PlayerTest::powerRequests() const { return readFile("/sim/power-requests"); }

void PlayerTest::writeFile(const std::string& devicePath, const std::string& content) const {
  writeHostFile(hostPath(devicePath), content);
}

std::string PlayerTest::readFile(const std::string& devicePath) const {
  return readHostFile(hostPath(devicePath));
}

}  // namespace zelio::test
