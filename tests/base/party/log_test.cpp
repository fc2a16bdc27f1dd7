/*
 * Checks which lines Log writes, the text it builds, and how it copes with overlong input and two
 * writers at once. Lines go in through zelio::log, ZLOGI or logDirect and come back from the
 * capture with their tag, priority and text. All of this acts on the one global gLog, so the
 * LogTest fixture empties the rule list before and after each test; a rule left behind would
 * change what later tests see.
 */
#include "party/Log.h"

#include <android/log.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"

namespace zelio {
namespace {

constexpr const char* kThread = "linux thread";

// Globals of other files log from their constructors, before main.
struct EarlyLogger {
  // The order in which globals of different source files are constructed is not fixed, so gLog
  // must work even if its own file has not been initialized yet. The rule is removed again so that
  // it cannot filter lines logged later.
  EarlyLogger() {
    ZLOGI("logged before main");
    gLog.addRule(LOG_INFO, "early", nullptr);
    gLog.removeAllRules();
    constructed = true;
  }
  // The initializer runs before the constructor body, so the value set there stays.
  bool constructed = false;
} gEarlyLogger;

// Calls Log::log with a chosen tag and thread name (zelio::log always passes
// "linux thread").
void logDirect(int type, const char* tag, const char* thread, const char* format, ...) {
  // File, caller and line are fixed, which is why the text of lines logged this way begins with
  // caller(42).
  va_list args;
  va_start(args, format);
  gLog.log(type, tag, thread, "file.cpp", "caller", 42, format, args);
  va_end(args);
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { gLog.removeAllRules(); }
  void TearDown() override { gLog.removeAllRules(); }
  test::LogCapture mCapture;
};

// One optional rule and one line logged under it. Without withRule the three rule fields are
// ignored. A null ruleTag or ruleThread leaves that part unrestricted, and ruleType is a bit mask
// that may hold several types.
struct RuleCase {
  const char* name;
  bool withRule;
  int ruleType;
  const char* ruleTag;
  const char* ruleThread;
  int type;
  const char* tag;
  bool written;
};

class LogFilterTest : public LogTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(LogFilterTest, AdmitsPerRuleTable) {
  const RuleCase& c = GetParam();
  if (c.withRule) gLog.addRule(c.ruleType, c.ruleTag, c.ruleThread);
  log(c.type, c.tag, "file.cpp", "caller", 1, "payload");
  // A call gives one captured line or none, so the count alone shows whether the line was
  // admitted.
  EXPECT_EQ(mCapture.lines().size(), c.written ? 1u : 0u);
}

// The type test is a bitwise and, not a comparison: type 3 equals none of the named types but
// shares a bit with LOG_DEBUG, so a debug rule admits it. The lambda makes each row's name part of
// the test name, so the names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Rules, LogFilterTest,
    ::testing::Values(
        // No rules: every untagged line, tagged ones only for errors and markers.
        RuleCase{"NoRuleUntaggedVerbose", false, 0, nullptr, nullptr, LOG_VERBOSE, nullptr, true},
        RuleCase{"NoRuleUntaggedUnknown", false, 0, nullptr, nullptr, 64, nullptr, true},
        RuleCase{"NoRuleTaggedInfo", false, 0, nullptr, nullptr, LOG_INFO, "X", false},
        RuleCase{"NoRuleTaggedWarning", false, 0, nullptr, nullptr, LOG_WARNING, "X", false},
        RuleCase{"NoRuleTaggedError", false, 0, nullptr, nullptr, LOG_ERROR, "X", true},
        RuleCase{"NoRuleTaggedMarker", false, 0, nullptr, nullptr, LOG_MARKER, "X", true},
        // One rule for info lines tagged "X".
        RuleCase{"TagIgnoresCase", true, LOG_INFO, "X", nullptr, LOG_INFO, "x", true},
        RuleCase{"OtherTag", true, LOG_INFO, "X", nullptr, LOG_INFO, "Y", false},
        RuleCase{"OtherType", true, LOG_INFO, "X", nullptr, LOG_WARNING, "X", false},
        RuleCase{"ErrorPassesAnyRule", true, LOG_INFO, "X", nullptr, LOG_ERROR, "Y", true},
        RuleCase{"UntaggedMatchesTaggedRule", true, LOG_INFO, "X", nullptr, LOG_INFO, nullptr,
                 true},
        // Any rule at all ends the "untagged is always written" start value.
        RuleCase{"UntaggedTypeNotInRule", true, LOG_INFO, nullptr, nullptr, LOG_VERBOSE, nullptr,
                 false},
        RuleCase{"MaskOfSeveralTypes", true, LOG_DEBUG | LOG_WARNING, nullptr, nullptr, LOG_WARNING,
                 "Z", true},
        RuleCase{"UnknownTypeSharesBit", true, LOG_DEBUG, nullptr, nullptr, 3, "Z", true},
        // Thread names compare ignoring case; every zelio::log call is "linux thread".
        RuleCase{"ThreadMatches", true, LOG_INFO, nullptr, "LINUX Thread", LOG_INFO, "Z", true},
        RuleCase{"ThreadDiffers", true, LOG_INFO, nullptr, "scanner", LOG_INFO, "Z", false}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

// Much of the check is that the program got this far: a crash in that constructor would have ended
// it before main.
TEST(Log, UsableFromConstructorsOfOtherGlobals) { EXPECT_TRUE(gEarlyLogger.constructed); }

TEST_F(LogTest, FirstAdmittingRuleWins) {
  gLog.addRule(LOG_DEBUG, "A", nullptr);
  gLog.addRule(LOG_INFO, "B", nullptr);
  // The first rule does not match, so the search has to go on to the second. The null file name is
  // accepted.
  log(LOG_INFO, "b", nullptr, "caller", 1, "second rule");
  log(LOG_DEBUG, "a", nullptr, "caller", 1, "first rule");
  // This line has the type of the first rule and the tag of the second. Both must match within one
  // rule, so it is dropped.
  log(LOG_DEBUG, "b", nullptr, "caller", 1, "none");
  auto lines = mCapture.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].text.find("second rule"), std::string::npos);
  EXPECT_NE(lines[1].text.find("first rule"), std::string::npos);
}

// name is the word printed for the type, empty for a type without one. priority is the Android
// priority the line goes out with; LOG_MARKER and the unnamed types 3 and 64 go out as
// ANDROID_LOG_INFO.
struct TypeCase {
  int type;
  const char* name;
  int priority;
};

class LogTypeTest : public LogTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(LogTypeTest, NameAndPriority) {
  const TypeCase& c = GetParam();
  log(c.type, nullptr, "file.cpp", "play", 77, "v=%d", 5);
  auto lines = mCapture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].tag, "zelio");
  EXPECT_EQ(lines[0].priority, c.priority);
  // For LOG_INFO this is "play(77) : info : v=5 ---[ (linux thread)]". An unnamed type leaves its
  // place empty but keeps both separators, and the file name does not appear.
  EXPECT_EQ(lines[0].text, std::string("play(77) : ") + c.name + " : v=5 ---[ (linux thread)]");
}

