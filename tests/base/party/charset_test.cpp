/*
 * Checks UTF-8 conversion, table-driven code page conversion, script classes and Thai marks in
 * Charset. Several conversions write into a buffer one element longer than the limit they pass,
 * filled with '#', so that a write past the limit changes the guard element. The code page tests
 * share static state: a fixture installs its table through setCodePageTable before each test and
 * removes it afterwards, and conversions with code page 0 read that table. The loader test writes
 * table files under the device root and reads them back.
 */
#include "party/Charset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "LogCapture.h"

namespace zelio {
namespace {

// The returned count alone sets the length of the result, so no terminator is expected in the
// output. A negative count would become a huge size in the last line, so the helper only suits
// calls that report 0 or more.
std::wstring decode(const std::string& bytes, int maxOut = 32) {
  std::vector<wchar_t> wide(static_cast<size_t>(maxOut) + 1, L'#');
  int count = Charset::multiByteToWideChar(Charset::kCodePageUtf8, bytes.data(),
                                           static_cast<int>(bytes.size()), wide.data(), maxOut);
  EXPECT_EQ(wide[static_cast<size_t>(maxOut)], L'#') << "wrote past the output count";
  return std::wstring(wide.data(), static_cast<size_t>(count));
}

// The result is the number of bytes consumed, or -1. For C3 A9 the payload bits are 3 and 0x29,
// giving 3 * 64 + 0x29 = 0xE9. The five and six byte rows need a wchar_t wider than 16 bits,
// because 0x200000 and 0x4000000 must come back whole.
TEST(Charset, Utf8DecodeOneCharacter) {
  struct Case {
    std::string bytes;
    int expectedSize;
    uint32_t expected;
  } cases[] = {
      {"A", 1, 0x41},
      {"\xC3\xA9", 2, 0xE9},
      {"\xE4\xBD\xA0", 3, 0x4F60},
      {"\xF0\x9F\x8E\xB5", 4, 0x1F3B5},
      {"\xF8\x88\x80\x80\x80", 5, 0x200000},
      {"\xFC\x84\x80\x80\x80\x80", 6, 0x4000000},
      {"\xE4\xBD", -1, 0},                      // truncated
      {"\xC3\x41", -1, 0},                      // bad continuation
      {"\xC0\x80", -1, 0},                      // overlong NUL
      {"\xE0\x80\xAF", -1, 0},                  // overlong '/'
      {"\x80", -1, 0},                          // lone continuation
      {"\xFE\x80\x80\x80\x80\x80\x80", -1, 0},  // longer than 6 bytes
  };
  for (const Case& c : cases) {
    wchar_t wide = 0;
    int size = Charset::utf8_mbtowc(&wide, reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                    static_cast<int>(c.bytes.size()));
    EXPECT_EQ(size, c.expectedSize) << testing::PrintToString(c.bytes);
    // The 0 in the failing rows is filler: after -1 the content of wide is not checked.
    if (size > 0) {
      EXPECT_EQ(static_cast<uint32_t>(wide), c.expected);
    }
  }
  wchar_t wide = 0;
  // The length argument decides, not the bytes behind it: the literal holds both bytes of U+00E9,
  // but a length of 1 makes it a truncated sequence.
  EXPECT_EQ(Charset::utf8_mbtowc(&wide, reinterpret_cast<const unsigned char*>("\xC3\xA9"), 1), -1);
  EXPECT_EQ(Charset::utf8_mbtowc(&wide, reinterpret_cast<const unsigned char*>("A"), 0), -1);
}

// Unlike the single-character decoder, the string decoder does not fail on bad input. It drops the
// offending byte and tries again at the next one.
TEST(Charset, Utf8DecodeStringSkipsBadBytesAndRespectsBounds) {
  EXPECT_EQ(decode("a\xC3\xA9z"), L"a\u00E9z");
  // The literal is split because a hex escape takes in every hex digit that follows, so \xFFb
  // would be read as one escape.
  EXPECT_EQ(decode("a\xFF"
                   "b\xC3"),
            L"ab");  // bad byte skipped, truncated tail dropped
  // E4 needs two continuation bytes but finds BD and then 'A', so E4 is dropped. BD is then a lone
  // continuation and is dropped too, and 'A' decodes normally.
  EXPECT_EQ(decode("\xE4\xBD"
                   "A"),
            L"A");                                     // a bad continuation costs only its lead
  EXPECT_EQ(decode("abcdef", 3), L"abc");              // output count
  // The explicit length 5 keeps the zero byte and "cd" in the std::string; without it the
  // constructor would stop at the zero itself and the case would prove nothing.
  EXPECT_EQ(decode(std::string("ab\0cd", 5)), L"ab");  // stops at a zero byte
  wchar_t out[4];
  EXPECT_EQ(Charset::multiByteToWideChar(Charset::kCodePageUtf8, "abc", 0, out, 4), 0);
  EXPECT_EQ(Charset::multiByteToWideChar(Charset::kCodePageUtf8, "abc", 3, out, 0), 0);

  wchar_t wide[8];
  const auto* bytes = reinterpret_cast<const unsigned char*>("x\xE4\xBD\xA0yz");
  // The 4 counts bytes: 1 for 'x' and 3 for U+4F60, so 'y' is not reached. No output size is
  // passed, so wide has to be large enough on its own.
  EXPECT_EQ(Charset::utf8_mbstowcs(wide, bytes, 4), 2);  // input bound: 'x' and U+4F60
  EXPECT_EQ(static_cast<uint32_t>(wide[1]), 0x4F60u);
}

TEST(Charset, Utf8EncodeRespectsTheBudget) {
  unsigned char bytes[8];
  EXPECT_EQ(Charset::utf8_wctomb(bytes, 0x4F60, 3), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "\xE4\xBD\xA0");
  // U+4F60 takes three bytes, so a budget of 2 yields -1 rather than a partial sequence.
  EXPECT_EQ(Charset::utf8_wctomb(bytes, 0x4F60, 2), -1);
  EXPECT_EQ(Charset::utf8_wctomb(bytes, static_cast<wchar_t>(-1), 8), -1);

  // maxlen includes the terminator. In the third row 4 leaves 3 bytes for text: 'a' leaves 2,
  // U+4F60 needs 3 and costs one, and 'b' takes the last.
  struct Case {
    std::wstring wide;
    int maxlen;
    std::string expected;
  } cases[] = {
      {L"a\u00E9", 8, "a\xC3\xA9"},
      {L"abc", 3, "ab"},       // the terminator takes the last byte
      {L"a\u4F60b", 4, "ab"},  // U+4F60 does not fit: skipped, costs one byte
      {L"\u4F60", 1, ""},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> out(static_cast<size_t>(c.maxlen) + 1, '#');
    int size = Charset::utf8_wcstombs(out.data(), c.wide.c_str(), c.maxlen);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(size)),
              c.expected);
    // The terminator must directly follow the text, even when nothing fitted and size is 0.
    EXPECT_EQ(out[static_cast<size_t>(size)], 0);
    EXPECT_EQ(out[static_cast<size_t>(c.maxlen)], '#') << "wrote past maxlen";
  }
  unsigned char untouched = '#';
  // With maxlen 0 there is no room even for the terminator, so the buffer must stay as it was.
  EXPECT_EQ(Charset::utf8_wcstombs(&untouched, L"a", 0), 0);
  EXPECT_EQ(untouched, '#');
}

