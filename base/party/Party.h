#pragma once

#include <cstdint>

#include "SurfaceEngine.h"
#include "party/CString.h"
#include "party/Message.h"
#include "party/Note.h"
#include "party/Object.h"

namespace zelio {

class MessageQueue;
class Session;
class SessionLocal;
class View;

// Pending screen-switch animation.
enum SceneSwitchType : int {
  SCENE_SWITCH_NULL = 0,
  SCENE_SWITCH_LEFT_MOVE = 1,
  SCENE_SWITCH_RIGHT_MOVE = 2,
  SCENE_SWITCH_DROP_DOWN = 3,
  SCENE_SWITCH_DROP_UP = 4,
};

// The application object of the framework: start-up of the session, the main thread's
// message-and-render loop and its modal variant, scene-switch animations, the note store,
// wake locks and shell commands. Exactly one exists; the application derives from it.
class Party : public Object {
 public:
  Party();
  ~Party() override;
  Party(const Party&) = delete;
  Party& operator=(const Party&) = delete;

  // The one application object (the most recently constructed), or null.
  static Party* application();

  // Session, session-local state, surface engine and note store, then the session's
  // threads. Returns 0.
  virtual int initialize();
  // Everything initialize() does except starting the session's threads: in-process tests
  // drive the timers, keys and touches themselves.
  int initializeSession();
  // Blocking loop of get and dispatch; not used by the application.
  virtual int messageLoop();
  // The main loop (modelView null) or a modal loop for modelView. Returns parameter1 of
  // the VM_QUIT that ended it.
  virtual int messageAndRenderLoop(View* modelView = nullptr);
  // Whether the message may pass while modelView is modal (touches only to it or its
  // sub-views).
  virtual int isModelViewMessage(const Message& message, View* modelView);
  virtual int dispatchMessage(Message& message);
  // Messages without a live target view; the base returns -1.
  virtual int defaultMessageProcess(Message& message);
  // Called after every VM_KEY with the focus view's result; the base returns -1.
  virtual int defaultKeyProcess(uint32_t keyCode, uint32_t flags, int result);
  // Write `name` to "/sys/power/wake_lock" / "/sys/power/wake_unlock"; 0, or -1 (logged).
  virtual int wakeLock(const char* name);
  virtual int wakeUnlock(const char* name);
  // Renders one frame now, outside the loop. Returns 0.
  virtual int screenRender();
  // The pull-down panel of the drop scene switches; the base has none.
  virtual View* getDropDownView();

  // Integer notes: get returns non-zero when the note exists (value set), else 0.
  int getNoteVariable(const char* name, int& value);
  int setNoteVariable(const char* name, int value);

  // Runs the command through the shell and waits: 0 on exit code 0, else -1.
  static int callShell(const char* command);
  // Runs the command and keeps the lines (of at most 126 characters) of its standard output
  // read before their total exceeds 127 characters; the exit status is not looked at.
  // Returns 0, or -1 when the command could not be run. Under a device root every shell
  // command sees only ROOT/system/bin on PATH, ZELIO_ROOT and ZELIO_PLAYER_PID, and
  // redirections to absolute device paths land below the root.
  static int callShell(const char* command, CString& output);
  // Mounts a volume trying vfat, exfat and ntfs: 1 on success, 0 on failure.
  static int callMount(const char* device, const char* directory);

  // Renders the view stack into the draw buffer and captures it into `texture`.
  int getScreenTexture(SurfaceTexture& texture, int height, bool blur);
  // Records the animation for the next frame, capturing the current screen first.
  int setSceneSwitchType(int type);
  int surfaceErrorHanding();

  // Drag switch between three screens (any of left/right may be null): starts a drag at
  // startX with `current` shown; touch moves and ups then go to the switch.
  int startDragSceneSwitch(View* left, View* current, View* right, int startX);
  bool isDragSceneSwitching() const { return mDragSceneSwitchType != 0; }
  int sceneSwitchTouchMove(int x, int y, uint32_t flags);
  int sceneSwitchTouchUp(int x, int y, uint32_t flags);
  void sceneSwitchRender(int dx);

  Note mNote;
  Message mProcessingMsg;

 protected:
  // Plays the pending scene-switch animation inside a render step.
  void scenSwitch();
  // One frame of the view stack: clear, render, animation, swap.
  void renderFrame();

  int mSceneSwitchType = SCENE_SWITCH_NULL;
  SurfaceTexture mPrevSceneTexture;
  SurfaceTexture mNextSceneTexture;
  Session* mSession = nullptr;
  SessionLocal* mSessionLocal = nullptr;
  SurfaceEngine* mSurfaceEngine = nullptr;
  int mDragSceneSwitchType = 0;
  int mDragStartX = 0;
  View* mDragLeftView = nullptr;
  View* mDragCurView = nullptr;
  View* mDragRightView = nullptr;
  SurfaceTexture mLeftSceneTexture;
  SurfaceTexture mCurrentSceneTexture;
  SurfaceTexture mRightSceneTexture;
  MessageQueue* mMessageQueue = nullptr;
};

}  // namespace zelio
