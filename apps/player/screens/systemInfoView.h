#pragma once

#include <cstdint>
#include <string>

#include "player/widgets/ScreenKit.h"
#include "view/View.h"

namespace zelio {

class TitleView;
class ValueTextView;

// Model, firmware version and the free space of both cards.
class SystemInfoView : public ParentView {
 public:
  SystemInfoView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                 int show = VIEW_SHOW_NORMAL);

  int onCreate() override;
  int onNotify(View* fromView, uint32_t code, uint32_t parameter) override;
  int onDraw() override;

  // "<available> left/<total>" of the file system at the device path.
  static std::string spaceText(const char* path);

  TitleView* mTitleView = nullptr;
  ValueTextView* mModelNumber = nullptr;
  ValueTextView* mFirmwareVersion = nullptr;
  ValueTextView* mStorageSpace = nullptr;
  ValueTextView* mUesedSpace = nullptr;
};

}  // namespace zelio
