// The screens' ownership of their children (ChildViews, ParentView): the destroy message
// reaches every child, each child's VM_DELETE comes back to its parent, which deletes it and
// clears the field that pointed at it; what is left goes with the parent, once.

#include <gtest/gtest.h>

#include "../../../base/view/control_test_loop.h"
#include "party/MessageQueue.h"
#include "player/widgets/ScreenKit.h"
#include "player/widgets/titleView.h"

namespace zelio {
namespace {

// A child that counts its deletions and its destroy messages.
class Probe : public View {
 public:
  Probe(View* parent, int& deleted) : View(nullptr, parent, nullptr, 0), mDeleted(deleted) {}
  ~Probe() override { ++mDeleted; }
  int onDestroy() override {
    ++destroyed;
    return View::onDestroy();  // VM_DELETE to the parent
  }
  int destroyed = 0;

 private:
  int& mDeleted;
};

// A screen with a title bar (whose destroy message posts nothing) and two probes.
class Screen : public ParentView {
 public:
  Screen(View* parent, int& deleted) : ParentView(nullptr, parent, nullptr, 0) {
    mChildren.adopt(mTitle, makeTitleBar(this, 5));
    mChildren.adopt(mFirst, new Probe(this, deleted));
    mChildren.adopt(mSecond, new Probe(this, deleted));
  }
  using ParentView::mChildren;
  TitleView* mTitle = nullptr;
  Probe* mFirst = nullptr;
  View* mSecond = nullptr;
};

class ScreenKitTest : public test::ControlLoopTest {};

TEST_F(ScreenKitTest, TheDestroyMessageDeletesEveryChildThatAsksThroughItsParent) {
  int deleted = 0;
  {
    Screen parent(screen.get(), deleted);
    ASSERT_NE(parent.mFirst, nullptr);
    EXPECT_EQ(parent.mTitle->mTitleResourceId, 5);
    EXPECT_EQ(parent.mTitle->height(), kTitleHeight);
    gMessageQueue.post(&parent, VM_DESTROY, 0, 0);
    runLoop();  // the children's VM_DELETE come before the loop's end
    EXPECT_EQ(deleted, 2);  // both probes, each once
    EXPECT_EQ(parent.mFirst, nullptr);
    EXPECT_EQ(parent.mSecond, nullptr);
    ASSERT_NE(parent.mTitle, nullptr) << "the title bar never asks to be deleted";
  }
  EXPECT_EQ(deleted, 2) << "the title bar went with the parent, nothing twice";
}

TEST_F(ScreenKitTest, RemoveDeletesOnlyItsOwnChildrenAndTheRestGoWithTheOwner) {
  int deleted = 0;
  int strangers = 0;
  Probe stranger(screen.get(), strangers);
  {
    ChildViews children;
    Probe* kept = nullptr;
    Probe* gone = nullptr;
    children.adopt(kept, new Probe(screen.get(), deleted));
    children.adopt(gone, new Probe(screen.get(), deleted));
    Probe* unnamed = children.adopt(new Probe(screen.get(), deleted));
    struct Case {
      const View* view;
      bool removed;
      int deletedAfter;
    };
    const Case cases[] = {
        {nullptr, false, 0},
        {&stranger, false, 0},
        {gone, true, 1},
        {gone, false, 1},  // already gone: the field's old value
        {unnamed, true, 2},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(children.remove(c.view), c.removed) << c.view;
      EXPECT_EQ(deleted, c.deletedAfter) << c.view;
    }
    EXPECT_EQ(gone, nullptr);
    EXPECT_NE(kept, nullptr);
    children.destroy();
    EXPECT_EQ(kept->destroyed, 1);
  }
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(strangers, 0);
  gMessageQueue.clear();  // the destroy message's VM_DELETE, to a screen that keeps its own
}

}  // namespace
}  // namespace zelio
