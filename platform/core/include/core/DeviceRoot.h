#pragma once

#include <string>
#include <string_view>

namespace zelio {

// The device file tree is rooted at ZELIO_ROOT (empty on the device itself, an image
// folder on a host). Paths stored in databases, logs and messages stay device paths such
// as "/mnt/firstsd/a.mp3"; rootPath() is applied only where a file is opened.

// The current root, without a trailing slash ("" on the device).
const std::string& deviceRoot();

// The host path of a device path: the root prefixed to an absolute path; a relative path
// is returned unchanged.
std::string rootPath(std::string_view devicePath);

// The device path of a host path below the root (the inverse of rootPath); a path outside
// the root is returned unchanged.
std::string devicePathOf(std::string_view hostPath);

// Replaces the root (tests give each case a fresh one). Call before other threads run.
void setDeviceRoot(std::string root);

}  // namespace zelio
