/*
 * Runs the demo as a ring of full-screen pages, one of them shown, with a key banner on top. A
 * page turns a horizontal stroke into a command posted to itself, and handling that command calls
 * DemoApp::switchScreen(). Keys go from the page to DemoApp::handleKey(), which changes the page,
 * the language, the wallpaper or the blanking of the screen. createScreens() has to run before
 * keys arrive, because handleKey() indexes the list of pages.
 */
#include "DemoApp.h"

#include "canvas/Canvas.h"
#include "party/GestureDetector.h"
#include "party/Log.h"
#include "party/Mutex.h"
#include "party/Session.h"

namespace demo {

namespace {

// A release farther than this from the press is a swipe even when the finger stopped.
constexpr int kSwipeDistance = 96;
constexpr int kLanguageCount = zelio::kLanguageCount;
constexpr int kWallpapers[] = {2314, 2296, 2297};

// Horizontal fling speed of a touch-up: the signed low byte, none for a vertical gesture.
int horizontalSpeed(uint32_t flags) {
  if ((flags & zelio::kTouchVerticalFlag) != 0) return 0;
  // The cast restores the sign: a masked value of 0xF0 becomes -16, a movement to the left.
  return static_cast<int8_t>(flags & zelio::kTouchSpeedXMask);
}

}  // namespace

const char* keyName(uint32_t code) {
  switch (code) {
    case kKeyVolumeDown:
      return "volume down: previous language";
    case kKeyVolumeUp:
      return "volume up: next language";
    case kKeyPower:
      return "power: screen off / on";
    case kKeyPrevious:
      return "previous: screen to the left";
    case kKeyPlay:
      return "play/pause: next wallpaper";
    case kKeyNext:
      return "next: screen to the right";
    default:
      return "unknown key";
  }
}

DemoScreen::DemoScreen(DemoApp& app, const wchar_t* title)
    : View(title, nullptr, nullptr, zelio::VS_FULLSCREEN), mApp(app) {}

int DemoScreen::onTouchDown(int x, int, uint32_t) {
  mTouchDown = true;
  mDownX = x;
  return 0;
}

int DemoScreen::onTouchUp(int x, int, uint32_t flags) {
  if (!mTouchDown) return 0;
  mTouchDown = false;
  const int dx = x - mDownX;
  const int speed = horizontalSpeed(flags);
  uint32_t code = 0;
  // Either distance or speed is enough, and the right is tested first. A drag of -120 that came to
  // rest gives kSwipeLeft; a drag of 20 with speed 0 gives no command.
  if (dx > kSwipeDistance || speed > 0) {
    code = kSwipeRight;
  } else if (dx < -kSwipeDistance || speed < 0) {
    code = kSwipeLeft;
  }
  ZLOGI("demo: touch up dx %d speed %d swipe %u", dx, speed, code);
  if (code != 0)
    postMessage(this, zelio::VM_COMMAND, code << 16 | kSwipeCommand, toParameter(this));
  return 0;
}

// The posted parameter carries the code above the id: a left swipe is 1 << 16 | 4096, or 0x11000.
// Lists inside a page can post the same command to it.
int DemoScreen::onCommand(uint32_t id, uint32_t code, zelio::View*) {
  if (id != kSwipeCommand) return 0;
  // A swipe to the left pulls in the screen on the right, and the other way round.
  if (code == kSwipeLeft) mApp.switchScreen(1);
  if (code == kSwipeRight) mApp.switchScreen(-1);
  return 0;
}

int DemoScreen::onKey(uint32_t keyCode, uint32_t flags) {
  mApp.handleKey(keyCode, flags);
  return 0;
}

// The lock is held until the return, so paint() and the creation of the texture both run under the
// canvas mutex. Without a bitmap nothing is drawn.
int DemoScreen::onDraw() {
  zelio::Bitmap* bitmap = mSurfaceEngine->getDrawBitmap(width(), height());
  if (bitmap == nullptr) return 0;
  zelio::AutoLock lock(zelio::gSessionLocal.mCanvasMutex);
  mCanvas.renew(nullptr);
  mCanvas.select(bitmap);
  mCanvas.mViewRect.set(0, 0, width(), height());
  mCanvas.setBkMode(zelio::TEXT_BK_TRANSPARENT);
  paint(mCanvas);
  mTexture.create(*bitmap);
  return 0;
}

void DemoScreen::paintFrame(zelio::Canvas& canvas, uint32_t titleColour) {
  zelio::Rect titleRect(0, 20, width(), 70);
  canvas.setTextSize(36);
  canvas.setTextColor(titleColour);
  canvas.drawText(
      getTitle(), -1, titleRect,
      zelio::TEXT_FORMAT_CENTER | zelio::TEXT_FORMAT_VCENTER | zelio::TEXT_FORMAT_SINGLELINE);
  // Page indicator: one dot per screen, the shown one filled.
  zelio::Rect clip(0, 0, width(), height());
  const int count = static_cast<int>(mApp.screenCount());
  // Centres slots of 28 pixels, each with a dot 16 wide after a gap of 6. Five screens at a width
  // of 480 start at 170, and the first dot spans 176 to 192.
  const int left = (width() - count * 28) / 2;
  for (int i = 0; i < count; ++i) {
    const bool shown = static_cast<size_t>(i) == mApp.currentIndex();
    zelio::Rect dot(left + i * 28 + 6, 770, left + i * 28 + 22, 786);
    canvas.fillRectColor(clip, dot, shown ? 0xFFFFFFFF : 0xFF606060);
  }
}

DemoApp::DemoApp() = default;
DemoApp::~DemoApp() = default;

// The order here is the swipe order, and index 0 is also the page the play key repaints. The
// banner is made before showScreen(), which raises it above the page.
void DemoApp::createScreens() {
  mScreens.push_back(makeWelcomeScreen(*this));
  mScreens.push_back(makeLanguageScreen(*this));
  mScreens.push_back(makeImageScreen(*this));
  mScreens.push_back(makeListScreen(*this));
  mScreens.push_back(makeControlScreen(*this));
  mBanner = makeKeyBanner(*this);
  showScreen(0, zelio::SCENE_SWITCH_NULL);
}

void DemoApp::switchScreen(int step) {
  if (mScreens.empty()) return;
  const size_t count = mScreens.size();
  // Adding count - 1 steps back without going below zero in unsigned arithmetic: with five
  // screens, 0 goes to (0 + 5 + 4) % 5 = 4. Only the sign of `step` counts.
  const size_t next = (mCurrent + count + (step > 0 ? 1 : count - 1)) % count;
  showScreen(next, step > 0 ? zelio::SCENE_SWITCH_LEFT_MOVE : zelio::SCENE_SWITCH_RIGHT_MOVE);
}

void DemoApp::showScreen(size_t index, int sceneSwitch) {
  if (index >= mScreens.size()) return;
  if (sceneSwitch != zelio::SCENE_SWITCH_NULL) setSceneSwitchType(sceneSwitch);
  // Set before onEnter() and the repaint, since the page indicators read it through
  // currentIndex().
  mCurrent = index;
  DemoScreen& screen = *mScreens[index];
  screen.bringToTop();
  screen.setFocus();
  screen.onEnter();
  screen.invalidateRect(nullptr);
  if (mBanner) mBanner->bringToTop();
  ZLOGI("demo: screen %zu %ls", index, screen.getTitle());
}

void DemoApp::changeLanguage(int step) {
  // Adding the count keeps the sum from going negative: language 0 with step -1 becomes the last
  // one.
  const int id = (zelio::gSessionLocal.getLangId() + kLanguageCount + step) % kLanguageCount;
  if (zelio::gSessionLocal.setLangId(id) == 0) {
    ZLOGE("demo: language %d cannot be loaded", id);
    return;
  }
  ZLOGI("demo: language %d", id);
  for (auto& screen : mScreens) screen->refresh();
}

void DemoApp::handleKey(uint32_t keyCode, uint32_t flags) {
  // Act once per press: the first message of a held key has exactly bit 0 set.
  if (flags != 1) return;
  ZLOGI("demo: key %u (%s)", keyCode, keyName(keyCode));
  // Stored before the banner is shown, so lastKey() already gives this key by then. Unknown codes
  // are stored and bring up the banner as well.
  mLastKey = keyCode;
  switch (keyCode) {
    case kKeyVolumeDown:
      changeLanguage(-1);
      break;
    case kKeyVolumeUp:
      changeLanguage(1);
      break;
    case kKeyPower:
      zelio::gSessionLocal.setScreenBlank(!zelio::gSessionLocal.isScreenBlank());
      if (!zelio::gSessionLocal.isScreenBlank()) mScreens[mCurrent]->invalidateRect(nullptr);
      break;
    case kKeyPrevious:
      switchScreen(-1);
      break;
    case kKeyNext:
      switchScreen(1);
      break;
    case kKeyPlay:
      mWallpaper = (mWallpaper + 1) % static_cast<int>(std::size(kWallpapers));
      mScreens[0]->invalidateRect(nullptr);
      break;
    default:
      break;
  }
  if (mBanner) mBanner->onShow(zelio::VIEW_SHOW_NORMAL);
}

int DemoApp::defaultMessageProcess(zelio::Message& message) {
  if (mScreens.empty()) return -1;
  DemoScreen& screen = *mScreens[mCurrent];
  // The halves are signed 16-bit values: 0xFFF6 in the low half is x = -10, not 65526.
  const int x = static_cast<int16_t>(message.mParameter1 & 0xFFFF);
  const int y = static_cast<int16_t>(message.mParameter1 >> 16);
  switch (message.mId) {
    case zelio::VM_TOUCHDOWN:
      return screen.onTouchDown(x, y, message.mParameter2);
    case zelio::VM_TOUCHMOVE:
      return screen.onTouchMove(x, y, message.mParameter2);
    case zelio::VM_TOUCHUP:
      return screen.onTouchUp(x, y, message.mParameter2);
    default:
      return -1;
  }
}

// Wraps around, so index 4 gives the entry at 1, which is 2296.
int wallpaperId(int index) { return kWallpapers[index % std::size(kWallpapers)]; }

}  // namespace demo
