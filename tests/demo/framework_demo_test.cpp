// framework-demo in the simulator: swipes and keys go through the input FIFOs, the session
// and the application loop; the screenshots of fb0 are decoded and checked pixel by pixel.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SimulatorRun.h"

namespace {

constexpr int kWidth = zelio::test::kScreenWidth;
constexpr int kHeight = zelio::test::kScreenHeight;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kDotOff = 0x606060;
constexpr uint32_t kBannerFill = 0x1A1A60;

using Pixels = zelio::test::ShotPixels;
constexpr auto at = &zelio::test::pixelAt;

// Pixels of `colour` in the rectangle [left, right) x [top, bottom).
int countColour(const Pixels& pixels, int left, int top, int right, int bottom, uint32_t colour) {
  int count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) count += at(pixels, x, y) == colour;
  }
  return count;
}

int countDifferent(const Pixels& a, const Pixels& b, int top = 0, int bottom = kHeight) {
  int count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < kWidth; ++x) count += at(a, x, y) != at(b, x, y);
  }
  return count;
}

// Centre of the page indicator's dot for screen `index`.
constexpr int kScreens = 5;
int dotX(int index) { return (kWidth - kScreens * 28) / 2 + index * 28 + 14; }
constexpr int kDotY = 778;

class FrameworkDemoTest : public zelio::test::SimulatorRunTest {
 protected:
  // Runs the script headless with the demo; returns player-sim's exit code.
  int run(const std::string& script) {
    return runWhenReady(FRAMEWORK_DEMO, "demo: ready", 1000, script);
  }
};

TEST_F(FrameworkDemoTest, HorizontalSwipesSlideBetweenScreens) {
  const int result = run(R"(screenshot welcome
tap 240 300
expect-log "swipe 0"
swipe 240 650 250 250 300
expect-log "swipe 0"
wait 500
settle
screenshot unmoved
swipe 420 500 60 500 300
expect-log "demo: screen 1 Languages"
wait 1500
settle
screenshot languages
swipe 60 500 420 500 300
expect-log "demo: screen 0 "
wait 1500
settle
screenshot back
swipe 60 500 420 500 300
expect-log "demo: screen 4 "
wait 1500
settle
screenshot wrapped
quit
)");
  ASSERT_EQ(result, 0) << mOutput;
  const Pixels welcome = shot("welcome");
  const Pixels unmoved = shot("unmoved");
  const Pixels languages = shot("languages");
  const Pixels back = shot("back");
  const Pixels wrapped = shot("wrapped");

  // A tap and a vertical drag switch nothing; the welcome screen comes back unchanged.
  EXPECT_EQ(countDifferent(welcome, unmoved), 0);
  EXPECT_EQ(countDifferent(welcome, back), 0);
  EXPECT_GT(countDifferent(welcome, languages), kWidth * kHeight / 2);
  EXPECT_GT(countDifferent(languages, wrapped), kWidth * kHeight / 4);

  // The page indicator follows: left swipe to screen 1, right swipes back and round to the
  // last.
  struct Dots {
    const Pixels* pixels;
    int shown;
    const char* what;
  };
  const Dots table[] = {{&welcome, 0, "welcome"},
                        {&languages, 1, "languages"},
                        {&back, 0, "back"},
                        {&wrapped, kScreens - 1, "wrapped round"}};
  for (const Dots& dots : table) {
    for (int i = 0; i < kScreens; ++i) {
      EXPECT_EQ(at(*dots.pixels, dotX(i), kDotY), i == dots.shown ? kWhite : kDotOff)
          << dots.what << ", dot " << i;
    }
  }

  // Every language's sample line has text: white glyph cores in each row's band, none in
  // the gaps between the glyphs' lines at the row's edges.
  for (int row = 0; row < 14; ++row) {
    const int top = 80 + row * 49 + 18;
    EXPECT_GT(countColour(languages, 16, top, kWidth - 8, top + 30, kWhite), 80)
        << "sample line of language " << row;
  }
  EXPECT_GT(countColour(languages, 0, 20, kWidth, 70, kWhite), 200) << "title";
  EXPECT_EQ(countColour(languages, 0, 0, kWidth, 14, kWhite), 0) << "above the title";
}

