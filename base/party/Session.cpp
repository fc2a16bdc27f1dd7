#include "party/Session.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "canvas/freetype/src/expansion/ft_ex_truetype/ft_ex_truetype.h"
#include "party/Charset.h"
#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "party/MessageQueue.h"
#include "party/Time.h"
#include "view/View.h"

namespace zelio {

Session gSession;
SessionLocal gSessionLocal;

namespace {

// The size depends on the platform's struct layout. With 24-byte events, 21 fit in 512 bytes and a
// read asks for 504.
constexpr int kEventBytes = static_cast<int>(sizeof(struct input_event));
// Reads take whole events, as many as fit in 512 bytes.
constexpr int kReadBytes = (512 / kEventBytes) * kEventBytes;

constexpr uint16_t kEventSyn = 0;        // EV_SYN
constexpr uint16_t kEventKey = 1;        // EV_KEY
constexpr uint16_t kEventAbs = 3;        // EV_ABS
constexpr uint16_t kAbsTouchMajor = 48;  // ABS_MT_TOUCH_MAJOR
constexpr uint16_t kAbsX = 53;           // ABS_MT_POSITION_X
constexpr uint16_t kAbsY = 54;           // ABS_MT_POSITION_Y
constexpr uint16_t kKeyTouch = 330;      // BTN_TOUCH

constexpr const char* kFontFiles[3] = {
    "/system/zelio/font/msyh.ttf",
    "/system/zelio/font/arial.ttf",
    "/system/zelio/font/DroidSansFallback.ttf",
};

constexpr const char* kWidthFiles[kWidthTableCount] = {
    "/system/zelio/cwidth/cwidth8.dat",  "/system/zelio/cwidth/cwidth12.dat",
    "/system/zelio/cwidth/cwidth16.dat", "/system/zelio/cwidth/cwidth20.dat",
    "/system/zelio/cwidth/cwidth24.dat", "/system/zelio/cwidth/cwidth28.dat",
    "/system/zelio/cwidth/cwidth32.dat", "/system/zelio/cwidth/cwidth36.dat",
    "/system/zelio/cwidth/cwidth48.dat", "/system/zelio/cwidth/cwidth72.dat",
};

// Reads up to `bytes` from the start of a file; returns the count read or -1 if the file
// cannot be opened.
long readFilePrefix(const char* devicePath, void* buffer, size_t bytes) {
  const std::string path = rootPath(devicePath);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  // One read may return fewer bytes than asked, so this repeats until the buffer is full, the file
  // ends or an error occurs. An error after a successful open still returns the bytes read so far.
  while (done < bytes) {
    const ssize_t n = ::read(fd, p + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return static_cast<long>(done);
}

// Reads input events from `fd` until a read fails or returns less than one event, calling
// `handle` for each complete event. A partial event at the end of a read is kept and
// completed by the next read.
template <typename Handler>
void readInputEvents(int fd, const char* shortReadLine, Handler handle) {
  // The extra event of room holds the carried-over bytes: pending is always less than one event,
  // so a full read behind it still fits.
  alignas(struct input_event) unsigned char buffer[kReadBytes + kEventBytes];
  int pending = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer + pending, kReadBytes);
    if (n < 0 && errno == EINTR) continue;
    // A read shorter than one event is accepted only if it adds bytes to a pending partial event.
    // End of file and errors always finish the loop, and a partial event left then is dropped.
    if (n < kEventBytes && (n <= 0 || pending == 0)) {
      ZLOGE("%s", shortReadLine);
      return;
    }
    const int available = pending + static_cast<int>(n);
    // For 24-byte events, 10 pending bytes plus 40 new ones make 50: two events are handled and 2
    // bytes are carried over.
    const int events = available / kEventBytes;
    for (int i = 0; i < events; ++i) {
      struct input_event event;
      memcpy(&event, buffer + i * kEventBytes, sizeof event);
      handle(event);
    }
    pending = available - events * kEventBytes;
    if (pending > 0) memmove(buffer, buffer + events * kEventBytes, static_cast<size_t>(pending));
  }
}

}  // namespace

// --- Session ---

Session::Session() : mViewZAxis(this) {}

Session::~Session() {
  // The timer thread must be joined before the list is emptied, since it walks the same timers. It
  // is also joined before taking mMutex, because its last pass needs that lock to finish.
  stopTimerThread();
  AutoLock lock(mMutex);
  while (ListHead* link = mTimerHead.first()) {
    mTimerHead.remove(link);
    delete listEntry<Timer, &Timer::mSList>(link);
  }
}

int Session::initialize(Party* party) {
  mParty = party;
  mScreen.mWidth = 480;
  mScreen.mHeight = 800;
  mScreen.mBitsPerPixel = 32;
  return 0;
}

// Sets up the key task completely before any thread starts, because the key thread pushes into it
// and the timer thread runs the task manager it is added to.
int Session::start() {
  mKeyTask.setElapse(5);
  mKeyTask.setStatus(TIMINGTASK_STAUS_RUNING);
  mKeyTask.setDispatcher(
      [this](uint32_t keyCode, uint32_t flags) { dispatchKeycode(keyCode, flags); });
  mTaskManger.add(&mKeyTask);
  startTouchThread();
  startKeyThread();
  startTimerThread();
  kernelListener.start();
  return 0;
}

void Session::getScreenRect(Rect& rect) const { rect.set(0, 0, 480, 800); }

void Session::invalidateScreen(const Rect* rect) {
  AutoLock lock(mMutex);
  // Areas accumulate: the first rectangle is stored as it is, and later ones are merged into it.
  // Null marks the whole 480 x 800 screen.
  if (rect) {
    if (mScreen.mInvalidRect.isEmpty()) {
      mScreen.mInvalidRect = *rect;
    } else {
      mScreen.mInvalidRect.unionRect(rect);
    }
  } else {
    getScreenRect(mScreen.mInvalidRect);
  }
}

int Session::setTimer(View* view, uint32_t id, uint32_t elapse) {
  if (!view) return 0;
  auto* timer = new Timer;  // owned by mTimerHead until killTimer
  timer->mView = view;
  timer->mIDEvent = id;
  timer->mElapse = elapse;
  // The first period counts from this moment. The timer is filled before the lock is taken, since
  // no other thread can reach it until it is in the list.
  timer->mTime = Time::getMillisecond();
  AutoLock lock(mMutex);
  timer->mHandle = mNextTimerHandle++;
  // Handles skip 0 when the counter wraps.
  if (mNextTimerHandle == 0) mNextTimerHandle = 1;
  mTimerHead.addHead(&timer->mSList);
  return 0;
}

int Session::killTimer(View* view, uint32_t id) {
  Timer* found = nullptr;
  {
    AutoLock lock(mMutex);
    for (ListHead* link = mTimerHead.head.next; link != &mTimerHead.head; link = link->next) {
      Timer* timer = listEntry<Timer, &Timer::mSList>(link);
      // With a view, id is the event id given to setTimer; without one, it is compared with the
      // timer's handle. New timers go to the head of the list, so of two with the same view and id
      // the newer one is removed.
      const bool match =
          view ? (timer->mView == view && timer->mIDEvent == id) : timer->mHandle == id;
      if (match) {
        mTimerHead.remove(link);
        found = timer;
        break;
      }
    }
  }
  // The timer was unlinked under the lock, so the list no longer leads to it. When nothing
  // matched, this deletes null, which does nothing.
  delete found;
  return found ? 1 : 0;
}

int Session::timerCount() {
  AutoLock lock(mMutex);
  return mTimerHead.count;
}

void Session::timerTimerProc() {
  const uint32_t now = Time::getMillisecond();
  AutoLock lock(mMutex);
  for (ListHead* link = mTimerHead.head.next; link != &mTimerHead.head; link = link->next) {
    Timer* timer = listEntry<Timer, &Timer::mSList>(link);
    // The comparison is strict: a timer with an elapse of 100 is not due at 100 ms but at 101.
    if (now - timer->mTime > timer->mElapse) {
      // Posted with mMutex held, so killTimer cannot unlink and delete this timer during the call.
      mViewZAxis.postTimerMessage(timer);
      // The next period starts from this pass, not from the time the timer was due. A 100 ms timer
      // noticed at 108 counts again from 108, so late passes shift it and missed periods are not
      // made up.
      timer->mTime = now;
    }
  }
}

// Turns a touch state into a down, move or up message by comparing it with the previous state in
// mTouchPressed. The target view is chosen on the press and kept for the moves and the release,
// even when the finger leaves that view.
void Session::dispatchTouch(const Point& point, bool pressed) {
  // Released before and still released: there is nothing to report.
  if (!mTouchPressed && !pressed) return;
  if (!mTouchPressed && pressed) {
    View* target = nullptr;
    View* top = mViewZAxis.getToppestView();
    // A modal view on top takes every new touch, including one outside its rectangle.
    if (top && (top->mStyle & VS_MODAL)) {
      target = top;
    } else {
      target = mViewZAxis.getViewFromPoint(point);
      // Touches in the top strip bypass non-modal views and are posted with a null view. The
      // bottom edge belongs to the strip; the left and right edges do not.
      if (target && !(target->mStyle & VS_MODAL) && point.y <= kTopStripBottom &&
          point.x > kTopStripLeft && point.x < kTopStripRight) {
        target = nullptr;
      }
    }
    mTouchView = target;
  }
  int x = point.x;
  int y = point.y;
  Point origin;
  // Must run before the post, because it also clears mTouchView when the view is gone. Without a
  // view, the coordinates stay relative to the screen.
  if (touchViewOrigin(origin)) {
    x -= origin.x;
    y -= origin.y;
  }
  // x goes into the low 16 bits and y into the high 16: x 100 and y 200 give 0x00C80064. Left of
  // or above the view's origin the values are negative, so -5 is stored as 0xFFFB.
  const uint32_t position = (static_cast<uint32_t>(static_cast<uint16_t>(x))) |
                            (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
  uint32_t id;
  // mTouchPressed still holds the previous state here. Pressed twice in a row is a move; any other
  // case reaching this line is a change, which is stored for the next event.
  if (mTouchPressed && pressed) {
    gMessageQueue.deleteMoreTouchMove();
    id = VM_TOUCHMOVE;
  } else {
    id = pressed ? VM_TOUCHDOWN : VM_TOUCHUP;
    mTouchPressed = pressed;
  }
  // The gesture code gets the screen point, not the position relative to the view, so a moving
  // view does not distort it.
  const uint32_t flags = mSimpleGesture.getFlag(id, point);
  gMessageQueue.post(mTouchView, id, position, flags);
}

bool Session::touchViewOrigin(Point& origin) {
  if (!mTouchView) return false;
  // The main thread may destroy the view during a touch: read its rectangle only while it
  // is listed, under the list's lock. A view that went away leaves the rest of the touch
  // to the application.
  AutoLock lock(mViewZAxis.mMutex);
  ListHead* head = &mViewZAxis.mViewHead.head;
  for (ListHead* link = head->next; link != head; link = link->next) {
    // Only the addresses are compared, so a destroyed view is not touched; mRect is read after the
    // match proves that it is still listed.
    if (listEntry<View, &View::mZList>(link) == mTouchView) {
      origin.set(mTouchView->mRect.left, mTouchView->mRect.top);
      return true;
    }
  }
  mTouchView = nullptr;
  return false;
}

void Session::dispatchKeycode(uint32_t keyCode, uint32_t flags) {
  View* focus = mViewZAxis.getFocus();
  // Keys go only to the view with the focus; without one they are dropped.
  if (!focus) return;
  if (flags & kKeyHeldFlag) gMessageQueue.deleteMoreKeyPressed(keyCode);
  gMessageQueue.post(focus, VM_KEY, keyCode, flags);
}

void Session::startTouchThread() { mTouchThread.create(touchRoutine, this); }
void Session::startKeyThread() { mKeyThread.create(keyRoutine, this); }

void Session::startTimerThread() {
  // The exchange lets only the first of several calls create the thread.
  if (mTimerRunning.exchange(true)) return;
  mTimerThread.create(timerRoutine, this);
}

void Session::stopTimerThread() {
  // Joins only if the thread had been started. The loop sees the cleared flag after its current
  // pass, including the 10 ms sleep.
  if (mTimerRunning.exchange(false)) mTimerThread.join();
}

// Thread entry; parameter is the Session. If the device cannot be opened, the thread ends and the
// session runs on without touch input.
unsigned int Session::touchRoutine(void* parameter) {
  const std::string path = rootPath(kTouchDevicePath);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ZLOGE("can't open /dev/input/event0 \n");
    return 0;
  }
  ZLOGI("Open /dev/input/event0 \n");
  static_cast<Session*>(parameter)->readTouchEvents(fd);
  ::close(fd);
  return 0;
}

unsigned int Session::keyRoutine(void* parameter) {
  const std::string path = rootPath(kKeyDevicePath);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ZLOGE("can't open /dev/input/event1 \n");
    return 0;
  }
  ZLOGI("Open /dev/input/event1 \n");
  static_cast<Session*>(parameter)->readKeyEvents(fd);
  ::close(fd);
  return 0;
}