INSTANTIATE_TEST_SUITE_P(Types, LogTypeTest,
                         ::testing::Values(TypeCase{LOG_VERBOSE, "verbose", ANDROID_LOG_VERBOSE},
                                           TypeCase{LOG_DEBUG, "debug", ANDROID_LOG_DEBUG},
                                           TypeCase{LOG_INFO, "info", ANDROID_LOG_INFO},
                                           TypeCase{LOG_WARNING, "warning", ANDROID_LOG_WARN},
                                           TypeCase{LOG_ERROR, "error", ANDROID_LOG_ERROR},
                                           TypeCase{LOG_MARKER, "marker", ANDROID_LOG_INFO},
                                           TypeCase{3, "", ANDROID_LOG_INFO},
                                           TypeCase{64, "", ANDROID_LOG_INFO}));

TEST_F(LogTest, SuffixNamesTagAndThread) {
  // A tag with a null thread still leaves empty parentheses, but with both null a single space
  // remains between the square brackets.
  const struct {
    const char* tag;
    const char* thread;
    const char* suffix;
  } cases[] = {
      {"T", "th", " ---[T (th)]"},
      {"T", nullptr, " ---[T ()]"},
      {nullptr, "th", " ---[ (th)]"},
      {nullptr, nullptr, " ---[ ]"},
  };
  for (const auto& c : cases) {
    mCapture.clear();
    // An error is written without any rule even when tagged, so all four rows reach the capture.
    logDirect(LOG_ERROR, c.tag, c.thread, "m");
    auto lines = mCapture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, std::string("caller(42) : error : m") + c.suffix);
  }
}