TEST_F(FrameworkDemoTest, KeysSwitchScreensChangeLanguageBlankAndShowTheirCode) {
  const int result = run(R"(screenshot before
key 115 100
expect-log "demo: language 2"
wait 800
screenshot language
wait 3500
screenshot hidden
key 162 100
expect-log "demo: screen 1 "
wait 1500
settle
screenshot next
key 160 100
expect-log "demo: screen 0 "
wait 1500
key 116 100
expect-log "demo: key 116"
wait 500
screenshot dark
key 116 100
expect-log "demo: key 116"
wait 3500
screenshot lit
quit
)");
  ASSERT_EQ(result, 0) << mOutput;
  const Pixels before = shot("before");
  const Pixels language = shot("language");
  const Pixels hidden = shot("hidden");
  const Pixels next = shot("next");

  // The resource texts of the welcome screen are drawn again in the next language.
  EXPECT_GT(countDifferent(before, language, 100, 280), 500);
  // The banner: white frame, dark blue inside, white text; gone after its time.
  EXPECT_EQ(at(language, 16, 690), kWhite);
  EXPECT_GT(countColour(language, 18, 692, 462, 748, kBannerFill), 10000);
  EXPECT_GT(countColour(language, 18, 692, 462, 748, kWhite), 100);
  EXPECT_EQ(countColour(hidden, 18, 692, 462, 748, kBannerFill), 0);
  EXPECT_EQ(at(next, dotX(1), kDotY), kWhite);
  EXPECT_EQ(at(next, dotX(0), kDotY), kDotOff);
  // The power key blanks the screen and lights it again on the same screen.
  const Pixels dark = shot("dark");
  const Pixels lit = shot("lit");
  EXPECT_EQ(countColour(dark, 0, 0, kWidth, kHeight, 0), kWidth * kHeight);
  // Only the welcome screen's last-key line differs from before.
  EXPECT_EQ(countDifferent(hidden, lit, 0, 650), 0);
  EXPECT_GT(countDifferent(hidden, lit, 650, 680), 100);
  EXPECT_EQ(countDifferent(hidden, lit, 680, kHeight), 0);
}

// Buttons, the title bar's back button, a drag, a tap and swipes both ways over the list.
TEST_F(FrameworkDemoTest, GalleryControlsAnswerTouches) {
  const int result = run(R"(key 160 100
expect-log "demo: screen 4 Grid"
wait 1500
settle
screenshot controls
tap 240 256
expect-log "demo: Button 21 pressed"
tap 29 36
expect-log "demo: screen 3 List"
wait 1500
settle
screenshot list
swipe 240 600 240 300 600
wait 1500
settle
screenshot scrolled
tap 240 400
expect-log "demo: Row [0-9]+ tapped"
swipe 60 400 420 400 300
expect-log "demo: screen 2 "
key 162 100
expect-log "demo: screen 3 List"
wait 1000
settle
swipe 420 400 60 400 300
expect-log "demo: screen 4 Grid"
quit
)");
  ASSERT_EQ(result, 0) << mOutput;
  const Pixels controls = shot("controls");
  const Pixels list = shot("list");
  const Pixels scrolled = shot("scrolled");
  EXPECT_EQ(at(controls, dotX(4), kDotY), kWhite);
  EXPECT_EQ(at(list, dotX(3), kDotY), kWhite);
  // The title bars differ by their titles only; the list moved under a fixed title bar.
  EXPECT_GT(countDifferent(controls, list, 0, 70), 200);
  EXPECT_EQ(countDifferent(list, scrolled, 0, 72), 0);
  EXPECT_GT(countDifferent(list, scrolled, 72, 744), 10000);
  EXPECT_GT(countColour(list, 90, 80, kWidth, 744, kWhite), 1000) << "row texts";
  // The tap after the drag hit a row below the third, the one under y = 400 unscrolled.
  const size_t tapped = mOutput.find("demo: Row ");
  ASSERT_NE(tapped, std::string::npos);
  EXPECT_GE(std::atoi(mOutput.c_str() + tapped + 10), 5) << mOutput.substr(tapped, 30);
}

}  // namespace
