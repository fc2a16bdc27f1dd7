/*
 * Checks how Resource reads a packed resource file and how it refuses bad ids, small buffers and
 * damaged data. ResourceWriter assembles header, item table and data area in memory; the tests
 * write the resulting bytes to a device path, open them and supply the current language. An item's
 * id is its position in the table, so the order of the add calls fixes the ids. Damaged files are
 * made by cutting or patching a good one and recognised by the log line they cause.
 */
#include "party/Resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "LogCapture.h"

namespace zelio {
namespace {

// The missing-file case expects this path spelled out in the log, so the two must change together.
constexpr const char* kPath = "/system/zelio/apps/player.data";

// Builds a resource file in memory: items are appended in id order.
class ResourceWriter {
 public:
  // Both numbers go into the header as given; nothing compares them with the items added later.
  ResourceWriter(uint32_t stringStart, uint32_t languages) {
    mHeader.m_dwStringStartItem = stringStart;
    mHeader.m_dwLanguages = languages;
    memcpy(mHeader.m_szFlag, "ZRES", 4);
    mHeader.m_dwSize = sizeof mHeader;
  }

  // Stores four bytes per character and no terminator, so the item size divided by 4 is the text's
  // length.
  void addText(const std::u32string& text) {
    std::string bytes(text.size() * 4, '\0');
    memcpy(bytes.data(), text.data(), bytes.size());
    add(RESOURCE_ITEM_TEXT, bytes);
  }
  // The item holds the image header followed by the pixels: 1 x 1 gives 12 + 4 = 16 bytes, 3 x 2
  // gives 12 + 24 = 36.
  void addImage(int32_t width, int32_t height, uint32_t color) {
    RESOURCEIMAGE_HEADER image{width, height, 0, 32};
    std::string bytes(sizeof image, '\0');
    memcpy(bytes.data(), &image, sizeof image);
    for (int32_t i = 0; i < width * height; ++i) bytes.append(reinterpret_cast<char*>(&color), 4);
    add(RESOURCE_ITEM_IMAGE, bytes);
  }
  // The offset counts from the start of the data area, not of the file, and has to be taken before
  // the bytes are appended. After one 16-byte image the next item starts at 16.
  void add(uint32_t type, const std::string& bytes) {
    mItems.push_back(
        {static_cast<uint32_t>(mData.size()), static_cast<uint32_t>(bytes.size()), type});
    mData += bytes;
  }

  // The header is copied into the string as it stands, so its fields, the total size included,
  // must be filled in before the memcpy.
  std::string build() {
    mHeader.m_dwItems = static_cast<uint32_t>(mItems.size());
    mHeader.m_dwOffsetOfItem = sizeof mHeader;
    mHeader.m_dwOffsetOfData = static_cast<uint32_t>(sizeof mHeader + mItems.size() * 12);
    std::string file(sizeof mHeader, '\0');
    // So far the string holds just the header; the table and the data are counted here before they
    // are appended.
    mHeader.m_dwFileBytes = static_cast<uint32_t>(file.size() + mItems.size() * 12 + mData.size());
    memcpy(file.data(), &mHeader, sizeof mHeader);
    for (const RESOURCEDATA_ITEM& item : mItems)
      file.append(reinterpret_cast<const char*>(&item), 12);
    return file + mData;
  }

  RESOURCEDATA_HEADER mHeader{};
  std::vector<RESOURCEDATA_ITEM> mItems;
  std::string mData;
};

// Puts id and language into the text so that a wrong item shows: 1002 in language 3 gives "text
// 2/d", eight characters.
std::u32string textOf(uint32_t id, int language) {
  return U"text " + std::u32string(1, U'0' + id % 10) + U"/" + std::u32string(1, U'a' + language);
}

class ResourceTest : public test::DeviceRootTest {
 protected:
  // 14 languages, texts from item 1000; items below are 1 x 1 images; texts 1000-1002.
  std::string standardFile() {
    // Three texts in 14 languages take 42 items, 1000 to 1041, which makes 1042 the first id past
    // the table.
    ResourceWriter writer(1000, 14);
    for (uint32_t id = 0; id < 1000; ++id) writer.addImage(1, 1, 0xFF000000u | id);
    for (uint32_t id = 1000; id <= 1002; ++id) {
      for (int language = 0; language < 14; ++language) writer.addText(textOf(id, language));
    }
    return writer.build();
  }

  // A failed ASSERT_EQ in here leaves this helper only; the calling test carries on.
  void openWith(const std::string& content, int language = 3) {
    writeFile(kPath, content);
    ASSERT_EQ(resource.open(kPath), 1);
    // Captures by value because the source is called during later loads, when this parameter no
    // longer exists.
    resource.setLanguageSource([language] { return language; });
  }

