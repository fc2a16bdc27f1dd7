#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "SurfaceEngine.h"
#include "canvas/Brush.h"
#include "canvas/Canvas.h"
#include "canvas/Font.h"
#include "canvas/Pen.h"
#include "party/GestureDetector.h"
#include "party/KernelListener.h"
#include "party/List.h"
#include "party/Mutex.h"
#include "party/Object.h"
#include "party/Resource.h"
#include "party/Thread.h"
#include "party/TimingTask.h"
#include "util/Point.h"
#include "util/Rect.h"
#include "view/ViewZAxis.h"

namespace zelio {

class Party;
class View;

// The screen as the session describes it.
struct Screen {
  int mYOffset = 0;  // current panning offset of the framebuffer
  int mWidth = 480;
  int mHeight = 800;
  int mBitsPerPixel = 32;
  Rect mInvalidRect;  // union of the invalidated screen areas
  void* mBuffer = nullptr;
};

// A view timer. VM_TIMER carries the timer id in parameter 1 and the record's handle
// (record(), never 0) in parameter 2; killTimer(nullptr, handle) removes it by that handle.
class Timer : public Object {
 public:
  uint32_t record() const { return mHandle; }

  View* mView = nullptr;
  uint32_t mIDEvent = 0;
  uint32_t mElapse = 0;  // period in milliseconds
  uint32_t mTime = 0;    // millisecond time of creation or of the last firing
  ListHead mSList;
  uint32_t mHandle = 0;
};

// Input device paths (device paths, opened through rootPath). Linux input events are read
// with the host's own struct input_event layout (24 bytes on a 64-bit host).
constexpr const char* kTouchDevicePath = "/dev/input/event0";
constexpr const char* kKeyDevicePath = "/dev/input/event1";
constexpr const char* kFramebufferPath = "/dev/graphics/fb0";
constexpr const char* kResourceFilePath = "/system/zelio/apps/player.data";

// The top strip where a touch starting on a non-modal view goes to no view (the
// application looks for the pull-down gesture there): y <= 55 and 72 < x < 408.
constexpr int kTopStripBottom = 55;
constexpr int kTopStripLeft = 72;
constexpr int kTopStripRight = 408;

// Connects the application to the device: the screen, the z-ordered views, view timers,
// timing tasks with the key task, the hotplug listener, the gesture flags and the touch,
// key and timer threads. One instance, gSession.
class Session : public Object {
 public:
  Session();
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Stores the application and sets the screen to 480 x 800 at 32 bits. Returns 0.
  int initialize(Party* party);
  // Adds the key task (5 ms, running), starts the touch, key and timer threads, then the
  // hotplug listener. Returns 0.
  int start();

  void getScreenRect(Rect& rect) const;
  // Adds `rect` to the invalid screen area (null: the whole screen).
  void invalidateScreen(const Rect* rect);
  // Creates a timer for a present view (linked first); returns 0 in every case.
  int setTimer(View* view, uint32_t id, uint32_t elapse);
  // Removes the first timer of `view` with `id` (null view: `id` is a timer's record());
  // returns 1 if one was removed, else 0.
  int killTimer(View* view, uint32_t id);
  // Number of timers (tests).
  int timerCount();

  // Touch thread: turns a touch sample into VM_TOUCHDOWN / MOVE / UP.
  void dispatchTouch(const Point& point, bool pressed);
  // Timer thread (key task): posts VM_KEY to the focus view.
  void dispatchKeycode(uint32_t keyCode, uint32_t flags);

  // The threads. Each start function returns at once; the threads run until their input
  // ends (a missing device, a short read) or, for the timer thread, stopTimerThread().
  void startTouchThread();
  void startKeyThread();
  void startTimerThread();
  void stopTimerThread();  // tests
  // One pass of the view timers: posts VM_TIMER for every due timer.
  void timerTimerProc();

  // Bodies of the input threads, reading an open input device until it fails.
  void readTouchEvents(int fd);
  void readKeyEvents(int fd);

