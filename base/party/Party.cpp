/*
 * Runs the application's main thread: it takes messages from the queue, hands them to their target
 * views and draws the view stack when something was invalidated. Scene switches are played from
 * captured textures, either as a timed animation inside renderFrame() or as a drag that follows
 * the finger and suspends normal drawing until the touch ends. The session, surface engine and
 * queue are globals that Party only points to, and initializeSession() must prepare them before a
 * loop runs. Separate helpers start shell commands, adapting them when a device root is set, and
 * serve mounting.
 */
#include "party/Party.h"

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "party/MessageQueue.h"
#include "party/Session.h"
#include "view/View.h"
#include "view/ViewZAxis.h"

extern char** environ;

namespace zelio {

namespace {

// Set by the constructor, and cleared by the destructor only if it still points to the object
// being destroyed.
Party* gApplication = nullptr;

// Gesture flag of a touch-up that cancels the fling speed.
constexpr uint32_t kNoSpeedFlag = 0x20000000;
// A drag switch flips to a neighbour beyond this distance even without speed.
constexpr int kDragFlipDistance = 96;
constexpr int kScreenWidth = SurfaceEngine::kScreenWidth;
// Characters of shell output kept by callShell(command, output).
constexpr int kShellOutputLimit = 127;
// With the terminator this gives fgets() a buffer of 127 bytes, so a longer line arrives in pieces
// that are counted separately.
constexpr int kShellLineChars = 126;

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A redirection target is an absolute device path; under a device root the shell must
// write below the root instead. The null device is the same everywhere.
std::string rootRedirections(const std::string& command, const std::string& root) {
  std::string result;
  result.reserve(command.size() + root.size() * 2);
  // Holds the quote character while inside quoted text, where a '>' is plain data and must not be
  // rewritten.
  char quote = 0;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    result += c;
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (c != '>') continue;
    if (i + 1 < command.size() && command[i + 1] == '>') result += command[++i];
    size_t j = i + 1;
    while (j < command.size() && (command[j] == ' ' || command[j] == '\t')) ++j;
    // With root "/r", "echo 1 > /sys/x" becomes "echo 1 > /r/sys/x". Relative targets and forms
    // such as "2>&1" don't start with a slash and stay as they are.
    if (j < command.size() && command[j] == '/' && command.compare(j, 9, "/dev/null") != 0) {
      result.append(command, i + 1, j - i - 1);
      result += root;
      // Resumes just before the slash, so the next round copies the path itself after the root.
      i = j - 1;
    }
  }
  return result;
}

// The environment of a shell under a device root: only the image's programs on PATH,
// the root passed on and the player's pid for the stand-ins that end the player.
std::vector<std::string> rootEnvironment(const std::string& root) {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view item(*entry);
    // Inherited values of these three are dropped so that each name occurs once, with the value
    // appended below.
    if (item.starts_with("PATH=") || item.starts_with("ZELIO_ROOT=") ||
        item.starts_with("ZELIO_PLAYER_PID=")) {
      continue;
    }
    env.emplace_back(item);
  }
  env.push_back("PATH=" + root + "/system/bin");
  env.push_back("ZELIO_ROOT=" + root);
  env.push_back("ZELIO_PLAYER_PID=" + std::to_string(getpid()));
  return env;
}

// Starts "/bin/sh -c command" (standard output into outFd when it is not -1). Returns the
// child's pid, or -1 with errno set.
pid_t spawnShell(const char* command, int outFd) {
  const std::string& root = deviceRoot();
  std::string text = root.empty() ? std::string(command) : rootRedirections(command, root);
  // envp holds pointers into the strings of env, so env must be complete before they are taken and
  // must live until posix_spawn() returns.
  std::vector<std::string> env;
  std::vector<char*> envp;
  char** envArg = environ;
  if (!root.empty()) {
    env = rootEnvironment(root);
    for (std::string& item : env) envp.push_back(item.data());
    envp.push_back(nullptr);
    envArg = envp.data();
  }
  char shell[] = "/bin/sh";
  char option[] = "-c";
  char* argv[] = {shell, option, text.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate made on standard output stays open across the exec, even though the pipe's own
  // descriptors are close-on-exec.
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, shell, &actions, nullptr, argv, envArg);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn() returns its error code instead of setting errno, and the callers print errno.
  if (error != 0) {
    errno = error;
    return -1;
  }
  return pid;
}

