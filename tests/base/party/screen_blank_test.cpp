// Blanking where the framebuffer's blank request fails, seen by standing in for ioctl: a
// regular file answers ENOTTY, an emulator that does not know the request (qemu-user)
// ENOSYS, a real driver in trouble anything else.
#include <gtest/gtest.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <string>

#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "party/Charset.h"
#include "party/Session.h"

namespace {
int gBlankError = 0;  // what FBIOBLANK fails with; 0: the real call (test thread only)
}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  if (request == FBIOBLANK && gBlankError != 0) {
    errno = gBlankError;
    return -1;
  }
  return static_cast<int>(syscall(SYS_ioctl, fd, request, argument));
}

namespace zelio {
namespace {

class ScreenBlankTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    test::DeviceRootTest::SetUp();
    writeFile("/dev/graphics/fb0", std::string(2 * 480 * 800 * 4, '\0'));
    writeFile("/system/zelio/codepage/c_936.bin", std::string(Charset::kCodePageBytes, '\0'));
    ASSERT_EQ(local.initialize(nullptr), 1);
  }
  void TearDown() override {
    gBlankError = 0;
    Charset::setCodePageTable(nullptr);
    test::DeviceRootTest::TearDown();
  }
  SessionLocal local;
};

TEST_F(ScreenBlankTest, AStandInFramebufferBlanksWhateverTheEmulatorAnswers) {
  for (int error : {ENOTTY, ENOSYS}) {
    SCOPED_TRACE(error);
    gBlankError = error;
    test::LogCapture log;
    EXPECT_EQ(local.setScreenBlank(true), 1);
    EXPECT_TRUE(local.isScreenBlank());
    EXPECT_EQ(local.setScreenBlank(false), 1);
    EXPECT_FALSE(local.isScreenBlank());
    EXPECT_FALSE(log.contains("err="));
  }
}

TEST_F(ScreenBlankTest, ADriverErrorKeepsTheOldStateAndIsLogged) {
  gBlankError = EIO;
  test::LogCapture log;
  EXPECT_EQ(local.setScreenBlank(true), 0);
  EXPECT_FALSE(local.isScreenBlank());
  EXPECT_TRUE(log.contains("setScreenBlank\xA1\xA1" "4, err=" + std::to_string(EIO)));
}

}  // namespace
}  // namespace zelio
