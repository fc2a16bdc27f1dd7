// Controls drawn with the device image's resource images and fonts, composed by the real
// loop: the images appear where the layouts put them, pressed states show their pressed
// images, and list rows draw their own icon and text inside the row.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "../control_test_loop.h"
#include "SurfaceEngine.h"
#include "image_session.h"
#include "party/Message.h"
#include "util/Rect.h"
#include "view/Button.h"
#include "view/ListView.h"
#include "view/Trackbar.h"

namespace zelio {
namespace {

using Frame = std::vector<uint32_t>;

Frame currentFrame() {
  const uint32_t* frame = gSurfaceEngine.getFrame();
  return Frame(frame, frame + SurfaceEngine::kScreenWidth * SurfaceEngine::kScreenHeight);
}

uint32_t at(const Frame& frame, int x, int y) {
  return frame[static_cast<size_t>(y) * SurfaceEngine::kScreenWidth + x] & 0xFFFFFF;
}

// Pixels of `area` that differ from `paper` in colour, and the box they fill.
struct Ink {
  int count = 0;
  Rect box{1 << 20, 1 << 20, -1, -1};
};

Ink inkIn(const Frame& frame, const Rect& area, uint32_t paper) {
  Ink ink;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (at(frame, x, y) == (paper & 0xFFFFFF)) continue;
      ++ink.count;
      ink.box.set(std::min(ink.box.left, x), std::min(ink.box.top, y),
                  std::max(ink.box.right, x + 1), std::max(ink.box.bottom, y + 1));
    }
  }
  return ink;
}

int differences(const Frame& a, const Frame& b, const Rect& area) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) count += at(a, x, y) != at(b, x, y) ? 1 : 0;
  }
  return count;
}

// The left edges at which `image` matches the frame completely on line `top`.
std::vector<int> placesOf(const test::ResourceImage& image, int top) {
  std::vector<int> places;
  for (int x = 0; x + image.width <= SurfaceEngine::kScreenWidth; ++x) {
    const test::Match match = test::matchInFrame(image, x, top);
    if (match.opaque > 0 && match.matching == match.opaque) places.push_back(x);
  }
  return places;
}

void expectImageAt(const test::ResourceImage& image, int left, int top, const char* what) {
  const test::Match match = test::matchInFrame(image, left, top);
  EXPECT_GT(match.opaque, 0) << what;
  EXPECT_EQ(match.matching, match.opaque) << what << " at (" << left << ", " << top << ")";
}

constexpr int kSeekTrack = 2100;
constexpr int kSeekDone = 2101;
constexpr int kSeekThumb = 2103;
constexpr int kSeekThumbFocused = 2104;
constexpr int kBackImage = 2058;
constexpr int kBackPressedImage = 2059;
constexpr int kRowIcons[] = {2107, 2108};
constexpr int kEqThumb = 2027;
constexpr int kEqTrack = 2028;

class ControlDrawingTest : public test::ControlLoopTest {
 protected:
  static void SetUpTestSuite() { test::openImageSession(); }
  void SetUp() override {
    ControlLoopTest::SetUp();
    ASSERT_TRUE(gSessionLocal.mResource.isOpen()) << "no session on the device image";
  }
  void TearDown() override {
    bar.reset();
    button.reset();
    list.reset();
    ControlLoopTest::TearDown();
  }

  std::unique_ptr<Trackbar> bar;
  std::unique_ptr<Button> button;
  std::unique_ptr<ListView> list;
};

