// Text drawn with the device image's faces and width tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "LogCapture.h"
#include "canvas/Canvas.h"
#include "canvas/Font.h"
#include "canvas/FontCache.h"
#include "canvas/freetype/src/expansion/ft_ex_truetype/ft_ex_truetype.h"
#include "party/Charset.h"
#include "party/DeviceRoot.h"
#include "party/Session.h"

namespace zelio {
namespace {

constexpr uint32_t kPaper = 0xFF000000;

// Owns the width tables that the session's mFontWidthBuffer points into, so the vectors must not
// be resized while those pointers are in use.
std::vector<unsigned char> gTables[kFontSizeCount];
std::string gSavedRoot;

// A page of its own: a canvas on a bitmap filled with opaque black, white transparent text.
struct Page {
  // renew() binds the canvas to the session's stock bitmap, so the page's bitmap takes that place
  // for the length of the call and the saved one is put back. The bitmap points into pixels, so a
  // Page must not be copied or have its pixels resized.
  Page(int width, int height) : width(width), pixels(size_t(width) * height, kPaper) {
    bitmap.set(width, height, 32, pixels.data());
    Bitmap saved = gSessionLocal.mStockGraphic.mBitmap;
    gSessionLocal.mStockGraphic.mBitmap = bitmap;
    canvas.renew(nullptr);
    gSessionLocal.mStockGraphic.mBitmap = saved;
    canvas.select(&bitmap);
    canvas.select(&font);
    // With no background painted, every pixel that differs from kPaper is ink, which ink() and
    // inkBox() rely on.
    canvas.setBkMode(TEXT_BK_TRANSPARENT);
    canvas.setTextColor(0xFFFFFF);
  }
  Rect clip() const { return Rect(0, 0, width, int(pixels.size()) / width); }
  // Returns the pen's x position after the text; a count of -1 draws up to the terminating zero.
  int line(int x, int y, const wchar_t* text, int count = -1) {
    Rect c = clip();
    return canvas.drawSingleLineText(c, x, y, text, count);
  }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
  int ink() const {
    return int(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p != kPaper; }));
  }
  // Columns [first, last] and rows that differ from `other` or, without one, hold ink.
  Rect inkBox(const Page* other = nullptr) const {
    // Starts inside out so that the first marked pixel sets all four edges. If nothing is marked,
    // right stays -1, which callers can test. The edges are inclusive: a single pixel at (5, 3)
    // gives 5, 3, 5, 3.
    Rect box(width, 1 << 20, -1, -1);
    for (size_t i = 0; i < pixels.size(); ++i) {
      const bool marked = other ? pixels[i] != other->pixels[i] : pixels[i] != kPaper;
      if (!marked) continue;
      const int x = int(i % width);
      const int y = int(i / width);
      box.set(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
              std::max(box.bottom, y));
    }
    return box;
  }

  int width;
  std::vector<uint32_t> pixels;
  Bitmap bitmap;
  Font font;
  Canvas canvas;
};

// Loads the faces and width tables once for the whole suite, so a test that changes them has to
// put them back for the next one. The language is reset around each test.
class TextRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* image = std::getenv("ZELIO_TEST_IMAGE");
    ASSERT_NE(image, nullptr) << "ZELIO_TEST_IMAGE names the device image";
    gSavedRoot = deviceRoot();
    setDeviceRoot(image);
    // The faces are looked up under the device root, which therefore has to be set first.
    ASSERT_EQ(ft_ex_TrueTypeInit(kFontFacePaths, kFontFaceCount), 1);
    for (int i = 0; i < kFontSizeCount; ++i) {
      const std::string path =
          rootPath("/system/zelio/cwidth/cwidth" + std::to_string(kFontSizes[i]) + ".dat");
      std::ifstream file(path, std::ios::binary);
      gTables[i].assign(std::istreambuf_iterator<char>(file), {});
      // A file that cannot be opened reads as empty and is caught by this size check.
      ASSERT_EQ(gTables[i].size(), size_t(kWidthTableBytes)) << path;
      gSessionLocal.mFontWidthBuffer[i] = gTables[i].data();
    }
  }
  static void TearDownTestSuite() {
    for (auto& table : gSessionLocal.mFontWidthBuffer) table = nullptr;
    ft_ex_TrueTypeDone();
    setDeviceRoot(gSavedRoot);
  }
  void SetUp() override { gSessionLocal.mLanguageId = 1; }
  void TearDown() override { gSessionLocal.mLanguageId = 1; }
};

struct Sample {
  int language;
  const wchar_t* text;
};

