/*
 * Checks text from width lookup and glyph caching to line breaking, placement and the final blend.
 * WidthTables swaps the session's width tables for synthetic ones, so that measured sizes are
 * known without real fonts. A Font reads its table from the session when it is made or resized, so
 * the tables have to be in place first and are put back at the end. The layout tests read
 * placement from the background fill, whose block shows where the text would go. The cache tests
 * mostly use a small block of their own and leave the shared cache alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CanvasTestSupport.h"
#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "canvas/Canvas.h"
#include "canvas/Font.h"
#include "canvas/FontCache.h"
#include "party/Session.h"

namespace zelio {
namespace {

// Width tables where every size has its own recognisable values: 'a'-'z' are 10 pixels
// wide, '.' 3, '\t' and U+0100 have no width (0); line height 19, maximum width 23.
class WidthTables {
 public:
  WidthTables() {
    for (int i = 0; i < kFontSizeCount; ++i) {
      // The zero fill means "no width known", which the fallback widths for tabs and unlisted
      // characters depend on.
      mTables[i].assign(kWidthTableBytes, 0);
      auto& t = mTables[i];
      for (int c = 'a'; c <= 'z'; ++c) t[c] = 10;
      t['.'] = 3;
      t[' '] = 5;
      t['A'] = static_cast<unsigned char>(kFontSizes[i]);  // tells the sizes apart
      t[kWidthTableLineHeight] = 19;
      t[kWidthTableMaxWidth] = 23;
      mSaved[i] = gSessionLocal.mFontWidthBuffer[i];
      // The session gets a raw pointer into the vector, so the vectors must not be resized while
      // the tables are installed.
      gSessionLocal.mFontWidthBuffer[i] = t.data();
    }
  }
  ~WidthTables() {
    // The destructor body runs before mTables is destroyed, so the session has its own pointers
    // back by the time the vectors are freed.
    for (int i = 0; i < kFontSizeCount; ++i) gSessionLocal.mFontWidthBuffer[i] = mSaved[i];
  }
  unsigned char* table(int index) { return mTables[index].data(); }
  // Clears only the session's pointer. The saved one is kept apart, so the destructor still
  // restores the slot.
  void remove(int index) { gSessionLocal.mFontWidthBuffer[index] = nullptr; }

 private:
  std::array<std::vector<unsigned char>, kFontSizeCount> mTables;
  std::array<unsigned char*, kFontSizeCount> mSaved{};
};

class FontTest : public ::testing::Test {
 protected:
  WidthTables mTables;
};

TEST_F(FontTest, SetSizePicksTheLargestConfiguredSizeNotAbove) {
  // Requests under the smallest size, even negative ones, give 8, and those above the largest give
  // 72. Between two sizes the lower one wins, so 47 gives 36.
  const std::pair<int, int> cases[] = {{7, 8},   {-5, 8},  {8, 8},   {16, 16}, {17, 16},
                                       {30, 28}, {40, 36}, {47, 36}, {72, 72}, {100, 72}};
  for (auto [asked, expected] : cases) {
    Font font;
    EXPECT_EQ(font.setSize(asked), 0);
    EXPECT_EQ(font.mFontSize, expected) << asked;
    EXPECT_EQ(font.getWidth(L'A'), expected) << asked;  // the table of that size
  }
  Font fresh;
  EXPECT_EQ(fresh.mFontSize, 16);
  // Index 2 is the slot of the 16-pixel size, the default of a new font.
  EXPECT_EQ(fresh.mWidthBuffer, mTables.table(2));
  EXPECT_EQ(fresh.mFontType, FONT_TYPE_NORMAL);
}

TEST_F(FontTest, WidthsComeFromTheTable) {
  Font font;
  int height = 0;
  // The height reported is the font size 16, not the table's line height 19, which comes from
  // getMaxHeight.
  EXPECT_EQ(font.getWidthEx(99, L'a', &height), 10);
  EXPECT_EQ(height, 16);
  EXPECT_EQ(font.getWidth(0x0100), 23 / 4);      // no width known: a quarter of 23
  EXPECT_EQ(font.getWidth(L'\t'), 20);           // 23 rounded down to a multiple of 4
  EXPECT_EQ(font.getWidth(0x10000 + L'a'), 10);  // low 16 bits index the table
  EXPECT_EQ(font.getMaxHeight(), 19);
  EXPECT_EQ(font.getMaxWidth(), 23);
}

TEST_F(FontTest, MissingTableMeasuresNothing) {
  mTables.remove(3);
  Font font;
  // The table is looked up when the size is set, so it has to be removed before this call. Slot 3
  // belongs to size 20.
  font.setSize(20);
  int height = 0;
  EXPECT_EQ(font.getWidth(L'a', &height), 0);
  // The height is still reported without a table, because it is the font size.
  EXPECT_EQ(height, 20);
  EXPECT_EQ(font.getWidth(L'\t'), 0);
  EXPECT_EQ(font.getMaxHeight(), 0);
}

TEST(FontFaceTest, FaceFollowsTheCharacterClassAndTheLanguage) {
  struct Case {
    wchar_t code;
    int face;          // any language but Japanese
    int japaneseFace;  // language 3
  };
  // Only the ideograph 0x4E2D and the kana 0x3042 change with the language, from face 1 to 2. The
  // Latin letter keeps 1, and the remaining rows keep 0 in both columns.
  const Case cases[] = {
      {L'A', 1, 1},   {0x4E2D, 1, 2}, {0x3042, 1, 2}, {0xAC00, 0, 0},
      {0x0E01, 0, 0}, {0x0416, 0, 0}, {0x00E9, 0, 0}, {0x2603, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fontFaceFor(c.code, 1), c.face) << std::hex << int(c.code);
    EXPECT_EQ(fontFaceFor(c.code, 3), c.japaneseFace) << std::hex << int(c.code);
  }
}

// A cache over a block of its own with room for `entries` entries.
struct SmallCache {
  explicit SmallCache(int entries)
      : bytes(int(sizeof(tagFONT_CACHE_HEADER)) + entries * 276), block(new uint32_t[bytes / 4]) {
    // EXPECT is used because the ASSERT macros return from the function, which a constructor
    // doesn't allow.
    EXPECT_EQ(cache.init(16, block.get(), bytes), 1);
  }
  // Returns what setCharBmp returns: 1 when the glyph is in the cache, 0 when it is refused. The
  // vertical offset is fixed at 3.
  int store(wchar_t code, int size, int width, int height, unsigned char fill = 7) {
    std::vector<unsigned char> bits(size_t(width) * height, fill);
    Size glyph(width, height);
    return cache.setCharBmp(FONT_TYPE_NORMAL, size, code, glyph, 3, bits.data());
  }
  // A lookup is not neutral: a hit also marks the entry as recently used, so the order of these
  // calls decides which entry is recycled next.
  bool hit(wchar_t code, int size) {
    Size glyph;
    int dy = 0;
    unsigned char* bits = nullptr;
    return cache.getCharBmp(FONT_TYPE_NORMAL, size, code, &glyph, &dy, &bits) == 1;
  }
  // Declared before block because members are initialised in this order and the size of block is
  // computed from it. The cache comes last, so it is destroyed before the memory it works in.
  int bytes;
  std::unique_ptr<uint32_t[]> block;
  FontCache cache;
};

TEST(FontCacheTest, OneMebibyteHoldsTheConfiguredEntries) {
  // ASSERT stops here if there is no block, since the following lines read the header through it.
  ASSERT_NE(gFontCache.mCache, nullptr);
  EXPECT_EQ(gFontCache.header()->mBytesOfEntry, 276);
  // 3324 entries of 276 bytes take 917424 bytes. Out of 1048576 that leaves 131152 for the header
  // and any remainder too small for an entry.
  EXPECT_EQ(gFontCache.header()->mTotalEntries, 3324);
  EXPECT_EQ(gFontCache.header()->mMaxFontSize, 0);
  // The entries begin directly after the header.
  EXPECT_EQ(gFontCache.header()->mEntry, sizeof(tagFONT_CACHE_HEADER));
}

TEST(FontCacheTest, SixteenBySixteenIsCachedSeventeenBySixteenIsNot) {
  SmallCache c(8);
  Size glyph;
  int dy = 0;
  unsigned char* bits = nullptr;
  std::vector<unsigned char> data(256);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i);
  Size size16(16, 16);
  // The offset is negative to show that its sign survives storage, and each of the 256 bytes has
  // its own value, so a shifted or shortened copy would be noticed.
  c.cache.setCharBmp(FONT_TYPE_NORMAL, 16, L'M', size16, -2, data.data());
  ASSERT_EQ(c.cache.getCharBmp(FONT_TYPE_NORMAL, 16, L'M', &glyph, &dy, &bits), 1);
  EXPECT_EQ(glyph, Size(16, 16));
  EXPECT_EQ(dy, -2);
  EXPECT_EQ(std::memcmp(bits, data.data(), 256), 0);

  // 17 x 16 needs 272 bytes, more than the 256 of the largest glyph accepted above. It is refused
  // whole, not cut.
  EXPECT_EQ(c.store(L'W', 16, 17, 16), 0);
  EXPECT_FALSE(c.hit(L'W', 16));
}

TEST(FontCacheTest, BlankGlyphIsCachedWithoutBits) {
  SmallCache c(4);
  Size blank(0, 0);
  EXPECT_EQ(c.cache.setCharBmp(FONT_TYPE_NORMAL, 16, L' ', blank, 0, nullptr), 1);
  // All three outputs start with wrong values, so the checks prove that a hit on a blank glyph
  // overwrites the size and sets the bits to null.
  Size glyph(9, 9);
  int dy = 5;
  unsigned char* bits = reinterpret_cast<unsigned char*>(&dy);
  ASSERT_EQ(c.cache.getCharBmp(FONT_TYPE_NORMAL, 16, L' ', &glyph, &dy, &bits), 1);
  EXPECT_EQ(glyph, Size(0, 0));
  EXPECT_EQ(bits, nullptr);
  // A glyph with a width but no bits is refused.
  Size wide(4, 4);
  EXPECT_EQ(c.cache.setCharBmp(FONT_TYPE_NORMAL, 16, L'x', wide, 0, nullptr), 0);
  EXPECT_FALSE(c.hit(L'x', 16));
}

TEST(FontCacheTest, AlternatingSizesKeepOnlyTheLastStored) {
  SmallCache c(8);
  c.store(L'a', 16, 8, 8);
  EXPECT_TRUE(c.hit(L'a', 16));
  // A code has one place in the cache whatever its size, so storing size 12 displaces size 16.
  // Drawing the same text in two sizes by turns thus keeps missing.
  c.store(L'a', 12, 6, 6);
  EXPECT_TRUE(c.hit(L'a', 12));
  EXPECT_FALSE(c.hit(L'a', 16));
  c.store(L'a', 16, 8, 8);
  EXPECT_TRUE(c.hit(L'a', 16));
  EXPECT_FALSE(c.hit(L'a', 12));
  // The type is part of the key too.
  Size glyph;
  int dy;
  unsigned char* bits;
  EXPECT_EQ(c.cache.getCharBmp(FONT_TYPE_MEDIUM, 16, L'a', &glyph, &dy, &bits), 0);
}

TEST(FontCacheTest, CodesSharingALowHalfMissEachOther) {
  SmallCache c(8);
  c.store(0x0041, 16, 4, 4);
  // The two codes share the low 16 bits and so compete for one place, but the lookup still tells
  // them apart: the older one misses instead of returning the wrong glyph.
  c.store(0x10041, 16, 4, 4);
  EXPECT_TRUE(c.hit(0x10041, 16));
  EXPECT_FALSE(c.hit(0x0041, 16));
}

TEST(FontCacheTest, LeastRecentlyUsedEntryIsRecycled) {
  SmallCache c(3);
  c.store(L'a', 16, 2, 2);
  c.store(L'b', 16, 2, 2);
  c.store(L'c', 16, 2, 2);
  // This hit is a needed step, not just a check. Without it 'a' would be the oldest entry and the
  // next store would recycle it instead of 'b'.
  EXPECT_TRUE(c.hit(L'a', 16));  // 'b' is now the least recently used
  c.store(L'd', 16, 2, 2);
  EXPECT_FALSE(c.hit(L'b', 16));
  EXPECT_TRUE(c.hit(L'a', 16));
  EXPECT_TRUE(c.hit(L'c', 16));
  EXPECT_TRUE(c.hit(L'd', 16));
  // Storing what is already there changes nothing.
  EXPECT_EQ(c.store(L'd', 16, 2, 2), 1);
  // The cache is full with three entries, so a repeated store that took a new entry would have
  // pushed one of these out.
  EXPECT_TRUE(c.hit(L'a', 16));
  EXPECT_TRUE(c.hit(L'c', 16));
}

TEST(FontCacheTest, TooSmallOrMissingBlockLeavesTheCacheOff) {
  test::LogCapture log;
  std::vector<uint32_t> block(16);
  FontCache cache;
  // 64 bytes is the true size of the vector. It can't hold the header, so init returns 0 and logs
  // the message.
  EXPECT_EQ(cache.init(16, block.data(), 64), 0);
  EXPECT_TRUE(log.contains("memory is too small \n"));
  EXPECT_EQ(cache.init(16, nullptr, 1 << 20), 0);
  Size glyph(2, 2);
  unsigned char bits[4] = {};
  // After a failed init both calls return 0, so callers can go on without a cache.
  EXPECT_EQ(cache.setCharBmp(FONT_TYPE_NORMAL, 16, L'a', glyph, 0, bits), 0);
  unsigned char* out = nullptr;
  int dy = 0;
  EXPECT_EQ(cache.getCharBmp(FONT_TYPE_NORMAL, 16, L'a', &glyph, &dy, &out), 0);
}

// Layout with the synthetic tables: no glyphs are needed to measure and break.
class LayoutTest : public test::CanvasTest {
 protected:
  void SetUp() override { bind(200, 300, 0); }
  // Hides the base version so that a test binding another bitmap also gets mFont selected again,
  // with its known widths.
  void bind(int width, int height, uint32_t fill) {
    CanvasTest::bind(width, height, fill);
    mCanvas.select(&mFont);
  }
  WidthTables mTables;
  Font mFont;  // after the tables: it picks up the 16-pixel one
};

TEST_F(LayoutTest, ExtentSumsTableWidthsAndTakesTheLineHeight) {
  Size size;
  mCanvas.getTextExtentPoint(L"abc.", -1, size);
  // Three letters of 10 and a full stop of 3 make 33. The count -1 means up to the terminator.
  EXPECT_EQ(size, Size(33, 19));
  mCanvas.getTextExtentPoint(L"abc.", 2, size);
  EXPECT_EQ(size, Size(20, 19));
  mCanvas.getTextExtentPoint(L"", -1, size);
  // An empty text has no width but still takes a full line height.
  EXPECT_EQ(size, Size(0, 19));
  mCanvas.setTextSize(48);  // the size is taller than the table's line height
  mCanvas.getTextExtentPoint(L"a", -1, size);
  EXPECT_EQ(size, Size(10, 48));
  mCanvas.getTextExtentPoint(L"a\rb", -1, size);
  EXPECT_EQ(size.cx, 20);  // a carriage return takes no room
}

TEST_F(LayoutTest, CheckExtentCountsCharactersStrictlyWithinTheWidth) {
  // The width must be larger than the text, not equal to it: "abc" is 30 wide, so a room of 30
  // takes two characters and 31 takes three.
  const std::pair<int, int> cases[] = {{30, 2}, {31, 3}, {10, 0}, {11, 1}, {1000, 5}};
  for (auto [width, fits] : cases) {
    int count = -1;
    Size room(width, 0);
    EXPECT_EQ(mCanvas.checkTextExtentPoint(L"abcde", &count, room), 1);
    EXPECT_EQ(count, fits) << width;
  }
  // The count is read as well as written: 2 limits the text to two characters, though all five
  // would fit.
  int count = 2;
  Size room(1000, 0);
  mCanvas.checkTextExtentPoint(L"abcde", &count, room);
  EXPECT_EQ(count, 2);
}

struct Lines {
  // These point into the caller's text and hold no copy, so the text has to outlive the Lines
  // object.
  std::array<const wchar_t*, kMaxTextLines> starts{};
  std::array<int, kMaxTextLines> chars{};
  std::array<int, kMaxTextLines> widths{};
  Size size;
  int count = 0;

  std::wstring text(int i) const { return std::wstring(starts[i], chars[i]); }
};

// maxLines must not exceed kMaxTextLines, the length of the arrays handed over here.
Lines breakLines(Canvas& canvas, const wchar_t* text, int count, int cxView, int maxLines) {
  Lines lines;
  lines.count = canvas.getMultiLinesTextDrawParam(text, count, cxView, lines.starts.data(),
                                                  lines.chars.data(), lines.widths.data(), maxLines,
                                                  lines.size);
  return lines;
}

TEST_F(LayoutTest, LinesBreakBetweenAnyTwoCharacters) {
  // Three letters take 30 of the 35 pixels and a fourth would need 40, so each line holds three.
  const Lines l = breakLines(mCanvas, L"abcdefg", -1, 35, 10);
  ASSERT_EQ(l.count, 3);
  EXPECT_EQ(l.text(0), L"abc");
  EXPECT_EQ(l.text(1), L"def");
  EXPECT_EQ(l.text(2), L"g");
  EXPECT_EQ(l.widths[0], 30);
  EXPECT_EQ(l.widths[2], 10);
  // Broken text reports the full view width 35, not the widest line of 30; the height is 3 * 19 =
  // 57. The single line below reports its own width, 20.
  EXPECT_EQ(l.size, Size(35, 57));

  const Lines one = breakLines(mCanvas, L"ab", -1, 35, 10);
  ASSERT_EQ(one.count, 1);
  EXPECT_EQ(one.size, Size(20, 19));

  const Lines counted = breakLines(mCanvas, L"abcdefg", 4, 35, 10);
  ASSERT_EQ(counted.count, 2);
  EXPECT_EQ(counted.text(1), L"d");
}

TEST_F(LayoutTest, EmptyTextIsOneEmptyLine) {
  for (const wchar_t* text : {L"", L"abc"}) {
    // Covers both ways to pass no characters: an empty string with count -1, and a real string
    // with count 0.
    const Lines l = breakLines(mCanvas, text, text[0] ? 0 : -1, 35, 10);
    ASSERT_EQ(l.count, 1);
    EXPECT_EQ(l.chars[0], 0);
    EXPECT_EQ(l.widths[0], 0);
  }
}

TEST_F(LayoutTest, LineFeedEndsALineAndCarriageReturnTakesNoRoom) {
  const Lines l = breakLines(mCanvas, L"ab\ncd\r\nef", -1, 100, 10);
  ASSERT_EQ(l.count, 3);
  EXPECT_EQ(l.text(0), L"ab");
  EXPECT_EQ(l.text(1), L"cd\r");  // the line covers its return, which has no width
  EXPECT_EQ(l.widths[1], 20);
  EXPECT_EQ(l.text(2), L"ef");

  // The limit of two lines drops "c"; the second line is not extended to take the rest.
  const Lines limited = breakLines(mCanvas, L"a\nb\nc", -1, 100, 2);
  ASSERT_EQ(limited.count, 2);
  EXPECT_EQ(limited.text(1), L"b");
}

TEST_F(LayoutTest, TwelveLinesWorthStopAtTheLimit) {
  std::wstring text;
  for (int i = 0; i < 12; ++i) text += L"abc";
  const Lines l = breakLines(mCanvas, text.c_str(), -1, 35, 10);
  // The 36 letters would need 12 lines. The result stops at 10, and the height counts only those:
  // 10 * 19 = 190.
  ASSERT_EQ(l.count, 10);
  EXPECT_EQ(l.text(9), L"abc");
  EXPECT_EQ(l.size.cy, 190);
}

TEST_F(LayoutTest, ThousandsOfCharactersAndDegenerateWidths) {
  const std::wstring longText(5000, L'a');
  const Lines l = breakLines(mCanvas, longText.c_str(), -1, 35, 10);
  ASSERT_EQ(l.count, 10);
  EXPECT_EQ(l.text(9), L"aaa");
  // A view narrower than one character still ends (one character per line).
  const Lines narrow = breakLines(mCanvas, longText.c_str(), -1, 0, 10);
  EXPECT_EQ(narrow.count, 10);
  // Zero and negative widths must still advance through the text, or the breaking loop would not
  // end.
  const Lines negative = breakLines(mCanvas, longText.c_str(), -1, -50, 10);
  EXPECT_EQ(negative.count, 10);
  Lines none;
  // With room for no lines the result is 0, unlike empty text, which gives one line.
  EXPECT_EQ(mCanvas.getMultiLinesTextDrawParam(L"ab", -1, 10, none.starts.data(), none.chars.data(),
                                               none.widths.data(), 0, none.size),
            0);

  Rect rect(0, 0, 100, 40);
  EXPECT_EQ(mCanvas.drawText(longText.c_str(), -1, rect, 0x8005), 1);
  EXPECT_EQ(mCanvas.drawText(longText.c_str(), -1, rect, 0x8020), 1);
  EXPECT_EQ(mCanvas.drawText(longText.c_str(), -1, 0, 0), 1);
  // In turn an empty, an inverted and a wholly negative rectangle. The results are not checked;
  // the calls only have to return, even with 5000 characters.
  for (Rect bad : {Rect(0, 0, 0, 0), Rect(50, 50, 10, 10), Rect(-30, -30, -10, -10)}) {
    mCanvas.drawText(longText.c_str(), -1, bad, 0x8005);
    mCanvas.drawText(longText.c_str(), -1, bad, 0x8020);
  }
}

// In opaque mode the block is filled with the background colour first, which shows
// where formatting put it even without glyphs.
TEST_F(LayoutTest, OpaqueBackgroundShowsTheBlockPlacement) {
  struct Case {
    int format;
    int top;
    int left;
  };
  // "abc" is 30 x 19 in a 100 x 50 rectangle at (10, 20).
  const Case cases[] = {{0, 20, 10}, {TEXT_FORMAT_VCENTER, 35, 10}, {TEXT_FORMAT_BOTTOM, 51, 10}};
  for (const Case& c : cases) {
    // A fresh bind for each case clears the pixels, so the fill of the previous format can't be
    // counted.
    bind(200, 100, 0);
    mCanvas.setBkColor(0xFF112233);
    EXPECT_EQ(mCanvas.getBkMode(), TEXT_BK_OPAQUE);
    Rect rect(10, 20, 110, 70);
    mCanvas.drawText(L"abc", -1, rect, c.format);
    int filled = 0;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 200; ++x) {
        const bool inside = x >= c.left && x < c.left + 30 && y >= c.top && y < c.top + 19;
        if (at(x, y) == 0xFF112233u) ++filled;
        ASSERT_EQ(at(x, y) == 0xFF112233u, inside) << c.format << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(filled, 30 * 19);
  }
}

// Returns the filled block of an opaque-mode drawing as its width (one row of fill).
int filledWidth(const std::vector<uint32_t>& pixels, int width, int row, uint32_t colour) {
  int filled = 0;
  for (int x = 0; x < width; ++x) filled += pixels[size_t(row) * width + x] == colour;
  return filled;
}

TEST_F(LayoutTest, EightBitTextIsConvertedAndCutAtEightyCharacters) {
  bind(1000, 30, 0);
  mCanvas.setBkColor(0xFF445566);
  Rect rect(0, 0, 1000, 30);
  // 100 letters would fill all 1000 pixels of the row and a count of 3 would give 30, so the
  // expected 800 can only come from the cut at 80.
  const std::string longText(100, 'a');
  EXPECT_EQ(mCanvas.drawText(longText.c_str(), 3, rect, TEXT_FORMAT_SINGLELINE), 1);
  EXPECT_EQ(filledWidth(mPixels, 1000, 0, 0xFF445566), 80 * 10);  // the count is not used

  bind(1000, 30, 0);
  mCanvas.setBkColor(0xFF445566);
  // UTF-8: two characters of two bytes each, neither in the table (23 / 4 = 5 each).
  EXPECT_EQ(mCanvas.drawText("\xC3\xA9\xC3\xA8", -1, rect, TEXT_FORMAT_SINGLELINE), 1);
  EXPECT_EQ(filledWidth(mPixels, 1000, 0, 0xFF445566), 10);
}

class ResourceTextTest : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    test::DeviceRootTest::SetUp();
    // The file holds a 1 x 1 image as id 1 and the text "abcd" as id 2.
    writeFile("/system/zelio/apps/player.data", test::resourceFile(1, 1, {0}, L"abcd"));
    ASSERT_EQ(gSessionLocal.mResource.open("/system/zelio/apps/player.data"), 1);
    mPixels.assign(200 * 40, 0);
    gSessionLocal.mStockGraphic.mBitmap.set(200, 40, 32, mPixels.data());
    mCanvas.renew(nullptr);
    // Font and background colour are set after renew because renew selects the stock font and
    // resets the background to 0xffffff.
    mCanvas.select(&mFont);
    mCanvas.setBkColor(0xFF010203);
  }
  void TearDown() override {
    gSessionLocal.mResource.close();
    // The stock bitmap is restored before mPixels is destroyed with the fixture.
    gSessionLocal.mStockGraphic.mBitmap = mSavedStock;
    test::DeviceRootTest::TearDown();
  }

  // Declared before mFont so that the font finds the synthetic table when it is constructed.
  WidthTables mTables;
  Font mFont;
  Canvas mCanvas;
  std::vector<uint32_t> mPixels;
  Bitmap mSavedStock = gSessionLocal.mStockGraphic.mBitmap;
};

TEST_F(ResourceTextTest, ResourceTextIsDrawnAndMissingOnesReturnTheLoadResult) {
  Rect rect(0, 0, 200, 40);
  EXPECT_EQ(mCanvas.drawTextResource(2, rect, TEXT_FORMAT_SINGLELINE), 1);
  // Four letters of 10 pixels; the opaque background is filled only as wide as the text.
  EXPECT_EQ(filledWidth(mPixels, 200, 0, 0xFF010203), 40);
  const auto before = mPixels;
  EXPECT_LE(mCanvas.drawTextResource(1, rect, 0), 0);  // an image, not a text
  EXPECT_LE(mCanvas.drawTextResource(99, 0, 0), 0);
  EXPECT_LE(mCanvas.drawTextResource(-1, rect, 0), 0);
  // The canvas is in opaque mode, so a failed load that still reached the drawing would have left
  // a background fill.
  EXPECT_EQ(mPixels, before);
}

TEST_F(LayoutTest, BackgroundModeAcceptsOneToNine) {
  EXPECT_EQ(mCanvas.setBkMode(TEXT_BK_TRANSPARENT), TEXT_BK_OPAQUE);
  EXPECT_EQ(mCanvas.setBkMode(0), -1);
  EXPECT_EQ(mCanvas.setBkMode(10), -1);
  // Returning TEXT_BK_TRANSPARENT here shows that the two refused values before it did not change
  // the mode.
  EXPECT_EQ(mCanvas.setBkMode(9), TEXT_BK_TRANSPARENT);
  EXPECT_EQ(mCanvas.setTextColor(0xFFFFFF), 0u);
  EXPECT_EQ(mCanvas.getTextColor(), 0xFFFFFFu);
}

TEST_F(LayoutTest, NullTextsDrawNothing) {
  Rect rect(0, 0, 100, 100);
  EXPECT_EQ(mCanvas.drawText(static_cast<const wchar_t*>(nullptr), -1, 0, 0), 0);
  EXPECT_EQ(mCanvas.drawText(static_cast<const char*>(nullptr), -1, rect, 0), 0);
  // The starting x of 7 comes back unchanged, so a null text does not advance the position.
  EXPECT_EQ(mCanvas.drawSingleLineText(rect, 7, 0, nullptr, -1), 7);
  EXPECT_EQ(mPixels, std::vector<uint32_t>(200 * 300, 0));
}

TEST(TextBitBltTest, CoverageCompositesInBothBackgroundModes) {
  const unsigned char coverage[4] = {0, 255, 128, 64};
  // Transparent: 0 leaves, 255 writes the colour opaque, others composite "over".
  uint32_t row[4] = {0x11223344, 0x11223344, 0x00000000, 0xFF0000FF};
  // The coverage acts as the source alpha and the top byte of the colour is ignored: full coverage
  // writes 0xFF even though the colour has 0x00 there.
  TextBitBlt_8_To_32(row, 4, 0, 0, 4, 1, const_cast<unsigned char*>(coverage), 4, 0, 0,
                     TEXT_BK_TRANSPARENT, 0x00FF0000, 0);
  EXPECT_EQ(row[0], 0x11223344u);
  EXPECT_EQ(row[1], 0xFFFF0000u);
  EXPECT_EQ(row[2], 0x80FF0000u);
  EXPECT_EQ(row[3], 0xFF4000BFu);  // n 255, weight 64: red 64, blue 191
  // Opaque: 0 writes the background, others mix with it under its alpha.
  uint32_t opaque[4] = {};
  // The result takes its alpha from the background, 0x80, and not from the text colour's 0x12. At
  // coverage 128 red is 255 * 128 / 255 = 0x80 and blue 255 * 127 / 255 = 0x7F.
  TextBitBlt_8_To_32(opaque, 4, 0, 0, 4, 1, const_cast<unsigned char*>(coverage), 4, 0, 0,
                     TEXT_BK_OPAQUE, 0x12FF0000, 0x800000FF);
  EXPECT_EQ(opaque[0], 0x800000FFu);
  EXPECT_EQ(opaque[1], 0x80FF0000u);
  EXPECT_EQ(opaque[2], 0x8080007Fu);
  EXPECT_EQ(opaque[3], 0x804000BFu);
}

}  // namespace
}  // namespace zelio
