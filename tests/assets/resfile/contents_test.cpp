// The player's resource file in the device image, read back through the system's Resource
// reader and compared with the readable sources in assets/.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "Sources.h"
#include "party/DeviceRoot.h"
#include "party/Resource.h"

namespace zelio::test {
namespace {

// Each text takes 14 consecutive items, one per language, so texts 1 to 141 fill items 1 to 1974
// and the first image is item 1975. An image's id is its item number.
constexpr int kFirstText = 1, kLastText = 141, kFirstImage = 1975, kLastImage = 2321;
constexpr int kScreenBuffer = 1536032;  // what the canvas passes: 480 x 800 x 4 + 32

// Opens the packed file anew for each test, with the device root pointed at the image. The reader
// asks for its language through a callback that returns language_, so assigning that field
// switches the language of the next load.
class ResourceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (imageDir().empty()) GTEST_SKIP() << "ZELIO_TEST_IMAGE is not set";
    previousRoot_ = deviceRoot();
    setDeviceRoot(imageDir());
    // The path is a device path, so the root has to be set before this call.
    ASSERT_EQ(resource_.open("/system/zelio/apps/player.data"), 1);
    language_ = 0;
    resource_.setLanguageSource([this] { return language_; });
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when no root was saved; the check keeps the
    // current root from being overwritten then.
    if (!imageDir().empty()) setDeviceRoot(previousRoot_);
  }

  // Takes just the n characters the reader reports, so a zero or negative result becomes an empty
  // string.
  std::u32string load(int id) {
    std::vector<wchar_t> buffer(257);
    int n = resource_.loadString(id, buffer.data(), static_cast<int>(buffer.size()));
    return std::u32string(buffer.begin(), buffer.begin() + std::max(n, 0));
  }

  Resource resource_;
  int language_ = 0;
  std::string previousRoot_;
};

TEST_F(ResourceFileTest, HeaderHasFourteenLanguagesTextsFromItemOneAndImagesAfterThem) {
  const auto& h = resource_.header();
  EXPECT_EQ(h.m_dwLanguages, 14u);
  EXPECT_EQ(h.m_dwStringStartItem, 1u);
  // The count includes item 0, hence the last id plus one: 2322.
  EXPECT_EQ(h.m_dwItems, static_cast<uint32_t>(kLastImage + 1));
  EXPECT_EQ(1 + 14 * (kLastText - kFirstText + 1), kFirstImage);
}

TEST_F(ResourceFileTest, EveryTextInEveryLanguageIsPresentNonEmptyAndAsWritten) {
  auto texts = readTexts();
  std::map<int, CatalogueRow> rows;
  for (const auto& r : readCatalogue()) {
    if (r.kind == "text") rows[r.id] = r;
  }
  // The map merges repeated ids, so this size means 141 distinct text ids.
  ASSERT_EQ(rows.size(), static_cast<size_t>(kLastText - kFirstText + 1));
  // The loop counter is the fixture's own field, which makes the reader follow along.
  for (language_ = 0; language_ < kLanguages; ++language_) {
    for (int id = kFirstText; id <= kLastText; ++id) {
      std::u32string got = load(id);
      ASSERT_FALSE(got.empty()) << "text " << id << " language " << language_;
      auto it = texts[language_].find(id);
      // A text without a translation is expected as a single dash; the check below accepts that
      // for placeholder rows only.
      std::u32string want = it != texts[language_].end() ? it->second : U"-";
      EXPECT_EQ(toUtf8(got), toUtf8(want)) << "text " << id << " language " << language_;
      if (!rows[id].placeholder()) {
        EXPECT_NE(it, texts[language_].end()) << "used text " << id << " has no source";
      }
    }
  }
}