// Reaps the child and leaves the raw wait status in status. A signal that interrupts the wait only
// restarts it.
int waitChild(pid_t pid, int& status) {
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return 0;
}

// Quotes an argument for the shell when it holds anything but plain path characters, so
// a device or folder name can never add commands.
std::string shellArgument(const char* text) {
  std::string value = text != nullptr ? text : "";
  // An empty or null argument is not plain, so it becomes '' and keeps its place on the command
  // line.
  bool plain = !value.empty();
  for (char c : value) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::strchr("/._-+,:=@%", c) != nullptr;
    if (!ok) plain = false;
  }
  if (plain) return value;
  std::string quoted = "'";
  for (char c : value) {
    if (c == '\'') {
      // A single quote can't be escaped inside single quotes, so the quoted part is closed, an
      // escaped quote added and the part reopened: a'b becomes 'a'\''b'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += "'";
  return quoted;
}

bool contains(const CString& text, const char* tag) { return text.Find(tag, 0) >= 0; }

int writePowerFile(const char* devicePath, const char* name) {
  FilePtr file(fopen(rootPath(devicePath).c_str(), "w"));
  if (!file) {
    ZLOGE("Can't %s", devicePath);
    return -1;
  }
  const char* text = name != nullptr ? name : "";
  // The terminating zero is written too, so a null name writes a single zero byte. The buffered
  // text reaches the file when FilePtr closes it on return.
  fwrite(text, 1, std::strlen(text) + 1, file.get());
  return 0;
}

}  // namespace

Party::Party()
    : mSession(&gSession),
      mSessionLocal(&gSessionLocal),
      mSurfaceEngine(&gSurfaceEngine),
      mMessageQueue(&gMessageQueue) {
  gApplication = this;
}

Party::~Party() {
  if (gApplication == this) gApplication = nullptr;
}

Party* Party::application() { return gApplication; }

int Party::initialize() {
  initializeSession();
  // Started last, so the session's threads find the engine, the note store and the queue already
  // set up.
  gSession.start();
  return 0;
}

int Party::initializeSession() {
  gSession.initialize(this);
  gSessionLocal.initialize(this);
  gSurfaceEngine.initialize();
  // The result is not checked: start-up goes on without a usable store, and getNoteVariable() then
  // returns 0.
  mNote.initialize();
  mSession = &gSession;
  mSessionLocal = &gSessionLocal;
  mSurfaceEngine = &gSurfaceEngine;
  mMessageQueue = &gMessageQueue;
  // Records the calling thread in the queue, so this must run on the thread that will later take
  // the messages.
  gMessageQueue.mCustomerThreadId = pthread_self();
  return 0;
}

int Party::messageLoop() {
  Message message;
  while (mMessageQueue->get(message) > 0) {
    mProcessingMsg = message;
    dispatchMessage(message);
  }
  return 0;
}

int Party::messageAndRenderLoop(View* modelView) {
  ViewZAxis& zAxis = mSession->mViewZAxis;
  for (;;) {
    Message message;
    // Takes at most one message per round, so a frame can be drawn between two messages of a
    // burst.
    const bool took = mMessageQueue->peek(message, true) > 0;
    if (took) {
      mProcessingMsg = message;
      // Tested before the modal filter, so a quit also ends a modal loop. It ends only the loop
      // that took it.
      if (message.mId == VM_QUIT) return static_cast<int>(message.mParameter1);
      if (modelView == nullptr || isModelViewMessage(message, modelView) != 0) {
        dispatchMessage(message);
      }
    }
    // During a drag, sceneSwitchRender() puts its own frames on screen, and a normal frame here
    // would overwrite them. Nothing is drawn while the screen is blank either.
    if (mDragSceneSwitchType == 0 && !mSessionLocal->isScreenBlank() &&
        zAxis.isExistInvalidateView() != 0) {
      renderFrame();
      continue;
    }
    // Sleeps 5 ms only when there was neither a message nor a frame, so an idle loop doesn't spin
    // and queued messages are not delayed.
    if (!took) usleep(5000);
  }
}

