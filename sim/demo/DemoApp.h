#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "party/Message.h"
#include "party/Party.h"
#include "view/View.h"

namespace demo {

// Command id of a horizontal swipe; code 1 is a swipe to the left, 2 to the right.
constexpr uint32_t kSwipeCommand = 4096;
constexpr uint32_t kSwipeLeft = 1;
constexpr uint32_t kSwipeRight = 2;

// Key codes of the player's buttons.
constexpr uint32_t kKeyVolumeDown = 114;
constexpr uint32_t kKeyVolumeUp = 115;
constexpr uint32_t kKeyPower = 116;
constexpr uint32_t kKeyPrevious = 160;
constexpr uint32_t kKeyPlay = 161;
constexpr uint32_t kKeyNext = 162;

// What a key does in the demo, for the banner and the log.
const char* keyName(uint32_t code);

class DemoApp;

// A full-screen page of the demo. Turns a horizontal swipe into command 4096 posted to
// itself (as the player's screens do) and hands keys and swipes to the application.
class DemoScreen : public zelio::View {
 public:
  DemoScreen(DemoApp& app, const wchar_t* title);

  int onTouchDown(int x, int y, uint32_t flags) override;
  int onTouchUp(int x, int y, uint32_t flags) override;
  int onCommand(uint32_t id, uint32_t code, zelio::View* view) override;
  int onKey(uint32_t keyCode, uint32_t flags) override;
  int onDraw() override;

  // Reshows the screen after a language change (children included).
  virtual void refresh() { invalidateRect(nullptr); }
  // Called when the screen becomes the shown one.
  virtual void onEnter() {}

 protected:
  // Draws the screen's content on a canvas bound to its bitmap.
  virtual void paint(zelio::Canvas& canvas) = 0;
  // Title line and the page indicator shared by every screen.
  void paintFrame(zelio::Canvas& canvas, uint32_t titleColour);

  DemoApp& mApp;

 private:
  bool mTouchDown = false;
  int mDownX = 0;
};

// The application: the list of screens, the shown one, the key banner.
class DemoApp : public zelio::Party {
 public:
  DemoApp();
  ~DemoApp() override;

  // Creates the screens and shows the first; call after initialize().
  void createScreens();

  // Shows the next (step 1) or previous (step -1) screen with a slide.
  void switchScreen(int step);
  void showScreen(size_t index, int sceneSwitch);
  void handleKey(uint32_t keyCode, uint32_t flags);

  size_t currentIndex() const { return mCurrent; }
  size_t screenCount() const { return mScreens.size(); }
  uint32_t lastKey() const { return mLastKey; }
  int wallpaper() const { return mWallpaper; }

  // Touches in the top strip reach no view: they go to the shown screen.
  int defaultMessageProcess(zelio::Message& message) override;

 private:
  void changeLanguage(int step);

  std::vector<std::unique_ptr<DemoScreen>> mScreens;
  std::unique_ptr<zelio::View> mBanner;
  size_t mCurrent = 0;
  uint32_t mLastKey = 0;
  int mWallpaper = 0;
};

// Resource id of wallpaper `index` (cycled by the play key).
int wallpaperId(int index);

// The screens, in the order the swipes go through them.
std::unique_ptr<DemoScreen> makeWelcomeScreen(DemoApp& app);
std::unique_ptr<DemoScreen> makeLanguageScreen(DemoApp& app);
std::unique_ptr<DemoScreen> makeImageScreen(DemoApp& app);
std::unique_ptr<DemoScreen> makeListScreen(DemoApp& app);
std::unique_ptr<DemoScreen> makeControlScreen(DemoApp& app);
std::unique_ptr<zelio::View> makeKeyBanner(DemoApp& app);

}  // namespace demo
