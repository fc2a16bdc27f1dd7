/*
 * Translates between device paths and host paths by adding or stripping one process-wide root
 * string, taken from ZELIO_ROOT on first use and replaceable later.
 */
#include "core/DeviceRoot.h"

#include <cstdlib>

namespace zelio {

namespace {

// A root of "/" becomes empty, which turns both translations off.
std::string normalised(std::string root) {
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}

std::string& rootStorage() {
  static std::string root = [] {
    const char* value = std::getenv("ZELIO_ROOT");
    return normalised(value ? value : "");
  }();
  return root;
}

}  // namespace

const std::string& deviceRoot() { return rootStorage(); }

std::string rootPath(std::string_view devicePath) {
  const std::string& root = rootStorage();
  if (root.empty() || devicePath.empty() || devicePath.front() != '/')
    return std::string(devicePath);
  std::string path;
  path.reserve(root.size() + devicePath.size());
  path.append(root).append(devicePath);
  return path;
}

std::string devicePathOf(std::string_view hostPath) {
  const std::string& root = rootStorage();
  if (root.empty() || hostPath.size() < root.size() || hostPath.substr(0, root.size()) != root)
    return std::string(hostPath);
  std::string_view rest = hostPath.substr(root.size());
  if (rest.empty()) return "/";
  // The prefix must end at a folder boundary: with root "/img", "/img/a" gives "/a", but "/img2/a"
  // leaves "2/a" and is returned unchanged.
  if (rest.front() != '/') return std::string(hostPath);
  return std::string(rest);
}

void setDeviceRoot(std::string root) { rootStorage() = normalised(std::move(root)); }

}  // namespace zelio
