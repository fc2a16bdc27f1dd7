// Writes the seed inputs of every fuzz target into the folder named by ZELIO_FUZZ_SEEDS
// (one subfolder per target), each made as the other tests make their data, and checks
// that the parsers take them as the well-formed inputs they are: the fuzzers then start
// from inputs that reach deep into each parser.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Corpus.h"
#include "DeviceRootFixture.h"
#include "party/Charset.h"
#include "party/KernelListener.h"
#include "party/MessageQueue.h"
#include "party/Resource.h"
#include "player/library/AudioId3.h"
#include "player/library/BitmapFactory.h"
#include "player/library/Cue.h"
#include "player/library/MediaScanner.h"
#include "player/library/SdcardAudioData.h"
#include "player/library/mediaprovider.h"

namespace zelio {
namespace {

namespace fs = std::filesystem;

// Index of an extension in the fuzz targets' table (FuzzSupport.cpp).
char extensionByte(const std::string& extension) {
  // The position is the value written in front of a seed, so "flac" gives 2 and "dsf" gives 10.
  // The tag target uses that byte, modulo its own table's count, to pick the file's extension; an
  // entry inserted in the middle here alone would shift all later ones.
  static const char* const kOrder[] = {"mp3", "wav", "flac", "aac", "ogg", "ape", "m4a",
                                       "wma", "aif", "aiff", "dsf", "dff", "wv",  "au",  "opus"};
  for (size_t i = 0; i < sizeof kOrder / sizeof kOrder[0]; ++i) {
    if (extension == kOrder[i]) return static_cast<char>(i);
  }
  // An extension that is not in the table gets the same byte as mp3, and no failure is raised.
  return 0;
}

// Three tracks with CRLF line ends. Track 2 has a pregap: at 75 frames a second, INDEX 00 at
// 00:29:70 lies five frames before its INDEX 01. Tracks 2 and 3 carry no PERFORMER of their own.
const char* const kSheet =
    "PERFORMER \"Band\"\r\nTITLE \"Album\"\r\nFILE \"song.flac\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    PERFORMER \"A\"\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 00 00:29:70\r\n    INDEX 01 00:30:00\r\n"
    "  TRACK 03 AUDIO\r\n    TITLE \"Three\"\r\n    INDEX 01 01:00:00\r\n";

class FuzzSeeds : public test::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    const char* seeds = std::getenv("ZELIO_FUZZ_SEEDS");
    // GTEST_SKIP returns from SetUp and keeps the test's body from running, so an ordinary run
    // without the variable writes no seeds.
    if (seeds == nullptr) GTEST_SKIP() << "ZELIO_FUZZ_SEEDS names no folder";
    mSeeds = seeds;
    for (const char* dir : {"/data/.album_img", "/mnt/firstsd", "/dev/block"}) makeDir(dir);
    mountBothCards();
  }
  // Stores one seed of `target` and returns its path.
  std::string seed(const std::string& target, const std::string& name, const std::string& bytes) {
    const std::string path = mSeeds + "/" + target + "/" + name;
    // EXPECT, not ASSERT: the ASSERT macros return without a value and so do not compile in a
    // function that returns a string.
    EXPECT_TRUE(corpus::makeDirs(mSeeds + "/" + target));
    EXPECT_TRUE(corpus::writeFile(path, bytes)) << path;
    return path;
  }
  // The corpus helpers write through this host path, while the readers under test open the same
  // file by its /mnt/firstsd path.
  std::string scratch(const std::string& name) { return hostPath("/mnt/firstsd/" + name); }

  std::string mSeeds;
};

TEST_F(FuzzSeeds, CueSheets) {
  std::string lf = kSheet;
  // Erasing one character at each match drops the \r and keeps the \n, so "A\r\nB" becomes "A\nB";
  // the loop ends when no pair is left.
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"crlf.cue", kSheet},
                                  {"lf.cue", lf}}) {
    seed("cue", name, text);
  }
  CCue cue;
  EXPECT_EQ(cue.parse(kSheet, static_cast<int>(strlen(kSheet))), 0);
  EXPECT_EQ(cue.getTotal(), 3);
}

TEST_F(FuzzSeeds, M3uPlaylists) {
  // The three lists cover a bare name, a subfolder and an absolute path; comment lines and a last
  // entry without a line break; then quotes, a semicolon and dashes, an empty line and a lone
  // slash.
  seed("m3u", "crlf.m3u", "a.mp3\r\nSub/c.wav\r\n/mnt/firstsd/P/b.flac\r\n");
  seed("m3u", "lf.m3u", "#EXTM3U\n#EXTINF:1,A\na.mp3\nb.flac");
  seed("m3u", "odd.m3u", "Rock'n'Roll; --.mp3\r\n\r\n/\r\n");
}

