#include <gtest/gtest.h>

#include "LogCapture.h"
#include "party/Log.h"

namespace zelio {
namespace {

TEST(Log, UntaggedLineCarriesPrefixAndThreadSuffix) {
  test::LogCapture capture;
  ZLOGI("hello %d", 7);
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].tag, "zelio");
  EXPECT_NE(lines[0].text.find("(") , std::string::npos);
  EXPECT_TRUE(lines[0].text.ends_with(" : info : hello 7 ---[ (linux thread)]")) << lines[0].text;
}

}  // namespace
}  // namespace zelio