TEST(Charset, WideToMultiByteIsUtf8Only) {
  char out[16];
  // The input length counts wide characters and the result counts bytes, 3 + 1 = 4. The terminator
  // checked by the next assertion is not part of that count.
  EXPECT_EQ(Charset::wideCharToMultiByte(Charset::kCodePageUtf8, L"\u4F60a", 2, out, 16), 4);
  EXPECT_STREQ(out,
               "\xE4\xBD\xA0"
               "a");
  EXPECT_EQ(Charset::wideCharToMultiByte(Charset::kCodePageUtf8, L"\u4F60a", 1, out, 16), 3);
  // Any code page but UTF-8 is expected to convert nothing; 936 stands as the example.
  EXPECT_EQ(Charset::wideCharToMultiByte(936, L"a", 1, out, 16), 0);

  // A round trip through both directions.
  const std::wstring text = L"Caf\u00E9 \u4F60\u597D \U0001F3B5";
  char utf8[64];
  int size = Charset::wideCharToMultiByte(Charset::kCodePageUtf8, text.c_str(),
                                          static_cast<int>(text.size()), utf8, sizeof utf8);
  EXPECT_EQ(decode(std::string(utf8, static_cast<size_t>(size))), text);
}

// The answer is 1 only for text that is valid throughout and holds at least one multi-byte
// sequence. Plain ASCII therefore gives 0, as do null, empty text and a valid start with a broken
// tail.
TEST(Charset, IsTextUtf8) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"abc", 0},          {"\xC3\xA9", 1},      {"\xE9", 0},     {"", 0},
               {nullptr, 0},        {"a\xE4\xBD\xA0", 1}, {"\xE4\xBD", 0}, {"\x80", 0},
               {"\xC3\xA9\xFF", 0}, {"\xC3\xA9z\xC3", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Charset::isTextUtf8(c.text), c.expected) << testing::PrintToString(c.text);
  }
}

