/*
 * Answers existence checks by holding one folder open and looking up bare names relative to its
 * descriptor, with a stat of the whole path as the fallback when no folder can be held.
 */
#include "player/library/FolderLookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "party/DeviceRoot.h"

namespace zelio {
namespace {

bool statExists(std::string_view devicePath) {
  struct stat st {};
  return stat(rootPath(std::string(devicePath)).c_str(), &st) == 0;
}

}  // namespace

bool FolderLookup::exists(std::string_view devicePath) {
  const size_t slash = devicePath.rfind('/');
  // A bare name, or an entry directly under the root, has no folder part to open.
  if (slash == std::string_view::npos || slash == 0) return statExists(devicePath);
  const std::string_view folder = devicePath.substr(0, slash);
  if (mFd < 0 || folder != mFolder) {
    reset();
    mFolder = folder;
    mFd = open(rootPath(mFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mFd < 0) {
      mFolder.clear();
      return statExists(devicePath);
    }
  }
  mName.assign(devicePath.substr(slash + 1));
  struct stat st {};
  return fstatat(mFd, mName.c_str(), &st, 0) == 0;
}

void FolderLookup::reset() {
  if (mFd >= 0) close(mFd);
  mFd = -1;
  mFolder.clear();
}

}  // namespace zelio
