/*
 * Gives the fuzz targets a throwaway directory tree that stands in for the device's file system.
 * The first setUp call builds it; hostPath and writeFile go through setUp, so they work even
 * before a target calls it. The tree lasts for the whole process, so files written for one input
 * remain for the next.
 */
#include "FuzzSupport.h"

#include <android/log.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "party/DeviceRoot.h"

namespace fs = std::filesystem;

namespace zelio::fuzz {

const char* const kAudioExtensions[] = {"mp3", "wav", "flac", "aac", "ogg", "ape", "m4a",
                                        "wma", "aif", "aiff", "dsf", "dff", "wv",  "au",  "opus"};
// With 15 entries, an input byte of 17 taken modulo the count picks index 2, "flac".
const size_t kAudioExtensionCount = sizeof kAudioExtensions / sizeof kAudioExtensions[0];

namespace {

void discardLine(int, const char*, const char*) {}

std::string& rootStorage() {
  static std::string root;
  return root;
}

void removeRoot() {
  std::error_code ignored;
  fs::remove_all(rootStorage(), ignored);
}

std::string makeRoot() {
  std::string pattern = (fs::temp_directory_path() / "zelio-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real path from here on.
  if (mkdtemp(pattern.data()) == nullptr) abort();
  for (const char* dir : {"/data/.album_img", "/mnt/firstsd", "/mnt/external_sd", "/dev/block",
                          "/system/zelio/apps", "/sys/power"}) {
    fs::create_directories(pattern + dir);
  }
  // The internal card's block device, mounted: the card counts as present.
  std::ofstream(pattern + "/dev/block/mmcblk1p1").put('\0');
  fs::create_directories(pattern + "/proc");
  std::ofstream(pattern + "/proc/mounts") << "/dev/block/mmcblk1p1 /mnt/firstsd vfat rw 0 0\n";
  return pattern;
}

}  // namespace

const std::string& setUp() {
  static const bool done = [] {
    android_log_set_sink(discardLine);
    rootStorage() = makeRoot();
    setDeviceRoot(rootStorage());
    // Registered after rootStorage has built its string, so at exit removeRoot runs before that
    // string is destroyed.
    std::atexit(removeRoot);
    return true;
  }();
  (void)done;
  return rootStorage();
}

// Plain concatenation, so devicePath must start with a slash.
std::string hostPath(std::string_view devicePath) {
  return setUp() + std::string(devicePath);
}

bool writeFile(std::string_view devicePath, const uint8_t* data, size_t size) {
  const fs::path path = hostPath(devicePath);
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// Both views point into data, which must outlive them; "a,b,c" split at a comma gives "a" and
// "b,c".
Split split(const uint8_t* data, size_t size, char separator) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t at = all.find(separator);
  if (at == std::string_view::npos) return {all, {}};
  return {all.substr(0, at), all.substr(at + 1)};
}

}  // namespace zelio::fuzz
