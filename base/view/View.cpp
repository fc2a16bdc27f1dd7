/*
 * Gives each view its place on screen, its handle and its default event behaviour. The constructor
 * enters the view in the handle table and the session's z-order list, and the destructor takes it
 * out of both. invalidateRect marks an area and sets mNeedRedraw; the next onRender then calls
 * onDraw once and composes the resulting texture. Capture, focus, timers and messages are passed
 * on to the session and the message queue.
 */
#include "view/View.h"

#include <unordered_map>

#include "party/MessageQueue.h"
#include "party/Mutex.h"
#include "party/Party.h"
#include "party/Session.h"
#include "view/ViewZAxis.h"

namespace zelio {

namespace {

ViewZAxis& zAxis() { return gSession.mViewZAxis; }

// Live views by handle. Views come and go on the main thread, but a handle may be looked
// up from any thread, so the table has its own lock.
struct HandleTable {
  Mutex mutex;
  std::unordered_map<uint32_t, View*> views;
  uint32_t next = 0;

  uint32_t add(View* view) {
    AutoLock lock(mutex);
    // Skips 0, which stands for no view, and after the counter wraps also skips handles still in
    // use: 0xFFFFFFFF is followed by 0, then by 1 if that is free.
    do {
      ++next;
    } while (next == 0 || views.count(next) != 0);
    views.emplace(next, view);
    return next;
  }
  void remove(uint32_t handle) {
    AutoLock lock(mutex);
    views.erase(handle);
  }
  // The lock covers only the lookup. The pointer returned does not keep the view alive, so it must
  // not be used past the view's deletion on the main thread.
  View* find(uint32_t handle) {
    AutoLock lock(mutex);
    const auto it = views.find(handle);
    return it == views.end() ? nullptr : it->second;
  }
};

// Never destroyed: views owned by other globals may go away after this file's statics.
HandleTable& handleTable() {
  static HandleTable* const table = new HandleTable;
  return *table;
}

}  // namespace

View::View(const WCHAR* title, View* parent, const Rect* rect, uint32_t style, int show)
    : mStyle(style),
      mParent(parent),
      mShowState(show),
      mSurfaceEngine(&gSurfaceEngine),
      mMessageQueue(&gMessageQueue) {
  if (rect != nullptr) {
    mRect = *rect;
    // From here on mRect is in screen coordinates: a rect at (10, 20) in a parent at (100, 50)
    // lands at (110, 70). It is computed once and does not follow a parent that moves later.
    if (parent != nullptr) mRect.offset(parent->mRect.left, parent->mRect.top);
  } else if (parent != nullptr) {
    mRect = parent->mRect;
  } else {
    mRect.set(0, 0, SurfaceEngine::kScreenWidth, SurfaceEngine::kScreenHeight);
  }
  mHandle = handleTable().add(this);
  // The derived part does not exist yet, so an override of setTitle cannot run from here; a class
  // that needs its own handling calls it in its own constructor, as StaticView does.
  View::setTitle(title);
  zAxis().add(this);
  mNeedRedraw = true;
  mCanvas.renew(nullptr);
  mTexturesUpdateFlag = 0xFFFFFFFF;
}

View::~View() {
  // What lay below must be drawn again.
  invalidateRect(nullptr);
  zAxis().del(this);
  // From now on fromParameter gives null for this handle, so a queued message that still carries
  // it resolves to no view instead of a dangling pointer.
  handleTable().remove(mHandle);
}

View* View::fromParameter(uint32_t parameter) {
  return parameter == 0 ? nullptr : handleTable().find(parameter);
}

int View::onCreate() {
  invalidateRect(nullptr);
  return 0;
}

// Does not delete the view itself: it posts the handle to the parent, whose side has to act on
// VM_DELETE. Without a parent nothing is posted.
int View::onDestroy() {
  if (mParent != nullptr) postMessage(mParent, VM_DELETE, toParameter(this), 0);
  return -1;
}

int View::onDelete(View*, uint32_t) { return -1; }
int View::onActivate() { return -1; }
int View::onInactivate() { return -1; }

int View::setTitle(const WCHAR* title) {
  if (title == nullptr) {
    mTitle.reset();
    mTitleCapacity = 0;
    return -1;
  }
  const int length = String::lstrlen(title);
  // The buffer only grows: a title of 5 characters allocates 6, and a later one of 3 reuses them.
  // Passing the view's own getTitle() is fine, since it fits and is copied onto itself.
  if (length + 1 > mTitleCapacity) {
    mTitle = std::make_unique<WCHAR[]>(length + 1);
    mTitleCapacity = length + 1;
  }
  for (int i = 0; i <= length; ++i) mTitle[i] = title[i];
  invalidateRect(nullptr);
  return length;
}

// The pointer is good only until setTitle gets null or a text too long for the buffer; a shorter
// title overwrites the text in place.
const WCHAR* View::getTitle() { return mTitle.get(); }

void View::getRect(Rect& rect) { rect.set(0, 0, mRect.width(), mRect.height()); }
// Takes screen coordinates, unlike the constructor's rect with a parent, and invalidates neither
// the old place nor the new one.
void View::setRect(const Rect& rect) { mRect = rect; }
void View::getRectInScreen(Rect& rect) { rect = mRect; }

int View::onKey(uint32_t, uint32_t) { return 1; }
int View::onKeyDown(uint32_t, uint32_t) { return 0; }
int View::onKeyUp(uint32_t, uint32_t) { return 0; }
int View::onTouchDown(int, int, uint32_t) { return 0; }
int View::onTouchMove(int, int, uint32_t) { return 0; }
int View::onTouchUp(int, int, uint32_t) { return 0; }
int View::onNotify(View*, uint32_t, uint32_t) { return 0; }
int View::onCommand(uint32_t, uint32_t, View*) { return 0; }
int View::onTimer(uint32_t) { return 0; }

int View::onRender() {
  if (mNeedRedraw) {
    // Cleared before onDraw so that an invalidateRect made while drawing survives and brings a
    // redraw in the next frame.
    mNeedRedraw = false;
    onDraw();
  }
  mSurfaceEngine->drawTexture(mTexture, mRect.left, mRect.top, SE_MODE_BLEND);
  return 0;
}

int View::onPreLoad() { return 0; }
int View::onDraw() { return 0; }

int View::onShow(int show) {
  mShowState = show;
  invalidateRect(nullptr);
  return 0;
}

int View::onDeviceChange(uint32_t, uint32_t) { return 0; }
int View::onMessage(uint32_t, uint32_t, uint32_t) { return 0; }

void View::invalidateRect(const Rect* rect) {
  zAxis().invalidateViewRect(this, rect);
  // Even a partial rect leads to a full onDraw, which is not told the area.
  mNeedRedraw = true;
}

void View::getClientRect(Rect& rect) const { rect.set(0, 0, mRect.width(), mRect.height()); }

// Null means this view here, so a capture can be dropped only through releaseCapture, which hands
// null to the z-order list directly.
View* View::setCapture(View* view) { return zAxis().setCapture(view != nullptr ? view : this); }
void View::releaseCapture() { zAxis().setCapture(nullptr); }
View* View::getCapture() { return zAxis().getCapture(); }
View* View::setFocus(View* view) { return zAxis().setFocus(view != nullptr ? view : this); }

int View::postMessage(View* view, uint32_t id, uint32_t parameter1, uint32_t parameter2) {
  return mMessageQueue->post(view, id, parameter1, parameter2);
}

int View::setTimer(uint32_t id, uint32_t elapse) { return gSession.setTimer(this, id, elapse); }
int View::killTimer(uint32_t id) { return gSession.killTimer(this, id); }

int View::setSceneSwitchType(int type) {
  Party* party = Party::application();
  return party != nullptr ? party->setSceneSwitchType(type) : -1;
}

void View::releaseCanvas() { gSessionLocal.mCanvasMutex.unlock(); }

Bitmap* View::beginDraw() {
  // The bitmap is the engine's scratch space, so onDraw has to copy the result into mTexture
  // before another view draws. On null the canvas keeps its former selection, and the caller must
  // not draw.
  Bitmap* bitmap = mSurfaceEngine->getDrawBitmap(width(), height());
  if (bitmap == nullptr) return nullptr;
  mCanvas.select(bitmap);
  mCanvas.mViewRect.set(0, 0, width(), height());
  return bitmap;
}

int View::bringToTop() { return zAxis().bringViewToTop(this); }
int View::bringToBottom() { return zAxis().bringViewToBottom(this); }

}  // namespace zelio
