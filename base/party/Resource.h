#pragma once

#include <cstdint>
#include <functional>

#include "party/Object.h"

namespace zelio {

// The packed resource file "/system/zelio/apps/player.data": texts in every language and
// images, addressed by numeric id. All numbers are little-endian.
//
// Layout: a 32-byte header at offset 0; an item table of m_dwItems 12-byte entries at
// m_dwOffsetOfItem; item data at m_dwOffsetOfData + m_dwOffset of each entry.
// An image id is the index of its item. Text id t (t >= m_dwStringStartItem) in language L
// is item m_dwStringStartItem + m_dwLanguages * (t - m_dwStringStartItem) + L.
struct RESOURCEDATA_HEADER {
  char m_szFlag[4];              // signature, not checked
  uint32_t m_dwSize;             // header size, not used
  uint32_t m_dwItems;            // entries in the item table
  uint32_t m_dwFileBytes;        // file size, not used
  uint32_t m_dwOffsetOfItem;     // file offset of the item table
  uint32_t m_dwOffsetOfData;     // file offset of the data area
  uint32_t m_dwStringStartItem;  // first text item, also the first text id
  uint32_t m_dwLanguages;        // translations per text
};
static_assert(sizeof(RESOURCEDATA_HEADER) == 32);

enum ResourceItemType : uint32_t {
  RESOURCE_ITEM_IMAGE = 2,
  RESOURCE_ITEM_TEXT = 6,
};

struct RESOURCEDATA_ITEM {
  uint32_t m_dwOffset;  // data offset relative to m_dwOffsetOfData
  uint32_t m_dwBytes;   // data size
  uint32_t m_dwType;    // ResourceItemType
};
static_assert(sizeof(RESOURCEDATA_ITEM) == 12);

// Image data starts with this header; m_iWidth * m_iHeight 32-bit pixels (0xAARRGGBB,
// rows from the top) follow. Text data is m_dwBytes / 4 UTF-32 characters, no terminator.
struct RESOURCEIMAGE_HEADER {
  int32_t m_iWidth;
  int32_t m_iHeight;
  uint16_t m_wType;      // not used by the reader
  uint16_t m_wBitCount;  // not used by the reader; pixels are 32-bit
};
static_assert(sizeof(RESOURCEIMAGE_HEADER) == 12);

// Reader of the resource file. Every offset and size read from the file is checked against
// the file's real size: a corrupt or truncated file yields nothing (0) and an error line,
// never a read outside the file or the caller's buffer. Loads run on the main thread only.
class Resource : public Object {
 public:
  Resource();
  ~Resource() override;
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;

  // Opens the file (a device path, resolved below the device root) and reads its header.
  // Returns 1, or 0 with an error line when the file cannot be opened or has no complete
  // header; every later load then returns 0.
  int open(const char* path);
  void close();
  bool isOpen() const { return mFile >= 0; }

  // Loads text `id` in the current language (see setLanguageSource; `language` is
  // ignored) into `buffer` with a terminating 0. `bufferSize` counts characters. Returns
  // the number of characters, or 0 when the text does not exist, is not a text, or does
  // not fit with its terminator.
  int loadString(int id, wchar_t* buffer, int bufferSize, int language = 0);
  // Loads image `id`: its header into `header`, its pixels into `buffer`. Returns the
  // item's size in bytes (header included), or 0 when the id is no image, the item is
  // larger than `bufferBytes`, or its pixels are not all in the file.
  int loatBitmap(int id, RESOURCEIMAGE_HEADER* header, void* buffer, int bufferBytes);

  // Where loadString takes the current language from (the session's language id). Without
  // a source the language is 1.
  void setLanguageSource(std::function<int()> source) { mLanguageSource = std::move(source); }

  const RESOURCEDATA_HEADER& header() const { return mHeader; }

 private:
  // The item at `index` if it lies wholly inside the file, with its data range checked.
  bool readItem(uint64_t index, RESOURCEDATA_ITEM& item, uint64_t& dataOffset);
  bool readAt(uint64_t offset, void* buffer, size_t bytes);

  int mFile = -1;
  RESOURCEDATA_HEADER mHeader{};
  uint64_t mFileBytes = 0;
  std::function<int()> mLanguageSource;
};

}  // namespace zelio