// The seek bar's layout: a 420-pixel track (its background at its own size), a 23 by 13
// thumb. At 50 of 100 the thumb's left edge lies half the usable 397 pixels in, the done
// part reaches the thumb's centre and the background alone shows beyond it. While dragged
// the focused thumb follows the finger; after the release the normal thumb is back.
TEST_F(ControlDrawingTest, TrackBarDrawsItsImagesWhereTheLayoutPutsThem) {
  const test::ResourceImage thumb = test::loadResourceImage(kSeekThumb);
  const test::ResourceImage focused = test::loadResourceImage(kSeekThumbFocused);
  ASSERT_GT(thumb.width, 0);
  ASSERT_GT(test::opaqueDifferences(thumb, focused), 0) << "the two thumbs must look apart";

  const Rect rect(30, 98, 450, 154);
  bar = std::make_unique<Trackbar>(30, nullptr, screen.get(), &rect, 0);
  CTRL_TRACKBAR_LAYOUT layout;
  layout.m_iImageBk = kSeekTrack;
  layout.m_iImageTrackDone = kSeekDone;
  layout.m_iImageThumb = kSeekThumb;
  layout.m_iFocusedImageThumb = kSeekThumbFocused;
  layout.m_iFocusedImageTrackDone = kSeekDone;
  layout.m_sizeThumb.set(thumb.width, thumb.height);
  bar->setLayout(layout);
  bar->setRange(0, 100);
  bar->setPosition(0);
  bar->invalidateRect(nullptr);
  runLoop();
  const Frame atZero = currentFrame();
  const int thumbTop = (98 + 154 - thumb.height) / 2;
  expectImageAt(thumb, 30, thumbTop, "thumb at 0");

  bar->setPosition(50);
  bar->invalidateRect(nullptr);
  runLoop();
  const Frame atHalf = currentFrame();
  const int usable = 420 - thumb.width;
  const int thumbLeft = 30 + usable * 50 / 100;
  expectImageAt(thumb, thumbLeft, thumbTop, "thumb at 50");
  EXPECT_EQ(placesOf(thumb, thumbTop), std::vector<int>{thumbLeft});
  // The done part lies on the bar between the old and the new thumb, not beyond the new one.
  const int centre = thumbLeft + thumb.width / 2;
  EXPECT_GT(differences(atZero, atHalf, Rect(30 + thumb.width, 98, thumbLeft, 154)), 500);
  EXPECT_EQ(differences(atZero, atHalf, Rect(thumbLeft + thumb.width, 98, 450, 154)), 0);
  EXPECT_GE(centre, thumbLeft);

  // Pressed at 300 pixels into the view: the focused thumb is drawn, centred near the finger.
  touch(bar.get(), VM_TOUCHDOWN, 300, 28);
  runLoop();
  const std::vector<int> dragged = placesOf(focused, thumbTop);
  ASSERT_EQ(dragged.size(), 1u) << "the focused thumb, once";
  EXPECT_LE(std::abs(dragged[0] + thumb.width / 2 - (30 + 300)), 2) << dragged[0];
  EXPECT_TRUE(placesOf(thumb, thumbTop).empty()) << "no normal thumb while dragged";

  advanceMs(100);
  touch(bar.get(), VM_TOUCHUP, 300, 28);
  runLoop();
  EXPECT_EQ(placesOf(thumb, thumbTop), dragged) << "the normal thumb where it was left";
}

// A frameless button shows its normal image until pressed, its pressed image while the
// finger is on it, and the normal one again after the release.
TEST_F(ControlDrawingTest, ButtonShowsThePressedImageWhilePressed) {
  const test::ResourceImage normal = test::loadResourceImage(kBackImage);
  const test::ResourceImage pressed = test::loadResourceImage(kBackPressedImage);
  ASSERT_GT(test::opaqueDifferences(normal, pressed), 0);
  const Rect rect(100, 300, 100 + normal.width, 300 + normal.height);
  button = std::make_unique<Button>(5, nullptr, screen.get(), &rect, Button::kStyleNoFrame);
  button->setNormalImageId(kBackImage);
  button->setPressedImageId(kBackPressedImage);
  runLoop();
  expectImageAt(normal, 100, 300, "normal");

  touch(button.get(), VM_TOUCHDOWN, 20, 20);
  runLoop();
  expectImageAt(pressed, 100, 300, "pressed");

  advanceMs(100);
  touch(button.get(), VM_TOUCHUP, 20, 20);
  runLoop();
  expectImageAt(normal, 100, 300, "released");
}

