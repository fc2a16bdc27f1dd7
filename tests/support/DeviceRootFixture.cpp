/*
 * Makes temporary folders for tests, either plain or installed as the process-wide device root,
 * and deletes them when the test is done. Both kinds pass through keepOutputs before removal,
 * which is the last moment their databases, captures and screenshots can be copied out. The
 * device-path helpers prefix the root and work on ordinary host files, so mounting a card means no
 * more than editing a text table and creating an empty node below that root.
 */
#include "DeviceRootFixture.h"

#include <algorithm>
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
  // mkdtemp replaces the X's in the string's own buffer, so `pattern` then holds the path of the
  // folder it created.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

bool isDatabase(const fs::path& file) {
  static constexpr char kMagic[] = "SQLite format 3";  // with its NUL: the file's first 16 bytes
  // Zeroed first, so a short, empty or unreadable file leaves bytes that don't match.
  char head[sizeof kMagic] = {};
  std::ifstream(file, std::ios::binary).read(head, sizeof head);
  return std::equal(head, head + sizeof head, kMagic);
}

// What a behaviour comparison looks at: the databases, the captures (WAV files at the
// folder's top or named capture*) and the screenshots of a "shots" folder.
bool isKeptOutput(const fs::path& folder, const fs::path& file) {
  const fs::path relative = file.lexically_relative(folder);
  const std::string name = file.filename().string();
  // For example "a.wav" and "sim/capture-1.wav" are kept, but "music/a.wav" is not.
  if (file.extension() == ".wav") return relative == file.filename() || name.starts_with("capture");
  if (file.extension() == ".png") return *relative.begin() == "shots";
  return isDatabase(file);
}

// The test's name as a folder name ("Suite.Name", parameters' slashes made '_').
std::string currentTestFolder() {
  // Null when no test is running, hence the fallback name.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "unnamed";
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// With ZELIO_KEEP_OUTPUTS set (scripts/compare-behaviour sets it), copies what the test
// wrote below `folder` there before the folder goes, one numbered folder a removed folder.
void keepOutputs(const std::string& folder) {
  const char* keep = std::getenv("ZELIO_KEEP_OUTPUTS");
  if (!keep || !*keep) return;
  // Counts through the whole process and doesn't restart with a test, so a later test's first
  // folder may be numbered 3.
  static int removed = 0;  // tests run one at a time in a process
  const fs::path into = fs::path(keep) / currentTestFolder() / std::to_string(removed++);
  std::error_code error;
  // A failed copy is skipped quietly: increment() overwrites `error`, so only a failure of the
  // walk itself ends the loop.
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // is_regular_file() follows links, so links need their own test. Both come before
    // isKeptOutput, which may open the file and could block on a FIFO.
    if (!it->is_regular_file() || it->is_symlink() || !isKeptOutput(folder, it->path())) continue;
    const fs::path target = into / it->path().lexically_relative(folder);
    fs::create_directories(target.parent_path(), error);
    fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, error);
  }
}
}  // namespace

TempDir::TempDir() : mPath(makeTempDir()) {}
TempDir::~TempDir() {
  keepOutputs(mPath);
  std::error_code ignored;
  fs::remove_all(mPath, ignored);
}

void DeviceRootTest::SetUp() {
  // Read before the switch, so that TearDown has the old root to put back.
  mPreviousRoot = deviceRoot();
  mRoot = makeTempDir();
  setDeviceRoot(mRoot);
}

void DeviceRootTest::TearDown() {
  // Restored before the deletion, so device paths stop resolving into a folder that is about to
  // vanish.
  setDeviceRoot(mPreviousRoot);
  keepOutputs(mRoot);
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
  // The append below opens a stream, which creates no folders itself.
  makeDir("/proc");
  writeFile(node, "");
  // Appending keeps the lines of cards mounted earlier.
  std::ofstream(hostPath("/proc/mounts"), std::ios::app)
      << node << " " << point << " vfat rw 0 0\n";
}

void DeviceRootTest::unmountCard(const std::string& node, const std::string& point) const {
  std::istringstream table(readFile("/proc/mounts"));
  std::string kept;
  for (std::string line; std::getline(table, line);) {
    // The spaces around the point demand a whole field: "/mnt/firstsd" doesn't match a line for
    // "/mnt/firstsd2". getline drops the newline, so it is added back.
    if (line.find(" " + point + " ") == std::string::npos) kept += line + "\n";
  }
  writeFile("/proc/mounts", kept);
  std::error_code ignored;
  // A node that is already gone is no error; the mount point's folder stays.
  fs::remove(hostPath(node), ignored);
}

void DeviceRootTest::mountBothCards() const {
  mountCard("/dev/block/mmcblk1p1", "/mnt/firstsd");
  mountCard("/dev/block/mmcblk2p1", "/mnt/external_sd");
}

}  // namespace zelio::test
