#pragma once

#include <cstdint>
#include <memory>

#include "canvas/Font.h"
#include "party/Object.h"
#include "util/Size.h"

namespace zelio {

// The cache's own list link: byte offsets from the start of the cache block, so that the
// block has the same layout (and the same entry room) on every word size.
struct FontCacheLink {
  uint32_t next;
  uint32_t prev;
};

// Cache block header; the entries follow it directly.
struct tagFONT_CACHE_HEADER {
  FontCacheLink mEntryHead;  // least recently used first
  uint32_t mEntry;           // offset of the first entry
  int32_t mTotalEntries;
  int32_t mBytesOfEntry;
  int32_t mMaxFontSize;
  uint16_t mCharEntryMap[65536];  // code (low 16 bits) -> index of the entry that stored it
};
static_assert(sizeof(tagFONT_CACHE_HEADER) == 131096);

// One entry, mBytesOfEntry bytes; mData holds mWidth x mHeight coverage bytes.
struct tagFONT_CACHE_ENTRY {
  FontCacheLink mList;
  uint32_t mCode;
  uint8_t mFontSize;
  uint8_t mFontType;
  uint8_t mWidth;
  uint8_t mHeight;
  int8_t mDyExtra;
  unsigned char mData[3];
};
constexpr int kFontCacheEntryDataOffset = 17;

// Process-wide glyph cache over one fixed memory block: a direct map from the character
// code to the entry that last stored it, and an LRU list through all entries.
class FontCache : public Object {
 public:
  static constexpr int kDefaultMaxFontSize = 16;
  static constexpr int kDefaultBytes = 1048576;

  FontCache() = default;
  // Allocates its own block of `bytes` and initialises over it.
  FontCache(int maxFontSize, int bytes);
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // Formats `block` (not owned) as an empty cache. 0 for a null block or one smaller than
  // the header ("memory is too small \n" is logged); the cache is then off.
  int init(int maxFontSize, void* block, int bytes);
  // 1 and the glyph on a hit (bits null for a blank glyph); 0 on a miss.
  int getCharBmp(FONT_TYPE type, int size, wchar_t code, Size* outSize, int* dyExtra,
                 unsigned char** bits);
  // Stores a glyph of at most mBytesOfEntry - 20 coverage bytes in the least recently
  // used entry (a blank glyph when bits is null). Returns 1 when stored.
  int setCharBmp(FONT_TYPE type, int size, wchar_t code, Size& glyphSize, int dyExtra,
                 unsigned char* bits);

  tagFONT_CACHE_HEADER* header() const { return static_cast<tagFONT_CACHE_HEADER*>(mCache); }

  void* mCache = nullptr;

 private:
  tagFONT_CACHE_ENTRY* entryAt(uint32_t offset) const;
  tagFONT_CACHE_ENTRY* entryByIndex(int index) const;
  void moveToTail(tagFONT_CACHE_ENTRY* entry);

  std::unique_ptr<unsigned char[]> mOwnedBlock;
};

extern FontCache gFontCache;

}  // namespace zelio