int Party::isModelViewMessage(const Message& message, View* modelView) {
  const bool touch =
      message.mId == VM_TOUCHDOWN || message.mId == VM_TOUCHUP || message.mId == VM_TOUCHMOVE;
  // Only touches aimed at a view are filtered. Keys, timers, commands and touches without a target
  // pass through a modal loop.
  if (!touch || message.mView == nullptr) return 1;
  if (mSession->mViewZAxis.isSelfOrSub(message.mView, modelView) != 0) return 1;
  ZLOGI("isModelViewMessage888888################");
  return 0;
}

int Party::dispatchMessage(Message& message) {
  View* view = message.mView;
  // A view may be gone by the time its message is taken, so the pointer is looked up in the z-axis
  // before it is used.
  if (view == nullptr || mSession->mViewZAxis.isExist(view) == 0) {
    return defaultMessageProcess(message);
  }
  const uint32_t p1 = message.mParameter1;
  const uint32_t p2 = message.mParameter2;
  // The position is packed as two signed 16-bit halves, x low and y high: 0xFFF60014 gives x = 20
  // and y = -10. The cast keeps negative positions negative.
  const int x = static_cast<int16_t>(p1 & 0xFFFF);
  const int y = static_cast<int16_t>(p1 >> 16);
  switch (message.mId) {
    case VM_CREATE:
      return view->onCreate();
    case VM_DESTROY:
      return view->onDestroy();
    case VM_ACTIVATE:
      return view->onActivate();
    case VM_INACTIVATE:
      return view->onInactivate();
    case VM_PAINT:
      // Painting is not done by message: the loop draws invalidated views in renderFrame().
      return -1;
    case VM_TIMER:
      return view->onTimer(p1);
    case VM_KEYDOWN:
      ZLOGI("VM_KEYDOWN");
      return view->onKeyDown(p1, p2);
    case VM_KEYUP:
      return view->onKeyUp(p1, p2);
    case VM_KEY: {
      const int result = view->onKey(p1, p2);
      ZLOGI("result=%d", result);
      // Runs after the view's handler whatever it returned, so an override can act on keys
      // according to that result. The view's result is still what gets returned.
      defaultKeyProcess(p1, p2, result);
      return result;
    }
    case VM_TOUCHDOWN:
      return view->onTouchDown(x, y, p2);
    case VM_TOUCHUP:
      // While a drag is active, the touch goes to the switch whichever live view it was aimed at.
      return mDragSceneSwitchType != 0 ? sceneSwitchTouchUp(x, y, p2) : view->onTouchUp(x, y, p2);
    case VM_TOUCHMOVE:
      return mDragSceneSwitchType != 0 ? sceneSwitchTouchMove(x, y, p2)
                                       : view->onTouchMove(x, y, p2);
    case VM_COMMAND:
      return view->onCommand(p1 & 0xFFFF, p1 >> 16, View::fromParameter(p2));
    case VM_DELETE:
      return view->onDelete(View::fromParameter(p1), p2);
    case VM_NOTIFY:
      return view->onNotify(nullptr, p1, p2);
    case VM_DEVICECHANGE:
      return view->onDeviceChange(p1, p2);
    default:
      return view->onMessage(message.mId, p1, p2);
  }
}

int Party::defaultMessageProcess(Message&) { return -1; }
int Party::defaultKeyProcess(uint32_t, uint32_t, int) { return -1; }

int Party::wakeLock(const char* name) { return writePowerFile("/sys/power/wake_lock", name); }
int Party::wakeUnlock(const char* name) { return writePowerFile("/sys/power/wake_unlock", name); }

int Party::screenRender() {
  ViewZAxis& zAxis = mSession->mViewZAxis;
  // Cleared before drawing, so a view that invalidates itself while rendering still gets another
  // frame. A pending scene switch is not played here and waits for renderFrame().
  zAxis.clearExistInvalidateViewFlag();
  mSurfaceEngine->clear();
  zAxis.render();
  mSurfaceEngine->swapBuffer();
  return 0;
}

View* Party::getDropDownView() { return nullptr; }

int Party::getNoteVariable(const char* name, int& value) { return mNote.get(name, value); }
int Party::setNoteVariable(const char* name, int value) { return mNote.set(name, value); }

