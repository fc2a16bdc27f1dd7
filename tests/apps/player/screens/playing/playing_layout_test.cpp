// The now-playing screen's layout: every child where the design puts it, with its id,
// images and looks, and the screen as it first shows with an empty playing list.

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "playing_fixture.h"
#include "player/screens/coverView.h"
#include "player/screens/statusbar.h"
#include "view/StaticView.h"
#include "view/Trackbar.h"

namespace zelio {
namespace {

using test::PlayingViewTest;

// One expected child: its box is compared with the view's mRect. The screen itself starts at (0,
// 0), so the same numbers serve as frame positions in the image checks further down.
struct Placement {
  const char* field;
  View* view;
  int x, y, w, h;
  uint32_t id;
  bool shown;
};

// The trace puts the child's name into each failure, and the plain EXPECTs let one run report all
// wrong edges of a child, not just the first.
void expectPlaced(const Placement& p) {
  SCOPED_TRACE(p.field);
  ASSERT_NE(p.view, nullptr);
  EXPECT_EQ(p.view->mRect.left, p.x);
  EXPECT_EQ(p.view->mRect.top, p.y);
  EXPECT_EQ(p.view->mRect.width(), p.w);
  EXPECT_EQ(p.view->mRect.height(), p.h);
  EXPECT_EQ(p.view->mId, p.id);
  EXPECT_EQ(p.view->isShown(), p.shown);
}

TEST_F(PlayingViewTest, ChildrenSitWhereTheLayoutPutsThem) {
  // Ids are compared unsigned, so -1 becomes 0xFFFFFFFF here. It is a different value from the id
  // 0 that the cover and the labels carry.
  const uint32_t none = static_cast<uint32_t>(-1);
  const PlayingView& v = *view;
  // Row order is part of the expectation, because the stacking loop compares neighbouring rows. A
  // new child has to be entered at its place in the stack. The shown flags hold right after
  // onCreate, before any onActivate.
  const Placement table[] = {
      {"cover", v.mCoverView, 0, 0, 480, 480, 0, true},
      {"status bar", v.mStatusbar, 0, 0, 480, 42, 0, true},
      {"add button", v.mPlaylistAddButton, 0, 42, 240, 100, 18, false},
      {"info button", v.mMediaInfoViewButton, 240, 42, 240, 100, 17, false},
      {"counter", v.mMusicCount, 0, 430, 480, 50, 15, false},
      {"title", v.mMusicName, 8, 495, 470, 50, 0, true},
      {"mode button", v.mPlayModeButton, 400, 567, 73, 46, 16, true},
      {"artist", v.mArtistNameStatic, 8, 540, 360, 40, 0, true},
      {"album", v.mAlbumNameStatic, 8, 580, 360, 40, 0, true},
      {"seek bar", v.mPlayingTrackbar, 30, 610, 420, 56, 13, true},
      {"format", v.mAudioInfo, 180, 666, 120, 20, 15, true},
      {"time", v.mTimeText, 30, 666, 50, 20, none, true},
      {"big time", v.mShowTimeText, 140, 165, 200, 200, none, false},
      {"duration", v.mDurtionText, 400, 666, 50, 20, none, true},
      {"previous", v.mPrevButton, 42, 698, 93, 93, 11, true},
      {"play", v.mPlayButton, 190, 698, 100, 100, 12, true},
      {"next", v.mNextButton, 345, 698, 93, 93, 10, true},
  };
  for (const Placement& p : table) {
    expectPlaced(p);
    EXPECT_EQ(p.view->getParent(), view.get()) << p.field;
  }
  // Stacked in the order above: each child lies above the one before it.
  for (size_t i = 1; i < std::size(table); ++i) {
    // Starts at 1 because each row is checked against the one before it: for i = 1 the view
    // directly below the status bar has to be the cover.
    EXPECT_EQ(gSession.mViewZAxis.getBottommerItem(table[i].view), table[i - 1].view)
        << table[i].field;
  }
  // Closes the chain: the cover, which has no row before it, lies directly on the screen, so no
  // foreign view can sit between the screen and its children.
  EXPECT_EQ(gSession.mViewZAxis.getBottommerItem(v.mCoverView), view.get());
}

TEST_F(PlayingViewTest, ControlsCarryTheirImagesColoursAndSizes) {
  const PlayingView& v = *view;
  struct ButtonLook {
    Button* button;
    int normal, pressed, alpha, originX, originY;
  };
  // The two overlay buttons at the top share one alpha and one image origin; the three transport
  // buttons have zero for both.
  const ButtonLook buttons[] = {
      {v.mPlaylistAddButton, 2088, 2087, 168, 98, 28},
      {v.mMediaInfoViewButton, 2086, 2085, 168, 98, 28},
      {v.mPrevButton, 2092, 2093, 0, 0, 0},
      {v.mPlayButton, 2097, 2098, 0, 0, 0},
      {v.mNextButton, 2095, 2096, 0, 0, 0},
  };
  for (const ButtonLook& b : buttons) {
    SCOPED_TRACE(b.normal);
    EXPECT_EQ(b.button->mStyle, Button::kStyleNoFrame);
    EXPECT_EQ(b.button->mNormalImageId, b.normal);
    EXPECT_EQ(b.button->mPressedImageId, b.pressed);
    EXPECT_EQ(b.button->mAlphaValue, b.alpha);
    EXPECT_EQ(b.button->mXstart, b.originX);
    EXPECT_EQ(b.button->mYstart, b.originY);
  }
  // Kept out of the table because this button's image follows the play mode; only the image for
  // the initial mode is fixed here.
  EXPECT_EQ(v.mPlayModeButton->mStyle, Button::kStyleNoFrame);
  EXPECT_EQ(v.mPlayModeButton->mNormalImageId, 2083);  // order mode

  struct TextLook {
    TextView* text;
    int alpha, size, layout;
  };
  const TextLook texts[] = {
      {v.mMusicCount, 165, 30, 1}, {v.mAudioInfo, 0, 18, 1},    {v.mTimeText, 0, 18, 0},
      {v.mShowTimeText, 200, 45, 1}, {v.mDurtionText, 0, 18, 2},
  };
  for (const TextLook& t : texts) {
    SCOPED_TRACE(t.size);
    EXPECT_EQ(t.text->mAlpha_value, t.alpha);
    EXPECT_EQ(t.text->mColor, 0xffffffu);
    EXPECT_EQ(t.text->mSize, t.size);
    EXPECT_EQ(t.text->mLayoutType, t.layout);
  }
  // The title and the two labels keep their size in mTextSize instead of mSize, so they don't fit
  // the table above. The empty-list test searches the frame for this same title colour.
  EXPECT_EQ(v.mMusicName->mColor, 0xc0c0c0u);
  EXPECT_EQ(v.mMusicName->mTextSize, 38);
  for (StaticView* label : {v.mArtistNameStatic, v.mAlbumNameStatic}) {
    EXPECT_EQ(label->mColor, 0x808080u);
    EXPECT_EQ(label->mTextSize, 31);
  }

  Trackbar& bar = *v.mPlayingTrackbar;
  EXPECT_EQ(bar.mStyle, 0x20u);
  EXPECT_EQ(bar.mtrackdowm, 0);
  EXPECT_EQ(bar.mLayout.m_iImageBk, 2100);
  EXPECT_EQ(bar.mLayout.m_iImageThumb, 2103);
  EXPECT_EQ(bar.mLayout.m_iImageTrackDone, 2101);
  EXPECT_EQ(bar.mLayout.m_iFocusedImageThumb, 2104);
  EXPECT_EQ(bar.mLayout.m_iFocusedImageTrackDone, 0);
  EXPECT_EQ(bar.mLayout.m_sizeThumb.cx, 23);
  EXPECT_EQ(bar.mLayout.m_sizeThumb.cy, 13);
  // This is the range before a track is shown. Once the screen is activated with a track, the
  // maximum becomes its length in seconds.
  EXPECT_EQ(bar.getmin(), 0);
  EXPECT_EQ(bar.getmax(), 100);
  EXPECT_EQ(bar.getPosition(), 0);
}

// With nothing to play the title says so (string 92) over the default cover, and the
// transport buttons and times are drawn.
TEST_F(PlayingViewTest, EmptyListShowsString92OverTheDefaultCover) {
  // Activation fills in the texts and the cover; the loop then has to run before the frame is read
  // below.
  view->onActivate();
  runLoop();
  EXPECT_EQ(test::narrow(view->mMusicName->getTitle()), test::resourceText(92));
  // Without this check two empty strings would compare equal above and the test would pass with no
  // message on screen.
  EXPECT_FALSE(test::resourceText(92).empty());
  EXPECT_EQ(view->mCoverView->resId, 2310);
  EXPECT_EQ(view->mCoverView->mMSkBitmap, nullptr);
  // The cover below the translucent status bar.
  test::expectImageAt(2310, 0, 0, "default cover", 42);
  // Only the fully opaque pixels of each image are compared, so transparent or soft edges over the
  // background cannot fail these checks.
  test::expectImageAt(2092, 42, 698, "previous");
  test::expectImageAt(2097, 190, 698, "play");
  test::expectImageAt(2095, 345, 698, "next");
  test::expectImageAt(2083, 400, 567, "order mode");
  EXPECT_EQ(test::shownText(view->mTimeText), "00:00");
  EXPECT_EQ(test::shownText(view->mDurtionText), "00:00");
  // The title's text is drawn in its colour somewhere in its box.
  int ink = 0;
  // Scans the title's box from the layout table: 8 + 470 gives x below 478, 495 + 50 gives y below
  // 545. Only exact colour matches count, so blended glyph edges are left out and the limit of 20
  // stays low.
  for (int y = 495; y < 545; ++y)
    for (int x = 8; x < 478; ++x) ink += (pixel(x, y) & 0xFFFFFF) == 0xc0c0c0 ? 1 : 0;
  EXPECT_GT(ink, 20);
}

}  // namespace
}  // namespace zelio