TEST_F(FuzzSeeds, TaggedAudioOfEveryFormat) {
  const corpus::Tags tags = {{"title", "T"}, {"artist", "A"}, {"album", "L"},
                             {"track", "3/9"}, {"genre", "G"}, {"disc", "1"}};
  // The cover has to exist before makeMp3WithCover below embeds it.
  ASSERT_TRUE(corpus::makePicture(scratch("cover.png"), 8, 8, "blue"));
  struct Made {
    std::string extension;
    std::string path;
  };
  std::vector<Made> made;
  // The first name selects what makeFormat encodes; the second becomes the file's extension and,
  // later, the seed's leading byte.
  for (const auto& [format, extension] : std::vector<std::pair<std::string, std::string>>{
           {"mp3", "mp3"}, {"flac16", "flac"}, {"wav16", "wav"}, {"ogg", "ogg"}, {"m4a", "m4a"}}) {
    const std::string path = scratch("t." + extension);
    ASSERT_TRUE(corpus::makeFormat(path, format, 0.2, tags)) << format;
    made.push_back({extension, path});
  }
  ASSERT_TRUE(corpus::makeMp3WithCover(scratch("cover.mp3"), scratch("cover.png"), tags));
  made.push_back({"mp3", scratch("cover.mp3")});
  ASSERT_TRUE(corpus::writeDsf(scratch("t.dsf"), 0.05));
  made.push_back({"dsf", scratch("t.dsf")});
  // An ID3v2 tag stands at the front of an MP3, so the hand-made one goes before the raw frames.
  ASSERT_TRUE(corpus::writeFile(scratch("id3.mp3"), corpus::id3v2Tag({{"TIT2", "X"}, {"TRCK", "7"}}) +
                                                        corpus::rawMp3Frames(0.1)));
  made.push_back({"mp3", scratch("id3.mp3")});
  for (const Made& m : made) {
    const std::string bytes = corpus::readFile(m.path);
    // Adding a char to a string prepends exactly one byte, which the tag target strips again
    // before it writes the rest as the file.
    seed("tags", fs::path(m.path).filename().string(), extensionByte(m.extension) + bytes);
    // The scanner's input carries two files in one: the audio, a marker line, then the cue sheet.
    seed("scanner", fs::path(m.path).filename().string(),
         extensionByte(m.extension) + bytes + "\n#CUE\n" + kSheet);
    AudioId3 reader(("/mnt/firstsd/" + fs::path(m.path).filename().string()).c_str());
    char value[1024] = {};
    // writeDsf is given no tags, so no title is expected from that file.
    if (m.extension != "dsf") {
      EXPECT_EQ(reader.GetTags(METADATA_KEY_TITLE, value), 1) << m.path;
    }
  }
}

TEST_F(FuzzSeeds, ResourceFile) {
  // Header, an item table of one image and two texts in two languages, the data.
  struct Item {
    uint32_t type;
    std::string data;
  };
  // A 12-byte image header, two 32-bit sizes of 2 and four zero bytes, followed by four bytes for
  // each of the 2 x 2 pixels: 28 bytes in all.
  std::string image(12, '\0');
  const int32_t two = 2;
  memcpy(&image[0], &two, 4);
  memcpy(&image[4], &two, 4);
  image += std::string(2 * 2 * 4, '\x7f');
  // Four bytes a character and no terminator: "Play" takes 16 bytes and the empty text none, so a
  // text's length comes from its table entry alone.
  auto text = [](const std::u32string& s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 4);
  };
  const std::vector<Item> items = {{RESOURCE_ITEM_IMAGE, image},
                                   {RESOURCE_ITEM_TEXT, text(U"Play")},
                                   {RESOURCE_ITEM_TEXT, text(U"Spielen")},
                                   {RESOURCE_ITEM_TEXT, text(U"Stop")},
                                   {RESOURCE_ITEM_TEXT, text(U"")}};
  RESOURCEDATA_HEADER header{};
  memcpy(header.m_szFlag, "ZRES", 4);
  header.m_dwSize = sizeof header;
  header.m_dwItems = static_cast<uint32_t>(items.size());
  header.m_dwOffsetOfItem = sizeof header;
  header.m_dwOffsetOfData = sizeof header + items.size() * sizeof(RESOURCEDATA_ITEM);
  // Item 0 is the image, so the texts start at item 1; with two languages the four texts form two
  // strings, translations side by side.
  header.m_dwStringStartItem = 1;
  header.m_dwLanguages = 2;
  std::string table, data;
  for (const Item& item : items) {
    // The offset counts from the start of the data, so it must be taken before this item is
    // appended. The entries begin at 0, 28, 44, 72 and 88.
    const RESOURCEDATA_ITEM entry{static_cast<uint32_t>(data.size()),
                                  static_cast<uint32_t>(item.data.size()), item.type};
    table.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    data += item.data;
  }
  header.m_dwFileBytes = static_cast<uint32_t>(sizeof header + table.size() + data.size());
  const std::string file =
      std::string(reinterpret_cast<const char*>(&header), sizeof header) + table + data;
  seed("resource", "small.data", file);
  writeFile("/system/zelio/apps/player.data", file);
  Resource resource;
  ASSERT_EQ(resource.open("/system/zelio/apps/player.data"), 1);
  // Languages count from 0: text 1 in language 1 is items[2], "Spielen".
  resource.setLanguageSource([] { return 1; });
  wchar_t buffer[16];
  EXPECT_EQ(resource.loadString(1, buffer, 16), 7);  // "Spielen"
  RESOURCEIMAGE_HEADER imageHeader{};
  uint8_t pixels[64];
  EXPECT_GT(resource.loatBitmap(0, &imageHeader, pixels, sizeof pixels), 0);
  EXPECT_EQ(imageHeader.m_iWidth, 2);
}

