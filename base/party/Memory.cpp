#include "party/Memory.h"

#include <malloc.h>

namespace zelio {

namespace {
// Blocks from this size up are mapped on their own and unmapped when freed (a screen's
// 1.5 MB texture, a scan worker's picture and tag buffers); a list row's 211 KB texture
// stays in the heap. An arena whose free top grows past the same size gives it back.
constexpr int kMapAndTrimBytes = 256 * 1024;
}  // namespace

void tuneAllocator() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, kMapAndTrimBytes);
  mallopt(M_TRIM_THRESHOLD, kMapAndTrimBytes);
#endif
}

void releaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace zelio
