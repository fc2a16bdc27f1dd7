/*
 * Opens one packed file of texts and images and copies single items out of it into buffers the
 * caller provides. open() keeps the descriptor, the file's real size and the header. loadString
 * and loatBitmap turn an id into an item index, readItem turns that index into a checked data
 * range, and readAt does the reading. The table itself is not cached, so a load reads its 12-byte
 * entry from the file again. Until open() succeeds, the loads return 0.
 */
#include "party/Resource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

#include "party/DeviceRoot.h"
#include "party/Log.h"

namespace zelio {

// The file's numbers are little-endian and are read straight into the records.
static_assert(std::endian::native == std::endian::little);

Resource::Resource() = default;

Resource::~Resource() { close(); }

void Resource::close() {
  if (mFile >= 0) ::close(mFile);
  mFile = -1;
  mFileBytes = 0;
  mHeader = RESOURCEDATA_HEADER{};
}

int Resource::open(const char* path) {
  // Drops an earlier file first, so a failed open leaves the object closed instead of still
  // serving the old file.
  close();
  if (!path) return 0;
  const std::string hostPath = rootPath(path);
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ZLOGE("Can't open resource file %s \n", path);
    return 0;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(RESOURCEDATA_HEADER))) {
    ZLOGE("resource file %s: no complete header, ignored\n", path);
    ::close(fd);
    return 0;
  }
  // readAt tests both mFile and mFileBytes, so they must be set before the header can be read
  // through it.
  mFile = fd;
  mFileBytes = static_cast<uint64_t>(st.st_size);
  if (!readAt(0, &mHeader, sizeof mHeader)) {
    ZLOGE("resource file %s: header unreadable, ignored\n", path);
    close();
    return 0;
  }
  // Computed in 64 bits because the product can exceed 32: 400,000,000 items * 12 is
  // 4,800,000,000.
  const uint64_t tableEnd =
      static_cast<uint64_t>(mHeader.m_dwOffsetOfItem) + uint64_t{mHeader.m_dwItems} * 12;
  if (tableEnd > mFileBytes) {
    // Loads still check each entry on its own; entries inside the file stay usable.
    ZLOGE("resource file %s: item table (%u items at %u) runs past the end (%llu bytes)\n", path,
          mHeader.m_dwItems, mHeader.m_dwOffsetOfItem, static_cast<unsigned long long>(mFileBytes));
  }
  return 1;
}

bool Resource::readAt(uint64_t offset, void* buffer, size_t bytes) {
  // Compares with the space left instead of adding offset and bytes, so a huge value cannot wrap
  // past the test. In a 100-byte file, 20 bytes at offset 90 fail because only 10 remain.
  if (mFile < 0 || offset > mFileBytes || bytes > mFileBytes - offset) return false;
  auto* p = static_cast<char*>(buffer);
  while (bytes > 0) {
    // pread may deliver less than asked, so the loop goes on until the request is complete. A
    // result of 0 means the file ended early, and the whole read fails.
    const ssize_t n = pread(mFile, p, bytes, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    bytes -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool Resource::readItem(uint64_t index, RESOURCEDATA_ITEM& item, uint64_t& dataOffset) {
  if (index >= mHeader.m_dwItems) return false;
  const uint64_t entry = uint64_t{mHeader.m_dwOffsetOfItem} + index * 12;
  if (!readAt(entry, &item, sizeof item)) {
    ZLOGE("resource item %llu: entry lies outside the file\n",
          static_cast<unsigned long long>(index));
    return false;
  }
  dataOffset = uint64_t{mHeader.m_dwOffsetOfData} + item.m_dwOffset;
  if (dataOffset > mFileBytes || item.m_dwBytes > mFileBytes - dataOffset) {
    ZLOGE("resource item %llu: data (%u bytes at %llu) lies outside the file\n",
          static_cast<unsigned long long>(index), item.m_dwBytes,
          static_cast<unsigned long long>(dataOffset));
    return false;
  }
  return true;
}

int Resource::loadString(int id, wchar_t* buffer, int bufferSize, int /*language*/) {
  if (mFile < 0 || !buffer || bufferSize < 1 || id < 0) return 0;
  const uint32_t start = mHeader.m_dwStringStartItem;
  if (static_cast<uint32_t>(id) < start) return 0;
  const int language = mLanguageSource ? mLanguageSource() : 1;
  // A negative language would become a huge index when cast to unsigned below.
  if (language < 0) return 0;
  // With start 100, 3 languages, id 102 and language 1, the index is 100 + 3 * 2 + 1 = 107.
  const uint64_t index = uint64_t{start} +
                         uint64_t{mHeader.m_dwLanguages} * (static_cast<uint32_t>(id) - start) +
                         static_cast<uint64_t>(language);
  RESOURCEDATA_ITEM item{};
  uint64_t dataOffset = 0;
  if (!readItem(index, item, dataOffset) || item.m_dwType != RESOURCE_ITEM_TEXT) return 0;
  const uint32_t characters = item.m_dwBytes / 4;
  if (characters >= static_cast<uint32_t>(bufferSize)) return 0;  // no room for the 0
  static_assert(sizeof(wchar_t) == 4);
  if (!readAt(dataOffset, buffer, uint64_t{characters} * 4)) return 0;
  buffer[characters] = 0;
  return static_cast<int>(characters);
}

int Resource::loatBitmap(int id, RESOURCEIMAGE_HEADER* header, void* buffer, int bufferBytes) {
  if (mFile < 0 || !header || !buffer || id < 0 || bufferBytes < 0) return 0;
  RESOURCEDATA_ITEM item{};
  uint64_t dataOffset = 0;
  if (!readItem(static_cast<uint32_t>(id), item, dataOffset) ||
      item.m_dwType != RESOURCE_ITEM_IMAGE) {
    return 0;
  }
  // The limit applies to the whole item although the 12 header bytes never reach the buffer: a 10
  // x 10 image needs bufferBytes of at least 412, not 400.
  if (item.m_dwBytes > static_cast<uint32_t>(bufferBytes)) return 0;
  RESOURCEIMAGE_HEADER image{};
  if (item.m_dwBytes < sizeof image || !readAt(dataOffset, &image, sizeof image)) {
    ZLOGE("resource image %d: item of %u bytes has no image header\n", id, item.m_dwBytes);
    return 0;
  }
  // The canvas reads width * height pixels from the buffer: they must all be in the item.
  const uint64_t pixelBytes = item.m_dwBytes - sizeof image;
  // Negative sizes are refused first. Two non-negative 32-bit sizes multiplied by 4 still fit in
  // 64 bits, so the comparison cannot overflow.
  if (image.m_iWidth < 0 || image.m_iHeight < 0 ||
      uint64_t(uint32_t(image.m_iWidth)) * uint32_t(image.m_iHeight) * 4 > pixelBytes) {
    ZLOGE("resource image %d: %d x %d pixels do not fit its %llu pixel bytes\n", id, image.m_iWidth,
          image.m_iHeight, static_cast<unsigned long long>(pixelBytes));
    return 0;
  }
  // Copies everything after the header, including bytes beyond width * height * 4. The caller's
  // header is written only once this has succeeded.
  if (!readAt(dataOffset + sizeof image, buffer, pixelBytes)) return 0;
  *header = image;
  return static_cast<int>(item.m_dwBytes);
}

}  // namespace zelio