TEST_F(FuzzSeeds, CardCacheDatabase) {
  {
    // This scope ends the first card object before the copy is read and a second object looks the
    // row up.
    SdcardAudioData card("/mnt/firstsd");
    for (const char* name : {"A", "B"}) {
      CursorItem row;
      row.addItem("path", (std::string("/mnt/firstsd/") + name + ".mp3").c_str());
      row.addItem("md5", name);
      row.addItem("title", name);
      row.addItem("img_path", "(null)");
      card.insertCursor(row);
    }
    card.closeDb();
    card.copyData("/mnt/firstsd");
  }
  const std::string copy = readFile("/mnt/firstsd/.audio_data/audio.db");
  // Stops here so that an empty file is not stored as a seed.
  ASSERT_FALSE(copy.empty());
  seed("cardcache", "two-rows.db", copy);
  SdcardAudioData card("/mnt/firstsd");
  CursorItem row;
  EXPECT_TRUE(card.queryFile(row, AudioFileInfo{"/mnt/firstsd/A.mp3", "", "A"}, "/mnt/firstsd"));
}

TEST_F(FuzzSeeds, Uevents) {
  KernelListener listener;
  listener.mSettleMilliseconds = 0;
  const char* const headers[] = {
      "add@/devices/10214000.rksdmmc/mmc_host/mmc1/mmc1:0001/block/mmcblk1/mmcblk1p1",
      "remove@/devices/10218000.rksdmmc/mmc_host/mmc2/mmc2:aaaa/block/mmcblk2",
      "change@/devices/virtual/switch/h2w",
      "add@/devices/10180000.usb/usb3/3-1/3-1:1.0/host2/target2:0:0/2:0:0:0/bsg/2:0:0:0",
      "change@/devices/20072000.i2c/i2c-0/0-0062/power_supply/rk-bat",
      "change@/devices/virtual/android_usb/android0",
      "add@/devices/10180000.usb/usb3/3-1/3-1:1.0/sound/card3/pcmC3D0p"};
  int n = 0;
  for (const char* header : headers) {
    // The '\0' is added as a char because a literal would end there. The uevent target classifies
    // the text before it and also matches that text against the rest.
    seed("uevent", "event" + std::to_string(n++), std::string(header) + '\0' + "SWITCH_STATE=1");
    EXPECT_NE(listener.processInfo(header), DBT_NULL) << header;
  }
  // The queue is global, so whatever processInfo posted is dropped before another test runs.
  gMessageQueue.clear();
}

TEST_F(FuzzSeeds, CodePageTexts) {
  // The first text has UTF-8 sequences of two, three and four bytes. The GBK bytes are not valid
  // UTF-8, since \xC4 would need a continuation byte and \xE3 is none.
  seed("charset", "utf8", "Beyonc\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5");
  seed("charset", "gbk", "\xC4\xE3\xBA\xC3 ABC");
  seed("charset", "ascii", "Track 01");
  EXPECT_EQ(Charset::isTextUtf8("Beyonc\xC3\xA9"), 1);
}

TEST_F(FuzzSeeds, Pictures) {
  for (const auto& [name, w, h] : std::vector<std::tuple<std::string, int, int>>{
           {"p.bmp", 4, 4}, {"p.png", 7, 3}, {"p.jpg", 16, 9}, {"p.gif", 5, 5}, {"p.tiff", 3, 2}}) {
    ASSERT_TRUE(corpus::makePicture(scratch(name), w, h, "green")) << name;
    const std::string bytes = corpus::readFile(scratch(name));
    seed("image", name, bytes);
    MSkBitmap bitmap;
    BitmapFactory::decodeBuffer(bitmap, reinterpret_cast<const uint8_t*>(bytes.data()),
                                static_cast<int>(bytes.size()), 100, 100);
    // The width is the requested 100 whatever the source's size, for instance 7 x 3 for the PNG.
    EXPECT_EQ(bitmap.width, 100) << name;
  }
  // A headerless form: two 32-bit sizes of 3, then 36 bytes of pixels, 44 bytes in all. It is only
  // stored, not decoded here.
  std::string thumb(8, '\0');
  const int32_t three = 3;
  memcpy(&thumb[0], &three, 4);
  memcpy(&thumb[4], &three, 4);
  seed("image", "thumbnail", thumb + std::string(3 * 3 * 4, '\x40'));
}

}  // namespace
}  // namespace zelio
