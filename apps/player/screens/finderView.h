#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "party/File.h"
#include "player/widgets/ScreenKit.h"
#include "view/ListView.h"
#include "view/View.h"

namespace zelio {

class StaticView;
class TitleView;

// The folder browser's list: folders and devices before files, names without regard to
// case.
class FinderListView : public ListView {
 public:
  using ListView::ListView;
  int compare(ListViewRecord* a, ListViewRecord* b) override;
};

// Parameter bits of a folder browser entry.
enum : uint32_t {
  FINDER_ENTRY_FOLDER = 0x10,   // a folder or a device
  FINDER_ENTRY_FILE = 0x80,     // a playable file
  FINDER_DEVICE_SHIFT = 16,     // bits 16-23 of a device entry: the device id
};

// The folder browser: the storage devices, then their folders and playable files. Choosing
// a file plays its folder (scanning it first when the file is not in the library); choosing
// an M3U playlist asks for a full rescan.
class FinderView : public ParentView {
 public:
  static constexpr int kMaxLevels = 30;

  FinderView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
             int show = VIEW_SHOW_NORMAL);

  int onCreate() override;
  int onDraw() override;
  int onNotify(View* fromView, uint32_t code, uint32_t parameter) override;
  int onCommand(uint32_t id, uint32_t code, View* fromView) override;
  int onDeviceChange(uint32_t code, uint32_t value) override;

  // The devices present, in the order internal card, external card, USB storage.
  void fillDirectoryLevel0File();
  // The subfolders and playable files of `path` (unsorted).
  void fillDirectoryFile(const WCHAR* path);

  // Whether a file of this name is listed: an audio or playlist extension.
  static bool isPlayableName(const char* name);
  static bool isPlaylistName(const char* name);

  FinderListView* mListView = nullptr;
  StaticView* mStaticView = nullptr;
  TitleView* mTitleView = nullptr;
  int mDirectoryLevel = 0;
  int mCurrentDeviceId = 0;
  int DictoryPosition[kMaxLevels] = {};
  WCHAR mCurrentPath[File::kMaxPath] = {};

 private:
  void openEntry(const ListViewItem& item);
  void openFolder(const ListViewItem& item);
  void openFile(const ListViewItem& item);
  void back();
  // Empties the list and fills the current level, sorted and scrolled to its saved place.
  void refill();
  void insertEntry(const WCHAR* text, int image, uint32_t parameter);
  int savedPosition(int level) const;
  // The bytes of a listed name: a name that is not valid UTF-8 loses bytes on its way to
  // the list's text, so paths are built from the names as the card gives them.
  std::string rawNameOf(const WCHAR* text) const;

  std::string mCurrentRawPath;                      // mCurrentPath as the card's bytes
  std::map<std::wstring, std::string> mRawNames;  // the current listing's names
};

}  // namespace zelio