unsigned int Session::timerRoutine(void* parameter) {
  auto* session = static_cast<Session*>(parameter);
  // Timers and timing tasks share this thread, so a slow task delays the timers too. The sleep
  // makes the resolution about 10 ms plus the time the work takes.
  while (session->mTimerRunning) {
    session->timerTimerProc();
    session->mTaskManger.timingProcess();
    Thread::sleep(10);
  }
  return 0;
}

// Collects position and contact state from single events and passes them on when a sync event
// closes the group. For example, X 120, Y 300, a touch-major event and then the sync give a press
// at (120, 300). The fields persist between groups, so an axis that is not sent again keeps its
// last value and a release is reported at the last position.
void Session::readTouchEvents(int fd) {
  readInputEvents(fd, "read bytes less sizeof (struct input_event) \n",
                  [this](const struct input_event& event) {
                    switch (event.type) {
                      case kEventAbs:
                        if (event.code == kAbsX) {
                          mTouchX = event.value;
                        } else if (event.code == kAbsY) {
                          mTouchY = event.value;
                        } else if (event.code == kAbsTouchMajor) {
                          mTouchDown = true;
                        }
                        break;
                      case kEventKey:
                        if (event.code == kKeyTouch) mTouchDown = false;
                        break;
                      case kEventSyn:
                        // Code 0 is SYN_REPORT, the end of a complete group. Other sync codes,
                        // such as the one between contacts, dispatch nothing.
                        if (event.code == 0) dispatchTouch(Point(mTouchX, mTouchY), mTouchDown);
                        break;
                      default:
                        ZLOGI("Unknow type %d \n", event.type);
                        break;
                    }
                  });
}

