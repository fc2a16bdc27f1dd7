#pragma once

#include <gtest/gtest.h>

#include <string>

namespace zelio::test {

// Writes a host file whole, creating its folder; reads one whole ("" when it is missing).
void writeHostFile(const std::string& path, const std::string& content);
std::string readHostFile(const std::string& path);

// Gives each test case a fresh, empty device root in a temporary folder and removes it
// afterwards. Device paths ("/data/...") then resolve below root().
class DeviceRootTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::string& root() const { return mRoot; }
  // Host path of a device path below the fresh root.
  std::string hostPath(const std::string& devicePath) const { return mRoot + devicePath; }
  // Creates the device folder (and its parents).
  void makeDir(const std::string& devicePath) const;
  // Writes a file at a device path, creating its folder.
  void writeFile(const std::string& devicePath, const std::string& content) const;
  std::string readFile(const std::string& devicePath) const;
  // The cards as the mount stand-in leaves them: the block node `node` exists and the mount
  // table ("/proc/mounts") lists it on `point`. unmountCard drops the line and the node.
  void mountCard(const std::string& node, const std::string& point) const;
  void unmountCard(const std::string& node, const std::string& point) const;
  // Both slots mounted: "/dev/block/mmcblk1p1" on "/mnt/firstsd", "mmcblk2p1" on
  // "/mnt/external_sd".
  void mountBothCards() const;

 private:
  std::string mRoot;
  std::string mPreviousRoot;
};

// A temporary folder removed with its content when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
};

}  // namespace zelio::test