TEST_F(LogTest, LongLineIsCutToTheBufferKeepingPrefixAndSuffix) {
  const std::string longText(3000, 'a');
  ZLOGI("%s", longText.c_str());
  auto lines = mCapture.lines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string& text = lines[0].text;
  // The strict bound leaves room for a terminator within kLineSize. The lower bound shows that the
  // text is cut only near the end of the buffer.
  EXPECT_LT(text.size(), static_cast<size_t>(Log::kLineSize));
  EXPECT_GT(text.size(), static_cast<size_t>(Log::kLineSize) - 50);
  EXPECT_NE(text.find(" : info : aaaa"), std::string::npos);
  // The body gives way, not the suffix: the last letter kept is followed directly by the thread
  // part.
  EXPECT_TRUE(text.ends_with(std::string("a ---[ (") + kThread + ")]")) << text.substr(900);
}

TEST_F(LogTest, OverlongTagAndFunctionNamesStayInsideTheBuffer) {
  const std::string tag(2000, 't');
  const std::string function(2000, 'f');
  // Body and tag are both too long here. The start of the line must survive; how the suffix is cut
  // is left open.
  logDirect(LOG_ERROR, tag.c_str(), kThread, "%s", std::string(2000, 'm').c_str());
  auto lines = mCapture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LT(lines[0].text.size(), static_cast<size_t>(Log::kLineSize));
  EXPECT_TRUE(lines[0].text.starts_with("caller(42) : error : "));

  mCapture.clear();
  // Now the overlong part is the function name, which opens the line, and the suffix must still be
  // complete.
  log(LOG_INFO, nullptr, nullptr, function.c_str(), 9, "short");
  lines = mCapture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LT(lines[0].text.size(), static_cast<size_t>(Log::kLineSize));
  EXPECT_TRUE(lines[0].text.ends_with(" ---[ (linux thread)]"));
}

TEST_F(LogTest, ConcurrentLinesNeverMix) {
  constexpr int kLines = 300;
  auto writer = [](char letter) {
    // Each writer uses a letter of its own, so a line put together from both would show.
    const std::string body(200, letter);
    for (int i = 0; i < kLines; ++i) ZLOGI("%s %d", body.c_str(), i);
  };
  std::thread first(writer, 'x');
  std::thread second(writer, 'y');
  first.join();
  second.join();
  auto lines = mCapture.lines();
  ASSERT_EQ(lines.size(), 2u * kLines);
  int counts[2] = {0, 0};
  for (const auto& line : lines) {
    // The searched text is 10 characters long, so start is the index of the first letter of the
    // body.
    const size_t start = line.text.find(" : info : ") + 10;
    ASSERT_LT(start, line.text.size());
    const char letter = line.text[start];
    ASSERT_TRUE(letter == 'x' || letter == 'y') << line.text;
    // x maps to index 0 and y to 1. The number expected is how many lines with that letter came
    // before, so each thread's lines must also arrive in the order it wrote them.
    const int expected = counts[letter - 'x']++;
    // Appended rather than operator+: GCC 12 at -O2 warns falsely (-Warray-bounds) there.
    std::string want(200, letter);
    want.append(" ").append(std::to_string(expected)).append(" ---[ (linux thread)]");
    EXPECT_EQ(line.text.substr(start), want);
  }
  EXPECT_EQ(counts[0], kLines);
  EXPECT_EQ(counts[1], kLines);
}

}  // namespace
}  // namespace zelio
