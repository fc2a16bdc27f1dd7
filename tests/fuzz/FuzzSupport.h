#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Shared by the fuzz targets: one private device root per fuzzing process and a quiet log.
namespace zelio::fuzz {

// The first call makes a fresh device root in a temporary folder (removed when the
// process ends) with the folders the player's code expects, makes it the current root
// and discards every log line. Returns the root's host path.
const std::string& setUp();

// Host path of a device path below the root.
std::string hostPath(std::string_view devicePath);

// Writes `size` bytes to a device path, creating its folder; false when it cannot.
bool writeFile(std::string_view devicePath, const uint8_t* data, size_t size);

// The audio extensions the scanner knows, in a fixed order (new ones go last); a target picks one with a
// byte of its input.
extern const char* const kAudioExtensions[];
extern const size_t kAudioExtensionCount;

// Splits `data` at the first byte equal to `separator`: the part before it (whole input
// when absent) and the rest after it.
struct Split {
  std::string_view head;
  std::string_view tail;
};
Split split(const uint8_t* data, size_t size, char separator);

}  // namespace zelio::fuzz
