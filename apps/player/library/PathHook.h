#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace zelio {

// A test's hook on a step that touches a card path (a file's analysis, a folder's listing, a
// file's check): it may block there as a stalled card would. Set from the test's thread, run
// from the scanner's workers; the hook is copied out so that a blocking call holds no lock.
class PathHook {
 public:
  void set(std::function<void(const std::string& path)> hook) {
    std::lock_guard<std::mutex> lock(mMutex);
    mHook = std::move(hook);
  }
  void run(const std::string& path) const {
    std::function<void(const std::string&)> call;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      call = mHook;
    }
    if (call) call(path);
  }

 private:
  mutable std::mutex mMutex;
  std::function<void(const std::string&)> mHook;
};

}  // namespace zelio
