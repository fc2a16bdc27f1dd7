#pragma once

// The session-local state the controls draw with (faces, width tables, resource file, code
// page), opened once per process from the device image named by ZELIO_TEST_IMAGE, and
// helpers that find resource images in the composed frame. The image is only read: the
// session opens it through a root of its own that links the image's data folders.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "SurfaceEngine.h"
#include "party/DeviceRoot.h"
#include "party/Resource.h"
#include "party/Session.h"

namespace zelio::test {

// Opens the session-local state once; afterwards every test may use its own device root
// (the files stay open). Fails the calling test when the image is missing.
inline void openImageSession() {
  static bool opened = false;
  if (opened) return;
  const char* image = std::getenv("ZELIO_TEST_IMAGE");
  ASSERT_NE(image, nullptr) << "ZELIO_TEST_IMAGE names the device image";
  static TempDir root;
  const std::string base = root.path();
  for (const char* dir : {"/dev", "/dev/graphics", "/system", "/system/zelio"}) {
    ::mkdir((base + dir).c_str(), 0755);
  }
  for (const char* data : {"apps", "font", "cwidth", "codepage"}) {
    const std::string from = std::string(image) + "/system/zelio/" + data;
    ASSERT_EQ(::symlink(from.c_str(), (base + "/system/zelio/" + data).c_str()), 0) << from;
  }
  {
    std::ofstream fb(base + "/dev/graphics/fb0", std::ios::binary);
    fb.seekp(2 * SurfaceEngine::kFrameBytes - 1);
    fb.put('\0');
  }
  const std::string saved = deviceRoot();
  setDeviceRoot(base);
  const int initialized = gSessionLocal.initialize(nullptr);
  const int language = gSessionLocal.setLangId(0);  // English texts
  setDeviceRoot(saved);
  ASSERT_EQ(initialized, 1);
  ASSERT_EQ(language, 1);
  ASSERT_TRUE(gSessionLocal.mResource.isOpen());
  opened = true;
}

// A resource image's pixels (0xAARRGGBB); empty when the id is no image.
struct ResourceImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline ResourceImage loadResourceImage(int id) {
  ResourceImage image;
  std::vector<uint32_t> buffer(SurfaceEngine::kScreenWidth * SurfaceEngine::kScreenHeight + 64);
  RESOURCEIMAGE_HEADER header{};
  if (gSessionLocal.mResource.loatBitmap(id, &header, buffer.data(),
                                         static_cast<int>(buffer.size() * 4)) <= 0) {
    return image;
  }
  image.width = header.m_iWidth;
  image.height = header.m_iHeight;
  image.pixels.assign(buffer.begin(), buffer.begin() + image.width * image.height);
  return image;
}

// How many of the image's opaque pixels the frame shows at (left, top), colour for colour,
// out of how many there are (those inside the screen).
struct Match {
  int opaque = 0;
  int matching = 0;
};

inline Match matchInFrame(const ResourceImage& image, int left, int top) {
  Match match;
  const uint32_t* frame = gSurfaceEngine.getFrame();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint32_t pixel = image.at(x, y);
      const int fx = left + x;
      const int fy = top + y;
      if ((pixel >> 24) != 0xFF || fx < 0 || fy < 0 || fx >= SurfaceEngine::kScreenWidth ||
          fy >= SurfaceEngine::kScreenHeight) {
        continue;
      }
      ++match.opaque;
      const uint32_t shown = frame[static_cast<size_t>(fy) * SurfaceEngine::kScreenWidth + fx];
      match.matching += (shown & 0xFFFFFF) == (pixel & 0xFFFFFF) ? 1 : 0;
    }
  }
  return match;
}

// Opaque pixels at which two images of the same size differ in colour.
inline int opaqueDifferences(const ResourceImage& a, const ResourceImage& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int count = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const bool opaque = (a.pixels[i] >> 24) == 0xFF && (b.pixels[i] >> 24) == 0xFF;
    count += opaque && (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF) ? 1 : 0;
  }
  return count;
}

}  // namespace zelio::test
