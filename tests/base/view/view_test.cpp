/*
 * Builds small view trees on the stack and checks one view's geometry, title, handle, messages and
 * default handler results. Constructing a view enters it in the shared list gSession.mViewZAxis
 * and destroying it takes it out, so scope alone controls the list's contents. Messages go to the
 * global gMessageQueue, which the fixture empties around each test. The list's invalidate flag is
 * shared too, so tests clear it just before the step whose effect they check.
 */
#include "view/View.h"

#include <gtest/gtest.h>

#include <memory>

#include "party/MessageQueue.h"
#include "party/Session.h"
#include "view/ViewZAxis.h"

namespace zelio {
namespace {

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override { gMessageQueue.clear(); }
  void TearDown() override { gMessageQueue.clear(); }
};

TEST_F(ViewTest, RectanglesAreRelativeToTheParent) {
  View screen(nullptr, nullptr, nullptr, VS_FULLSCREEN);
  EXPECT_EQ(screen.mRect, Rect(0, 0, 480, 800));
  const Rect panelRect(10, 100, 470, 400);
  View panel(nullptr, &screen, &panelRect, 0);
  const Rect buttonRect(5, 6, 25, 36);
  View button(nullptr, &panel, &buttonRect, 0);
  // The rectangle passed in is offset by the parent's origin: (5, 6, 25, 36) under a panel at (10,
  // 100) becomes (15, 106, 35, 136).
  EXPECT_EQ(button.mRect, Rect(15, 106, 35, 136));
  // With no rectangle of its own a child takes the parent's whole area.
  View cover(nullptr, &panel, nullptr, 0);
  EXPECT_EQ(cover.mRect, panelRect);
  Rect local;
  button.getRect(local);
  EXPECT_EQ(local, Rect(0, 0, 20, 30));
  button.getClientRect(local);
  EXPECT_EQ(local, Rect(0, 0, 20, 30));
  button.getRectInScreen(local);
  EXPECT_EQ(local, button.mRect);
  EXPECT_EQ(button.getParent(), &panel);
  EXPECT_EQ(button.mShowState, VIEW_SHOW_NORMAL);
  EXPECT_EQ(button.mTexturesUpdateFlag, 0xFFFFFFFFu);
  EXPECT_TRUE(button.mNeedRedraw);
}

TEST_F(ViewTest, TitleIsCopiedAndReplaced) {
  View view(L"Now playing", nullptr, nullptr, 0);
  EXPECT_STREQ(view.getTitle(), L"Now playing");
  gSession.mViewZAxis.clearExistInvalidateViewFlag();
  view.mNeedRedraw = false;
  // The result is the length of the new title, 4 here and 31 for the longer text below; a null
  // title gives -1 and leaves none.
  EXPECT_EQ(view.setTitle(L"Menu"), 4);
  EXPECT_STREQ(view.getTitle(), L"Menu");
  EXPECT_TRUE(view.mNeedRedraw);
  EXPECT_EQ(gSession.mViewZAxis.isExistInvalidateView(), 1);
  EXPECT_EQ(view.setTitle(L"A much longer title than before"), 31);
  EXPECT_STREQ(view.getTitle(), L"A much longer title than before");
  EXPECT_EQ(view.setTitle(nullptr), -1);
  EXPECT_EQ(view.getTitle(), nullptr);
}

TEST_F(ViewTest, DestroyTellsTheParentAndHandlesOutliveNoView) {
  View screen(nullptr, nullptr, nullptr, VS_FULLSCREEN);
  auto dialog = std::make_unique<View>(nullptr, &screen, nullptr, 0);
  EXPECT_EQ(dialog->onDestroy(), -1);
  Message message;
  ASSERT_EQ(gMessageQueue.peek(message), 1);
  EXPECT_EQ(message.mView, &screen);
  EXPECT_EQ(message.mId, static_cast<uint32_t>(VM_DELETE));
  EXPECT_EQ(View::fromParameter(message.mParameter1), dialog.get());
  // Kept in a local because the view is gone when the handle is looked up again.
  const uint32_t handle = dialog->handle();
  EXPECT_NE(handle, screen.handle());
  dialog.reset();
  EXPECT_EQ(View::fromParameter(handle), nullptr);
  EXPECT_EQ(View::fromParameter(0), nullptr);
  // A view without a parent posts nothing.
  EXPECT_EQ(screen.onDestroy(), -1);
  // Zero also shows that peek took the dialog's message off the queue.
  EXPECT_EQ(gMessageQueue.count(), 0);
}

TEST_F(ViewTest, DestructionLeavesTheListAndInvalidatesWhatLayBelow) {
  View screen(nullptr, nullptr, nullptr, VS_FULLSCREEN);
  const int before = gSession.mViewZAxis.count();
  {
    View dialog(nullptr, &screen, nullptr, 0);
    EXPECT_EQ(gSession.mViewZAxis.count(), before + 1);
    // Cleared while the dialog still lives, so only its destruction can raise the flag again.
    gSession.mViewZAxis.clearExistInvalidateViewFlag();
  }
  EXPECT_EQ(gSession.mViewZAxis.count(), before);
  EXPECT_EQ(gSession.mViewZAxis.isExistInvalidateView(), 1);
}

TEST_F(ViewTest, ShowChangesStateAndInvalidates) {
  View view(nullptr, nullptr, nullptr, 0);
  gSession.mViewZAxis.clearExistInvalidateViewFlag();
  EXPECT_EQ(view.onShow(VIEW_SHOW_MINIMIZE), 0);
  EXPECT_EQ(view.mShowState, VIEW_SHOW_MINIMIZE);
  EXPECT_FALSE(view.isShown());
  EXPECT_EQ(gSession.mViewZAxis.isExistInvalidateView(), 1);
}

TEST_F(ViewTest, BaseHandlersGiveTheDocumentedResults) {
  View view(nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(view.onKey(114, 0), 1);
  EXPECT_EQ(view.onKeyDown(114, 0), 0);
  EXPECT_EQ(view.onDelete(nullptr, 0), -1);
  EXPECT_EQ(view.onActivate(), -1);
  EXPECT_EQ(view.onInactivate(), -1);
  EXPECT_EQ(view.onCreate(), 0);
  EXPECT_EQ(view.onTimer(1), 0);
  View* previous = view.setFocus();
  // setFocus returns the former holder, so this hands the focus back before the view goes out of
  // scope.
  EXPECT_EQ(view.setFocus(previous), &view);
}

}  // namespace
}  // namespace zelio
