// The card question through the real loop: touches on its buttons as the touch thread
// delivers them, the scan a yes starts (seen in the library), and its drawing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "Corpus.h"
#include "dialog_loop.h"
#include "player/screens/SDInsertView.h"
#include "player/library/mediaprovider.h"

namespace zelio {
namespace {

const Rect kQuestionRect(32, 200, 32 + 416, 200 + 300);
constexpr int kButtonRowY = 200 + 300 - 40;  // the middle of the buttons
constexpr int kYesX = 32 + 100;
constexpr int kNoX = 32 + 208 + 100;
constexpr COLORREF kBelow = test::kRecordingScreenColor;

// The frame shows a pixel of alpha a over one below as the compositor mixes them.
uint32_t over(uint32_t colour, uint32_t alpha, uint32_t below) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t s = (colour >> shift) & 0xFF;
    const uint32_t d = (below >> shift) & 0xFF;
    out |= ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

bool near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
        2) {
      return false;
    }
  }
  return true;
}

class CardQuestionTest : public test::DialogLoopTest {
 protected:
  void SetUp() override {
    DialogLoopTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(corpus::makeFormat(hostPath("/mnt/firstsd/in.flac"), "flac16"));
    ASSERT_TRUE(corpus::makeFormat(hostPath("/mnt/external_sd/out.flac"), "flac16"));
    question = std::make_unique<SDInsertView>(L"sdinstertview", nullptr, &kQuestionRect, VS_MODAL);
    question->onCreate();
  }
  void TearDown() override {
    closeLibrary();
    question.reset();
    DialogLoopTest::TearDown();
  }
  void ask(int card) {
    question->setSDType(card);
    question->onActivate();
    question->setFocus();
    gPlayer.mSDinsertViewShow = true;
    runLoop();
  }
  // A tap at a screen point, as the touch thread reports it.
  void tapScreen(int x, int y) {
    gSession.dispatchTouch(Point(x, y), true);
    advanceMs(100);
    gSession.dispatchTouch(Point(x, y), false);
    runLoop();
    gmediaprovider.waitForScanners();
  }
  static int rows(const char* card) {
    ArrayMediaInfo array;
    return gmediaprovider.queryMusicArray("where path like ?", &array, {std::string(card) + "/%"});
  }

  std::unique_ptr<SDInsertView> question;
};

TEST_F(CardQuestionTest, QuestionTextFollowsTheCard) {
  EXPECT_EQ(question->getSDType(), -1);
  for (int card : {1, 2, 3}) {
    question->setSDType(card);
    EXPECT_EQ(question->getSDType(), card);
    EXPECT_EQ(question->mTitleId, card == 1 ? 134 : 135);
  }
}

TEST_F(CardQuestionTest, YesScansTheAskedCardAndEveryAnswerCloses) {
  struct Case {
    int card;
    int x;
    int internalRows;
    int externalRows;
  };
  const Case cases[] = {{2, kNoX, 0, 0}, {1, kNoX, 0, 0}, {2, kYesX, 0, 1}, {1, kYesX, 1, 1}};
  for (const Case& c : cases) {
    const std::string what = "card " + std::to_string(c.card) + (c.x == kYesX ? " yes" : " no");
    ask(c.card);
    tapScreen(c.x, kButtonRowY);
    EXPECT_EQ(rows("/mnt/firstsd"), c.internalRows) << what;
    EXPECT_EQ(rows("/mnt/external_sd"), c.externalRows) << what;
    EXPECT_FALSE(gPlayer.mSDinsertViewShow) << what;
  }
}

TEST_F(CardQuestionTest, TouchesOutsideTheButtonsDoNothing) {
  ask(2);
  for (const Point& p : {Point(240, 300), Point(32 + 204, kButtonRowY), Point(240, 210)}) {
    tapScreen(p.x, p.y);
  }
  EXPECT_TRUE(gPlayer.mSDinsertViewShow);
  EXPECT_EQ(rows("/mnt/external_sd"), 0);
}

TEST_F(CardQuestionTest, DrawsTheFramedBoxPictureQuestionAndButtons) {
  ask(2);
  const uint32_t frame = over(0x525252, 0xc8, kBelow);
  const uint32_t fill = over(0, 0xc8, kBelow);
  // Two 1-pixel frames round the box, the fill inside.
  for (int inset : {0, 1}) {
    EXPECT_TRUE(near(pixel(32 + inset, 260), frame)) << inset;
    EXPECT_TRUE(near(pixel(447 - inset, 260), frame)) << inset;
    EXPECT_TRUE(near(pixel(100, 200 + inset), frame)) << inset;
  }
  EXPECT_TRUE(near(pixel(34, 260), fill));
  // The button areas' frames, opaque.
  EXPECT_EQ(pixel(100, 427) & 0xFFFFFF, 0x525252u);
  EXPECT_EQ(pixel(32 + 205, 440) & 0xFFFFFF, 0x525252u);
  // The card picture, centred a little above the middle (its opaque pixels make the
  // box opaque there).
  const test::ResourceImage card = test::loadResourceImage(2132);
  const test::Match match = test::matchInFrame(card, 32 + 208 - 74, 200 + 150 - 94);
  EXPECT_GT(match.opaque, 100);
  EXPECT_EQ(match.matching, match.opaque);
  // The question in white between the picture and the buttons, centred.
  Rect ink(480, 800, -1, -1);
  int count = 0;
  for (int y = 200 + 153; y < 200 + 227; ++y) {
    for (int x = 34; x < 446; ++x) {
      if ((pixel(x, y) & 0xF0F000) != 0xF0F000) continue;  // white or nearly
      ++count;
      ink.set(std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
              std::max(ink.bottom, y + 1));
    }
  }
  EXPECT_GT(count, 100);
  EXPECT_LE(std::abs(ink.left + ink.right - 480), 6) << ink.left << ".." << ink.right;
  // The buttons' own texts in their (opaque) areas.
  for (int x : {kYesX, kNoX}) {
    int text = 0;
    for (int y = 430; y < 490; ++y) {
      for (int dx = -60; dx < 60; ++dx) text += (pixel(x + dx, y) & 0xFFFFFF) == 0xFFFFFF;
    }
    EXPECT_GT(text, 20) << x;
  }
}

TEST_F(CardQuestionTest, TheTwoCardsAskDifferentQuestions) {
  ask(1);
  std::vector<uint32_t> internal(gSurfaceEngine.getFrame(), gSurfaceEngine.getFrame() + 480 * 800);
  ask(2);
  int differences = 0;
  for (int y = 200 + 153; y < 200 + 227; ++y) {
    for (int x = 34; x < 446; ++x) differences += internal[y * 480 + x] != pixel(x, y);
  }
  EXPECT_GT(differences, 50);
}

}  // namespace
}  // namespace zelio