// One line of each interface language, in language id order.
const Sample kSamples[] = {
    {0, L"Now Playing: All Songs (12)"},
    {1, L"正在播放：全部歌曲，专辑。"},
    {2, L"正在播放：全部歌曲與專輯。"},
    {3, L"再生中：すべての曲とアルバム。"},
    {4, L"지금 재생 중: 모든 노래"},
    {5, L"กำลังเล่น: เพลงทั้งหมด"},
    {6, L"Сейчас играет: все песни"},
    {7, L"Lecture en cours : écouter à volonté, ça"},
    {8, L"Reproduzindo: músicas, coração, não"},
    {9, L"Wiedergabe: Größe, Übersicht, für"},
    {10, L"Reproduciendo: canción, ¿año? ¡sí!"},
    {11, L"Speelt nu: alle nummers, één, ruïne"},
    {12, L"Spelas nu: låtar, öra, ära"},
    {13, L"In riproduzione: città, perché, più"},
};

TEST_F(TextRenderTest, EveryInterfaceLanguageHasAllItsGlyphs) {
  for (const Sample& sample : kSamples) {
    gSessionLocal.mLanguageId = sample.language;
    Page page(480, 40);
    page.font.setSize(20);
    int advance = 0;  // the pen's way: Thai marks stay, SARA AM moves half its glyph
    for (const wchar_t* c = sample.text; *c; ++c) {
      Size glyph;
      int dyExtra = 0;
      page.font.getCharBmp(*c, &glyph, &dyExtra);
      const int thai = Charset::getChatThaiType(uint32_t(*c));
      // Three kinds of step: a type 1 Thai mark adds nothing, type 2 adds half its glyph width,
      // and any other character adds its width from the table.
      advance += thai == 1 ? 0 : thai == 2 ? glyph.cx / 2 : page.font.getWidth(*c);
      // A space counts towards the advance but has no ink, so the glyph checks are skipped for it.
      if (*c == L' ') continue;
      const int face = fontFaceFor(*c, sample.language);
      EXPECT_TRUE(ft_ex_TrueTypeHasChar(face, *c))
          << "language " << sample.language << " U+" << std::hex << int(*c) << " face " << face;
      EXPECT_NE(page.font.mWidthBuffer[*c], 0) << "U+" << std::hex << int(*c);
      Size size;
      int dy = 0;
      const unsigned char* bits = page.font.getCharBmp(*c, &size, &dy);
      ASSERT_NE(bits, nullptr) << "language " << sample.language << " U+" << std::hex << int(*c);
      // Having a bitmap is not enough: at least one of its bytes must be non-zero, or the glyph is
      // blank.
      EXPECT_TRUE(std::any_of(bits, bits + size.cx * size.cy, [](unsigned char v) { return v; }))
          << "U+" << std::hex << int(*c);
    }
    // The pen starts at 0, so the returned position equals the summed advance.
    EXPECT_EQ(page.line(0, 5, sample.text), advance) << sample.language;
    EXPECT_GT(page.ink(), 100) << sample.language;
  }
}

TEST_F(TextRenderTest, ThaiMarkSitsOverTheConsonantWithoutMovingThePen) {
  Page consonant(120, 40);
  Page marked(120, 40);
  const int advance = consonant.font.getWidth(0x0E01);
  EXPECT_EQ(consonant.line(20, 10, L"\u0E01"), 20 + advance);
  EXPECT_EQ(marked.line(20, 10, L"\u0E01\u0E31"), 20 + advance);
  const Rect base = consonant.inkBox();
  // The two pages differ only in the mark, so comparing them isolates the pixels it changed.
  const Rect mark = marked.inkBox(&consonant);
  ASSERT_GE(mark.right, 0) << "the mark drew nothing";
  EXPECT_GE(mark.left, 20);
  EXPECT_LT(mark.right, 20 + advance);
  EXPECT_LT(mark.top, base.top);  // above the consonant

  // SARA AM moves the pen by half its glyph width.
  Size am;
  int dy = 0;
  ASSERT_NE(marked.font.getCharBmp(0x0E33, &am, &dy), nullptr);
  Page page(120, 40);
  EXPECT_EQ(page.line(20, 10, L"\u0E01\u0E33"), 20 + advance + am.cx / 2);
}