void Session::readKeyEvents(int fd) {
  readInputEvents(fd, "reading \n", [this](const struct input_event& event) {
    ZLOGI("type = %d, code = %d, value = %d\n", event.type, event.code, event.value);
    if (event.type != kEventKey) return;
    const uint32_t code = event.code;
    if (event.value == 1) {
      // While one key is held, presses of further keys are ignored.
      if (mHeldKey == 0) {
        mHeldKey = code;
        // Presses carry an added offset and releases the bare code, so a single pushed number
        // tells the task both the key and its direction.
        mKeyTask.push(code + KeyTimingTask::kKeyPressed);
      }
    } else {
      mHeldKey = 0;
      mKeyTask.push(code);
    }
  });
}

// --- SessionLocal ---

SessionLocal::SessionLocal() {
  // loadString asks for the language on every call, so a change in setLangId takes effect with the
  // next text.
  mResource.setLanguageSource([this] { return mLanguageId; });
}

SessionLocal::~SessionLocal() {
  if (mfbDevice >= 0) ::close(mfbDevice);
}

// Builds the drawing state in order of dependence: surfaces, then the bitmap on top of one, then
// the canvas that selects it. Returns 0 without a framebuffer and leaves the rest undone. A
// repeated call reuses the open descriptor and the surface memory.
int SessionLocal::initialize(Party* party) {
  mParty = party;
  const std::string path = rootPath(kFramebufferPath);
  if (mfbDevice < 0) mfbDevice = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (mfbDevice < 0) {
    ZLOGE("can't open /dev/graphics/fb0 \n");
    return 0;
  }
  describePanel();

  if (!mSurfaceMemory) {
    // One block holds both surfaces; the byte count is divided by 4 because the elements are
    // 32-bit pixels.
    mSurfaceMemory = std::make_unique<uint32_t[]>(2 * kSurfaceBytes / 4);
    mfbBuffer = mSurfaceMemory.get();
  }
  ZLOGI("fb0 buffer address 0x%x \n", 0u);  // the framebuffer itself is not mapped
  for (int i = 0; i < 2; ++i) {
    Surface& surface = mSurface[i];
    surface.mWidth = 480;
    surface.mHeight = 800;
    // 480 pixels of 4 bytes make a row of 1920 bytes.
    surface.mWidthBytes = 1920;
    surface.mBitsPixel = 32;
    surface.mBits = static_cast<char*>(mfbBuffer) + i * kSurfaceBytes;
  }

  // Font engine: the three faces, in this order.
  ft_ex_TrueTypeInit(kFontFiles, 3);

  gSession.mScreen.mYOffset = 0;
  // Offset 0 stands for surface 0 being shown, so drawing begins in surface 1.
  // swapScreenFrontBuffer keeps to the same pairing.
  mStockGraphic.mBitmap.set(480, 800, 32, mSurface[1].mBits);

  loadFontWidthTables();
  mStockGraphic.mPen.set(0, 1, 0);
  mStockGraphic.mBrush.set(0, 0xFFFFFF, 0);
  mStockGraphic.mFont.setSize(16);
  mStockGraphic.mCanvas.select(&mStockGraphic.mBitmap);
  mStockGraphic.mCanvas.select(&mStockGraphic.mPen);
  mStockGraphic.mCanvas.select(&mStockGraphic.mBrush);
  mStockGraphic.mCanvas.select(&mStockGraphic.mFont);
  // The result is not needed to continue: without the file, text and image loads return 0.
  mResource.open(kResourceFilePath);

  setLangId(mLanguageId);
  return 1;
}