// A tiny two-byte code page: 0x81 is a lead byte, 0x81 0x40 is U+4E00.
class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pairs that get no entry below decode to U+FFFD.
    mTable.assign(Charset::kCodePageEntries, 0xFFFD);
    for (int b = 0; b < 256; ++b) mTable[b] = static_cast<uint16_t>(b);
    // This has to follow the identity loop, which would otherwise overwrite the lead mark with
    // 0x81.
    mTable[0x81] = Charset::kLeadByte;
    // The 256 single-byte entries come first, then one row of 256 per lead byte, so this pair is
    // at 256 + 129 * 256 + 64 = 33344.
    mTable[256 + 0x81 * 256 + 0x40] = 0x4E00;
    Charset::setCodePageTable(mTable.data());
  }
  // Runs before mTable is destroyed, so no later test works with this fixture's table.
  void TearDown() override { Charset::setCodePageTable(nullptr); }

  std::wstring convert(const std::string& bytes, int maxOut = 16) {
    std::vector<wchar_t> wide(static_cast<size_t>(maxOut) + 1, L'#');
    int count = Charset::multiByteToWideChar(0, bytes.data(), static_cast<int>(bytes.size()),
                                             wide.data(), maxOut);
    EXPECT_EQ(wide[static_cast<size_t>(maxOut)], L'#');
    return std::wstring(wide.data(), static_cast<size_t>(count));
  }

  std::vector<uint16_t> mTable;
};

TEST_F(CodePageTest, LeadAndTrailBytesGiveTheTableCharacter) {
  EXPECT_EQ(convert("a\x81\x40z"), L"a\u4E00z");
  EXPECT_EQ(convert("\xE9"), L"\u00E9");                 // not a lead byte: same value
  EXPECT_EQ(convert("ab\x81"), L"ab");                   // lead byte as the last input byte
  // The length 4 includes the zero byte. The lead byte is dropped instead of being paired with it,
  // and 'b' is not reached.
  EXPECT_EQ(convert(std::string("a\x81\0b", 4)), L"a");  // no trail before the zero byte
  // The limit counts characters, not bytes: two pairs fill it and the third is left unread.
  EXPECT_EQ(convert("\x81\x40\x81\x40\x81\x40", 2), L"\u4E00\u4E00");
  EXPECT_EQ(convert("\x81\x41"), L"\uFFFD");
  Charset::setCodePageTable(nullptr);
  EXPECT_EQ(convert("\x81\x40"), L"\u0081\u0040");  // no table: bytes stand for themselves
}