TEST_F(TextRenderTest, SingleLineEllipsisDrawsTheFittingPrefixAndDots) {
  const wchar_t* text = L"The quick brown fox jumps over the lazy dog";
  Rect rect(10, 5, 130, 40);
  Page page(200, 50);
  page.canvas.drawText(text, -1, rect, TEXT_FORMAT_SINGLELINE | TEXT_FORMAT_END_ELLIPSIS);

  Page expected(200, 50);
  // The rectangle is 120 wide, from 10 to 130; the room for text is what three dots leave of it.
  Size room(120 - 3 * expected.font.getWidth(L'.'), 0);
  int fit = -1;
  expected.canvas.checkTextExtentPoint(text, &fit, room);
  // These bounds make sure the text is really cut: some of it fits, but far from all 43
  // characters.
  EXPECT_GT(fit, 3);
  EXPECT_LT(fit, 20);
  Rect clip = rect;
  // The pen position after the prefix is where the dots begin.
  const int end = expected.canvas.drawSingleLineText(clip, 10, 5, text, fit);
  expected.canvas.drawSingleLineText(clip, end, 5, L"...", 3);
  EXPECT_EQ(page.pixels, expected.pixels);
  EXPECT_LT(page.inkBox().right, 130);

  // Without the dots flag the text is drawn in full, cut at the rectangle.
  Page cut(200, 50);
  cut.canvas.drawText(text, -1, rect, TEXT_FORMAT_SINGLELINE);
  Page full(200, 50);
  Rect rectClip = rect;
  full.canvas.drawSingleLineText(rectClip, 10, 5, text, -1);
  EXPECT_EQ(cut.pixels, full.pixels);
  EXPECT_GE(cut.inkBox().right, 125);
  EXPECT_NE(cut.pixels, page.pixels);
}

TEST_F(TextRenderTest, TwoOfFourLinesShowAndTheSecondEndsWithDots) {
  const wchar_t* text = L"First line\nSecond line\nThird line\nFourth line";
  Page probe(10, 10);
  const int lineHeight = probe.font.getMaxHeight();
  // Two and a half lines high, so the third line would not fit whole.
  Rect rect(0, 0, 150, 2 * lineHeight + lineHeight / 2);
  for (bool dots : {true, false}) {
    Page page(160, 100);
    page.canvas.drawText(text, -1, rect, dots ? TEXT_FORMAT_END_ELLIPSIS : 0);
    Page expected(160, 100);
    Rect clip = rect;
    expected.canvas.drawSingleLineText(clip, 0, 0, L"First line", -1);
    if (dots) {
      // The second line is short enough for the width; it gets dots because more lines follow it.
      // They start at the pen position it returns.
      const int end = expected.canvas.drawSingleLineText(clip, 0, lineHeight, L"Second line", -1);
      expected.canvas.drawSingleLineText(clip, end, lineHeight, L"...", 3);
    } else {
      expected.canvas.drawSingleLineText(clip, 0, lineHeight, L"Second line", -1);
    }
    EXPECT_EQ(page.pixels, expected.pixels) << dots;
    EXPECT_LT(page.inkBox().bottom, rect.bottom);
  }
}

TEST_F(TextRenderTest, TwelveLinesShowTenWithoutDots) {
  std::wstring text;
  for (int i = 1; i <= 12; ++i) text += L"Row " + std::to_wstring(i) + (i < 12 ? L"\n" : L"");
  Page page(200, 400);
  const int lineHeight = page.font.getMaxHeight();
  Rect rect(0, 0, 200, 400);
  // Row 11 and 12 are left out, and the tenth gets no dots although the ellipsis flag is set.
  page.canvas.drawText(text.c_str(), -1, rect, TEXT_FORMAT_END_ELLIPSIS);
  Page expected(200, 400);
  for (int i = 1; i <= 10; ++i) {
    expected.line(0, (i - 1) * lineHeight, (L"Row " + std::to_wstring(i)).c_str());
  }
  EXPECT_EQ(page.pixels, expected.pixels);
  EXPECT_LT(page.inkBox().bottom, 10 * lineHeight + lineHeight / 2);
}

TEST_F(TextRenderTest, LineFeedEndsASingleLineAndCarriageReturnTakesNoRoom) {
  Page stopped(200, 40), plain(200, 40), returned(200, 40), joined(200, 40);
  // Here the line feed ends the drawing, so "cd" leaves no trace and the page equals one with "ab"
  // alone.
  EXPECT_EQ(stopped.canvas.drawText(L"ab\ncd", -1, 5, 5), 1);
  plain.line(5, 5, L"ab");
  EXPECT_EQ(stopped.pixels, plain.pixels);
  EXPECT_EQ(returned.line(5, 5, L"a\rb"), joined.line(5, 5, L"ab"));
  EXPECT_EQ(returned.pixels, joined.pixels);
}

TEST_F(TextRenderTest, SmallGlyphsComeFromTheCacheLargeOnesAreRenderedEachTime) {
  // Tells whether a glyph's bytes lie inside the cache's memory block.
  auto inCache = [](const unsigned char* p) {
    const auto* base = static_cast<const unsigned char*>(gFontCache.mCache);
    return p >= base && p < base + FontCache::kDefaultBytes;
  };
  Font font;
  Size size;
  int dy = 0;
  font.getCharBmp(L'Q', &size, &dy);
  // The first call may have to render the glyph; the second must be served from the cache.
  const unsigned char* cached = font.getCharBmp(L'Q', &size, &dy);
  EXPECT_LE(size.cx * size.cy, 256);
  EXPECT_TRUE(inCache(cached));
  font.setSize(72);
  font.getCharBmp(L'Q', &size, &dy);
  // Asked for twice as well, so this shows that a bitmap above 256 bytes is not kept after its
  // first use.
  const unsigned char* big = font.getCharBmp(L'Q', &size, &dy);
  EXPECT_GT(size.cx * size.cy, 256);
  EXPECT_FALSE(inCache(big));
}

