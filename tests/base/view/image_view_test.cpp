/*
 * Checks how an image view paints a caller's picture inside its border, how it treats bad resource
 * ids and empty pictures, and what it reports on release. Each test puts a view on the fixture's
 * screen, runs the loop and then reads pixels or recorded notes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "control_test_loop.h"
#include "view/ImageView.h"

namespace zelio {
namespace {

class ImageViewTest : public test::ControlLoopTest {};

// What a decoded picture offers the view.
struct Picture {
  uint32_t* mBits = nullptr;
  int width = 0;
  int height = 0;
};

TEST_F(ImageViewTest, DrawsTwoFramesAndTheSuppliedPicture) {
  const Rect rect(100, 200, 200, 300);
  ImageView view(5, nullptr, screen.get(), &rect, 0);
  view.onCreate();
  std::vector<uint32_t> pixels(30 * 20, 0xFF00FF00u);
  Picture picture{pixels.data(), 30, 20};
  view.setMSkBitmap(&picture);
  // The start position counts from the view's corner at (100, 200), so the 30 x 20 picture covers
  // x 110 to 139 and y 212 to 231 on the screen.
  view.setStartPosition(10, 12);
  runLoop();
  EXPECT_EQ(pixel(100, 200), 0xFF969696u);
  EXPECT_EQ(pixel(101, 201), 0xFF969696u);
  EXPECT_EQ(pixel(102, 202), 0xFF000000u);
  EXPECT_EQ(pixel(110, 212), 0xFF00FF00u);
  EXPECT_EQ(pixel(139, 231), 0xFF00FF00u);
  EXPECT_EQ(pixel(140, 232), 0xFF000000u);
  EXPECT_EQ(pixel(199, 299), 0xFF969696u);
}

TEST_F(ImageViewTest, InvalidResourceIdOnlyMarksTheImageInvalid) {
  const Rect rect(100, 200, 200, 300);
  ImageView view(5, nullptr, screen.get(), &rect, 0);
  // An accepted id comes first, so the loop can show that a bad one changes ResType alone and
  // leaves resId at 42.
  view.setImageResoure(42);
  EXPECT_EQ(view.ResType, 1);
  for (int id : {0, -3}) {
    view.setImageResoure(id);
    EXPECT_EQ(view.ResType, -1);
    EXPECT_EQ(view.resId, 42);
  }
  Picture empty;
  view.setMSkBitmap(&empty);  // no pixels: nothing to draw, no crash
  view.setMSkBitmap(static_cast<Picture*>(nullptr));
  runLoop();
  EXPECT_EQ(pixel(150, 250), 0xFF000000u);
}

TEST_F(ImageViewTest, EveryReleaseNotifiesCode4) {
  const Rect rect(100, 200, 200, 300);
  ImageView view(5, nullptr, screen.get(), &rect, 0);
  tap(&view, 10, 10);
  tap(&view, 50, 300);
  runLoop();
  ASSERT_EQ(screen->notes.size(), 2u);
  for (const auto& note : screen->notes) {
    EXPECT_EQ(note.code, 4u);
    EXPECT_EQ(note.value, 0u);
    EXPECT_EQ(note.view, &view);
  }
}

}  // namespace
}  // namespace zelio