void SessionLocal::describePanel() {
  struct stat st {};
  if (fstat(mfbDevice, &st) == 0 && !S_ISCHR(st.st_mode)) {
    // A stand-in file (simulation): there is no display controller to describe.
    ZLOGI("fb0 is not a framebuffer device: frames go through the compositor\n");
    return;
  }
  fb_var_screeninfo info{};
  if (ioctl(mfbDevice, FBIOGET_VSCREENINFO, &info) != 0) {
    ZLOGE("FBIOGET_VSCREENINFO failed: %s\n", strerror(errno));
  }
  // Clears what the driver reported, so the mode written below consists only of the values set
  // here.
  info = fb_var_screeninfo{};
  info.xres = 480;
  info.yres = 800;
  info.xres_virtual = 480;
  info.yres_virtual = 2400;
  info.bits_per_pixel = 32;
  // Packs the height from bit 20 and the width from bit 8: 800 and 480 give 0x3201E000.
  info.grayscale = (800u << 20) + (480u << 8);
  // Blue in the lowest byte, then green, then red matches the 0xAARRGGBB pixels of the image data.
  info.red.offset = 16;
  info.red.length = 8;
  info.green.offset = 8;
  info.green.length = 8;
  info.blue.offset = 0;
  info.blue.length = 8;
  info.nonstd = 5;
  info.pixclock = 35353;
  info.left_margin = 17;
  info.right_margin = 9;
  info.upper_margin = 8;
  info.lower_margin = 30;
  info.hsync_len = 5;
  info.vsync_len = 5;
  info.reserved[3] = 1;
  info.bits_per_pixel = 32;
  // Two screens of 800 rows, which lets swapScreenFrontBuffer pan between offsets 0 and 800.
  info.yres_virtual = 1600;
  ZLOGI("info xres %d yes %d bits_per_pixel %d", info.xres, info.yres, info.bits_per_pixel);
  if (ioctl(mfbDevice, FBIOPUT_VSCREENINFO, &info) != 0) {
    ZLOGE("FBIOGET_VSCREENINFO set yres_virtual to 480 fail \n");
  }
}

