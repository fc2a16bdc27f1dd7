#pragma once

#include <atomic>
#include <cstdint>

#include "party/List.h"
#include "party/Mutex.h"
#include "party/Object.h"
#include "util/Point.h"
#include "util/Rect.h"

namespace zelio {

class MessageQueue;
class Session;
class Timer;
class View;

// The z-ordered list of every view: its first element is the bottommost view, its last
// the topmost. It decides what is rendered, which view a touch hits, which has the key
// focus and which screen is activated when another goes away. The list is changed on
// the main thread only; the touch and timer threads read it under mMutex.
class ViewZAxis : public Object {
 public:
  explicit ViewZAxis(Session* session = nullptr);
  ~ViewZAxis() override;
  ViewZAxis(const ViewZAxis&) = delete;
  ViewZAxis& operator=(const ViewZAxis&) = delete;

  // A plain view goes directly above the highest plain view (below every topmost-styled
  // one); a topmost-styled view, or any view when no plain one exists, at the very top.
  int add(View* view);
  // Unlinks the view; when it had the focus, the topmost shown full screen is invalidated,
  // activated and focused.
  int del(View* view);
  int isExist(View* view);

  View* getToppestItem();
  View* getBottommestItem();
  View* getTopperItem(View* view);     // null view: the bottommost
  View* getBottommerItem(View* view);  // null view: the topmost
  void moveToToppest(View* view);
  void moveToBottommest(View* view);
  void moveToTopper(View* base, View* view);  // `view` directly above `base`

  // Moves the view to the top with its direct children, keeping topmost-styled views
  // above; does not change the focus. 0 for a null view, else 1.
  int bringViewToTop(View* view);
  int bringSubToUp(View* parent);  // returns the number of children moved
  int bringTopmostToTop();         // returns the number of views moved
  // Moves the view with its children to the bottom, then activates and focuses the
  // topmost shown full screen. 0 for a null view, else 1.
  int bringViewToBottom(View* view);
  int bringSubToDown(View* parent);

  // Root ancestor of the topmost view.
  View* getDisplayingView();
  // Topmost shown view (state neither 0 nor 6) whose rectangle holds the point.
  View* getViewFromPoint(const Point& point);
  View* getToppestView();
  View* findToppestFullView();
  // 1 when `parent` is `sub` itself or one of its ancestors.
  int isSelfOrSub(View* sub, View* parent);

  // For a listed, not hidden view: records the area (null: its rectangle), flags the list
  // and invalidates the screen. Returns 1 when recorded, else 0.
  int invalidateViewRect(View* view, const Rect* rect);
  int invalidateScreenRect(const Rect* rect);
  int isExistInvalidateView() const { return mExistInvalidateView ? 1 : 0; }
  void clearExistInvalidateViewFlag() { mExistInvalidateView = false; }

  // Posts VM_TIMER (timer id, timer record) to the timer's view unless one to that view
  // is already queued. Returns 1 when posted.
  int postTimerMessage(Timer* timer);
  int postTimerMessage(View* view, uint32_t id, uint32_t record);
  // Posts the message to every listed view, bottom to top; returns the number posted.
  int broadcastMessage(uint32_t id, uint32_t parameter1, uint32_t parameter2);

  View* setCapture(View* view);  // returns the previous capture view
  View* getCapture() const { return mCaptureView; }
  View* setFocus(View* view);  // returns the previous focus view
  View* getFocus() const { return mFocusView.load(); }

  // Draws one frame: the topmost shown full screen and every shown view above it (at
  // most 500). Returns the number of views rendered; 0 without a full screen.
  int render();
  int count();

  bool mExistInvalidateView = false;
  Session* mSession = nullptr;
  MessageQueue* messageQueue = nullptr;
  List mViewHead;
  Mutex mMutex;
  View* mCaptureView = nullptr;
  // Set on the main thread, read also by the timer thread's key dispatch.
  std::atomic<View*> mFocusView{nullptr};

 private:
  static View* viewOf(ListHead* link);
  void activateTopFullScreen();
  View* findToppestFullViewLocked();
  void linkAbove(ListHead* base, View* view);
};

}  // namespace zelio