// Rows with an icon and a text: the icon at 10 pixels in, centred on the row's height; the
// text right of it, inside the row and vertically centred; a highlighted row redraws its
// text in the selected colour and leaves the others alone. A row with the alternative style
// centres its resource text in the box; a row with both indicator state bits cuts its text
// before their room.
TEST_F(ControlDrawingTest, ListRowsDrawTheirIconAndTextInsideTheRow) {
  const Rect rect(0, 100, 480, 650);
  list = std::make_unique<ListView>(nullptr, screen.get(), &rect, LVS_LIST);
  list->onCreate();
  list->setTextColor(0xFFFFFFFF, 0xFFFFD040);
  const wchar_t* texts[] = {L"First row text", L"Second row text"};
  for (int i = 0; i < 2; ++i) {
    ListViewItem item;
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = i;
    item.pszText = const_cast<wchar_t*>(texts[i]);
    item.iImage = kRowIcons[i];
    ASSERT_EQ(list->insertItem(item), 0);
  }
  ListViewItem titled;
  titled.mask = LVIF_TEXTID | LVIF_ALTERNATE;
  titled.iItem = 2;
  titled.iText = 4;
  ASSERT_EQ(list->insertItem(titled), 0);
  ListViewItem marked;  // room for two indicators at the right, a text far too long for it
  marked.mask = LVIF_TEXT;
  marked.iItem = 3;
  marked.state = LVIS_INDICATOR | LVIS_ARROW;
  marked.pszText = const_cast<wchar_t*>(L"A row text far too long for the room it has left here");
  ASSERT_EQ(list->insertItem(marked), 0);
  runLoop();
  const Frame plain = currentFrame();

  for (int i = 0; i < 2; ++i) {
    const test::ResourceImage icon = test::loadResourceImage(kRowIcons[i]);
    ASSERT_EQ(icon.height, 60);
    const int rowTop = 100 + i * 110;
    expectImageAt(icon, 10, rowTop + (110 - icon.height) / 2, "row icon");
    // The row's fill, right of where a short text ends.
    const uint32_t paper = at(plain, 470, rowTop + 55);
    const int textLeft = 10 + icon.width + 8 + 23;
    const Ink text = inkIn(plain, Rect(textLeft, rowTop + 2, 478, rowTop + 108), paper);
    EXPECT_GT(text.count, 150) << "row " << i;
    EXPECT_GE(text.box.left, textLeft);
    EXPECT_LT(text.box.right, 470);
    EXPECT_LE(std::abs((text.box.top + text.box.bottom) / 2 - (rowTop + 55)), 4) << "row " << i;
    EXPECT_EQ(
        inkIn(plain, Rect(10 + icon.width + 1, rowTop + 2, textLeft, rowTop + 108), paper).count, 0)
        << "nothing between the icon and the text";
  }
  // The alternative row: the text id centred in the area 13 in from the left, 8 from the right.
  const int boxTop = 100 + 2 * 110;
  const uint32_t boxFill = at(plain, 50, boxTop + 10);
  const Ink centred = inkIn(plain, Rect(45, boxTop + 4, 433, boxTop + 96), boxFill);
  EXPECT_GT(centred.count, 100);
  EXPECT_LE(std::abs((centred.box.left + centred.box.right) - (13 + 472)), 6)
      << centred.box.left << ".." << centred.box.right;

  // The long text ends with an ellipsis before the room of the two indicators (icon width + 2
  // each) and starts 23 pixels in.
  const int markedTop = 100 + 3 * 110;
  const int room = 480 - 2 * (60 + 2);
  const Ink cut =
      inkIn(plain, Rect(2, markedTop + 2, 478, markedTop + 108), at(plain, 470, markedTop + 55));
  EXPECT_GE(cut.box.left, 23);
  EXPECT_LE(cut.box.left, 23 + 6);
  EXPECT_LE(cut.box.right, room);
  EXPECT_GE(cut.box.right, room - 40) << "the text runs up to its room";

  // Pressing the second row highlights it: its text changes colour, the first row does not.
  touch(list.get(), VM_TOUCHDOWN, 300, 110 + 55);
  runLoop();
  const Frame pressed = currentFrame();
  EXPECT_EQ(differences(plain, pressed, Rect(0, 100, 480, 210)), 0);
  EXPECT_GT(differences(plain, pressed, Rect(101, 212, 478, 318)), 100);
  EXPECT_EQ(differences(plain, pressed, Rect(0, 210, 100, 320)), 0) << "the icon stays";
  advanceMs(100);
  touch(list.get(), VM_TOUCHUP, 300, 110 + 55);
  runLoop();
}

// A vertical bar with its minimum at the bottom (the equaliser's): the thumb is centred
// across the track and rises from the bottom by the done length; the background keeps its
// own width at the track's right edge.
TEST_F(ControlDrawingTest, VerticalTrackBarRaisesItsThumbFromTheBottom) {
  const test::ResourceImage thumb = test::loadResourceImage(kEqThumb);
  const test::ResourceImage track = test::loadResourceImage(kEqTrack);
  ASSERT_GT(thumb.width, 0);
  ASSERT_GT(track.width, thumb.width);
  const Rect rect(200, 150, 200 + track.width, 150 + track.height);
  bar = std::make_unique<Trackbar>(31, nullptr, screen.get(), &rect,
                                   Trackbar::kStyleVertical | Trackbar::kStyleMinimumAtBottom);
  CTRL_TRACKBAR_LAYOUT layout;
  layout.m_iImageBk = kEqTrack;
  layout.m_iImageThumb = kEqThumb;
  layout.m_sizeThumb.set(thumb.width, thumb.height);
  bar->setLayout(layout);
  bar->setRange(-12, 12);
  bar->setPosition(-6);  // a quarter of the range
  bar->invalidateRect(nullptr);
  runLoop();
  const int usable = track.height - thumb.height;
  const int thumbLeft = 200 + (track.width - thumb.width) / 2;
  const int thumbTop = rect.bottom - usable / 4 - thumb.height;
  expectImageAt(thumb, thumbLeft, thumbTop, "thumb a quarter up");
  // Above the thumb the track's image shows at its own place: the screen's colour exactly
  // where the image is clear, something else where it has paint (it is translucent).
  int painted = 0;
  int misplaced = 0;
  for (int y = 0; y < thumbTop - rect.top; ++y) {
    for (int x = 0; x < track.width; ++x) {
      const uint32_t alpha = track.at(x, y) >> 24;
      const bool plain = pixel(200 + x, 150 + y) == test::kRecordingScreenColor;
      if (alpha == 0) misplaced += plain ? 0 : 1;
      if (alpha >= 0x20) {
        painted += plain ? 0 : 1;
        misplaced += plain ? 1 : 0;
      }
    }
  }
  EXPECT_GT(painted, 1000);
  EXPECT_EQ(misplaced, 0);
}

}  // namespace
}  // namespace zelio
