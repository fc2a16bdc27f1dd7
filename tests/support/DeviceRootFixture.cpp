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

void DeviceRootTest::writeFile(const std::string& devicePath, const std::string& content) const {
  fs::path path = hostPath(devicePath);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string DeviceRootTest::readFile(const std::string& devicePath) const {
  std::ifstream in(hostPath(devicePath), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zelio::test
