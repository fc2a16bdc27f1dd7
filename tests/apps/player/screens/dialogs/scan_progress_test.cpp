// The scan progress display through the real loop: the scanner's progress and "scanning"
// notifications, its layout and drawing, and stopping a real scan with its back button.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Corpus.h"
#include "LogCapture.h"
#include "dialog_loop.h"
#include "player/screens/MediaScannerView.h"
#include "player/widgets/TextView.h"
#include "player/library/mediaprovider.h"
#include "player/widgets/titleView.h"
#include "view/Trackbar.h"

namespace zelio {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kNotifyScanning = 5;
constexpr uint32_t kNotifyProgress = 26;

std::wstring textOf(const TextView* view) {
  return view->iText != nullptr ? std::wstring(view->iText, view->iTextLen) : L"<none>";
}

class ScanProgressTest : public test::DialogLoopTest {
 protected:
  void SetUp() override {
    DialogLoopTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    view = std::make_unique<MediaScannerView>(L"MediaScannerView", nullptr, nullptr, 0);
    view->onCreate();
    view->onActivate();
    view->setFocus();
    MediaScannerView* target = view.get();
    mediaprovider::setNotifyTargets(nullptr, [target] { return target; });
    runLoop();
  }
  void TearDown() override {
    closeLibrary();
    view.reset();
    gMessageQueue.clear();
    DialogLoopTest::TearDown();
  }
  void notify(uint32_t code, uint32_t value) {
    gMessageQueue.post(view.get(), VM_NOTIFY, code, value);
    runLoop();
  }
  static int rows() {
    ArrayMediaInfo array;
    return gmediaprovider.queryMusicArray("", &array);
  }

