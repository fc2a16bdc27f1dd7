#pragma once

#include <string>

namespace zelio {

// The kernel's mount table, "/proc/mounts" below the device root: whether a volume is
// still mounted where the player left it (a folder that exists proves nothing: an
// unmounted mount point is an empty folder).

// The device mounted on the device folder `directory` (the last such line of the table),
// or "" when nothing is mounted there or the table cannot be read.
std::string mountedDevice(const std::string& directory);

inline bool isMounted(const std::string& directory) { return !mountedDevice(directory).empty(); }

}  // namespace zelio
