/*
 * Finds the device behind a folder by reading the mount table line by line and comparing each
 * unescaped mount point with the wanted path.
 */
#include "party/MountTable.h"

#include <fstream>
#include <sstream>

#include "party/DeviceRoot.h"

namespace zelio {
namespace {

// The table escapes blanks and backslashes in paths as octal ("\040" for a space).
std::string unescaped(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        // "\040" gives 4 * 8 = 32, a space; a backslash without three octal digits is copied
        // unchanged.
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

}  // namespace

std::string mountedDevice(const std::string& directory) {
  // Trailing slashes go so that "/a/" matches the entry "/a"; "/" itself stays.
  std::string wanted = directory;
  while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
  std::ifstream table(rootPath("/proc/mounts"));
  std::string line;
  std::string device;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string source;
    std::string target;
    if (!(fields >> source >> target)) continue;
    // No break here: a later mount on the same folder covers the earlier one.
    if (unescaped(target) == wanted) device = unescaped(source);
  }
  return device;
}

}  // namespace zelio
