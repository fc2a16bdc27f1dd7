/*
 * Checks the CString value type, the growing CStringArray and the wide string helpers of String. A
 * CString without content has a null pointer, while an empty one points to ""; both report length
 * 0, and equality depends on the difference. The array copies elements into a CString supplied by
 * the caller, and its add calls return the new count.
 */
#include "party/CString.h"

#include <gtest/gtest.h>

#include <string>

#include "party/String.h"

namespace zelio {
namespace {

TEST(CString, AssignmentsReplaceContentAndLength) {
  CString s;
  EXPECT_EQ(s.getLen(), 0);
  EXPECT_EQ(s.getString(), nullptr);
  s = "abc";
  s = "de";
  EXPECT_EQ(s.getLen(), 2);
  EXPECT_STREQ(s.getString(), "de");
  s = -42;
  EXPECT_STREQ(s.getString(), "-42");
  EXPECT_EQ(s.getLen(), 3);
  s = static_cast<const char*>(nullptr);
  EXPECT_EQ(s.getString(), nullptr);
  EXPECT_EQ(s.getLen(), 0);
  s = "";
  ASSERT_NE(s.getString(), nullptr);  // empty content is still content
  EXPECT_EQ(s.getLen(), 0);

  CString copy;
  copy = "xyz";
  const CString& same = copy;
  copy = same;  // self-assignment keeps the content
  EXPECT_STREQ(copy.getString(), "xyz");
  // Source and destination are the same memory here, so an assignment that released the old buffer
  // before copying would read freed memory.
  copy = copy.getString();  // assigning its own buffer too
  EXPECT_STREQ(copy.getString(), "xyz");
}

// The search starts at offset, but the result is a position in the whole string. An offset equal
// to the length, a negative one or a null tag gives -1.
TEST(CString, Find) {
  CString s = "de";
  struct Case {
    const char* tag;
    int offset;
    int expected;
  } cases[] = {{"e", 0, 1},      {"e", 2, -1},  {"d", 1, -1}, {"x", 0, -1},
               {nullptr, 0, -1}, {"e", -1, -1}, {"de", 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(s.Find(c.tag, c.offset), c.expected) << (c.tag ? c.tag : "null") << " " << c.offset;
  }
  EXPECT_EQ(CString().Find("e", 0), -1);
}

// The return value tells success from failure, since value becomes 0 in both: absent content
// counts as a successful 0, while "abc" returns 0 for failure.
TEST(CString, ToInteger) {
  int value = 7;
  EXPECT_EQ(CString().toIneger(value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(CString("123").toIneger(value), 1);
  EXPECT_EQ(value, 123);
  EXPECT_EQ(CString("abc").toIneger(value), 0);
  EXPECT_EQ(value, 0);
}

// Absent content equals null and another absent CString, but no actual text.
TEST(CString, Equality) {
  CString absent;
  CString present = "a";
  EXPECT_TRUE(absent == static_cast<const char*>(nullptr));
  EXPECT_FALSE(absent == "a");
  EXPECT_FALSE(present == static_cast<const char*>(nullptr));
  EXPECT_TRUE(present == "a");
  EXPECT_TRUE(present != "b");
  EXPECT_TRUE(present == CString("a"));
  EXPECT_TRUE(absent == CString());
}

// The first add allocates room for 100, and a full array doubles: the 101st element makes it 200
// and the 201st makes it 400.
TEST(CStringArray, GrowsTo100ThenDoublesKeepingElements) {
  CStringArray array;
  EXPECT_EQ(array.getCapacity(), 0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(array.addInteger(i), i + 1);
  EXPECT_EQ(array.getCapacity(), 100);
  EXPECT_EQ(array.addString("last"), 101);
  EXPECT_EQ(array.getCapacity(), 200);
  CString out;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(array.getCString(i, out), i);
    ASSERT_TRUE(out == std::to_string(i).c_str());
  }
  array.getCString(100, out);
  EXPECT_TRUE(out == "last");
  for (int i = 101; i < 201; ++i) array.addInteger(i);
  EXPECT_EQ(array.getCapacity(), 400);
}

TEST(CStringArray, IndexChecksRemoveAndCopy) {
  CStringArray array;
  array.addString("a");
  array.addString("b");
  array.addCString(CString("c"));
  // A failed getCString must leave the caller's string alone, which this start value reveals.
  CString out = "keep";
  EXPECT_EQ(array.getCString(3, out), -1);
  EXPECT_EQ(array.getCString(-1, out), -1);
  EXPECT_TRUE(out == "keep");
  EXPECT_EQ(array.setCString(3, CString("x")), -1);
  EXPECT_EQ(array.setCString(1, CString("B")), 1);
  EXPECT_EQ(array.remove(5), -1);

  CStringArray copy;
  copy = array;
  // remove returns the remaining count and closes the gap, so "B" moves to index 0.
  EXPECT_EQ(array.remove(0), 2);
  array.getCString(0, out);
  EXPECT_TRUE(out == "B");
  array.getCString(1, out);
  EXPECT_TRUE(out == "c");
  EXPECT_EQ(array.getCount(), 2);

  EXPECT_EQ(copy.getCount(), 3);  // a deep copy
  copy.getCString(0, out);
  EXPECT_TRUE(out == "a");

  copy.removeAll();
  EXPECT_EQ(copy.getCount(), 0);
  EXPECT_EQ(copy.getCapacity(), 0);
  // removeAll gives up the capacity as well, so this add has to allocate again.
  EXPECT_EQ(copy.addString("again"), 1);
}

TEST(String, WideStringFunctions) {
  wchar_t buffer[16];
  String::copy(buffer, L"Ab");
  String::lstrcat(buffer, L"\u4F60c");
  EXPECT_EQ(String::lstrlen(buffer), 4);
  EXPECT_EQ(std::wstring(buffer), L"Ab\u4F60c");
  EXPECT_EQ(String::lstrcmp(L"abc", L"abc"), 0);
  EXPECT_LT(String::lstrcmp(L"abc", L"abd"), 0);
  EXPECT_GT(String::lstrcmp(L"abc", L"ab"), 0);
  EXPECT_EQ(String::lstrcmp(L"a\u4F60", L"a\u4F61"), -1);
  EXPECT_EQ(String::lstrcmpi(L"ABC", L"abc"), 0);
  EXPECT_NE(String::lstrcmpi(L"\u00C9", L"\u00E9"), 0);  // only A..Z fold
  // The limit 4 includes the terminator, leaving three characters.
  String::copy(buffer, L"abcdef", 4);
  EXPECT_EQ(std::wstring(buffer), L"abc");
}

}  // namespace
}  // namespace zelio