  Resource resource;
};

TEST_F(ResourceTest, TextsAreAddressedByIdAndCurrentLanguage) {
  openWith(standardFile());
  wchar_t buffer[257];
  // Text 1002 in language 3 is item 1000 + 14 * 2 + 3 = 1031.
  ASSERT_EQ(resource.loadString(1002, buffer, 257, /*ignored*/ 0), 8);
  EXPECT_EQ(std::wstring(buffer), L"text 2/d");
  // The language is asked for at load time, so a new source works without reopening. Language 13
  // selects item 1000 + 13 = 1013, whose text ends in 'n'.
  resource.setLanguageSource([] { return 13; });
  ASSERT_EQ(resource.loadString(1000, buffer, 257), 8);
  EXPECT_EQ(std::wstring(buffer), L"text 0/n");
}

TEST_F(ResourceTest, RefusalsWriteNothing) {
  openWith(standardFile());
  wchar_t buffer[257];
  wmemset(buffer, L'#', 257);
  RESOURCEIMAGE_HEADER header{};
  uint32_t pixels[4] = {};
  // The loads run while this table is initialised and share their buffers, so the checks after the
  // loop cover all the refusals together. Text 999 would work out to item 1000 - 14 + 3 = 989,
  // which is an image, so the id itself has to be refused.
  struct Case {
    const char* what;
    int result;
  } cases[] = {
      {"text id below the first text", resource.loadString(999, buffer, 257)},
      {"text id past the table", resource.loadString(1003, buffer, 257)},
      {"negative text id", resource.loadString(-1, buffer, 257)},
      {"text of exactly the buffer size", resource.loadString(1001, buffer, 8)},
      {"image id in the text range", resource.loatBitmap(1031, &header, pixels, sizeof pixels)},
      {"image id past the table", resource.loatBitmap(1042, &header, pixels, sizeof pixels)},
      {"image larger than the buffer", resource.loatBitmap(5, &header, pixels, 15)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.what;
  // Eight characters need nine places with the terminator: 8 was refused above, 9 is accepted
  // below. Image 5 needs 12 + 4 = 16 bytes, one more than the 15 offered.
  EXPECT_EQ(buffer[0], L'#');
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_EQ(resource.loadString(1001, buffer, 9), 8);  // one more character fits
}

TEST_F(ResourceTest, ImagesLoadHeaderAndPixels) {
  ResourceWriter writer(1, 1);
  writer.addImage(1, 1, 0);
  writer.addImage(3, 2, 0x80FF0000u);
  writer.addText(U"x");
  openWith(writer.build());
  RESOURCEIMAGE_HEADER header{};
  std::vector<uint32_t> pixels(8, 0);
  // The size counts header and pixels together although the header goes to its own struct. So 24
  // bytes reach the vector, elements 0 to 5, and element 6 stays zero.
  ASSERT_EQ(resource.loatBitmap(1, &header, pixels.data(), 12 + 24), 12 + 24);
  EXPECT_EQ(header.m_iWidth, 3);
  EXPECT_EQ(header.m_iHeight, 2);
  EXPECT_EQ(pixels[5], 0x80FF0000u);
  EXPECT_EQ(pixels[6], 0u);
}

TEST_F(ResourceTest, MissingFileLeavesEveryLoadEmpty) {
  test::LogCapture log;
  EXPECT_EQ(resource.open(kPath), 0);
  EXPECT_TRUE(log.contains("Can't open resource file /system/zelio/apps/player.data"));
  wchar_t buffer[10];
  RESOURCEIMAGE_HEADER header{};
  uint32_t pixel = 0;
  EXPECT_EQ(resource.loadString(1, buffer, 10), 0);
  EXPECT_EQ(resource.loatBitmap(1, &header, &pixel, 4), 0);
}

// Damaged files: offsets and sizes pointing outside the file are refused with a log line.
TEST_F(ResourceTest, CorruptOrTruncatedFilesYieldNothing) {
  // The items take 16, 28 and 20 bytes, so in the data area the second image starts at 16 and the
  // text at 44.
  ResourceWriter base(2, 1);
  base.addImage(1, 1, 0);
  base.addImage(2, 2, 0xFFFFFFFFu);
  base.addText(U"hello");
  const std::string good = base.build();
  const size_t itemTable = sizeof(RESOURCEDATA_HEADER);

  // Takes the file by value, so the good one stays intact for the next case.
  auto patch32 = [](std::string file, size_t offset, uint32_t value) {
    memcpy(file.data() + offset, &value, 4);
    return file;
  };
  // A table entry is offset, size and type, 12 bytes in all. The text's offset is thus at
  // itemTable + 24 and its size at + 28; data begins at + 36, and 16 bytes further is the second
  // image's width, changed from 2 to 1000. Offset 0xFFFFFFF0 plus the text's 20 bytes is 4 in
  // 32-bit arithmetic, so a bounds check in that width would let it pass.
  struct Case {
    const char* what;
    std::string file;
    const char* logFragment;
  } cases[] = {
      {"cut inside the text data", good.substr(0, good.size() - 3), "lies outside the file"},
      {"cut inside the item table", good.substr(0, itemTable + 14), "runs past the end"},
      {"item offset far past the end", patch32(good, itemTable + 2 * 12, 0xFFFFFFF0u),
       "lies outside the file"},
      {"item size past the end", patch32(good, itemTable + 2 * 12 + 4, 4000), "outside the file"},
      {"item count past the table", patch32(good, 8, 0x10000000u), "runs past the end"},
      {"data area past the end", patch32(good, 20, 0xFFFFFF00u), "outside the file"},
      {"image larger than its item", patch32(good, itemTable + 3 * 12 + 16, 1000), "do not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::LogCapture log;
    writeFile(kPath, c.file);
    // The header is complete in each case, so open succeeds even with a damaged table or data
    // area.
    ASSERT_EQ(resource.open(kPath), 1);
    resource.setLanguageSource([] { return 0; });
    wchar_t buffer[16];
    wmemset(buffer, L'#', 16);
    std::vector<uint32_t> pixels(16, 0);
    RESOURCEIMAGE_HEADER header{};
    resource.loadString(2, buffer, 16);
    resource.loatBitmap(1, &header, pixels.data(), 64);
    resource.loatBitmap(1000, &header, pixels.data(), 64);
    EXPECT_TRUE(log.contains(c.logFragment));
    resource.close();
  }

  test::LogCapture log;
  // 31 bytes end before the header does, so here open itself fails.
  writeFile(kPath, good.substr(0, 31));
  EXPECT_EQ(resource.open(kPath), 0);
  EXPECT_TRUE(log.contains("no complete header"));
}

}  // namespace
}  // namespace zelio
