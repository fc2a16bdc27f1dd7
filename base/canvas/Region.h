#pragma once

#include "party/Object.h"
#include "util/Rect.h"

namespace zelio {

// A clipping region: a bounding rectangle and an optional one-bit-per-pixel mask. Nothing
// creates a mask, so a region clips as its rectangle alone.
class Region : public Object {
 public:
  Region() = default;
  explicit Region(const Rect& rect);
  ~Region() override;
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  // An empty rectangle is normalised to (0, 0, 0, 0); any mask is dropped.
  void init(int left, int top, int right, int bottom);

  Rect mRect;
  int mMaskWidthBytes = 0;
  int mMaskBytes = 0;
  unsigned char* mMask = nullptr;
};

}  // namespace zelio