// The translations of text t are the consecutive items 1 + 14 (t - 1) + L: read the item
// table directly and compare with what the reader returns for the current language.
TEST_F(ResourceFileTest, TextIdAndLanguageAddressTheItemOfTheFormula) {
  std::ifstream in(imageDir() + "/system/zelio/apps/player.data", std::ios::binary);
  in.seekg(0, std::ios::end);
  std::vector<char> file(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(file.data(), static_cast<std::streamsize>(file.size()));
  ASSERT_TRUE(in) << "cannot read the resource file";
  // Copies the four bytes because an offset into the buffer need not be aligned for a uint32_t.
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  };
  // The header words at bytes 16 and 20 give the start of the item table and of the data. A table
  // entry is 12 bytes: offset from the data start, size in bytes, type.
  const uint32_t table = u32(16), data = u32(20);
  for (int id : {kFirstText, 2, 48, 99, kLastText}) {
    for (language_ = 0; language_ < kLanguages; ++language_) {
      // Text 99 in language 9 is item 1 + 14 * 98 + 9 = 1382.
      size_t item = 1 + 14 * (id - 1) + language_;
      ASSERT_EQ(u32(table + 12 * item + 8), 6u) << "item " << item << " is a text";
      uint32_t offset = u32(table + 12 * item), bytes = u32(table + 12 * item + 4);
      std::u32string raw(bytes / 4, U'\0');
      std::memcpy(raw.data(), file.data() + data + offset, bytes);
      EXPECT_EQ(toUtf8(load(id)), toUtf8(raw)) << "text " << id << " language " << language_;
    }
  }
  language_ = 9;
  EXPECT_EQ(toUtf8(load(99)), "Ja");  // German "Yes"
  language_ = 0;
  EXPECT_EQ(toUtf8(load(99)), "Yes");
}

TEST_F(ResourceFileTest, EveryImageIdHoldsAnImageOfItsCataloguedSize) {
  std::vector<unsigned char> pixels(kScreenBuffer);
  int images = 0;
  for (const auto& r : readCatalogue()) {
    if (r.kind != "image") continue;
    ++images;
    RESOURCEIMAGE_HEADER header{};
    int bytes = resource_.loatBitmap(r.id, &header, pixels.data(), kScreenBuffer);
    // The returned size counts a 12-byte header besides the pixels. A mismatch ends the test here,
    // before pixels left from an earlier image could be examined.
    ASSERT_EQ(bytes, 12 + r.width * r.height * 4) << "image " << r.id;
    EXPECT_EQ(header.m_iWidth, r.width) << "image " << r.id;
    EXPECT_EQ(header.m_iHeight, r.height) << "image " << r.id;
    bool visible = false, opaque = true;
    for (int p = 0; p < r.width * r.height; ++p) {
      unsigned char alpha = pixels[4 * p + 3];
      visible = visible || alpha != 0;
      opaque = opaque && alpha == 255;
    }
    // A placeholder must be fully transparent, and a drawn image needs at least one pixel with
    // non-zero alpha.
    EXPECT_EQ(visible, !r.placeholder()) << "image " << r.id << " (" << r.name << ")";
    if (r.width == 480 && r.height == 800) {
      EXPECT_TRUE(opaque) << "full-screen image " << r.id;
    }
  }
  EXPECT_EQ(images, kLastImage - kFirstImage + 1);
}

TEST_F(ResourceFileTest, IdsOutsideTheirKindLoadNothing) {
  std::vector<unsigned char> pixels(kScreenBuffer);
  RESOURCEIMAGE_HEADER header{};
  EXPECT_EQ(load(0), U"");              // below the first text
  EXPECT_EQ(load(kLastText + 1), U"");  // lands on the first image item
  EXPECT_EQ(resource_.loatBitmap(1, &header, pixels.data(), kScreenBuffer), 0);  // a text
  EXPECT_EQ(resource_.loatBitmap(kLastImage + 1, &header, pixels.data(), kScreenBuffer), 0);
  // The default wallpaper needs the whole screen buffer: one byte less is refused.
  EXPECT_EQ(resource_.loatBitmap(2314, &header, pixels.data(), 12 + 480 * 800 * 4 - 1), 0);
  // The same image loads with the full buffer, which shows that the refusal above came from the
  // size.
  EXPECT_EQ(resource_.loatBitmap(2314, &header, pixels.data(), kScreenBuffer), 12 + 480 * 800 * 4);
}

}  // namespace
}  // namespace zelio::test
