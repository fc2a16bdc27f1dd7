// The glyph cache: one fixed block, a direct map by character code and an LRU list.

#include "canvas/FontCache.h"

#include <cstring>
#include <new>

#include "party/Log.h"

namespace zelio {

FontCache gFontCache(FontCache::kDefaultMaxFontSize, FontCache::kDefaultBytes);

namespace {
// Offset 0 therefore means the head itself, which closes the circular list at both ends; no entry
// can have this offset because the entries start after the header.
constexpr uint32_t kHeadOffset = 0;  // the list head sits at the start of the header
}

// If the allocation fails, init gets a null block and leaves mCache null, after which lookups miss
// and stores return 0.
FontCache::FontCache(int maxFontSize, int bytes) {
  mOwnedBlock.reset(new (std::nothrow) unsigned char[bytes > 0 ? bytes : 0]);
  init(maxFontSize, mOwnedBlock.get(), bytes);
}

tagFONT_CACHE_ENTRY* FontCache::entryAt(uint32_t offset) const {
  return reinterpret_cast<tagFONT_CACHE_ENTRY*>(static_cast<unsigned char*>(mCache) + offset);
}

tagFONT_CACHE_ENTRY* FontCache::entryByIndex(int index) const {
  const tagFONT_CACHE_HEADER* h = header();
  return entryAt(h->mEntry + uint32_t(index) * uint32_t(h->mBytesOfEntry));
}

int FontCache::init(int maxFontSize, void* block, int bytes) {
  mCache = nullptr;
  if (!block) return 0;
  if (bytes < static_cast<int>(sizeof(tagFONT_CACHE_HEADER))) {
    ZLOGE("memory is too small \n");
    return 0;
  }
  auto* h = static_cast<tagFONT_CACHE_HEADER*>(block);
  // This also zeroes the character map, so each code starts out pointing at entry 0. The key
  // comparison in getCharBmp, not the map, decides whether an entry really belongs to a code.
  std::memset(h, 0, sizeof *h);
  // This is the area plus 20 bytes, rounded up to a multiple of 4 to keep the links and mCode
  // aligned. A maximum size of 16 gives 256 + 20 = 276 bytes, and a size of 5 gives 45 rounded up
  // to 48.
  h->mBytesOfEntry = (maxFontSize * maxFontSize + 23) & ~3;
  if (h->mBytesOfEntry < kFontCacheEntryDataOffset + 3) h->mBytesOfEntry = 20;
  int entries = (bytes - static_cast<int>(sizeof *h)) / h->mBytesOfEntry;
  // The cap keeps each index within the 16 bits of a map slot. With the default block, (1048576 -
  // 131096) / 276 gives 3324 entries, far below it.
  h->mTotalEntries = entries > 65535 ? 65535 : entries;
  h->mEntry = sizeof *h;
  h->mMaxFontSize = 0;
  h->mEntryHead.next = h->mEntryHead.prev = kHeadOffset;
  mCache = block;
  // Every entry joins the list in address order, holding nothing.
  for (int i = 0; i < h->mTotalEntries; ++i) {
    tagFONT_CACHE_ENTRY* entry = entryByIndex(i);
    std::memset(entry, 0, kFontCacheEntryDataOffset);
    const uint32_t offset = h->mEntry + uint32_t(i) * uint32_t(h->mBytesOfEntry);
    entry->mList.prev = h->mEntryHead.prev;
    entry->mList.next = kHeadOffset;
    // For the first entry the head's prev is still 0, so this writes the head's own next link.
    reinterpret_cast<FontCacheLink*>(static_cast<unsigned char*>(mCache) + h->mEntryHead.prev)
        ->next = offset;
    h->mEntryHead.prev = offset;
  }
  return 1;
}

void FontCache::moveToTail(tagFONT_CACHE_ENTRY* entry) {
  auto* base = static_cast<unsigned char*>(mCache);
  auto link = [base](uint32_t offset) { return reinterpret_cast<FontCacheLink*>(base + offset); };
  const auto offset = static_cast<uint32_t>(reinterpret_cast<unsigned char*>(entry) - base);
  // Unlink.
  link(entry->mList.prev)->next = entry->mList.next;
  // Unlinking must finish before head.prev is read below. If the entry is already the tail, this
  // line sets head.prev to its predecessor; otherwise the entry would be linked to itself.
  link(entry->mList.next)->prev = entry->mList.prev;
  // Insert before the head, i.e. at the tail.
  FontCacheLink& head = header()->mEntryHead;
  entry->mList.prev = head.prev;
  entry->mList.next = kHeadOffset;
  link(head.prev)->next = offset;
  head.prev = offset;
}

int FontCache::getCharBmp(FONT_TYPE type, int size, wchar_t code, Size* outSize, int* dyExtra,
                          unsigned char** bits) {
  if (!mCache) return 0;
  tagFONT_CACHE_HEADER* h = header();
  // The map has one slot per low 16 bits and names the last entry stored there. A character stored
  // at 16 and then at 24 pixels is found only at 24, and a recycled entry may hold another
  // character, so code, size and type are all compared below.
  const int index = h->mCharEntryMap[static_cast<uint32_t>(code) & 0xFFFF];
  if (index >= h->mTotalEntries) return 0;
  tagFONT_CACHE_ENTRY* entry = entryByIndex(index);
  if (entry->mCode != static_cast<uint32_t>(code) || entry->mFontSize != size ||
      entry->mFontType != type) {
    return 0;
  }
  if (outSize) outSize->set(entry->mWidth, entry->mHeight);
  if (dyExtra) *dyExtra = entry->mDyExtra;
  // The pointer leads into the cache block itself and stays meaningful only until this entry is
  // recycled; moving the entry to the tail puts that off as long as possible.
  if (bits) *bits = entry->mWidth ? entry->mData : nullptr;
  moveToTail(entry);
  return 1;
}

int FontCache::setCharBmp(FONT_TYPE type, int size, wchar_t code, Size& glyphSize, int dyExtra,
                          unsigned char* bits) {
  if (!mCache) return 0;
  tagFONT_CACHE_HEADER* h = header();
  if (h->mTotalEntries <= 0) return 0;
  const int width = bits ? glyphSize.cx : 0;
  const int height = glyphSize.cy;
  if (!bits && glyphSize.cx != 0) return 0;
  // The entry's fields are bytes: anything that does not fit them is not cached.
  if (width < 0 || height < 0 || width > 255 || height > 255 || size < 0 || size > 255 ||
      dyExtra < -128 || dyExtra > 127) {
    return 0;
  }
  // With 276-byte entries the limit is 257, so 256 coverage bytes still fit and 257 are refused.
  if (width * height >= h->mBytesOfEntry - 19) return 0;
  const uint32_t slot = static_cast<uint32_t>(code) & 0xFFFF;
  const int mapped = h->mCharEntryMap[slot];
  if (mapped < h->mTotalEntries) {
    const tagFONT_CACHE_ENTRY* entry = entryByIndex(mapped);
    if (entry->mCode == static_cast<uint32_t>(code) && entry->mFontSize == size &&
        entry->mFontType == type) {
      return 1;
    }
  }
  // Recycle the least recently used entry.
  const uint32_t offset = h->mEntryHead.next;
  // After init the unused entries come first, in address order. The map slot of the evicted
  // character is left alone, since the new key written here turns its next lookup into a miss.
  tagFONT_CACHE_ENTRY* entry = entryAt(offset);
  moveToTail(entry);
  entry->mFontSize = static_cast<uint8_t>(size);
  entry->mFontType = static_cast<uint8_t>(type);
  entry->mWidth = static_cast<uint8_t>(width);
  entry->mHeight = static_cast<uint8_t>(height);
  entry->mCode = static_cast<uint32_t>(code);
  entry->mDyExtra = static_cast<int8_t>(dyExtra);
  if (width > 0 && height > 0) std::memcpy(entry->mData, bits, size_t(width) * size_t(height));
  // The map stores an index rather than an offset: offset 131648 is (131648 - 131096) / 276 =
  // entry 2.
  h->mCharEntryMap[slot] = static_cast<uint16_t>((offset - h->mEntry) / h->mBytesOfEntry);
  return 1;
}

}  // namespace zelio
