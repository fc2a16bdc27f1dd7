#pragma once

#include <cstdint>
#include <memory>

#include "SurfaceEngine.h"
#include "canvas/Canvas.h"
#include "party/List.h"
#include "party/Object.h"
#include "party/String.h"
#include "util/Rect.h"

namespace zelio {

class MessageQueue;

// Style bits shared by every view; the low bits are the control's own.
enum : uint32_t {
  VS_TOPMOST = 0x80000000,     // stays above every view without this bit
  VS_FULLSCREEN = 0x10000000,  // a screen: rendering starts at the topmost shown one
  VS_MODAL = 0x08000000,       // while topmost, every touch goes to it
};

// Show states: 0 hidden, 6 minimised (neither drawn nor hit), anything else shown.
enum : int {
  VIEW_SHOW_HIDE = 0,
  VIEW_SHOW_NORMAL = 1,
  VIEW_SHOW_MINIMIZE = 6,
};

// The base of everything on screen: a rectangle in screen coordinates with a texture, a
// canvas to draw it and the event handlers the application loop calls. Every view is in
// the session's z-order list from construction to destruction.
class View : public Object {
 public:
  // A given rect is relative to the parent (screen coordinates without one); without a
  // rect the view covers its parent, or the whole screen.
  View(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
       int show = VIEW_SHOW_NORMAL);
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Event handlers (base behaviour in the comments).
  virtual int onCreate();                            // invalidate all; 0
  virtual int onDestroy();                           // VM_DELETE to the parent; -1
  virtual int onDelete(View* view, uint32_t flags);  // -1
  virtual int onActivate();                          // -1
  virtual int onInactivate();                        // -1
  // No title frees the old one and returns -1; otherwise copies it, invalidates the view
  // and returns its length.
  virtual int setTitle(const WCHAR* title);
  virtual const WCHAR* getTitle();
  virtual void getRect(Rect& rect);  // (0, 0, width, height)
  virtual void setRect(const Rect& rect);
  virtual void getRectInScreen(Rect& rect);  // mRect
  // The result goes to the application's default key processing; 1 lets it act.
  virtual int onKey(uint32_t keyCode, uint32_t flags);
  virtual int onKeyDown(uint32_t keyCode, uint32_t flags);
  virtual int onKeyUp(uint32_t keyCode, uint32_t flags);
  // Touch coordinates are relative to the view's rectangle.
  virtual int onTouchDown(int x, int y, uint32_t flags);
  virtual int onTouchMove(int x, int y, uint32_t flags);
  virtual int onTouchUp(int x, int y, uint32_t flags);
  virtual int onNotify(View* view, uint32_t code, uint32_t parameter);
  virtual int onCommand(uint32_t id, uint32_t code, View* view);
  virtual int onTimer(uint32_t id);
  // Redraws the texture when needed, then draws it at the view's top-left corner.
  virtual int onRender();
  virtual int onPreLoad();
  // Draws into the engine's scratch bitmap and ends with mTexture.create(bitmap).
  virtual int onDraw();
  virtual int onShow(int show);  // mShowState = show; invalidate; 0
  virtual int onDeviceChange(uint32_t code, uint32_t value);
  virtual int onMessage(uint32_t id, uint32_t parameter1, uint32_t parameter2);

  // Marks `rect` (null: the whole view) for the next frame and asks for a redraw.
  void invalidateRect(const Rect* rect = nullptr);
  void getClientRect(Rect& rect) const;  // (0, 0, width, height)
  // Capture and focus of the z-order list; a null view means this one. Both return the
  // previous view.
  View* setCapture(View* view = nullptr);
  void releaseCapture();
  View* getCapture();
  View* setFocus(View* view = nullptr);
  View* getParent() const { return mParent; }
  int postMessage(View* view, uint32_t id, uint32_t parameter1, uint32_t parameter2);
  int setTimer(uint32_t id, uint32_t elapse);
  int killTimer(uint32_t id);
  // Asks the application to animate the next frame (SceneSwitchType).
  int setSceneSwitchType(int type);
  // Unlocks the session-local canvas mutex.
  void releaseCanvas();
  // Selects the engine's scratch bitmap, sized to this view, into mCanvas with the whole
  // view as its drawing area; null when the engine has none. Callers clear it as they need.
  Bitmap* beginDraw();
  int bringToTop();
  int bringToBottom();

  bool isShown() const { return mShowState != VIEW_SHOW_HIDE && mShowState != VIEW_SHOW_MINIMIZE; }
  int width() const { return mRect.width(); }

  // Message parameters are 32 bits wide, so a view travelling in one (the sending control
  // of VM_COMMAND, the destroyed view of VM_DELETE) is carried as its handle. fromParameter
  // gives null for 0 and for a view that no longer exists.
  static uint32_t toParameter(const View* view) { return view ? view->mHandle : 0; }
  static View* fromParameter(uint32_t parameter);
  uint32_t handle() const { return mHandle; }
  int height() const { return mRect.height(); }

  uint32_t mStyle = 0;
  View* mParent = nullptr;
  int mShowState = VIEW_SHOW_NORMAL;
  Rect mRect;
  Rect mInvalidateRect;
  uint32_t mId = 0;

  SurfaceTexture mTexture;  // the drawn image
  SurfaceEngine* mSurfaceEngine = nullptr;
  Canvas mCanvas;
  bool mNeedRedraw = true;
  uint32_t mTexturesUpdateFlag = 0xFFFFFFFF;
  std::unique_ptr<WCHAR[]> mTitle;
  int mTitleCapacity = 0;  // characters the title buffer holds, terminator included
  ListHead mZList;         // link in the z-order list
  MessageQueue* mMessageQueue = nullptr;

 private:
  uint32_t mHandle = 0;  // unique, never 0
};

}  // namespace zelio