TEST_F(TextRenderTest, UnknownCharactersAdvanceByTheirTableWidth) {
  Page page(400, 40);
  // A private use character, a noncharacter, one beyond U+FFFF, a lone surrogate, and an ordinary
  // letter to show that drawing goes on after them.
  const wchar_t text[] = {0xE000, 0xFFFF, 0x1F600, 0xD800, L'A', 0};
  int advance = 0;
  for (const wchar_t* c = text; *c; ++c) advance += page.font.getWidth(*c);
  EXPECT_EQ(page.line(3, 3, text), 3 + advance);
  EXPECT_EQ(page.font.getWidth(0xE000), page.font.getMaxWidth() / 4);
}

TEST_F(TextRenderTest, MissingFontFilesDrawNothingButStillAdvance) {
  test::TempDir empty;
  setDeviceRoot(empty.path());
  {
    test::LogCapture log;
    EXPECT_EQ(ft_ex_TrueTypeInit(kFontFacePaths, kFontFaceCount), 0);
    EXPECT_TRUE(log.contains("Can't open font file"));
  }
  // Starts the cache afresh in the same memory; an "x" cached by an earlier test could otherwise
  // still be drawn without any font.
  ASSERT_EQ(
      gFontCache.init(FontCache::kDefaultMaxFontSize, gFontCache.mCache, FontCache::kDefaultBytes),
      1);
  Page page(200, 40);
  // The width tables are still in memory, so the advance does not depend on the font files.
  const int advance = page.font.getWidth(L'x') * 3;
  EXPECT_EQ(page.line(0, 0, L"xxx"), advance);
  EXPECT_EQ(page.ink(), 0);

  // Back to the image; the blank glyphs cached meanwhile go with a fresh cache.
  setDeviceRoot(std::getenv("ZELIO_TEST_IMAGE"));
  // Later tests in the suite use the same faces, so they are loaded again here.
  ASSERT_EQ(ft_ex_TrueTypeInit(kFontFacePaths, kFontFaceCount), 1);
  ASSERT_EQ(
      gFontCache.init(FontCache::kDefaultMaxFontSize, gFontCache.mCache, FontCache::kDefaultBytes),
      1);
  Page again(200, 40);
  again.line(0, 0, L"xxx");
  EXPECT_GT(again.ink(), 0);
}

TEST_F(TextRenderTest, ACallersClipBeyondTheBitmapStaysInsideIt) {
  Page page(24, 12);
  // The clip is far larger than the 24 x 12 bitmap, so it cannot keep the drawing inside. The
  // start points put glyphs across the left, top, right and bottom edges.
  Rect huge(-1000, -1000, 1000, 1000);
  for (int x : {-7, 0, 15}) {
    for (int y : {-9, 0, 8})
      page.canvas.drawSingleLineText(huge, x, y, L"Wg\u4E2D\u0E01\u0E31", -1);
  }
  EXPECT_GT(page.ink(), 0);
}

TEST_F(TextRenderTest, MissingWidthTableCollapsesTheText) {
  // Cleared before the page is built, because its font takes the table pointer over, as the next
  // check shows. Slot 2 belongs to the size a new Font starts with.
  gSessionLocal.mFontWidthBuffer[2] = nullptr;
  Page page(200, 40);
  EXPECT_EQ(page.font.mWidthBuffer, nullptr);
  EXPECT_EQ(page.line(10, 5, L"WWW"), 10);  // no advance at all
  const Rect box = page.inkBox();
  Size glyph;
  int dy = 0;
  // The bitmap comes from the face and not from the width table, so it is still available and
  // gives the glyph's real width.
  ASSERT_NE(page.font.getCharBmp(L'W', &glyph, &dy), nullptr);
  gSessionLocal.mFontWidthBuffer[2] = gTables[2].data();
  // Three glyphs on top of each other, centred on the pen's start.
  EXPECT_EQ(box.left, 10 - glyph.cx / 2);
  // For a glyph 17 wide, 17 / 2 is 8, so the ink runs from column 2 to column 2 + 17 - 1 = 18,
  // both included.
  EXPECT_EQ(box.right, 10 - glyph.cx / 2 + glyph.cx - 1);
}

}  // namespace
}  // namespace zelio