using CodePageFileTest = test::DeviceRootTest;

// A table is accepted only at its full size; a short or missing file returns 0 and logs a message.
TEST_F(CodePageFileTest, LoadsWholeTablesOnly) {
  std::string good(Charset::kCodePageBytes, '\0');
  // Entries are two bytes wide, so entry 0x81 starts at byte 258. Once loaded, it must equal
  // kLeadByte.
  good[0x81 * 2] = '\xFE';
  good[0x81 * 2 + 1] = '\xFF';
  writeFile("/system/zelio/codepage/good.bin", good);
  writeFile("/system/zelio/codepage/short.bin", good.substr(0, 1000));

  std::vector<uint16_t> table(Charset::kCodePageEntries, 7);
  EXPECT_EQ(Charset::loadCodePageTable("/system/zelio/codepage/good.bin", table.data()), 1);
  EXPECT_EQ(table[0x81], Charset::kLeadByte);
  EXPECT_EQ(table[0], 0);

  // The fill value 7 shows that neither failed load changed the first entry.
  std::vector<uint16_t> untouched(Charset::kCodePageEntries, 7);
  test::LogCapture capture;
  EXPECT_EQ(Charset::loadCodePageTable("/system/zelio/codepage/short.bin", untouched.data()), 0);
  EXPECT_TRUE(capture.contains("truncated"));
  EXPECT_EQ(Charset::loadCodePageTable("/system/zelio/codepage/none.bin", untouched.data()), 0);
  EXPECT_TRUE(capture.contains("none.bin"));
  EXPECT_EQ(untouched[0], 7);
}

// Each script has its own number, 0 covers ASCII and -1 means no class. U+3131 and U+31F0 lie
// close together yet belong to Hangul and Katakana, so a range widened by mistake would show here.
TEST(Charset, CharacterClasses) {
  struct Case {
    uint32_t character;
    int expected;
  } cases[] = {{0x00E9, 7}, {0x1E00, 7}, {0x0410, 6}, {0x0E01, 5},  {0xAC00, 4},
               {0x3131, 4}, {0x3042, 3}, {0x31F0, 3}, {0x4E2D, 1},  {0x3400, 1},
               {0xF900, 1}, {0x0041, 0}, {0x0000, 0}, {0x2603, -1}, {0x1F3B5, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Charset::getWcharLanguge(c.character), c.expected) << std::hex << c.character;
  }
  // Both ends of a range are included, so {30, 30} matches exactly 30. The last argument limits
  // the search: with 1, the second range is not consulted.
  const CharsetRange ranges[] = {{10, 20}, {30, 30}};
  EXPECT_EQ(Charset::charMatchesEncoding(30, ranges, 2), 1);
  EXPECT_EQ(Charset::charMatchesEncoding(25, ranges, 2), 0);
  EXPECT_EQ(Charset::charMatchesEncoding(30, ranges, 1), 0);
}

// The rows test the edges of the mark ranges: U+0E32 and U+0E4F are direct neighbours of marks but
// must give 0, and U+0E33 has a type of its own.
TEST(Charset, ThaiMarks) {
  struct Case {
    uint32_t character;
    int expected;
  } cases[] = {{0x0E31, 1}, {0x0E34, 1}, {0x0E3A, 1}, {0x0E47, 1}, {0x0E4E, 1},
               {0x0E33, 2}, {0x0E01, 0}, {0x0E32, 0}, {0x0E4F, 0}, {0x0041, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Charset::getChatThaiType(c.character), c.expected) << std::hex << c.character;
  }
}

}  // namespace
}  // namespace zelio
