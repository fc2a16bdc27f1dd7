/*
 * Checks two text widgets and the string builder that formats play times and values. The widget
 * tests build a view on the fixture's screen, call its setters and read its fields directly, or
 * send touches and run the loop before they look. They clear mNeedRedraw before a step, so a later
 * true can only come from that step. The Mstring tests need neither screen nor loop.
 */
#include <gtest/gtest.h>

#include <string>

#include "../../../base/view/control_test_loop.h"
#include "player/library/Mstring.h"
#include "player/widgets/TextView.h"
#include "player/widgets/ValueTextView.h"

namespace zelio {
namespace {

class TextViewTest : public test::ControlLoopTest {
 protected:
  const Rect rect{0, 300, 480, 340};
};

TEST_F(TextViewTest, TextIsCutAt102Characters) {
  TextView view(3, nullptr, screen.get(), &rect, 0);
  struct Case {
    size_t length, kept;
  };
  // 103 is the first length that loses a character and 102 the last that loses none. Length 0 must
  // give an empty, non-null text, unlike a null pointer.
  for (const Case& c : {Case{150, 102}, Case{103, 102}, Case{102, 102}, Case{5, 5}, Case{0, 0}}) {
    std::string text(c.length, 'a');
    // The last character is marked so a cut is visible: from 150 characters position 101 holds
    // 'a', from 102 it holds the 'z'.
    if (c.length > 0) text[c.length - 1] = 'z';
    view.mNeedRedraw = false;
    view.setTextString(text.c_str());
    EXPECT_EQ(view.ResType, 0);
    ASSERT_NE(view.iText, nullptr);
    EXPECT_EQ(static_cast<size_t>(view.iTextLen), c.kept);
    // The wstring stops at the terminator, so this checks that the terminator stands where
    // iTextLen says.
    EXPECT_EQ(std::wstring(view.iText).size(), c.kept);
    if (c.kept > 0) {
      EXPECT_EQ(view.iText[c.kept - 1], c.kept == c.length ? L'z' : L'a');
    }
    EXPECT_TRUE(view.mNeedRedraw);
  }
  runLoop();
}

TEST_F(TextViewTest, NullTextLeavesTheViewEmptyWithoutRedraw) {
  TextView view(3, nullptr, screen.get(), &rect, 0);
  view.setTextResoure(12);
  view.setTextString("before");
  view.mNeedRedraw = false;
  // Null must drop the text "before", not keep it.
  view.setTextString(nullptr);
  EXPECT_EQ(view.iText, nullptr);
  EXPECT_EQ(view.ResType, 0);
  EXPECT_FALSE(view.mNeedRedraw);
  view.setTextResoure(-1);  // ignored
  EXPECT_EQ(view.ResType, 0);
  EXPECT_FALSE(view.mNeedRedraw);
  view.setTextLayoutType(0);  // unchanged type: no redraw
  EXPECT_FALSE(view.mNeedRedraw);
  // The flag has stayed false since it was cleared above, so only this change of type can set it.
  view.setTextLayoutType(1);
  EXPECT_TRUE(view.mNeedRedraw);
}

TEST_F(TextViewTest, PressRedrawsOnlyWhenEnabled) {
  TextView view(3, nullptr, screen.get(), &rect, 0);
  touch(&view, VM_TOUCHDOWN, 10, 10);
  runLoop();
  EXPECT_EQ(view.mPress, 1);
  touch(&view, VM_TOUCHUP, 10, 10);
  runLoop();
  EXPECT_EQ(view.mPress, 0);
  view.setEnable(0);
  touch(&view, VM_TOUCHDOWN, 10, 10);
  runLoop();
  EXPECT_EQ(view.mPress, 0);
  EXPECT_EQ(pixel(10, 310), 0xFF000000u);  // cleared with the background alpha 255
}

TEST_F(TextViewTest, ValueTextViewIgnoresEmptyValues) {
  ValueTextView view(9, nullptr, screen.get(), &rect, 0);
  view.setTextString("44.1 kHz");
  ASSERT_NE(view.mText, nullptr);
  EXPECT_STREQ(view.mText, "44.1 kHz");
  // Here "" counts as no text, while TextView keeps it as an empty one.
  for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
    view.mNeedRedraw = false;
    view.setTextString(empty);
    EXPECT_EQ(view.mText, nullptr);
    EXPECT_FALSE(view.mNeedRedraw);
  }
  view.setTextResoure(0);  // ignored
  EXPECT_EQ(view.resId, 0);
  view.setTextResoure(77);
  EXPECT_EQ(view.resId, 77);
  // The flag was last cleared in the loop, so this covers both ids: storing 77 asks for no redraw
  // either.
  EXPECT_FALSE(view.mNeedRedraw);
}

TEST_F(TextViewTest, ValueTextViewReleasePostsItsCommand) {
  ValueTextView view(9, nullptr, screen.get(), &rect, 0);
  tap(&view, 10, 10);
  runLoop();
  // One command for the whole tap: the press must not post one of its own. The assertion also
  // guards the indexing below.
  ASSERT_EQ(screen->commands.size(), 1u);
  EXPECT_EQ(screen->commands[0].id, 9u);
  EXPECT_EQ(screen->commands[0].view, &view);
}

TEST(MstringTest, PlayTimeIsMinutesAndSecondsPadded) {
  struct Case {
    int ms;
    const char* text;
  };
  // Part seconds are dropped, minutes run past 99 without hours (6,000,000 ms is 100 minutes), and
  // negative times show as zero.
  const Case cases[] = {{0, "00:00"},       {999, "00:00"},        {65'000, "01:05"},
                        {600'000, "10:00"}, {6'000'000, "100:00"}, {-5, "00:00"}};
  for (const Case& c : cases) {
    Mstring text;
    text.setPlayTime(c.ms);
    EXPECT_STREQ(text.c_str(), c.text) << c.ms;
  }
}

TEST(MstringTest, ValuesAreAppendedAndTheBufferGrows) {
  Mstring text(4);
  // Each call returns the characters it added, not the total: 3 + 9 + 6, then 5 from the play
  // time, make 23. The null string adds nothing.
  EXPECT_EQ(text.mSprintf("%d/", 12), 3);
  EXPECT_EQ(text.mfloatSprintf("%.1f kHz ", 44.1f), 9);
  EXPECT_EQ(text.mStringSprintf("[%s]", "FLAC"), 6);
  text.mStringSprintf("%s", nullptr);
  text.setPlayTime(61'000);
  EXPECT_STREQ(text.c_str(), "12/44.1 kHz [FLAC]01:01");
  EXPECT_EQ(text.length(), 23);
  EXPECT_GT(text.len, text.length());
}

}  // namespace
}  // namespace zelio