int Party::callShell(const char* command) {
  if (command == nullptr) return -1;
  ZLOGI("callShell: %s", command);
  int status = 0;
  const pid_t pid = spawnShell(command, -1);
  // Both failures leave errno set, which the message below prints.
  if (pid < 0 || waitChild(pid, status) < 0) {
    printf("callShell system error!  %s\n", std::strerror(errno));
    fflush(stdout);
    return -1;
  }
  printf("callShell exit status value = [0x%x]\n", status);
  int result = 0;
  if (WIFSIGNALED(status)) {
    printf("exit status = [%d]\n", WTERMSIG(status));
    result = -1;
  } else if (WEXITSTATUS(status) != 0) {
    printf("run shell script fail, script exit code: %d\n", WEXITSTATUS(status));
    result = -1;
  } else {
    printf("run shell script successfully.\n");
  }
  fflush(stdout);
  return result;
}

int Party::callShell(const char* command, CString& output) {
  // Empties the caller's string first, so no earlier text survives a failed run.
  output = static_cast<const char*>(nullptr);
  if (command == nullptr) return -1;
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child, apart from the copy that spawnShell()
  // places on its standard output.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    printf("popen %s error\n", command);
    fflush(stdout);
    return -1;
  }
  const pid_t pid = spawnShell(command, fds[1]);
  // The parent must drop its write end, or the read loop below would never see the end of the
  // output.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    printf("popen %s error\n", command);
    fflush(stdout);
    return -1;
  }
  std::string text;
  int total = 0;
  {
    FilePtr pipe(fdopen(fds[0], "r"));
    // Without a stream nothing owns the descriptor, so it is closed by hand. Otherwise FilePtr
    // closes it.
    if (!pipe) close(fds[0]);
    char line[kShellLineChars + 1];
    while (pipe && fgets(line, sizeof(line), pipe.get()) != nullptr) {
      printf("callShell:%s\n", line);
      total += static_cast<int>(std::strlen(line));
      // The line that crosses the limit is dropped whole: after lines of 100 and 40 characters the
      // total is 140, and only the first is kept.
      if (total > kShellOutputLimit) break;
      text += line;
    }
  }  // closing the read end lets a still-writing command end on SIGPIPE
  int status = 0;
  // Needed even though the status is ignored, as an unreaped child would stay a zombie.
  waitChild(pid, status);
  output = text.c_str();
  printf("popen %s  output:(%d) %s\n", command, total, text.c_str());
  fflush(stdout);
  return 0;
}

int Party::callMount(const char* device, const char* directory) {
  const std::string dev = shellArgument(device);
  const std::string dir = shellArgument(directory);
  CString output;
  // Error output is merged into the captured text, because success is judged by silence:
  // callShell() with output doesn't report the exit status.
  std::string command = "mount -o utf8=1 -t vfat " + dev + " " + dir + " 2>&1";
  if (callShell(command.c_str(), output) < 0) return 0;
  if (output.getLen() == 0) return 1;
  // Only this reply leads on to the next file system. Any other message ends the attempts with 0.
  if (contains(output, "Invalid argument")) {
    command = "mount -t exfat " + dev + " " + dir + "  2>&1";
    if (callShell(command.c_str(), output) < 0) return 0;
    if (output.getLen() == 0) return 1;
    if (contains(output, "Invalid argument")) {
      command = "mount -t ntfs " + dev + " " + dir + "  2>&1";
      if (callShell(command.c_str(), output) < 0) return 0;
      if (output.getLen() == 0) return 1;
    }
  }
  // Holds a busy failure back for 200 ms before reporting it. There is no new attempt here.
  if (contains(output, "Device or resource busy")) usleep(200000);
  return 0;
}

int Party::getScreenTexture(SurfaceTexture& texture, int height, bool blur) {
  // Draws without swapping, so the capture does not put a frame on screen. finish() comes before
  // the capture so that the drawing is complete.
  mSurfaceEngine->clear();
  mSession->mViewZAxis.render();
  mSurfaceEngine->finish();
  mSurfaceEngine->genSceneTexture(texture, height, blur);
  return 0;
}

int Party::setSceneSwitchType(int type) {
  // Must be called while the old screen is still in the view stack. The new screen is captured
  // later, by scenSwitch() in the next frame.
  if (type != SCENE_SWITCH_NULL) getScreenTexture(mPrevSceneTexture, 800, false);
  mSceneSwitchType = type;
  return 0;
}

int Party::surfaceErrorHanding() { return mSurfaceEngine->errorHandling(); }