void SessionLocal::loadFontWidthTables() {
  for (int i = 0; i < kWidthTableCount; ++i) {
    if (!mWidthStorage[i]) mWidthStorage[i] = std::make_unique<unsigned char[]>(kWidthTableBytes);
    unsigned char* table = mWidthStorage[i].get();
    const long n = readFilePrefix(kWidthFiles[i], table, kWidthTableBytes);
    if (n < 0) {
      ZLOGE("Can't open font width file [%d] \n", i);
      // A missing file leaves a null table, while a short one stays usable with zeros at its end.
      // The other sizes are loaded either way.
      mWidthStorage[i].reset();
      mFontWidthBuffer[i] = nullptr;
      continue;
    }
    if (n < kWidthTableBytes) {
      ZLOGE("font width file [%d] has %ld of %d bytes; the rest reads as 0\n", i, n,
            kWidthTableBytes);
      // Needed when storage is reused by a later call, since it would otherwise keep the old
      // table's bytes behind the new ones.
      memset(table + n, 0, static_cast<size_t>(kWidthTableBytes - n));
    }
    mFontWidthBuffer[i] = table;
  }
}

// Several language ids share a table: 0 and 1 use one, and 7 and 9 to 12 another. Null for an
// unknown id makes setLangId refuse it.
const char* SessionLocal::codePageFile(int id) {
  switch (id) {
    case 0:
    case 1:
      return "/system/zelio/codepage/c_936.bin";
    case 2:
      return "/system/zelio/codepage/c_950.bin";
    case 3:
      return "/system/zelio/codepage/c_932.bin";
    case 4:
      return "/system/zelio/codepage/c_949_kr.bin";
    case 5:
      return "/system/zelio/codepage/c_874_th.bin";
    case 6:
      return "/system/zelio/codepage/c_866_ru.bin";
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
      return "/system/zelio/codepage/c_850_la.bin";
    case 8:
      return "/system/zelio/codepage/c_860_pu.bin";
    case 13:
      return "/system/zelio/codepage/c_20280_it.bin";
    default:
      return nullptr;
  }
}

