#pragma once

#include <cstdint>

#include "SurfaceEngine.h"
#include "util/Rect.h"
#include "util/Size.h"
#include "view/View.h"

namespace zelio {

// Images and geometry of a track bar: the five texture images (background, thumb, done
// part, focused thumb, focused done part), the thumb size and the margins that give the
// track inside the control.
struct tagCTRL_TRACKBAR_LAYOUT {
  int m_iImageBk = 0;
  int m_iImageThumb = 0;
  int m_iImageTrackDone = 0;
  int m_iFocusedImageThumb = 0;
  int m_iFocusedImageTrackDone = 0;
  Size m_sizeThumb;
  Rect m_rcMarginTrack;  // left, top, right, bottom
};
using CTRL_TRACKBAR_LAYOUT = tagCTRL_TRACKBAR_LAYOUT;

// A slider between a minimum and a maximum. Notifies the parent with code 3 while the
// value changes under the finger and code 4 when a drag ends with a new value. It composes
// its textures straight into the frame.
class Trackbar : public View {
 public:
  enum : uint32_t {
    kStyleVertical = 0x02,
    kStyleCentredThumb = 0x20,      // horizontal: thumb centred on the value, whole width usable
    kStyleMinimumAtBottom = 0x400,  // vertical
  };
  enum : uint32_t { kNotifyChanging = 3, kNotifySet = 4 };

  Trackbar(uint32_t id, const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
           int show = VIEW_SHOW_NORMAL);

  virtual int getPosition() { return mCurrentValue; }
  virtual void setPosition(int value);
  virtual void setRange(int minimum, int maximum);
  int getmax() const { return mMaximum; }
  int getmin() const { return mMinimum; }
  void setEnable(int n) { mEnable = n; }
  void setLayout(const CTRL_TRACKBAR_LAYOUT& layout);
  void loadTextures();

  int onTouchDown(int x, int y, uint32_t flags) override;
  int onTouchMove(int x, int y, uint32_t flags) override;
  int onTouchUp(int x, int y, uint32_t flags) override;
  int onRender() override;
  int onDraw() override;

  // Geometry (public for the owners that paint beside it).
  Rect trackRectInScreen() const;
  int usableLength(const Rect& track) const;
  int doneLength(const Rect& track) const;
  // Value under a point in view coordinates.
  int valueFromPoint(int x, int y) const;

  int mOperating = 0;
  int mTouchdown = 0;
  int mtrackdowm = 1;
  int mtrackdowmmove = 0;
  int mtrackup = 0;
  Point mTouchDownPosition;
  int mPositionChange = 0;
  Point mCursorPosition;
  int mEnable = 1;
  int mMinimum = 0;
  int mMaximum = 0;
  int mCurrentValue = 0;
  int mNeedReloadTexture = 1;
  SurfaceTexture mBkTexture;
  SurfaceTexture mThumbTexture;
  SurfaceTexture mDoneTexture;
  SurfaceTexture mFocusedThumbTexture;
  SurfaceTexture mFocusedDoneTexture;
  uint32_t mTexturesUpdateFlags = 0xFFFFFFFF;
  CTRL_TRACKBAR_LAYOUT mLayout;

 private:
  void updateValue(int value, uint32_t code, uint32_t notifyValue);
};

}  // namespace zelio