void Party::renderFrame() {
  ViewZAxis& zAxis = mSession->mViewZAxis;
  zAxis.clearExistInvalidateViewFlag();
  surfaceErrorHanding();
  mSurfaceEngine->clear();
  zAxis.render();
  // Runs between drawing and swapping, because it captures the freshly drawn views as the new
  // screen and leaves its last picture for the swap below.
  scenSwitch();
  mSurfaceEngine->swapBuffer();
}

void Party::scenSwitch() {
  if (mSceneSwitchType == SCENE_SWITCH_NULL) return;
  SurfaceEngine& engine = *mSurfaceEngine;
  engine.finish();
  engine.genSceneTexture(mNextSceneTexture, 800, false);
  switch (mSceneSwitchType) {
    case SCENE_SWITCH_LEFT_MOVE:
      // Plays 23 frames, from -20 to -460. The new screen follows one screen width to the right of
      // the old one.
      for (int n = -20; n >= -460; n -= 20) {
        engine.clear();
        engine.drawTexture(mPrevSceneTexture, n, 0, SE_MODE_SCENE);
        engine.drawTexture(mNextSceneTexture, n + kScreenWidth, 0, SE_MODE_SCENE);
        engine.swapBuffer();
        usleep(1000);
      }
      break;
    case SCENE_SWITCH_RIGHT_MOVE:
      for (int n = 20; n <= 460; n += 20) {
        engine.clear();
        engine.drawTexture(mPrevSceneTexture, n, 0, SE_MODE_SCENE);
        engine.drawTexture(mNextSceneTexture, n - kScreenWidth, 0, SE_MODE_SCENE);
        engine.swapBuffer();
        usleep(1000);
      }
      break;
    case SCENE_SWITCH_DROP_DOWN:
    case SCENE_SWITCH_DROP_UP: {
      View* panel = getDropDownView();
      if (panel == nullptr || panel->mTexture.isEmpty()) break;
      const bool down = mSceneSwitchType == SCENE_SWITCH_DROP_DOWN;
      const int h = panel->mRect.height();
      // With h = 720, opening moves 20 pixels a frame and closing 10, so closing takes about twice
      // as long.
      const int step = h / (down ? 36 : 72);
      if (step <= 0) break;  // a panel this low has nothing to slide
      for (int y = step; y < h; y += step) {
        engine.clear();
        engine.drawTexture(down ? mPrevSceneTexture : mNextSceneTexture, 0, 0, SE_MODE_SCENE);
        // Opening moves the panel from y - h towards 0 over the old screen, and closing moves it
        // from 0 towards -h over the new one. With h = 720, the first opening frame draws it at
        // -700.
        engine.drawTexture(panel->mTexture, 0, down ? y - h : -y, SE_MODE_BLEND);
        engine.swapBuffer();
      }
      break;
    }
    default:
      break;
  }
  // Reset so the animation plays once. The new screen is then drawn at rest into the buffer, and
  // renderFrame() swaps it.
  mSceneSwitchType = SCENE_SWITCH_NULL;
  engine.clear();
  engine.drawTexture(mNextSceneTexture, 0, 0, SE_MODE_SCENE);
  mPrevSceneTexture.destory();
  mNextSceneTexture.destory();
}

int Party::startDragSceneSwitch(View* left, View* current, View* right, int startX) {
  // Without a current screen no drag starts, and the state stays untouched.
  if (current == nullptr) return 0;
  ViewZAxis& zAxis = mSession->mViewZAxis;
  // Each screen is captured with the views that belong to it, in z-order.
  auto capture = [&](View* screen, SurfaceTexture& texture) {
    // A missing neighbour ends up with no texture, and anything left from an earlier drag is
    // released.
    texture.destory();
    if (screen == nullptr) return;
    mSurfaceEngine->clear();
    for (View* view = zAxis.getBottommestItem(); view != nullptr;
         view = zAxis.getTopperItem(view)) {
      // Hidden and empty views are skipped, as are views that belong to another screen.
      if (view->isShown() && view->mRect.isEmpty() == 0 && zAxis.isSelfOrSub(view, screen) != 0) {
        view->onRender();
      }
    }
    mSurfaceEngine->finish();
    mSurfaceEngine->genSceneTexture(texture, SurfaceEngine::kScreenHeight, false);
  };
  capture(left, mLeftSceneTexture);
  capture(current, mCurrentSceneTexture);
  capture(right, mRightSceneTexture);
  mDragLeftView = left;
  mDragCurView = current;
  mDragRightView = right;
  mDragStartX = startX;
  // Set after the captures and views are in place. From here on, the message loop stops drawing
  // normal frames and dispatchMessage() sends moves and ups to the switch.
  mDragSceneSwitchType = 1;
  return 1;
}