int SessionLocal::loadLanguageCodePage(int id) {
  const char* file = codePageFile(id);
  if (!file) return 0;
  const std::string path = rootPath(file);
  // Opened once just to test it, so a file that cannot be opened leaves the current table
  // untouched. The read further down overwrites that table in place.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ZLOGE("Can't open id 0x%x codepage file\n", static_cast<unsigned>(id));
    return 0;
  }
  ::close(fd);
  // Allocated on the first load and reused for later languages.
  if (!mCodePageStorage) {
    ZLOGI("allocate memory for codepage 0x%x\n", static_cast<unsigned>(id));
    mCodePageStorage = std::make_unique<uint16_t[]>(Charset::kCodePageEntries);
    mLanguageCodePage = mCodePageStorage.get();
  }
  const long n = readFilePrefix(file, mLanguageCodePage, Charset::kCodePageBytes);
  if (n < Charset::kCodePageBytes) {
    // A failed open inside readFilePrefix returns -1; counting it as 0 zeroes the whole table
    // instead of starting before it.
    const long kept = n < 0 ? 0 : n;
    ZLOGE("codepage file %s has %ld of %d bytes; the rest reads as 0\n", file, kept,
          Charset::kCodePageBytes);
    memset(reinterpret_cast<char*>(mLanguageCodePage) + kept, 0,
           static_cast<size_t>(Charset::kCodePageBytes - kept));
  }
  Charset::setCodePageTable(mLanguageCodePage);
  return 1;
}

int SessionLocal::setLangId(int id) {
  // The id changes only after its code page is loaded, so on failure texts stay in the previous
  // language.
  if (!loadLanguageCodePage(id)) return 0;
  mLanguageId = id;
  return 1;
}

int SessionLocal::setScreenBlank(bool blank) {
  ZLOGI("setScreenBlank\xA1\xA1%s", blank ? "powerdown" : "unblank");
  if (blank == mIsScreenBlanked) return 0;
  const int level = blank ? FB_BLANK_POWERDOWN : FB_BLANK_UNBLANK;
  if (ioctl(mfbDevice, FBIOBLANK, level) != 0) {
    const int error = errno;
    // A regular file standing in for the framebuffer answers ENOTTY, or ENOSYS where an
    // emulator does not know the request (qemu-user): the state file shows the blanking.
    if (error != ENOTTY && error != ENOSYS) {
      ZLOGE("setScreenBlank\xA1\xA1%d, err=%d", level, error);
      return 0;
    }
  }
  mIsScreenBlanked = blank;
  gSurfaceEngine.setScreenBlank(blank);
  return 1;
}

// Shows the surface just drawn and directs drawing to the other one. With mYOffset 0, the display
// pans to 800, mYOffset becomes 800 and the bitmap moves to surface 0; the next call reverses
// this.
int SessionLocal::swapScreenFrontBuffer() {
  Screen& screen = gSession.mScreen;
  fb_var_screeninfo info{};
  if (ioctl(mfbDevice, FBIOGET_VSCREENINFO, &info) == 0) {
    // Computed from the offset before it is flipped below, so both arrive at the same new value.
    info.yoffset = screen.mYOffset ? 0 : 800;
    if (ioctl(mfbDevice, FBIOPAN_DISPLAY, &info) != 0) {
      ZLOGE("FBIOPAN_DISPLAY failed: %s\n", strerror(errno));
    }
  }
  // Flipped even when the ioctl calls fail, so the two surfaces keep alternating without a real
  // display.
  screen.mYOffset = screen.mYOffset ? 0 : 800;
  mStockGraphic.mBitmap.setBits(mSurface[screen.mYOffset ? 0 : 1].mBits);
  return 0;
}

}  // namespace zelio
