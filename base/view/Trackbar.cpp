/*
 * Turns touches into a value within a range and draws the track, done part and thumb for that
 * value. valueFromPoint maps a finger position to a value and doneLength maps the value back to a
 * length; both rest on usableLength, so a geometry change must keep the two in step. The touch
 * handlers share mOperating, mtrackdowmmove and mPositionChange from press to release, and pass
 * changes to the parent through updateValue. Textures are loaded at the first draw after a layout
 * change.
 */
#include "view/Trackbar.h"

#include "canvas/Canvas.h"
#include "party/Log.h"

namespace zelio {

Trackbar::Trackbar(uint32_t id, const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                   int show)
    : View(title, parent, rect, style, show) {
  mId = id;
}

// Stores the value as given and sends no notification, so a parent may call it from onNotify
// without starting a loop.
void Trackbar::setPosition(int value) {
  mCurrentValue = value;
  mTexturesUpdateFlags = 0xFFFFFFFF;
}

void Trackbar::setRange(int minimum, int maximum) {
  mMinimum = minimum;
  mMaximum = maximum;
  mTexturesUpdateFlags = 0xFFFFFFFF;
}

void Trackbar::setLayout(const CTRL_TRACKBAR_LAYOUT& layout) {
  mLayout = layout;
  mNeedReloadTexture = 1;
}

void Trackbar::loadTextures() {
  SurfaceTexture* textures[] = {&mBkTexture, &mThumbTexture, &mDoneTexture, &mFocusedThumbTexture,
                                &mFocusedDoneTexture};
  const int ids[] = {mLayout.m_iImageBk, mLayout.m_iImageThumb, mLayout.m_iImageTrackDone,
                     mLayout.m_iFocusedImageThumb, mLayout.m_iFocusedImageTrackDone};
  // The two arrays are paired by index, so a new image has to take the same place in both, and the
  // loop count has to follow.
  for (int i = 0; i < 5; ++i) {
    textures[i]->destory();
    mCanvas.genTextureFromResource(*textures[i], ids[i]);
  }
  mNeedReloadTexture = 0;
}

Rect Trackbar::trackRectInScreen() const {
  Rect track = mRect;
  track.subMargin(mLayout.m_rcMarginTrack);
  return track;
}

// The thumb normally stays inside the track, so its travel is the track less the thumb: 300 with a
// thumb of 40 leaves 260. A centred thumb may overhang the ends and uses all 300. The vertical
// test comes first, so a vertical bar ignores the centred style.
int Trackbar::usableLength(const Rect& track) const {
  const Size& thumb = mLayout.m_sizeThumb;
  if ((mStyle & kStyleVertical) != 0) return track.height() - thumb.cy;
  if ((mStyle & kStyleCentredThumb) != 0) return track.width();
  return track.width() - thumb.cx;
}

int Trackbar::doneLength(const Rect& track) const {
  if (mCurrentValue <= mMinimum) return 0;
  const int usable = usableLength(track);
  // Prevents a division by zero. With an empty range, a value above the minimum shows a full
  // track.
  if (mMinimum >= mMaximum) return usable;
  // The product is taken in 64 bits so that a large range cannot overflow. For a range of 0 to
  // 100, value 25 and a travel of 260 the length is 65.
  return static_cast<int>(static_cast<int64_t>(usable) * (mCurrentValue - mMinimum) /
                          (mMaximum - mMinimum));
}

int Trackbar::valueFromPoint(int x, int y) const {
  Rect track(0, 0, mRect.width(), mRect.height());
  track.subMargin(mLayout.m_rcMarginTrack);
  const Size& thumb = mLayout.m_sizeThumb;
  int done = 0;
  if ((mStyle & kStyleVertical) != 0) {
    done = (mStyle & kStyleMinimumAtBottom) != 0 ? track.bottom - y - thumb.cy / 2
                                                 : y - track.top - thumb.cy / 2;
  } else {
    done = x - track.left;
    // Taking off half the thumb puts its centre, not its edge, under the finger.
    if ((mStyle & kStyleCentredThumb) == 0) done -= thumb.cx / 2;
  }
  const int usable = usableLength(track);
  if (mMinimum >= mMaximum || usable <= 0) return mMinimum;
  const int64_t range = static_cast<int64_t>(mMaximum) - mMinimum;
  // Rounds up to undo the rounding down in doneLength. With a travel of 260 and a range of 0 to
  // 100, value 33 gives length 85, and 85 gives 8759 / 260 = 33 again; rounding down would return
  // 32. Points beyond the track are clamped below.
  const int64_t v = mMinimum + (static_cast<int64_t>(done) * range + usable - 1) / usable;
  if (v <= mMinimum) return mMinimum;
  return v > mMaximum ? mMaximum : static_cast<int>(v);
}

void Trackbar::updateValue(int value, uint32_t code, uint32_t notifyValue) {
  mCurrentValue = value;
  mPositionChange = 1;
  // The value is stored first so that getPosition is already current inside onNotify. The parent
  // must not delete the bar there, as this object is still used afterwards.
  if (mParent != nullptr) mParent->onNotify(this, code, notifyValue);
  invalidateRect(nullptr);
}

int Trackbar::onTouchDown(int x, int y, uint32_t) {
  if (!mEnable) return 0;
  mTouchDownPosition.set(x, y);
  mtrackdowmmove = 0;
  if (mOperating) {
    ZLOGD("return touch down");
    return 0;
  }
  mOperating = 1;
  mPositionChange = 0;
  if (mtrackdowm) {
    const int value = valueFromPoint(x, y);
    if (value != mCurrentValue) {
      mCursorPosition.set(x, y);
      // A press passes 0 with the notification where a move passes the new value, so a parent that
      // handles both should read getPosition.
      updateValue(value, kNotifyChanging, 0);
    }
  }
  return 0;
}

int Trackbar::onTouchMove(int x, int y, uint32_t) {
  if (!mEnable || !mOperating) return 0;
  if (!mtrackdowmmove) {
    if (x == mTouchDownPosition.x) return 0;
    mtrackdowmmove = 1;
  }
  const int value = valueFromPoint(x, y);
  if (value != mCurrentValue) {
    mCursorPosition.set(x, y);
    updateValue(value, kNotifyChanging, static_cast<uint32_t>(value));
  }
  return 0;
}

int Trackbar::onTouchUp(int x, int y, uint32_t) {
  if (!mEnable) return 0;
  if (!mOperating) {
    ZLOGD("return touch up");
    return 0;
  }
  mOperating = 0;
  // A tap ends without kNotifySet; if it changed the value, onTouchDown has already sent
  // kNotifyChanging.
  if (!mtrackdowmmove) {
    invalidateRect(nullptr);  // the thumb leaves its focused look
    return 0;
  }
  const int value = valueFromPoint(x, y);
  // mPositionChange is set by each update since the press, so the final notification goes out even
  // when the release point gives the value the last move had.
  if (value != mCurrentValue || mPositionChange) updateValue(value, kNotifySet, 0);
  return 0;
}

// Draws on each call, whatever mNeedRedraw says, because the parts go straight into the frame and
// no finished image is kept in mTexture.
int Trackbar::onRender() {
  mNeedRedraw = false;
  return onDraw();
}

int Trackbar::onDraw() {
  if (mNeedReloadTexture) loadTextures();
  if (mBkTexture.isEmpty() && mDoneTexture.isEmpty()) return 0;
  const SurfaceTexture& thumb =
      mOperating && !mFocusedThumbTexture.isEmpty() ? mFocusedThumbTexture : mThumbTexture;
  const SurfaceTexture& done =
      mOperating && !mFocusedDoneTexture.isEmpty() ? mFocusedDoneTexture : mDoneTexture;
  const Rect track = trackRectInScreen();
  const Size& size = mLayout.m_sizeThumb;
  const int doneLen = doneLength(track);
  int thumbX = 0;
  int thumbY = 0;
  if ((mStyle & kStyleVertical) != 0) {
    thumbX = track.left + (track.width() - size.cx) / 2;
    // With the minimum at the bottom the thumb's lower edge starts at the track's bottom: for a
    // bottom of 400, a length of 65 and a thumb of 40, its top is at 295.
    thumbY = (mStyle & kStyleMinimumAtBottom) != 0 ? track.bottom - doneLen - size.cy
                                                   : track.top + doneLen;
    const int bkW = mBkTexture.getWidth();
    mSurfaceEngine->drawTexture(mBkTexture, 0, 0, bkW, mBkTexture.getHeight(), track.right - bkW,
                                track.top, bkW, track.height(), SE_MODE_BLEND);
    const int centre = thumbY + size.cy / 2;
    const int doneW = done.getWidth();
    if (track.bottom > centre) {
      mSurfaceEngine->drawTexture(done, 0, 0, doneW, done.getHeight(), track.right - doneW, centre,
                                  doneW, track.bottom - centre, SE_MODE_BLEND);
    }
  } else {
    thumbX = track.left + doneLen;
    if ((mStyle & kStyleCentredThumb) != 0) thumbX -= size.cx / 2;
    thumbY = (track.top + track.bottom - size.cy) / 2;
    const int bkH = mBkTexture.getHeight();
    mSurfaceEngine->drawTexture(mBkTexture, 0, 0, mBkTexture.getWidth(), bkH, track.left,
                                track.bottom - bkH, track.width(), bkH, SE_MODE_BLEND);
    // The done part ends under the thumb's centre. For a track starting at 10, a length of 65 and
    // a thumb of 40 that is 95, or 75 with a centred thumb. At the minimum a centred thumb has its
    // centre on the track's left edge, and the empty part is skipped.
    const int centre = thumbX + size.cx / 2;
    const int doneH = done.getHeight();
    if (centre > track.left) {
      mSurfaceEngine->drawTexture(done, 0, 0, done.getWidth(), doneH, track.left,
                                  track.bottom - doneH, centre - track.left, doneH, SE_MODE_BLEND);
    }
  }
  // Drawn last so that it covers the end of the done part. Its size comes from the texture, but
  // its place from m_sizeThumb, so the two should agree.
  if (!thumb.isEmpty()) {
    mSurfaceEngine->drawTexture(thumb, 0, 0, thumb.getWidth(), thumb.getHeight(), thumbX, thumbY,
                                thumb.getWidth(), thumb.getHeight(), SE_MODE_BLEND);
  }
  return 0;
}

}  // namespace zelio
