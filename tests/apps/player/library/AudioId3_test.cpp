/*
 * Generates small audio files with the corpus helpers, opens each with AudioId3 and compares the
 * tags, stream parameters and embedded picture with what was written. Files are written at the
 * host path that hostPath gives for a device path, while the reader is handed the device path
 * itself. A reader does its work in the constructor, so a file has to be complete before the
 * reader is created. After that, GetTags, PicValid and the public fields are just queried. Two
 * parameterised suites cover the sample formats and the cover limits, and the plain tests cover
 * probing, tag trimming, refused input and damaged files.
 */
#include "player/library/AudioId3.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/mem.h>
}

#include "Corpus.h"
#include "DeviceRootFixture.h"
#include "LogCapture.h"

namespace zelio {
namespace {

std::string tagOf(AudioId3& reader, int key) {
  char value[1024] = {};
  return reader.GetTags(key, value) == 1 ? std::string(value) : std::string("<none>");
}

class AudioId3Test : public test::DeviceRootTest {
 protected:
  // Returns the device path for the reader, although the file is written at the matching host
  // path. The check is an EXPECT because gtest's ASSERT macros return without a value and so
  // cannot be used in a function that returns a string. A failed encode is therefore reported with
  // its name and the test runs on.
  std::string make(const std::string& name, const std::string& format,
                   const corpus::Tags& tags = {}) {
    const std::string device = "/mnt/firstsd/" + name;
    EXPECT_TRUE(corpus::makeFormat(hostPath(device), format, 1.0, tags)) << name;
    return device;
  }
};

// The extension in name decides what the file is called, while format selects what the corpus
// encodes and also names the test instance. Two cases can thus share an extension, as flac16 and
// flac24 do.
struct FormatCase {
  const char* name;
  const char* format;
  // The compressed formats without a stored sample width (mp3, ogg, m4a, opus) are expected to
  // report 16.
  int bitDepth;
  int sampleRate;
};

class AudioId3FormatTest : public AudioId3Test, public ::testing::WithParamInterface<FormatCase> {};

// Tags of every format come back under the three spellings; stream parameters follow
// the sample format rules.
TEST_P(AudioId3FormatTest, ReadsTagsAndStreamParameters) {
  const FormatCase& c = GetParam();
  const std::string path = make(c.name, c.format,
                                {{"title", "Song"},
                                 {"artist", "Singer"},
                                 {"album", "Record"},
                                 {"genre", "Jazz"},
                                 {"track", "3/12"},
                                 {"date", "1999"}});
  AudioId3 reader(path.c_str());
  EXPECT_EQ(tagOf(reader, METADATA_KEY_TITLE), "Song");
  EXPECT_EQ(tagOf(reader, METADATA_KEY_ARTIST), "Singer");
  EXPECT_EQ(tagOf(reader, METADATA_KEY_ALBUM), "Record");
  EXPECT_EQ(tagOf(reader, METADATA_KEY_GENRE), "Jazz");
  EXPECT_EQ(tagOf(reader, METADATA_KEY_CD_TRACK_NUMBER).substr(0, 1), "3");
  const int duration = atoi(tagOf(reader, METADATA_KEY_DURATION).c_str());
  EXPECT_NEAR(duration, 1000, 120);
  EXPECT_EQ(reader.bitDepth, c.bitDepth);
  EXPECT_EQ(reader.sampleRate, c.sampleRate);
  EXPECT_GT(reader.bitRate, 0);
  EXPECT_EQ(reader.PicValid(), -1);
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioId3FormatTest,
                         ::testing::Values(FormatCase{"a.mp3", "mp3", 16, 44100},
                                           FormatCase{"a.flac", "flac16", 16, 44100},
                                           FormatCase{"b.flac", "flac24", 24, 96000},
                                           FormatCase{"a.wav", "wav16", 16, 44100},
                                           FormatCase{"b.wav", "wav32", 32, 44100},
                                           FormatCase{"a.ogg", "ogg", 16, 44100},
                                           FormatCase{"a.m4a", "m4a", 16, 44100},
                                           FormatCase{"a.opus", "opus", 16, 48000}),
                         [](const auto& info) {
                           // gtest wants unique instance names made of letters, digits and
                           // underscores. The format strings meet that, whereas the file names
                           // contain a dot.
                           std::string n = info.param.format;
                           return n;
                         });

TEST_F(AudioId3Test, DsdReportsOneBitAndThePerChannelDsdRate) {
  ASSERT_TRUE(corpus::writeDsf(hostPath("/mnt/firstsd/a.dsf"), 1.0, 2822400));
  AudioId3 reader("/mnt/firstsd/a.dsf");
  EXPECT_EQ(reader.bitDepth, 1);
  EXPECT_EQ(reader.sampleRate, 2822400);
  // One bit per sample on two channels gives 2 x 2822400 = 5644800 bits per second, and the one
  // percent margin of 56448 allows for container overhead.
  EXPECT_NEAR(reader.bitRate, 2822400 * 2, 2822400 * 2 / 100);
}

// Only a DSD stream is DSD: an MP3 whose cover raises the container's bit rate to eight
// bits per sample and channel keeps its decoder's rate and depth.
TEST_F(AudioId3Test, LargeCoverInAnMp3IsNotTakenForDsd) {
  const std::string frames = corpus::rawMp3Frames(1.0);
  ASSERT_FALSE(frames.empty());
  ASSERT_TRUE(corpus::makePicture(hostPath("/tmp/c.jpg"), 32, 32));
  const std::string jpeg = readFile("/tmp/c.jpg");
  bool eightBits = false;
  // Each step adds 4000 bytes, about 32000 bits per second for a one-second file. The sizes that
  // count as eight bits span 705600 to 793799 bits per second, a window of 88200, so the steps are
  // too fine to jump over it.
  for (size_t pad = 0; pad <= 160000; pad += 4000) {
    const std::string path = "/mnt/firstsd/big" + std::to_string(pad) + ".mp3";
    writeFile(path, corpus::id3v2Tag({{"TIT2", "Big"}}, "image/jpeg", jpeg + std::string(pad, 0)) +
                        frames);
    AudioId3 reader(path.c_str());
    EXPECT_EQ(reader.sampleRate, 44100) << path;
    EXPECT_EQ(reader.bitDepth, 16) << path;
    // Integer division on purpose: 750000 / 44100 gives 17, and 17 / 2 gives 8.
    eightBits = eightBits || reader.bitRate / 44100 / 2 == 8;
  }
  // Guards the test itself: had no padding reached the critical rate, the checks in the loop would
  // pass without having met the case they are for.
  EXPECT_TRUE(eightBits) << "no cover size gave the container 8 bits per sample";
}

// The shortened probe of files whose header gives every value reads the same tags,
// duration, stream parameters and picture as the full probe.
TEST_F(AudioId3Test, ShortProbeOfFlacWavAndDsfReadsWhatTheFullProbeReads) {
  const corpus::Tags tags = {{"title", "T"}, {"artist", "A"}, {"album", "B"}, {"track", "4"}};
  std::vector<std::string> files = {make("s.flac", "flac16", tags), make("t.flac", "flac24", tags),
                                    make("s.wav", "wav16", tags), make("t.wav", "wav32", tags),
                                    make("s.mp3", "mp3", tags)};
  ASSERT_TRUE(corpus::writeDsf(hostPath("/mnt/firstsd/s.dsf"), 0.5));
  files.push_back("/mnt/firstsd/s.dsf");
  ASSERT_TRUE(corpus::makeFlacWithoutLength(hostPath("/mnt/firstsd/n.flac"), tags));
  files.push_back("/mnt/firstsd/n.flac");
  ASSERT_TRUE(corpus::makePicture(hostPath("/tmp/p.jpg"), 64, 48));
  // Adds the picture as a second stream marked as an attached picture and copies both streams
  // without encoding them again. ffmpeg runs as a separate program on host files, hence the
  // hostPath around each name.
  ASSERT_TRUE(corpus::run({"ffmpeg", "-v", "error", "-y", "-i", hostPath("/mnt/firstsd/s.flac"),
                           "-i", hostPath("/tmp/p.jpg"), "-map", "0:a", "-map", "1:v", "-c", "copy",
                           "-disposition:v", "attached_pic", hostPath("/mnt/firstsd/c.flac")}));
  files.push_back("/mnt/firstsd/c.flac");
  // Flattens everything a reader exposes into one string, picture bytes included, so one
  // comparison covers it all. The bars keep neighbouring values from running together, as 1 and 16
  // would with 11 and 6.
  auto read = [](const std::string& path) {
    AudioId3 reader(path.c_str());
    std::string out;
    for (int key = 0; key <= METADATA_KEY_DURATION; ++key) out += tagOf(reader, key) + "|";
    out += std::to_string(reader.bitDepth) + "|" + std::to_string(reader.sampleRate) + "|" +
           std::to_string(reader.bitRate) + "|" + std::to_string(reader.PicValid()) + "|" +
           std::string(reinterpret_cast<const char*>(reader.picdata), reader.piclength);
    return out;
  };
  for (const std::string& file : files) {
    // The switch is static and stays set for readers created later. Each round takes the full
    // probe as its reference first and ends with the switch off, so the cover reader after the
    // loop uses the short probe.
    ID3INFO::setFullProbe(true);
    const std::string full = read(file);
    ID3INFO::setFullProbe(false);
    EXPECT_EQ(read(file), full) << file;
  }
  // Equal strings would also result if both probes missed the picture, so this confirms that the
  // cover is really found.
  AudioId3 cover("/mnt/firstsd/c.flac");
  EXPECT_EQ(cover.PicValid(), 1);
}

TEST_F(AudioId3Test, TrailingBlanksAreRemovedAndLongTagsCut) {
  const std::string path =
      make("t.flac", "flac16", {{"title", "Blank   "}, {"album", std::string(400, 'x')}});
  AudioId3 reader(path.c_str());
  EXPECT_EQ(tagOf(reader, METADATA_KEY_TITLE), "Blank");
  // The 400 letters are cut to 255 bytes, the longest text these tests expect for a tag.
  EXPECT_EQ(tagOf(reader, METADATA_KEY_ALBUM), std::string(255, 'x'));
  EXPECT_EQ(tagOf(reader, METADATA_KEY_COMPOSER), "<none>");

  // A 300-byte text of two-byte characters is cut at the last whole one (254 bytes), and
  // after the last whole one of a run of an ASCII letter and a three-byte character (253).
  std::string twoByte, threeByte;
  for (int i = 0; i < 150; ++i) twoByte += "\xC3\xA9";         // U+00E9
  for (int i = 0; i < 100; ++i) threeByte += "a\xE3\x81\x82";  // 'a' U+3042
  const std::string utf8 =
      make("u.flac", "flac16", {{"title", twoByte}, {"artist", threeByte}, {"album", threeByte}});
  AudioId3 multi(utf8.c_str());
  // 255 bytes would hold 127 characters and the first byte of the next, so the cut moves back to
  // 127 x 2 = 254.
  EXPECT_EQ(tagOf(multi, METADATA_KEY_TITLE), twoByte.substr(0, 254));
  // 63 groups of four bytes make 252 and the next letter makes 253. The two bytes left up to 255
  // cannot hold the three-byte character, so the text ends after the letter.
  EXPECT_EQ(tagOf(multi, METADATA_KEY_ARTIST), threeByte.substr(0, 253));
  EXPECT_EQ(tagOf(multi, METADATA_KEY_ALBUM), threeByte.substr(0, 253));
}

TEST_F(AudioId3Test, ContainerTagsAreFoundAfterTheStreamAndUpperCaseKeysMatch) {
  // MP3 carries its ID3 tags in the container only; FLAC reports upper-case keys.
  const std::string mp3 = make("c.mp3", "mp3", {{"artist", "Container"}});
  const std::string flac = make("c.flac", "flac16", {{"ARTIST", "Upper"}});
  // FFmpeg attaches Ogg comments to the stream, so this file exercises the stream lookup and the
  // MP3 the container lookup.
  const std::string ogg = make("c.ogg", "ogg", {{"artist", "Stream"}});
  AudioId3 a(mp3.c_str());
  AudioId3 b(flac.c_str());
  AudioId3 c(ogg.c_str());
  EXPECT_EQ(tagOf(a, METADATA_KEY_ARTIST), "Container");
  EXPECT_EQ(tagOf(b, METADATA_KEY_ARTIST), "Upper");
  EXPECT_EQ(tagOf(c, METADATA_KEY_ARTIST), "Stream");
}

TEST_F(AudioId3Test, InvalidKeysAndBuffersAreRefused) {
  const std::string path = make("k.mp3", "mp3", {{"title", "T"}});
  AudioId3 reader(path.c_str());
  test::LogCapture log;
  // The preset text shows that a refused key leaves the caller's buffer untouched.
  char value[1024] = "keep";
  EXPECT_EQ(reader.GetTags(10, value), 0);
  EXPECT_EQ(reader.GetTags(-1, value), 0);
  EXPECT_STREQ(value, "keep");
  EXPECT_EQ(reader.GetTags(METADATA_KEY_TITLE, nullptr), 0);
  EXPECT_TRUE(log.contains("invalid id3_key"));
  EXPECT_TRUE(log.contains("invalid value || length!"));
}

// Files that cannot be opened or probed give a reader without tags or parameters.
TEST_F(AudioId3Test, BadFilesGiveAnEmptyReader) {
  const std::string good = hostPath("/mnt/firstsd/good.flac");
  ASSERT_TRUE(corpus::makeFormat(good, "flac16", 1.0, {{"title", "x"}}));
  writeFile("/mnt/firstsd/zero.mp3", "");
  writeFile("/mnt/firstsd/text.mp3", std::string(5000, 'k'));
  // A FLAC file opens with a 4-byte marker, a 4-byte block header and 34 bytes of stream
  // information, 42 in all. Thirty bytes therefore end inside the first block.
  writeFile("/mnt/firstsd/cut.flac", corpus::readFile(good).substr(0, 30));
  // A sparse file of 6 GiB takes almost no disk space yet reads as zeros for its whole length. The
  // shift needs the long long operand because the size does not fit in 32 bits.
  ASSERT_TRUE(corpus::makeSparse(hostPath("/mnt/firstsd/huge.mp3"), 6LL << 30));
  test::LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  for (const char* path :
       {"/mnt/firstsd/zero.mp3", "/mnt/firstsd/text.mp3", "/mnt/firstsd/cut.flac",
        "/mnt/firstsd/huge.mp3", "/mnt/firstsd/missing.mp3"}) {
    AudioId3 reader(path);
    char value[1024] = {};
    EXPECT_EQ(reader.GetTags(METADATA_KEY_TITLE, value), 0) << path;
    EXPECT_EQ(reader.GetTags(METADATA_KEY_DURATION, value), 0) << path;
    EXPECT_EQ(reader.PicValid(), -1) << path;
    EXPECT_EQ(reader.bitDepth, 0) << path;
  }
  // Bounds the time for all five files together, so a probe that read through the huge file would
  // show up here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(log.contains("Cannot open file /mnt/firstsd/missing.mp3"));
}

// A header can declare any block size to the demuxer (a fuzzed M4A asked for 538 MB in one
// block); once the tag reader has set FFmpeg up, a block that size is refused while the
// largest legitimate one, a 4096 x 4096 picture's frame, is still given.
TEST_F(AudioId3Test, FfmpegRefusesTheBlocksOnlyABrokenHeaderAsksFor) {
  // Constructing the reader, even with a null path, is what sets the allocation limit. It has to
  // come before the first av_malloc, or this test would depend on an earlier one having done it.
  const ID3INFO none(nullptr);
  void* const huge = av_malloc(size_t{538} << 20);
  EXPECT_EQ(huge, nullptr);
  av_free(huge);
  // 4096 x 4096 pixels of 4 bytes are 67108864 bytes, or 64 MiB, which has to stay below the
  // limit.
  void* const frame = av_malloc(size_t{4096} * 4096 * 4);
  EXPECT_NE(frame, nullptr);
  av_free(frame);
}

// Without a container duration the length comes only from a duration tag, if any.
TEST_F(AudioId3Test, FileWithoutContainerDurationReportsNoneOrItsDurationTag) {
  ASSERT_TRUE(corpus::makeFlacWithoutLength(hostPath("/mnt/firstsd/nodur.flac"), {{"title", "x"}}));
  ASSERT_TRUE(
      corpus::makeFlacWithoutLength(hostPath("/mnt/firstsd/tagged.flac"), {{"duration", "4321"}}));
  AudioId3 plain("/mnt/firstsd/nodur.flac");
  char value[1024] = {};
  // Without either source the key is refused and the zeroed buffer stays empty, rather than
  // receiving the text "0".
  EXPECT_EQ(plain.GetTags(METADATA_KEY_DURATION, value), 0);
  EXPECT_STREQ(value, "");
  AudioId3 tagged("/mnt/firstsd/tagged.flac");
  EXPECT_EQ(tagOf(tagged, METADATA_KEY_DURATION), "4321");
}

struct CoverCase {
  const char* mime;
  // Length of the picture in the tag after padding, not the size of the encoded image.
  size_t bytes;
  // The PicValid result: 1 for JPEG, 3 for PNG, 0 for GIF and -1 when no cover is handed out.
  int expected;
};

class AudioId3CoverTest : public AudioId3Test, public ::testing::WithParamInterface<CoverCase> {};

// Covers up to 1,000,000 bytes of a known type are handed out; larger ones are not.
TEST_P(AudioId3CoverTest, CoverTypeAndSizeLimit) {
  const CoverCase& c = GetParam();
  const std::string ext = std::string(c.mime) == "image/gif"   ? "gif"
                          : std::string(c.mime) == "image/png" ? "png"
                                                               : "jpg";
  const std::string picturePath = hostPath("/tmp/cover." + ext);
  ASSERT_TRUE(corpus::makePicture(picturePath, 64, 64, "yellow"));
  std::string picture = corpus::readFile(picturePath);
  // Keeps the subtraction below from wrapping around, since both sizes are unsigned.
  ASSERT_LE(picture.size(), c.bytes);
  picture.append(c.bytes - picture.size(), '\0');  // decoders ignore bytes after the image
  writeFile("/mnt/firstsd/cover.mp3",
            corpus::id3v2Tag({{"TIT2", "Covered"}}, c.mime, picture) + corpus::rawMp3Frames(0.5));
  AudioId3 reader("/mnt/firstsd/cover.mp3");
  EXPECT_EQ(tagOf(reader, METADATA_KEY_TITLE), "Covered");
  EXPECT_EQ(reader.PicValid(), c.expected);
  // GIF has the code 0, so zero counts as a valid cover and the test must not be for a positive
  // value.
  if (c.expected >= 0) {
    ASSERT_EQ(reader.piclength, static_cast<int>(c.bytes));
    EXPECT_EQ(std::memcmp(reader.picdata, picture.data(), 16), 0);
  } else {
    // A refused cover leaves no pointer behind, while the title from the same tag was still read
    // above.
    EXPECT_EQ(reader.picdata, nullptr);
  }
}

// The two JPEG cases sit on either side of the limit: 1000000 bytes pass and one more byte does
// not.
INSTANTIATE_TEST_SUITE_P(Covers, AudioId3CoverTest,
                         ::testing::Values(CoverCase{"image/jpeg", 1000000, 1},
                                           CoverCase{"image/jpeg", 1000001, -1},
                                           CoverCase{"image/png", 5000, 3},
                                           CoverCase{"image/gif", 5000, 0}));

// Here ffmpeg writes the tag, so the picture is also checked in a layout that the corpus's own tag
// builder did not produce.
TEST_F(AudioId3Test, EmbeddedCoverMadeByFfmpegIsFound) {
  ASSERT_TRUE(corpus::makePicture(hostPath("/tmp/c.jpg"), 50, 50));
  ASSERT_TRUE(corpus::makeMp3WithCover(hostPath("/mnt/firstsd/e.mp3"), hostPath("/tmp/c.jpg")));
  AudioId3 reader("/mnt/firstsd/e.mp3");
  EXPECT_EQ(reader.PicValid(), 1);
  EXPECT_GT(reader.piclength, 100);
}

}  // namespace
}  // namespace zelio
