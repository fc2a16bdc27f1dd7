/*
 * Browses the storage devices and their folders, and starts playback from a chosen file.
 * mDirectoryLevel decides what the list shows: the devices at level 0, the contents of
 * mCurrentPath below that. openFolder, back and onDeviceChange change the level and the paths
 * first and then call refill, which rebuilds the list from them. The path is held twice, as wide
 * text and as the card's bytes in mCurrentRawPath, and the two must be lengthened and shortened
 * together.
 */
#include "player/screens/finderView.h"

#include <cstring>
#include <cwchar>
#include <memory>

#include "player/Protocol.h"
#include "player/screens/LibraryPlay.h"
#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"
#include "player/screens/messageView.h"
#include "party/Charset.h"
#include "party/Log.h"
#include "party/Session.h"
#include "party/String.h"
#include "player/screens/playingView.h"
#include "player/playback/playlist.h"
#include "player/widgets/titleView.h"

namespace zelio {

namespace {

constexpr uint32_t kListStyle = 3;
constexpr uint32_t kEntryMask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
constexpr int kFolderImage = 2000;
constexpr int kDeviceImage = 2003;
constexpr int kTitleText = 7;
constexpr int kCardText = 85;
constexpr int kUsbText = 87;
constexpr int kRescanQuestion = 130;
constexpr int kMaxUtf8Path = 3072;

struct Device {
  const WCHAR* root;
  int hotplugId;
};
// The index is the device id packed into list entries and kept in mCurrentDeviceId.
// fillDirectoryLevel0File labels ids below 2 as cards, and onDeviceChange works out the same ids,
// so the order matters.
constexpr Device kDevices[] = {
    {L"/mnt/firstsd", 0},
    {L"/mnt/external_sd", 1},
    {L"/mnt/usb_storage", 2},
};

const char* const kAudioExtensions[] = {"mp3", "wav",  "flac", "aac", "ogg", "ape", "m4a", "wma",
                                        "aif", "aiff", "dsf",  "dff", "wv",  "au",  "opus"};
const char* const kPlaylistExtensions[] = {"m3u", "m3u8"};

// The lower-case extension of a name, or "" when it has none the browser accepts (no dot,
// a leading dot only, or more than 4 characters).
std::string extensionOf(const char* name) {
  // Takes the last dot, so full paths work as well as names: "Song.FLAC" gives "flac", ".mp3"
  // gives "" and "a.backup" gives "" because six characters are too many.
  const char* dot = strrchr(name, '.');
  if (dot == nullptr || dot == name || strlen(dot + 1) > 4) return "";
  std::string extension(dot + 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

template <size_t N>
bool isOneOf(const std::string& extension, const char* const (&list)[N]) {
  // An empty extension stands for a name without an accepted one and never matches.
  if (extension.empty()) return false;
  for (const char* candidate : list) {
    if (extension == candidate) return true;
  }
  return false;
}

std::string toUtf8(const WCHAR* wide) {
  // make_unique zeroes the buffer. The length passed below leaves out the terminator, so the
  // zeroes end the string as long as the result is shorter than the buffer.
  auto bytes = std::make_unique<char[]>(kMaxUtf8Path);
  Charset::wideCharToMultiByte(Charset::kCodePageUtf8, wide, static_cast<int>(wcslen(wide)),
                               bytes.get(), kMaxUtf8Path);
  return bytes.get();
}

}  // namespace

int FinderListView::compare(ListViewRecord* a, ListViewRecord* b) { return compareFoldersFirst(a, b); }

bool FinderView::isPlayableName(const char* name) {
  const std::string extension = extensionOf(name);
  return isOneOf(extension, kAudioExtensions) || isOneOf(extension, kPlaylistExtensions);
}

bool FinderView::isPlaylistName(const char* name) {
  return isOneOf(extensionOf(name), kPlaylistExtensions);
}

FinderView::FinderView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                       int show)
    : ParentView(title, parent, rect, style, show) {}

int FinderView::onCreate() {
  mChildren.adopt(mTitleView, makeTitleBar(this, kTitleText));
  mChildren.adopt(mListView,
                  makeList<FinderListView>(this, L"Media List", belowTitle(*this), kListStyle));
  wcscpy(mCurrentPath, L"/mnt");
  mListView->deleteAllItems();
  fillDirectoryLevel0File();
  mListView->invalidateRect(nullptr);
  setFocus();
  ZLOGI("leave\n");
  return 0;
}

int FinderView::onDraw() {
  return drawWallpaperScreen(*this, gPlayer.WallPaperID);
}

void FinderView::insertEntry(const WCHAR* text, int image, uint32_t parameter) {
  ListViewItem item;
  item.mask = kEntryMask;
  // The current count as the index puts the entry at the end, so entries keep the order of
  // insertion until refill sorts them.
  item.iItem = mListView->getItemCount();
  item.pszText = const_cast<WCHAR*>(text);
  item.cchTextMax = static_cast<int>(wcslen(text));
  item.iImage = image;
  item.lParam = static_cast<intptr_t>(parameter);
  mListView->insertItem(item);
}

void FinderView::fillDirectoryLevel0File() {
  if (mListView == nullptr) return;
  for (int id = 0; id < static_cast<int>(std::size(kDevices)); ++id) {
    if (gPlayer.mDeviceManager.getHotplugDeviceStatus(kDevices[id].hotplugId) <= 0) continue;
    WCHAR text[128] = {};
    // The limit of 120 in a buffer of 128 leaves room for the " 1" or " 2" added to the card
    // names.
    gSessionLocal.mResource.loadString(id < 2 ? kCardText : kUsbText, text, 120);
    if (id < 2) wcscat(text, id == 0 ? L" 1" : L" 2");
    // The device id sits above the folder flag: device 2 gets 0x10 | 0x20000 = 0x20010, which
    // openFolder takes apart again.
    insertEntry(text, kDeviceImage,
                FINDER_ENTRY_FOLDER | (static_cast<uint32_t>(id) << FINDER_DEVICE_SHIFT));
  }
}

void FinderView::fillDirectoryFile(const WCHAR* path) {
  File listing;
  // For the folder being browsed the byte path is used, because the wide text may not lead back to
  // the same name on the card. Another path, or an empty byte path, is opened as given.
  const bool opened = mCurrentRawPath.empty() || wcscmp(path, mCurrentPath) != 0
                          ? listing.findOpen(path) != 0
                          : listing.findOpen(mCurrentRawPath.c_str()) != 0;
  if (!opened) {
    ZLOGI("findOpen \n");
    return;
  }
  auto name = std::make_unique<WCHAR[]>(File::kPathBuffer);
  char rawName[File::kNameBuffer];
  int attribute = 0;
  while (listing.findNext(name.get(), attribute, rawName, sizeof rawName) != 0) {
    // The test for a leading dot also drops "." and "..", along with hidden names.
    if ((attribute & 0x4) != 0 || rawName[0] == '.') continue;
    if ((attribute & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if (strcmp(rawName, "System Volume Information") == 0) continue;
      insertEntry(name.get(), kFolderImage, FINDER_ENTRY_FOLDER);
      // Keyed by the text shown in the list, so rawNameOf can get from a chosen entry back to the
      // card's bytes.
      mRawNames[name.get()] = rawName;
    } else if (isPlayableName(rawName)) {
      insertEntry(name.get(), 0, FINDER_ENTRY_FILE);
      mRawNames[name.get()] = rawName;
    }
  }
  listing.findClose();
}

int FinderView::savedPosition(int level) const {
  return level >= 0 && level < kMaxLevels ? DictoryPosition[level] : 0;
}

std::string FinderView::rawNameOf(const WCHAR* text) const {
  if (text == nullptr) return {};
  const auto found = mRawNames.find(text);
  // A text not in the current listing is converted to UTF-8 instead.
  return found != mRawNames.end() ? found->second : toUtf8(text);
}

void FinderView::refill() {
  mListView->deleteAllItems();
  // The names belong to one listing only, so callers must finish any path built with rawNameOf
  // before they call refill.
  mRawNames.clear();
  if (mDirectoryLevel == 0) {
    fillDirectoryLevel0File();
  } else {
    fillDirectoryFile(mCurrentPath);
    mListView->sort();
    // Scrolling comes after the filling and sorting, when the list has its final contents. The
    // device list is neither sorted nor scrolled.
    mListView->setZoneY(savedPosition(mDirectoryLevel));
  }
  mListView->invalidateRect(nullptr);
}

void FinderView::openFolder(const ListViewItem& item) {
  if (mDirectoryLevel == 0) {
    mCurrentDeviceId = static_cast<int>((item.lParam >> FINDER_DEVICE_SHIFT) & 0xff);
    if (mCurrentDeviceId >= static_cast<int>(std::size(kDevices))) return;
    wcscpy(mCurrentPath, kDevices[mCurrentDeviceId].root);
    mCurrentRawPath = toUtf8(mCurrentPath);
  } else {
    const size_t used = wcslen(mCurrentPath);
    const size_t name = item.pszText != nullptr ? wcslen(item.pszText) : 0;
    // The 1 is for the slash, and the strict limit leaves room for the terminator. Refusing here,
    // before either path is touched, keeps the two in step.
    if (name == 0 || used + 1 + name >= static_cast<size_t>(File::kMaxPath)) {
      ZLOGE("openFolder: the path would exceed %d characters", File::kMaxPath - 1);
      return;
    }
    wcscat(mCurrentPath, L"/");
    wcscat(mCurrentPath, item.pszText);
    mCurrentRawPath += "/" + rawNameOf(item.pszText);
    // Saves the scroll place of the list being left, for back to restore. Folders at level
    // kMaxLevels or deeper still open, but their place is not remembered.
    if (mDirectoryLevel < kMaxLevels) DictoryPosition[mDirectoryLevel] = mListView->getZoneY();
  }
  ++mDirectoryLevel;
  if (mDirectoryLevel < kMaxLevels) DictoryPosition[mDirectoryLevel] = 0;
  refill();
}

// The library is asked first, and a known track plays at once. An unknown audio file has its
// folder scanned and its path left with the playing view; an unknown playlist only leads to the
// rescan question.
void FinderView::openFile(const ListViewItem& item) {
  const std::string path = mCurrentRawPath + "/" + rawNameOf(item.pszText);
  ArrayMediaInfo found;
  queryTrackByPath(path.c_str(), found);
  if (found.getCount() > 0) {
    if (gPlaylist != nullptr && gPlaylist->isPlaying()) gPlaylist->stop();
    playTrackInItsFolder(*found.getMediaInfo(0));
    gPlayer.showPlayingView();
    return;
  }
  if (!isPlaylistName(path.c_str())) {
    ZLOGI("external");
    if (gPlaylist != nullptr && gPlaylist->isPlaying()) gPlaylist->stop();
    gmediaprovider.externFileScanner(folderOf(path.c_str()).c_str());
    gPlayer.showPlayingView();
    if (gPlayer.mPlayingView != nullptr) {
      // The playing view holds a strdup copy, so the previous one is released with free before it
      // is replaced. The pointer is read after showPlayingView has run.
      free(gPlayer.mPlayingView->mNeedPlayPath);
      gPlayer.mPlayingView->mNeedPlayPath = strdup(path.c_str());
    }
    return;
  }
  // Set before the question, so it applies whichever answer is given.
  gmediaprovider.setM3uFile(path.c_str());
  if (gPlayer.messageView(gSession.mViewZAxis.getToppestView(), kRescanQuestion, 1) == VIEW_ID_YES) {
    gmediaprovider.externVolumeScanner("null");
  }
}

void FinderView::openEntry(const ListViewItem& item) {
  if ((item.lParam & FINDER_ENTRY_FOLDER) != 0) {
    openFolder(item);
  } else {
    openFile(item);
  }
}

void FinderView::back() {
  if (mDirectoryLevel == 0) {
    postMessage(this, VM_DESTROY, 0, 0);
    return;
  }
  if (mDirectoryLevel < kMaxLevels) DictoryPosition[mDirectoryLevel] = 0;
  // At level 1 the path is the device root and is left alone, since level 0 does not read it and
  // openFolder overwrites it. Deeper down both paths lose their last part:
  // "/mnt/usb_storage/Music" becomes "/mnt/usb_storage".
  if (mDirectoryLevel != 1) {
    File::pathRemoveFileSpec(mCurrentPath);
    const size_t slash = mCurrentRawPath.rfind('/');
    if (slash != std::string::npos) mCurrentRawPath.erase(slash);
  }
  --mDirectoryLevel;
  refill();
}

int FinderView::onNotify(View* fromView, uint32_t code, uint32_t) {
  ZLOGI("FinderView onNotify****************code=%d\n", code);
  if (code == 1 && fromView != nullptr && fromView == mListView) {
    const ListViewItem* item = mListView->getSelectedItem();
    if (item != nullptr) openEntry(*item);
  } else if (code == 1 && fromView != nullptr && fromView == mTitleView) {
    back();
  } else if (code == 5) {
    ZLOGI("VM_DESTROY");
  }
  return 0;
}

int FinderView::onCommand(uint32_t id, uint32_t code, View*) {
  if (id == kSwipeCommand && code == kSwipeLeft) {
    ZLOGI("GESTURE_ID");
    setSceneSwitchType(SCENE_SWITCH_LEFT_MOVE);
    gPlayer.showPlayingView();
  }
  return 0;
}

int FinderView::onDeviceChange(uint32_t code, uint32_t value) {
  ZLOGI("ondevicechange=%d", code);
  int removed = -1;
  switch (code) {
    case DBT_SDCARD_ARRIVAL:
    case DBT_OTG_STORAGE_ARRIVAL:
      // An arrival changes only the device list; someone inside a folder is not disturbed.
      if (mDirectoryLevel == 0) refill();
      return 0;
    case DBT_SDCARD_REMOVE: {
      ZLOGI("##########################################remove");
      // The card number is in bits 8 to 15: a value of 0x0200 gives card 2, so device 1.
      const int mmc = static_cast<int>((value >> 8) & 0xff);
      ZLOGI("remove mmc=%d", mmc);
      removed = mmc - 1;  // card 1 is the internal card (device 0), card 2 the external one
      break;
    }
    case DBT_OTG_STORAGE_REMOVE:
      removed = 2;
      break;
    default:
      return 0;
  }
  // mCurrentDeviceId keeps its value after a return to the device list, so the level must be
  // checked too. Browsing another device goes on undisturbed.
  if (removed == mCurrentDeviceId && mDirectoryLevel > 0) {
    mDirectoryLevel = 0;
    wcscpy(mCurrentPath, L"/mnt");
    mCurrentRawPath.clear();
    refill();
  } else if (mDirectoryLevel == 0) {
    refill();
  }
  return 0;
}

}  // namespace zelio
