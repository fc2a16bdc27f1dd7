/*
 * Keeps the views in a circular intrusive list from bottom to top and answers every question of
 * order from it. Insertion and raising keep plain views below the topmost-styled ones, and
 * children travel with the parent that is moved. Touches search the list downwards, while a frame
 * starts at the highest shown full screen and walks upwards. When the focused view leaves, or a
 * view is sent to the bottom, the highest shown full screen is then activated and focused, after
 * the list's mutex is released because that step takes it again and runs view code.
 */
#include "view/ViewZAxis.h"

#include <vector>

#include "party/Charset.h"
#include "party/Log.h"
#include "party/MessageQueue.h"
#include "party/Session.h"
#include "party/String.h"
#include "view/View.h"

namespace zelio {

namespace {

// Frames never walk more views than this above the full screen they start at.
constexpr int kMaxRenderedViews = 500;

}  // namespace

ViewZAxis::ViewZAxis(Session* session) : mSession(session), messageQueue(&gMessageQueue) {}

ViewZAxis::~ViewZAxis() {
  // Views outliving the list (globals torn down in any order) must not point into it.
  while (!mViewHead.empty()) mViewHead.remove(mViewHead.first());
}

View* ViewZAxis::viewOf(ListHead* link) { return listEntry<View, &View::mZList>(link); }

// Works on the links alone, so the list's count stays right only for a view that is already
// listed. Callers hold the mutex.
void ViewZAxis::linkAbove(ListHead* base, View* view) {
  view->mZList.unlink();
  base->insertAfter(&view->mZList);
}

int ViewZAxis::add(View* view) {
  if (view == nullptr) return 0;
  AutoLock lock(mMutex);
  ListHead* head = &mViewHead.head;
  if ((view->mStyle & VS_TOPMOST) == 0) {
    // Searches from the top for the highest plain view. With A, B, T from bottom to top and T
    // topmost-styled, a new plain view N gives A, B, N, T.
    for (ListHead* link = head->prev; link != head; link = link->prev) {
      if ((viewOf(link)->mStyle & VS_TOPMOST) == 0) {
        link->insertAfter(&view->mZList);
        // Inserting after a link bypasses the list object, so the count is raised by hand.
        ++mViewHead.count;
        return 1;
      }
    }
  }
  mViewHead.addTail(&view->mZList);
  return 1;
}

int ViewZAxis::del(View* view) {
  if (view == nullptr) return 0;
  {
    AutoLock lock(mMutex);
    // A second removal ends here, which keeps the count right and the focus untouched.
    if (!view->mZList.linked()) return 0;
    mViewHead.remove(&view->mZList);
    if (mCaptureView == view) mCaptureView = nullptr;
  }
  // The view is already unlinked, so the search for the next screen cannot pick it again. Clearing
  // the focus first matters when no full screen remains, as nothing else would replace the old
  // pointer.
  if (mFocusView == view) {
    mFocusView = nullptr;
    activateTopFullScreen();
  }
  return 1;
}

// Compares addresses and never reads through the argument, so it can be asked about a view that
// may already be destroyed.
int ViewZAxis::isExist(View* view) {
  if (view == nullptr) return 0;
  AutoLock lock(mMutex);
  ListHead* head = &mViewHead.head;
  for (ListHead* link = head->next; link != head; link = link->next) {
    if (viewOf(link) == view) return 1;
  }
  return 0;
}

View* ViewZAxis::getToppestItem() {
  ListHead* link = mViewHead.last();
  return link != nullptr ? viewOf(link) : nullptr;
}

View* ViewZAxis::getBottommestItem() {
  ListHead* link = mViewHead.first();
  return link != nullptr ? viewOf(link) : nullptr;
}

View* ViewZAxis::getTopperItem(View* view) {
  if (view == nullptr) return getBottommestItem();
  ListHead* next = view->mZList.next;
  // Null at the end of the list, and also for a link that points at itself, so a walk stops
  // instead of getting the same view back.
  return next == &mViewHead.head || next == &view->mZList ? nullptr : viewOf(next);
}

View* ViewZAxis::getBottommerItem(View* view) {
  if (view == nullptr) return getToppestItem();
  ListHead* prev = view->mZList.prev;
  return prev == &mViewHead.head || prev == &view->mZList ? nullptr : viewOf(prev);
}

void ViewZAxis::moveToToppest(View* view) {
  view->mZList.unlink();
  mViewHead.head.addTail(&view->mZList);
}

void ViewZAxis::moveToBottommest(View* view) {
  view->mZList.unlink();
  mViewHead.head.insertAfter(&view->mZList);
}

void ViewZAxis::moveToTopper(View* base, View* view) {
  // Unlinking the view would otherwise take away the very link it is to be inserted after.
  if (base == view) return;
  linkAbove(&base->mZList, view);
}

int ViewZAxis::bringViewToTop(View* view) {
  if (view == nullptr) {
    ZLOGI("##############target title=%s", "null");
    return 0;
  }
  char title[256] = "";
  if (view->getTitle() != nullptr) {
    Charset::utf8_wcstombs(reinterpret_cast<unsigned char*>(title), view->getTitle(),
                           sizeof(title) - 1);
  }
  ZLOGI("##############target title=%s", title);
  AutoLock lock(mMutex);
  // The order matters: bringSubToUp looks only below the parent, so the parent must be on top
  // first, and the topmost-styled views are lifted last, over everything just moved. Raising P in
  // P, C1, X, C2, T gives C1, X, C2, T, P, then X, T, P, C1, C2, and finally X, P, C1, C2, T.
  moveToToppest(view);
  bringSubToUp(view);
  bringTopmostToTop();
  return 1;
}

int ViewZAxis::bringSubToUp(View* parent) {
  int moved = 0;
  ListHead* head = &mViewHead.head;
  ListHead* link = parent->mZList.prev;
  while (link != head) {
    // Read before the view is relinked, since the move changes its neighbours. Going downwards and
    // inserting each child directly above the parent keeps the children's own order.
    ListHead* below = link->prev;
    View* view = viewOf(link);
    if (view->mParent == parent) {
      linkAbove(&parent->mZList, view);
      ++moved;
    }
    link = below;
  }
  return moved;
}

// Moves only the topmost-styled views lying below the highest plain one. In T1, A, T2, B, T3 that
// is B: T2 and then T1 go directly above it, giving A, B, T1, T2, T3 and a result of 2.
int ViewZAxis::bringTopmostToTop() {
  ListHead* head = &mViewHead.head;
  ListHead* highestPlain = nullptr;
  for (ListHead* link = head->prev; link != head; link = link->prev) {
    if ((viewOf(link)->mStyle & VS_TOPMOST) == 0) {
      highestPlain = link;
      break;
    }
  }
  if (highestPlain == nullptr) return 0;
  int moved = 0;
  ListHead* link = highestPlain->prev;
  while (link != head) {
    ListHead* below = link->prev;
    View* view = viewOf(link);
    if ((view->mStyle & VS_TOPMOST) != 0) {
      linkAbove(highestPlain, view);
      ++moved;
    }
    link = below;
  }
  return moved;
}

int ViewZAxis::bringViewToBottom(View* view) {
  if (view == nullptr) return 0;
  {
    AutoLock lock(mMutex);
    // The parent goes down first, so that all its children lie above it, where bringSubToDown
    // searches.
    moveToBottommest(view);
    bringSubToDown(view);
  }
  activateTopFullScreen();
  return 1;
}

int ViewZAxis::bringSubToDown(View* parent) {
  int moved = 0;
  ListHead* head = &mViewHead.head;
  ListHead* last = &parent->mZList;  // the children line up above the parent in order
  ListHead* link = last->next;
  while (link != head) {
    ListHead* above = link->next;
    View* view = viewOf(link);
    if (view->mParent == parent) {
      // A child already in its place is counted but not relinked. P, X, C1, Y, C2 becomes P, C1,
      // X, Y, C2 and then P, C1, C2, X, Y.
      if (link != last->next) linkAbove(last, view);
      last = link;
      ++moved;
    }
    link = above;
  }
  return moved;
}

View* ViewZAxis::getDisplayingView() {
  AutoLock lock(mMutex);
  ListHead* link = mViewHead.last();
  if (link == nullptr) return nullptr;
  View* view = viewOf(link);
  while (view->mParent != nullptr) view = view->mParent;
  return view;
}

View* ViewZAxis::getViewFromPoint(const Point& point) {
  AutoLock lock(mMutex);
  ListHead* head = &mViewHead.head;
  for (ListHead* link = head->prev; link != head; link = link->prev) {
    View* view = viewOf(link);
    if (view->isShown() && view->mRect.ptIn(point.x, point.y)) return view;
  }
  return nullptr;
}

View* ViewZAxis::getToppestView() {
  AutoLock lock(mMutex);
  return getToppestItem();
}

View* ViewZAxis::findToppestFullViewLocked() {
  ListHead* head = &mViewHead.head;
  for (ListHead* link = head->prev; link != head; link = link->prev) {
    View* view = viewOf(link);
    if (view->isShown() && (view->mStyle & VS_FULLSCREEN) != 0) return view;
  }
  return nullptr;
}

View* ViewZAxis::findToppestFullView() {
  AutoLock lock(mMutex);
  return findToppestFullViewLocked();
}

// A null parent gives 0, because the climb ends before null is compared.
int ViewZAxis::isSelfOrSub(View* sub, View* parent) {
  AutoLock lock(mMutex);
  for (View* view = sub; view != nullptr; view = view->mParent) {
    if (view == parent) return 1;
  }
  return 0;
}

void ViewZAxis::activateTopFullScreen() {
  // Without a remaining full screen there is nothing to resume.
  View* screen = findToppestFullView();
  if (screen == nullptr) return;
  screen->invalidateRect(nullptr);
  screen->onActivate();
  // Written last, so the screen ends up with the focus even if its onActivate set another.
  mFocusView = screen;
}

int ViewZAxis::invalidateViewRect(View* view, const Rect* rect) {
  if (view == nullptr || view->mShowState == VIEW_SHOW_HIDE) return 0;
  {
    AutoLock lock(mMutex);
    if (!view->mZList.linked()) return 0;
    // A new area replaces the recorded one; the two are not merged.
    view->mInvalidateRect = rect != nullptr ? *rect : view->mRect;
    mExistInvalidateView = true;
  }
  invalidateScreenRect(nullptr);
  return 1;
}

int ViewZAxis::invalidateScreenRect(const Rect* rect) {
  if (mSession == nullptr) return 0;
  mSession->invalidateScreen(rect);
  return 1;
}

int ViewZAxis::postTimerMessage(Timer* timer) {
  if (timer == nullptr) return 0;
  return postTimerMessage(timer->mView, timer->mIDEvent, timer->record());
}

int ViewZAxis::postTimerMessage(View* view, uint32_t id, uint32_t record) {
  // The test ignores the timer id: while a message of timer 1 waits, timer 2 of the same view gets
  // 0 and posts nothing.
  if (messageQueue->isExist(view, VM_TIMER) != 0) return 0;
  messageQueue->post(view, VM_TIMER, id, record);
  return 1;
}

int ViewZAxis::broadcastMessage(uint32_t id, uint32_t parameter1, uint32_t parameter2) {
  // Collected first, so the queue's lock is never taken while the list's is held.
  std::vector<View*> views;
  {
    AutoLock lock(mMutex);
    views.reserve(mViewHead.count);
    ListHead* head = &mViewHead.head;
    for (ListHead* link = head->next; link != head; link = link->next) {
      views.push_back(viewOf(link));
    }
  }
  for (View* view : views) messageQueue->post(view, id, parameter1, parameter2);
  return static_cast<int>(views.size());
}

View* ViewZAxis::setCapture(View* view) {
  View* previous = mCaptureView;
  mCaptureView = view;
  return previous;
}

View* ViewZAxis::setFocus(View* view) { return mFocusView.exchange(view); }

int ViewZAxis::render() {
  View* screen = findToppestFullView();
  if (screen == nullptr) return 0;
  int rendered = 0;
  if (screen->isShown()) {
    screen->onRender();
    ++rendered;
  }
  View* view = getTopperItem(screen);
  // The limit counts steps, so hidden and empty views use it up too.
  for (int walked = 0; view != nullptr && walked < kMaxRenderedViews; ++walked) {
    if (view->isShown() && view->mRect.isEmpty() == 0) {
      view->onRender();
      ++rendered;
    }
    view = getTopperItem(view);
  }
  return rendered;
}

int ViewZAxis::count() {
  AutoLock lock(mMutex);
  return mViewHead.count;
}

}  // namespace zelio