int Party::sceneSwitchTouchMove(int x, int, uint32_t) {
  sceneSwitchRender(x - mDragStartX);
  return 0;
}

void Party::sceneSwitchRender(int dx) {
  SurfaceEngine& engine = *mSurfaceEngine;
  // Opaque black shows wherever there is no neighbour to fill the gap.
  engine.clear(0.0f, 0.0f, 0.0f, 1.0f);
  if (dx < -kScreenWidth) dx = -kScreenWidth;
  if (dx > kScreenWidth) dx = kScreenWidth;
  if (dx >= 1 && mDragLeftView != nullptr) {
    // The neighbour sits exactly one screen width away: at dx = 100 the current screen is drawn at
    // 100 and the left one at 100 - kScreenWidth.
    engine.drawTexture(mLeftSceneTexture, dx - kScreenWidth, 0, SE_MODE_SCENE);
  }
  if (mDragCurView != nullptr) engine.drawTexture(mCurrentSceneTexture, dx, 0, SE_MODE_SCENE);
  if (dx < 0 && mDragRightView != nullptr) {
    engine.drawTexture(mRightSceneTexture, dx + kScreenWidth, 0, SE_MODE_SCENE);
  }
  engine.swapBuffer();
}

// Settles the drag on one screen and ends it. It uses mDragCurView unchecked, so a drag must be
// active. The animation runs inside this call, so no messages are handled until it is over.
int Party::sceneSwitchTouchUp(int x, int, uint32_t flags) {
  int speed = static_cast<int>(flags & 0xFF);
  // The low byte carries a signed speed: 200 becomes -56, a leftward fling.
  if (speed > 126) speed -= 256;
  if ((flags & kNoSpeedFlag) != 0) speed = 0;
  int dx = x - mDragStartX;
  // A fling in the drag's direction flips at any distance, a slow drag only beyond 96 pixels: dx =
  // 97 flips without speed, dx = 96 slides back.
  if (((speed > 0 && dx > 0) || dx > kDragFlipDistance) && mDragLeftView != nullptr) {
    mDragCurView->onInactivate();
    mDragRightView = mDragCurView;
    mRightSceneTexture = mCurrentSceneTexture;
    mDragCurView = mDragLeftView;
    mCurrentSceneTexture = mLeftSceneTexture;
    mDragLeftView = nullptr;
    // The roles have moved by one screen, so dx moves by one width to keep the picture still: the
    // old current screen, now the right one, is drawn where it was.
    dx -= kScreenWidth;
  } else if (((speed < 0 && dx < 0) || dx < -kDragFlipDistance) && mDragRightView != nullptr) {
    mDragCurView->onInactivate();
    mDragLeftView = mDragCurView;
    mLeftSceneTexture = mCurrentSceneTexture;
    mDragCurView = mDragRightView;
    mCurrentSceneTexture = mRightSceneTexture;
    mDragRightView = nullptr;
    dx += kScreenWidth;
  }
  while (dx != 0) {
    // Steps towards 0 without overshooting, by 60 from the right and 48 from the left: 130, 70,
    // 10, 0 or -100, -52, -4, 0.
    dx = dx > 0 ? (dx > 60 ? dx - 60 : 0) : (dx < -48 ? dx + 48 : 0);
    sceneSwitchRender(dx);
    usleep(10000);
  }
  // Kept in a local, as the drag members are cleared below. This is the new screen after a flip,
  // or the old one after sliding back, and it is activated either way.
  View* current = mDragCurView;
  current->onActivate();
  mSession->mViewZAxis.bringViewToTop(current);
  // Requests a normal frame, which the loop can draw once the drag type below is back to 0.
  current->invalidateRect(nullptr);
  mDragSceneSwitchType = 0;
  mDragLeftView = mDragCurView = mDragRightView = nullptr;
  mLeftSceneTexture.destory();
  mCurrentSceneTexture.destory();
  mRightSceneTexture.destory();
  return 0;
}

}  // namespace zelio
