#pragma once

#include <cstdint>

#include "player/widgets/ScreenKit.h"
#include "view/View.h"

namespace zelio {

class ListView;
class TitleView;
class OptionView;
struct tagOptionHead;
struct tagOptionItem;

// Called with the option view, the head shown and the chosen row (null for the entry call
// that marks the current choice).
using OptionFun = int (*)(OptionView* view, const tagOptionHead* head, const tagOptionItem* item);

// One row of an option list.
struct tagOptionItem {
  int mId;             // the row index and the choice's value
  int mIconResourceId;  // 0: no icon
  int mTextResourceId;
  int mOptionType;  // 1: a choice row with a selection mark
  const tagOptionHead* mSubHead;
};
using OptionItem = tagOptionItem;

// One option list: its title, rows and the functions that mark and apply a choice.
struct tagOptionHead {
  int mId;
  int mTitleResourceId;
  int mSubItemCount;
  const OptionItem* mSubItems;
  OptionFun mEnteryFun;
  OptionFun mSelectedFun;
};
using OptionHead = tagOptionHead;

// One level of the option tree.
struct tagOptionControlData {
  const OptionHead* mHead = nullptr;
  int mListPos = 0;
};
using OptionControlData = tagOptionControlData;

// The settings lists of the settings menu.
extern const OptionHead gaplessHead;
extern const OptionHead computerConnetionModeHead;
extern const OptionHead playModeHead;
extern const OptionHead digitalFilterHead;
extern const OptionHead GainFilterHead;
extern const OptionHead replayGainHead;  // a row of the gain list
extern const OptionHead replayGainPreampHead;
extern const OptionHead advanceHead;
extern const OptionHead advanceHead_update;
extern const OptionHead languageHead;
extern const OptionHead powerMangerHead;
extern const OptionHead backlightOffHead;
extern const OptionHead autoPowerOffHead;
extern const OptionHead forcePowerOffHead;
extern const OptionHead RescanLibraryHead;

// A titled list of choices that walks the option tree: a row with a sub-list opens it,
// back returns to the parent list; the entry function marks the choice in force.
class OptionView : public ParentView {
 public:
  static constexpr int kMaxLevels = 8;

  OptionView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
             int show = VIEW_SHOW_NORMAL);

  int onCreate() override;
  int onDraw() override;
  int onNotify(View* fromView, uint32_t code, uint32_t data) override;

  void setHead(const OptionHead* head);
  // Marks `row` as the choice in force.
  void markRow(int row);
  // Shows a screen opened from the list (it replaces an earlier one).
  void openSubView(View* subView);

  const OptionHead* mHead = nullptr;
  int mLevel = -1;
  OptionControlData mCtrlData[kMaxLevels];
  ListView* mListView = nullptr;
  TitleView* mTitleView = nullptr;
  View* mSubView = nullptr;

 private:
  // Title and rows of mHead, then its entry function.
  void fill();
  void chooseRow(int row);
  void back();
};

}  // namespace zelio
