#pragma once

#include <cstdint>
#include <memory>

#include "view/View.h"

namespace zelio {

// A framed image: a resource image or a decoded picture supplied by the caller. Reports
// every touch-up to its parent with onNotify(this, 4, 0).
class ImageView : public View {
 public:
  ImageView(uint32_t id, const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
            int show = VIEW_SHOW_NORMAL);

  // An id below 1 only marks the resource image invalid.
  void setImageResoure(int id);
  // A decoded picture (anything with mBits, width and height, such as MSkBitmap); the
  // caller keeps it alive while it is shown. Null removes it.
  template <typename PictureT>
  void setMSkBitmap(const PictureT* picture) {
    if (picture == nullptr) {
      setPicture(nullptr, 0, 0);
    } else {
      setPicture(picture->mBits, picture->width, picture->height);
    }
  }
  void setPicture(const uint32_t* pixels, int width, int height);
  void setStartPosition(int x, int y) {
    mStartX = x;
    mStartY = y;
  }
  void setVisiable(bool visible) {
    mVisiable = visible;
    invalidateRect(nullptr);
  }

  int onDraw() override;
  int onTouchUp(int x, int y, uint32_t flags) override;

  std::unique_ptr<char[]> mImagePath;  // reserved
  int resId = 0;
  int ResType = 0;  // 1 valid resource image, -1 after an invalid id
  const uint32_t* mPicturePixels = nullptr;
  int mPictureWidth = 0;
  int mPictureHeight = 0;
  int mAlps = 255;
  int mStartX = 0;
  int mStartY = 0;
  bool mVisiable = true;
};

}  // namespace zelio
