// The resource file: the bytes as the packed file, every text and image it lists loaded.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <vector>

#include "FuzzSupport.h"
#include "party/Resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelio;
  fuzz::setUp();
  if (!fuzz::writeFile("/system/zelio/apps/player.data", data, size)) return 0;
  Resource resource;
  if (resource.open("/system/zelio/apps/player.data") == 0) return 0;
  int language = 0;
  resource.setLanguageSource([&language] { return language; });
  const RESOURCEDATA_HEADER& header = resource.header();
  // The ids a well-formed file would hold, and a few around them.
  const uint32_t items = std::min<uint32_t>(header.m_dwItems, 512);
  std::vector<uint8_t> pixels(64 * 1024);
  for (uint32_t id = 0; id < items + 2; ++id) {
    RESOURCEIMAGE_HEADER image{};
    resource.loatBitmap(static_cast<int>(id), &image, pixels.data(), static_cast<int>(pixels.size()));
    resource.loatBitmap(static_cast<int>(id), &image, nullptr, 0);
    wchar_t text[64];
    for (int each : {0, 1, 13, 14, -1}) {
      language = each;
      resource.loadString(static_cast<int>(header.m_dwStringStartItem + id), text, 64);
    }
  }
  wchar_t small[2];
  resource.loadString(static_cast<int>(header.m_dwStringStartItem), small, 2);
  resource.loadString(-1, small, 2);
  return 0;
}
