#include "DeviceRootFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "party/DeviceRoot.h"

namespace fs = std::filesystem;

namespace zelio::test {

namespace {
std::string makeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "zelio-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}
}  // namespace

TempDir::TempDir() : mPath(makeTempDir()) {}
TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(mPath, ignored);
}

void DeviceRootTest::SetUp() {
  mPreviousRoot = deviceRoot();
  mRoot = makeTempDir();
  setDeviceRoot(mRoot);
}

void DeviceRootTest::TearDown() {
  setDeviceRoot(mPreviousRoot);
  std::error_code ignored;
  fs::remove_all(mRoot, ignored);
}

void DeviceRootTest::makeDir(const std::string& devicePath) const {
  fs::create_directories(hostPath(devicePath));
}

void writeHostFile(const std::string& path, const std::string& content) {
  const fs::path file = path;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

std::string readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void DeviceRootTest::writeFile(const std::string& devicePath, const std::string& content) const {
  writeHostFile(hostPath(devicePath), content);
}

std::string DeviceRootTest::readFile(const std::string& devicePath) const {
  return readHostFile(hostPath(devicePath));
}

void DeviceRootTest::mountCard(const std::string& node, const std::string& point) const {
  makeDir(point);
  makeDir("/proc");
  writeFile(node, "");
  std::ofstream(hostPath("/proc/mounts"), std::ios::app)
      << node << " " << point << " vfat rw 0 0\n";
}

void DeviceRootTest::unmountCard(const std::string& node, const std::string& point) const {
  std::istringstream table(readFile("/proc/mounts"));
  std::string kept;
  for (std::string line; std::getline(table, line);) {
    if (line.find(" " + point + " ") == std::string::npos) kept += line + "\n";
  }
  writeFile("/proc/mounts", kept);
  std::error_code ignored;
  fs::remove(hostPath(node), ignored);
}

void DeviceRootTest::mountBothCards() const {
  mountCard("/dev/block/mmcblk1p1", "/mnt/firstsd");
  mountCard("/dev/block/mmcblk2p1", "/mnt/external_sd");
}

}  // namespace zelio::test