  std::unique_ptr<MediaScannerView> view;
};

TEST_F(ScanProgressTest, LayoutOfTheTitleTextsAndBar) {
  ASSERT_NE(view->mTitleView, nullptr);
  ASSERT_NE(view->mScannerProgress, nullptr);
  ASSERT_NE(view->mScannerButton, nullptr);
  ASSERT_NE(view->mPlayingTrackbar, nullptr);
  EXPECT_EQ(view->mTitleView->mRect, Rect(0, 0, 480, 72));
  EXPECT_EQ(view->mTitleView->mMenuImageResId, 0);
  EXPECT_EQ(view->mScannerProgress->mRect, Rect(0, 266, 480, 321));
  EXPECT_EQ(view->mScannerProgress->mSize, 50);
  EXPECT_EQ(view->mScannerButton->mRect, Rect(0, 652, 480, 692));
  EXPECT_EQ(view->mScannerButton->mSize, 30);
  for (const TextView* text : {view->mScannerProgress, view->mScannerButton}) {
    EXPECT_EQ(text->mId, static_cast<uint32_t>(BUTTON_SCANNER));
    EXPECT_EQ(text->mColor, 0xffffffu);
    EXPECT_EQ(text->mLayoutType, 1);
  }
  const Trackbar& bar = *view->mPlayingTrackbar;
  EXPECT_EQ(bar.mRect, Rect(31, 366, 449, 422));
  EXPECT_EQ(bar.mLayout.m_iImageBk, 2100);
  EXPECT_EQ(bar.mLayout.m_iImageTrackDone, 2101);
  EXPECT_EQ(bar.mLayout.m_iImageThumb, 0);
  EXPECT_EQ(bar.getmin(), 0);
  EXPECT_EQ(bar.getmax(), 100);
  EXPECT_EQ(bar.mEnable, 0);
  EXPECT_EQ(textOf(view->mScannerProgress), L"0%");
  EXPECT_EQ(view->mScannerButton->resId, 83);  // set on activation
  EXPECT_EQ(pixel(240, 200) & 0xFFFFFF, 0u);   // black
}

TEST_F(ScanProgressTest, ProgressIsShownAndCappedAtOneHundred) {
  struct Case {
    uint32_t value;
    int shown;
  };
  for (const Case& c : {Case{0, 0}, Case{42, 42}, Case{100, 100}, Case{150, 100},
                        Case{0xFFFFFFFF, 100}, Case{7, 7}}) {
    notify(kNotifyProgress, c.value);
    EXPECT_EQ(view->mPlayingTrackbar->getPosition(), c.shown) << c.value;
    EXPECT_EQ(textOf(view->mScannerProgress), std::to_wstring(c.shown) + L"%") << c.value;
  }
  // The done part covers the whole bar at 100 % and none of it at 0 %.
  const int y = 366 + 28;
  notify(kNotifyProgress, 0);
  const uint32_t emptyEnd = pixel(440, y);
  const uint32_t emptyStart = pixel(40, y);
  notify(kNotifyProgress, 150);
  EXPECT_NE(pixel(440, y), emptyEnd);
  EXPECT_NE(pixel(40, y), emptyStart);
  // The percentage in white, centred on the screen.
  int left = 480;
  int right = -1;
  for (int py = 266; py < 321; ++py) {
    for (int x = 0; x < 480; ++x) {
      if ((pixel(x, py) & 0xFFFFFF) != 0xFFFFFF) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
    }
  }
  ASSERT_GT(right, left);
  EXPECT_LE(std::abs(left + right - 480), 6) << left << ".." << right;
}

TEST_F(ScanProgressTest, ScanningNoticeResetAndHandlers) {
  view->mScannerButton->setTextResoure(0);
  notify(kNotifyScanning, 0);
  EXPECT_EQ(view->mScannerButton->resId, 83);
  EXPECT_EQ(view->mScannerButton->ResType, 1);
  notify(kNotifyProgress, 60);
  view->mScannerProgress->setVisiable(false);
  view->resetScannerProgress();
  EXPECT_EQ(textOf(view->mScannerProgress), L"0%");
  EXPECT_EQ(view->mPlayingTrackbar->getPosition(), 0);
  EXPECT_TRUE(view->mScannerProgress->mVisiable);
  // A notification from some other view is no back press.
  gmediaprovider.scannerStop = false;
  view->onNotify(view->mScannerProgress, TitleView::kNotifyBack, 0);
  EXPECT_FALSE(gmediaprovider.scannerStop);
  // Keys are consumed (no volume overlay over the progress), touches are not handled.
  gMessageQueue.post(view.get(), VM_KEY, test::kVolumeUpKey, 80);
  runLoop();
  ASSERT_EQ(party->mKeys.size(), 1u);
  EXPECT_EQ(party->mKeys[0][2], 0);
  EXPECT_EQ(view->onTouchDown(10, 10, 0), -1);
  EXPECT_EQ(view->onTouchMove(10, 10, 0), -1);
  EXPECT_EQ(view->onTouchUp(10, 10, 0), -1);
}

TEST_F(ScanProgressTest, InactivationAndDestructionLog) {
  test::LogCapture log;
  view->mScannerButton->setTextResoure(0);
  view->onInactivate();
  EXPECT_TRUE(log.contains("onInactivate"));
  EXPECT_EQ(view->mScannerButton->resId, 83);
  view->onDestroy();
  EXPECT_TRUE(log.contains("MediaScannerView onDestroy"));
  EXPECT_EQ(view->mPlayingTrackbar, nullptr);
  EXPECT_EQ(view->mScannerButton, nullptr);
  // Later notifications find no bar or line and change nothing else.
  notify(kNotifyProgress, 50);
  notify(kNotifyScanning, 0);
  EXPECT_EQ(textOf(view->mScannerProgress), L"50%");
}

TEST_F(ScanProgressTest, BackButtonStopsTheScanAndKeepsTheRowsScanned) {
  const int kFiles = 100;
  ASSERT_TRUE(corpus::makeFormat(hostPath("/mnt/external_sd/t/seed.flac"), "flac16"));
  for (int i = 0; i < kFiles - 1; ++i) {
    fs::copy_file(hostPath("/mnt/external_sd/t/seed.flac"),
                  hostPath("/mnt/external_sd/t/f" + std::to_string(i) + ".flac"));
  }
  // The scanner looks its progress target up on its own thread for every file: the fifth
  // look-up holds it there until the back button has been pressed, so the stop lands in
  // the middle of the card whatever the machine's speed.
  constexpr int kHeldAt = 5;
  std::atomic<int> lookups{0};
  std::atomic<bool> pressed{false};
  MediaScannerView* target = view.get();
  mediaprovider::setNotifyTargets(nullptr, [&, target] {
    if (++lookups == kHeldAt) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!pressed && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return target;
  });
  gmediaprovider.externVolumeScanner("/mnt/external_sd");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (lookups < kHeldAt && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(lookups, kHeldAt);
  runLoop();
  EXPECT_EQ(view->mPlayingTrackbar->getPosition(), kHeldAt - 1);  // one per file of 100
  ASSERT_TRUE(gmediaprovider.mediaCanStop());

  test::LogCapture log;
  tap(view->mTitleView, 40, 40, 30);
  runLoop();
  pressed = true;
  EXPECT_TRUE(log.contains("stopMediaScanner"));
  gmediaprovider.waitForScanners();
  const int scanned = rows();
  EXPECT_EQ(scanned, kHeldAt);  // the file it was on is finished
  runLoop();                    // the rest of the scanner's messages
  EXPECT_EQ(rows(), scanned);
  EXPECT_TRUE(log.contains("sendMsgEnd"));
}

TEST_F(ScanProgressTest, BackButtonResetsTheDisplay) {
  gmediaprovider.scannerStop = false;
  notify(kNotifyProgress, 60);
  test::LogCapture log;
  tap(view->mTitleView, 40, 40, 30);
  runLoop();
  EXPECT_TRUE(log.contains("stopMediaScanner"));
  EXPECT_TRUE(gmediaprovider.scannerStop);
  EXPECT_EQ(view->mPlayingTrackbar->getPosition(), 0);
  EXPECT_EQ(textOf(view->mScannerProgress), L"0%");
  // Only the back button stops: the menu end of the bar does nothing.
  gmediaprovider.scannerStop = false;
  notify(kNotifyProgress, 60);
  tap(view->mTitleView, 440, 440, 30);
  runLoop();
  EXPECT_FALSE(gmediaprovider.scannerStop);
  EXPECT_EQ(view->mPlayingTrackbar->getPosition(), 60);
}

}  // namespace
}  // namespace zelio
