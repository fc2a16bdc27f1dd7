/*
 * Drives the session's one view list through stacking, focus, hit testing, rendering, invalidation
 * and message posting. Constructing a probe inserts it in the list, its destruction removes it,
 * and each probe counts the activations and renders it receives. Most stacking checks compare
 * order(), which walks the list from the bottom up and joins the probes' names. Because the list,
 * focus, capture and message queue are global, the fixture resets them and insists on an empty
 * list before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "party/MessageQueue.h"
#include "party/Session.h"
#include "view/View.h"
#include "view/ViewZAxis.h"

namespace zelio {
namespace {

// A view that counts what the list does to it.
class ProbeView : public View {
 public:
  ProbeView(const char* name, View* parent, uint32_t style, const Rect* rect = nullptr)
      : View(nullptr, parent, rect, style), mName(name) {}
  // Replaces the base handler, so an activation leaves a trace the tests can count.
  int onActivate() override {
    ++mActivations;
    return 0;
  }
  int onRender() override {
    ++mRenders;
    return 0;
  }
  std::string mName;
  int mActivations = 0;
  int mRenders = 0;
};

class ViewZAxisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A view left over from elsewhere would upset the expected orders and break the cast in
    // order(). As a fatal assertion in SetUp, it also keeps the test body from running.
    ASSERT_EQ(zAxis().count(), 0);
    gMessageQueue.clear();
    zAxis().setFocus(nullptr);
    zAxis().setCapture(nullptr);
    zAxis().clearExistInvalidateViewFlag();
  }
  void TearDown() override { gMessageQueue.clear(); }

  static ViewZAxis& zAxis() { return gSession.mViewZAxis; }

  // The list bottom to top, by probe name.
  static std::string order() {
    std::string names;
    // Climbs one neighbour at a time; getTopperItem gives null above the top view, which ends the
    // walk.
    for (View* view = zAxis().getBottommestItem(); view != nullptr;
         view = zAxis().getTopperItem(view)) {
      if (!names.empty()) names += ' ';
      // The cast holds only while every view in the list is a ProbeView, so a test that calls
      // order() must not create plain View objects.
      names += static_cast<ProbeView*>(view)->mName;
    }
    return names;
  }
};

TEST_F(ViewZAxisTest, PlainViewsGoBelowTopmostStyledViews) {
  ProbeView screen("S", nullptr, VS_FULLSCREEN);
  ProbeView topmost("T", nullptr, VS_TOPMOST);
  ProbeView plain("P", nullptr, 0);
  ProbeView topmost2("U", nullptr, VS_TOPMOST);
  ProbeView plain2("Q", nullptr, 0);
  // P goes in above S but under T, U lands on top of T, and Q goes above P, still under T.
  // Creation order is kept within each group.
  EXPECT_EQ(order(), "S P Q T U");
  EXPECT_EQ(zAxis().getToppestView(), &topmost2);
  // Null stands for the position past either end: below it is the top view, above it the bottom
  // one.
  EXPECT_EQ(zAxis().getBottommerItem(nullptr), &topmost2);
  EXPECT_EQ(zAxis().getTopperItem(nullptr), &screen);
}

TEST_F(ViewZAxisTest, WithoutPlainViewsANewViewGoesOnTop) {
  ProbeView topmost("T", nullptr, VS_TOPMOST);
  ProbeView plain("P", nullptr, 0);
  // A plain view is placed above the highest view without the topmost style; here there is none,
  // so it ends up over T.
  EXPECT_EQ(order(), "T P");
  // Bringing the plain view up puts the topmost-styled one back above it.
  zAxis().bringViewToTop(&plain);
  EXPECT_EQ(order(), "P T");
}

TEST_F(ViewZAxisTest, BringToTopTakesDirectChildrenInOrderBelowTopmostViews) {
  ProbeView first("A", nullptr, VS_FULLSCREEN);
  ProbeView firstChild1("a1", &first, 0);
  ProbeView topmost("T", nullptr, VS_TOPMOST);
  ProbeView second("B", nullptr, VS_FULLSCREEN);
  ProbeView firstChild2("a2", &first, 0);
  ProbeView secondChild("b1", &second, 0);
  ProbeView grandChild("g", &firstChild1, 0);  // not a direct child: stays where it is
  ASSERT_EQ(order(), "A a1 B a2 b1 g T");
  test::LogCapture log;
  first.setTitle(L"Screen A");
  EXPECT_EQ(zAxis().bringViewToTop(&first), 1);
  // A, a1 and a2 are lifted out, leaving B b1 g T, and go back in just under T in their former
  // order. g stays behind because its parent is a1, not A.
  EXPECT_EQ(order(), "B b1 g A a1 a2 T");
  EXPECT_TRUE(log.contains("##############target title=Screen A"));
  EXPECT_EQ(zAxis().bringViewToTop(nullptr), 0);
  EXPECT_TRUE(log.contains("##############target title=null"));
  EXPECT_EQ(zAxis().getDisplayingView(), &topmost);
  EXPECT_EQ(zAxis().getFocus(), nullptr);  // bringing up never moves the focus
}

TEST_F(ViewZAxisTest, BringToBottomReactivatesTheNextFullScreen) {
  ProbeView home("H", nullptr, VS_FULLSCREEN);
  ProbeView browser("B", nullptr, VS_FULLSCREEN);
  ProbeView list("l", &browser, 0);
  ProbeView title("t", &browser, 0);
  ProbeView dialog("D", nullptr, VS_FULLSCREEN, nullptr);
  // Without this, D would be the uppermost full screen and would be activated instead of H.
  dialog.mShowState = VIEW_SHOW_HIDE;  // hidden screens are passed over
  browser.setFocus();
  zAxis().clearExistInvalidateViewFlag();

  EXPECT_EQ(zAxis().bringViewToBottom(&browser), 1);
  // The browser goes to the bottom with its direct children l and t still above it in order. Focus
  // then passes to H, the highest full screen still shown, whose whole rectangle is invalidated.
  EXPECT_EQ(order(), "B l t H D");
  EXPECT_EQ(home.mActivations, 1);
  EXPECT_EQ(zAxis().getFocus(), &home);
  EXPECT_EQ(zAxis().isExistInvalidateView(), 1);
  EXPECT_EQ(home.mInvalidateRect, home.mRect);
  EXPECT_EQ(zAxis().bringViewToBottom(nullptr), 0);
}

TEST_F(ViewZAxisTest, DeletingTheFocusViewFocusesTheTopFullScreen) {
  ProbeView home("H", nullptr, VS_FULLSCREEN);
  // On the heap so that it can be destroyed in mid-test, while the other probes live on.
  auto* menu = new ProbeView("M", nullptr, VS_FULLSCREEN);
  ProbeView other("O", nullptr, 0);
  menu->setFocus();
  menu->setCapture();
  delete menu;
  // O lies higher but is not a full screen, so the search passes over it and reaches H. The
  // capture is simply dropped, not handed on.
  EXPECT_EQ(home.mActivations, 1);
  EXPECT_EQ(zAxis().getFocus(), &home);
  EXPECT_EQ(zAxis().getCapture(), nullptr);
  // Deleting a view without the focus activates nothing, and the view leaves the list.
  const std::string before = order();
  auto* extra = new ProbeView("X", nullptr, VS_FULLSCREEN);
  EXPECT_EQ(zAxis().isExist(extra), 1);
  delete extra;
  // Still 1 from the first deletion, since X never had the focus.
  EXPECT_EQ(home.mActivations, 1);
  EXPECT_EQ(order(), before);
  EXPECT_EQ(zAxis().isExist(&home), 1);
}

TEST_F(ViewZAxisTest, HiddenAndMinimisedViewsAreNeitherHitNorRendered) {
  const Rect whole(0, 0, 480, 800);
  const Rect band(0, 100, 480, 200);
  ProbeView screen("S", nullptr, VS_FULLSCREEN);
  // b, m and h share one band, so a hit at y = 150 reaches b only if both views above it are
  // skipped. At y = 250 the point is outside the band and falls through to the screen.
  ProbeView below("b", &screen, 0, &band);
  ProbeView minimised("m", &screen, 0, &band);
  ProbeView hidden("h", &screen, 0, &band);
  // Zero width and height: f is in the normal show state, yet it is not rendered.
  const Rect empty(10, 10, 10, 10);
  ProbeView flat("f", &screen, 0, &empty);
  minimised.mShowState = VIEW_SHOW_MINIMIZE;
  hidden.mShowState = VIEW_SHOW_HIDE;

  EXPECT_EQ(zAxis().getViewFromPoint(Point(5, 150)), &below);
  EXPECT_EQ(zAxis().getViewFromPoint(Point(5, 250)), &screen);
  EXPECT_EQ(zAxis().getViewFromPoint(Point(5, 900)), nullptr);
  // The result counts the views rendered, here the screen and b.
  EXPECT_EQ(zAxis().render(), 2);
  EXPECT_EQ(screen.mRenders, 1);
  EXPECT_EQ(below.mRenders, 1);
  EXPECT_EQ(minimised.mRenders + hidden.mRenders + flat.mRenders, 0);
  EXPECT_EQ(screen.mRect, whole);
}

TEST_F(ViewZAxisTest, RenderingStartsAtTheTopShownFullScreen) {
  ProbeView lower("L", nullptr, VS_FULLSCREEN);
  ProbeView lowerChild("l", &lower, 0);
  ProbeView upper("U", nullptr, VS_FULLSCREEN);
  ProbeView panel("p", nullptr, 0);
  // Rendering begins at U and goes up to p; L and its child lie below that start and are left out.
  EXPECT_EQ(zAxis().render(), 2);
  EXPECT_EQ(lower.mRenders + lowerChild.mRenders, 0);
  EXPECT_EQ(upper.mRenders, 1);
  EXPECT_EQ(panel.mRenders, 1);
  // U no longer serves as the starting point and is not rendered itself, so the three are L, l and
  // p.
  upper.mShowState = VIEW_SHOW_MINIMIZE;
  EXPECT_EQ(zAxis().render(), 3);  // the lower screen and everything above it
  EXPECT_EQ(lower.mRenders, 1);
}

TEST_F(ViewZAxisTest, NothingIsRenderedWithoutAFullScreen) {
  ProbeView plain("P", nullptr, 0);
  // A shown plain view cannot be the starting point, so the pass ends with nothing drawn.
  EXPECT_EQ(zAxis().findToppestFullView(), nullptr);
  EXPECT_EQ(zAxis().render(), 0);
  EXPECT_EQ(plain.mRenders, 0);
}

TEST_F(ViewZAxisTest, InvalidatingAHiddenViewDoesNothing) {
  ProbeView view("V", nullptr, 0);
  zAxis().clearExistInvalidateViewFlag();
  view.mShowState = VIEW_SHOW_HIDE;
  const Rect area(1, 2, 3, 4);
  EXPECT_EQ(zAxis().invalidateViewRect(&view, &area), 0);
  EXPECT_EQ(zAxis().isExistInvalidateView(), 0);
  view.mShowState = VIEW_SHOW_MINIMIZE;
  // Minimised differs from hidden here: the view is not rendered, yet its invalidation is accepted
  // and the area recorded.
  EXPECT_EQ(zAxis().invalidateViewRect(&view, &area), 1);
  EXPECT_EQ(zAxis().isExistInvalidateView(), 1);
  EXPECT_EQ(view.mInvalidateRect, area);
}

TEST_F(ViewZAxisTest, OnlyOneTimerMessageIsQueuedPerView) {
  ProbeView view("V", nullptr, 0);
  ProbeView other("O", nullptr, 0);
  EXPECT_EQ(zAxis().postTimerMessage(&view, 3, 11), 1);
  // Refused although the timer number differs, because the limit is per view and not per timer.
  EXPECT_EQ(zAxis().postTimerMessage(&view, 4, 12), 0);
  EXPECT_EQ(zAxis().postTimerMessage(&other, 3, 13), 1);
  EXPECT_EQ(gMessageQueue.count(), 2);
  Message message;
  // Taking the message off the queue is enough to let this view post again; the message for the
  // other view is still waiting.
  ASSERT_EQ(gMessageQueue.peek(message), 1);
  EXPECT_EQ(message.mView, &view);
  EXPECT_EQ(message.mId, static_cast<uint32_t>(VM_TIMER));
  EXPECT_EQ(message.mParameter1, 3u);
  EXPECT_EQ(message.mParameter2, 11u);
  // Once handled, the next one may be queued again.
  EXPECT_EQ(zAxis().postTimerMessage(&view, 3, 11), 1);
}

TEST_F(ViewZAxisTest, BroadcastReachesEveryViewBottomToTop) {
  ProbeView a("A", nullptr, VS_FULLSCREEN);
  ProbeView t("T", nullptr, VS_TOPMOST);
  ProbeView b("B", &a, 0);
  // Returns the number of messages posted. B was created last but sits under T, so the targets
  // come out as A, B, T: list order, not creation order.
  EXPECT_EQ(zAxis().broadcastMessage(VM_DEVICECHANGE, 5, 6), 3);
  std::vector<View*> targets;
  Message message;
  while (gMessageQueue.peek(message) == 1) {
    EXPECT_EQ(message.mId, static_cast<uint32_t>(VM_DEVICECHANGE));
    EXPECT_EQ(message.mParameter1, 5u);
    targets.push_back(message.mView);
  }
  EXPECT_EQ(targets, (std::vector<View*>{&a, &b, &t}));
}

TEST_F(ViewZAxisTest, SelfOrSubFollowsParents) {
  ProbeView screen("S", nullptr, VS_FULLSCREEN);
  ProbeView dialog("D", &screen, VS_MODAL);
  ProbeView button("b", &dialog, 0);
  ProbeView other("O", nullptr, 0);
  // The first view's parents are followed upwards, b to D to S, until the second is met. A view
  // counts as part of itself, but a parent is not part of its child.
  EXPECT_EQ(zAxis().isSelfOrSub(&button, &dialog), 1);
  EXPECT_EQ(zAxis().isSelfOrSub(&button, &screen), 1);
  EXPECT_EQ(zAxis().isSelfOrSub(&dialog, &dialog), 1);
  EXPECT_EQ(zAxis().isSelfOrSub(&dialog, &button), 0);
  EXPECT_EQ(zAxis().isSelfOrSub(&other, &dialog), 0);
  EXPECT_EQ(zAxis().getDisplayingView(), &other);
  zAxis().bringViewToTop(&screen);  // only direct children come along
  EXPECT_EQ(order(), "b O S D");
  // D is the uppermost view, yet the answer is S, the screen it belongs to.
  EXPECT_EQ(zAxis().getDisplayingView(), &screen);
}

TEST_F(ViewZAxisTest, MovesKeepTheListConsistent) {
  ProbeView a("A", nullptr, 0);
  ProbeView b("B", nullptr, 0);
  ProbeView c("C", nullptr, 0);
  // Puts the second view directly above the first: A B C becomes A C B.
  zAxis().moveToTopper(&a, &c);
  EXPECT_EQ(order(), "A C B");
  zAxis().moveToBottommest(&b);
  EXPECT_EQ(order(), "B A C");
  zAxis().moveToToppest(&c);  // already on top
  EXPECT_EQ(order(), "B A C");
  zAxis().moveToToppest(&b);
  EXPECT_EQ(order(), "A C B");
  EXPECT_EQ(zAxis().count(), 3);
  // After the moves both ends must still be closed: nothing below A and nothing above B.
  EXPECT_EQ(zAxis().getBottommerItem(&a), nullptr);
  EXPECT_EQ(zAxis().getTopperItem(&b), nullptr);
}

}  // namespace
}  // namespace zelio