  bool mTouchPressed = false;
  bool mKeyPressed = false;
  View* mTouchView = nullptr;
  Screen mScreen;
  ViewZAxis mViewZAxis;
  List mTimerHead;
  KernelListener kernelListener;
  TimingTaskManger mTaskManger;
  KeyTimingTask mKeyTask;
  Thread mUpdateThread;  // never started
  Thread mTouchThread;
  Thread mKeyThread;
  Thread mTimerThread;
  Party* mParty = nullptr;
  Mutex mMutex;
  SimpleGestureDetector mSimpleGesture;

 private:
  // The touch view's top-left corner while it is still in the z-order list.
  bool touchViewOrigin(Point& origin);
  static unsigned int touchRoutine(void* parameter);
  static unsigned int keyRoutine(void* parameter);
  static unsigned int timerRoutine(void* parameter);

  uint32_t mHeldKey = 0;  // key thread: the key being held, 0 when none
  int mTouchX = 0;        // touch thread: the latest sample
  int mTouchY = 0;
  bool mTouchDown = false;
  uint32_t mNextTimerHandle = 1;
  std::atomic<bool> mTimerRunning{false};
};

// One screen surface (the framebuffer holds two).
struct Surface {
  int mWidth = 480;
  int mHeight = 800;
  int mWidthBytes = 1920;
  int mBitsPixel = 32;
  Rect mInvalidRect;
  Rect m_UpdatedRect;
  void* mBits = nullptr;
};

// The stock drawing objects shared through the session-local canvas.
struct StockGraphic {
  Canvas mCanvas;
  Bitmap mBitmap;
  Pen mPen;
  Brush mBrush;
  Font mFont;
};

constexpr int kWidthTableCount = 10;
constexpr int kLanguageCount = 14;            // ids 0 to 13
constexpr int kSurfaceBytes = 480 * 800 * 4;  // 1536000: surface 1 follows surface 0

// Per-process display state: the framebuffer and its blanking, the stock drawing objects,
// the width tables, the resource file and the current language with its code page.
// One instance, gSessionLocal.
class SessionLocal : public Object {
 public:
  SessionLocal();
  ~SessionLocal() override;
  SessionLocal(const SessionLocal&) = delete;
  SessionLocal& operator=(const SessionLocal&) = delete;

  // Opens the framebuffer (0 with nothing set up when it cannot), describes the panel,
  // sets up the surfaces, fonts, width tables, stock objects, resource file and the code
  // page of the current language. Returns 1.
  int initialize(Party* party);

  // Loads the code page of language `id` and makes it current: 1, or 0 keeping the
  // previous language.
  int setLangId(int id);
  int getLangId() const { return mLanguageId; }
  // The code page file of a language id, or null for an unknown id.
  static const char* codePageFile(int id);
  int loadLanguageCodePage(int id);

  // Blanks (powers down) or unblanks the screen. Where the framebuffer cannot blank
  // (a regular file under a device root) the compositor's state file records it.
  // Returns 1 when the state changed, else 0.
  int setScreenBlank(bool blank);
  bool isScreenBlank() const { return mIsScreenBlanked; }
  // Pans the framebuffer to its other half and points the stock bitmap at the other
  // surface.
  int swapScreenFrontBuffer();

  // Loads the ten width tables (missing files leave their table null). Part of initialize.
  void loadFontWidthTables();

  Surface mSurface[2];
  StockGraphic mStockGraphic;
  int mfbDevice = -1;
  bool mIsScreenBlanked = false;
  // Host memory behind the two surfaces, so the stock bitmap always has valid pixels
  // (the framebuffer itself is not mapped; the compositor presents frames).
  void* mfbBuffer = nullptr;
  unsigned char* mFontWidthBuffer[kWidthTableCount] = {};
  int mFontSize[kWidthTableCount] = {8, 12, 16, 20, 24, 28, 32, 36, 48, 72};
  Party* mParty = nullptr;
  Mutex mCanvasMutex;
  Resource mResource;
  int mLanguageId = 1;
  uint16_t* mLanguageCodePage = nullptr;  // kCodePageBytes, allocated on first load

 private:
  void describePanel();

  std::unique_ptr<uint32_t[]> mSurfaceMemory;
  std::unique_ptr<unsigned char[]> mWidthStorage[kWidthTableCount];
  std::unique_ptr<uint16_t[]> mCodePageStorage;
};

extern Session gSession;
extern SessionLocal gSessionLocal;

}  // namespace zelio
