// ReplayGain: tag values read strictly, the gain each mode chooses, and what it does to the
// samples, by capture: every format's tags as the ffmpeg tool writes them (and an iTunes
// freeform atom written here), clipping prevention, album and track modes, the
// pre-amplification, a gapless successor with a gain of its own, and unusable tags.
#include "ReplayGain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AudioMeasure.h"
#include "DeviceRootFixture.h"
#include "EngineTestSupport.h"
#include "LogCapture.h"

namespace omxal::test {
namespace {

using zelio::test::LogCapture;
using zelio::test::Pcm;
using zelio::test::readCapture;
using zelio::test::samplesOf;
using zelio::test::TempDir;

// Runs each text through all three parsers, so a row also says which of them must refuse it:
// "-6.00 dB" is a gain, but neither a peak (no unit belongs there) nor an R128 value (not an
// integer).
TEST(ReplayGainTagsTest, ValuesAreReadStrictly) {
  struct Case {
    const char* text;
    // An empty optional means the parser must refuse the text, which is not the same as reading it
    // as 0: "0" is a valid gain of 0 dB and an R128 gain of +5 dB.
    std::optional<double> gain, peak, r128;
  };
  const std::optional<double> none;
  // R128 values are integers in 1/256 dB, with 5 dB added to move them to ReplayGain's reference
  // level: -2816 / 256 = -11, and -11 + 5 = -6 dB.
  const std::vector<Case> cases = {
      {"-6.00 dB", -6.0, none, none},
      {"+3.5 dB", 3.5, none, none},
      {" -6.00dB ", -6.0, none, none},
      {"\xE2\x88\x92"
       "6.00 dB",
       -6.0, none, none},                // U+2212 MINUS SIGN
      {"2", 2.0, 2.0, 5.0 + 2.0 / 256},  // R128: 2/256 dB + 5
      {"6 DB", 6.0, none, none},
      {"0.988831", 0.988831, 0.988831, none},
      {".5 dB", 0.5, none, none},
      {"-64 dB", -64.0, none, none},
      {"-512", none, none, 3.0},
      {"-2816", none, none, -6.0},
      {"0", 0.0, 0.0, 5.0},
      // Malformed.
      {"", none, none, none},
      {"dB", none, none, none},
      {"loud", none, none, none},
      {"-6.00 dB extra", none, none, none},
      {"-6,00 dB", none, none, none},
      {"--6 dB", none, none, none},
      {"6. dB", none, none, none},
      {"1e1 dB", none, none, none},
      {"nan", none, none, none},
      {"inf dB", none, none, none},
      {"-6.00 dBFS", none, none, none},
      {"1.5", 1.5, 1.5, none},  // not an integer: no R128 gain
      // Absurd: beyond 64 dB (an R128 gain beyond 16 bits too).
      {"-64.01 dB", none, none, none},
      {"+99 dB", none, none, none},
      {"40000", none, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // Optionals are compared exactly, without a tolerance. The R128 expectations allow this
    // because divisions by 256 have no rounding error in a double.
    EXPECT_EQ(parseGainDb(c.text), c.gain);
    EXPECT_EQ(parsePeak(c.text), c.peak);
    EXPECT_EQ(parseR128Db(c.text), c.r128);
  }
  EXPECT_EQ(parseR128Db("-17665"), std::nullopt);  // -69.0 + 5 = -64.004 dB
  // The last value inside the range: -17664 / 256 = -69, plus 5 is -64 dB. The range is thus
  // checked after the 5 dB are added, not on the raw number. A refusal becomes 0 here and fails
  // the comparison.
  EXPECT_NEAR(parseR128Db("-17664").value_or(0), -64.0, 1e-9);
  // 64 dB as a factor is 10^(64/20), about 1584.9, so 1585 is the first whole number past it.
  EXPECT_EQ(parsePeak("1585"), std::nullopt);  // above +64 dB of full scale
}

// Checks the choice of gain by itself, without a player or audio: trackGain takes the tags and the
// settings and returns the gain in dB together with the factor for the samples.
TEST(ReplayGainTagsTest, TheModeChoosesTheGainAndThePeakLimitsIt) {
  struct Case {
    const char* name;
    GainTags tags;
    GainSettings settings;
    double db;
  };
  // The values stand in the order track gain, track peak, album gain, album peak. All four differ,
  // so a mix-up of track and album shows in the result.
  const GainTags both{-6.0, 0.5, -3.0, 0.9};
  const GainTags trackOnly{-6.0, 0.5, std::nullopt, std::nullopt};
  const GainTags albumOnly{std::nullopt, std::nullopt, -3.0, 0.9};
  // A peak of 1.0 already reaches full scale, so with prevention on any positive gain is cut to 0
  // dB.
  const GainTags loud{3.0, 1.0, std::nullopt, std::nullopt};
  // Peak 0.5 leaves room for a factor of 1 / 0.5 = 2, about 6.02 dB. The album's 9 dB is cut to
  // that, while the track's 1 dB passes untouched.
  const GainTags loudAlbum{1.0, 0.5, 9.0, 0.5};
  const GainTags none;
  // The tagged rows carry a pre-amp of 4 dB on purpose of showing that it is not added: "track"
  // must give -6 dB, not -2 dB. It takes effect only where neither a track nor an album gain
  // exists.
  const std::vector<Case> cases = {
      {"off", both, {XA_REPLAYGAIN_OFF, 4.0, true}, 0.0},
      {"track", both, {XA_REPLAYGAIN_TRACK, 4.0, true}, -6.0},
      {"album", both, {XA_REPLAYGAIN_ALBUM, 4.0, true}, -3.0},
      {"album falls back to track", trackOnly, {XA_REPLAYGAIN_ALBUM, 4.0, true}, -6.0},
      {"track falls back to album", albumOnly, {XA_REPLAYGAIN_TRACK, 4.0, true}, -3.0},
      {"pre-amp without tags", none, {XA_REPLAYGAIN_TRACK, 4.0, true}, 4.0},
      {"pre-amp without tags, album", none, {XA_REPLAYGAIN_ALBUM, -2.5, true}, -2.5},
      {"peak 1.0 stops +3 dB", loud, {XA_REPLAYGAIN_TRACK, 0, true}, 0.0},
      {"clipping allowed", loud, {XA_REPLAYGAIN_TRACK, 0, false}, 3.0},
      {"album peak limits album gain",
       loudAlbum,
       {XA_REPLAYGAIN_ALBUM, 0, true},
       20 * std::log10(2.0)},
      {"track gain under its peak", loudAlbum, {XA_REPLAYGAIN_TRACK, 0, true}, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AppliedGain applied = trackGain(c.tags, c.settings);
    EXPECT_NEAR(applied.db, c.db, 1e-9);
    // The factor is for amplitudes, hence the division by 20: -6 dB gives about 0.501.
    EXPECT_NEAR(applied.factor, std::pow(10.0, c.db / 20), 1e-12);
  }
  // No change at 0 dB: exactly 1, so the output stage leaves the samples alone.
  EXPECT_EQ(trackGain(loud, {XA_REPLAYGAIN_TRACK, 0, true}).factor, 1.0);
  EXPECT_EQ(trackGain(both, {XA_REPLAYGAIN_OFF, 0, true}).factor, 1.0);
}

// Appends an iTunes freeform atom ("----" with mean com.apple.iTunes, name and a UTF-8 data
// atom) to the item list of an M4A file the ffmpeg tool wrote with a title (so it has
// moov/udta/meta/ilst) and its media data before the movie atom (so no offset moves).
bool addFreeformAtom(const std::string& path, const std::string& name, const std::string& value) {
  // The whole file is edited in memory and written back only at the end, so an early return leaves
  // it as it was.
  std::vector<uint8_t> b = readBytes(path);
  // Reads a big-endian number from the buffer as it is at the time of the call, so sizes changed
  // later are seen. The four bytes must lie inside the buffer.
  auto be32 = [&](size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
  };
  // Overwrites four bytes that must already exist; it does not grow the vector.
  auto put32 = [](std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  // Walks the sibling atoms between two offsets by their size fields, each of which counts its own
  // 8-byte header. A size under 8 ends the walk: it would otherwise stand still on 0, and MP4
  // gives 0 and 1 special meanings that are not handled here.
  auto find = [&](size_t from, size_t end, const char* type) -> std::optional<size_t> {
    for (size_t at = from; at + 8 <= end && be32(at) >= 8; at += be32(at)) {
      if (std::equal(type, type + 4, b.begin() + static_cast<std::ptrdiff_t>(at) + 4)) return at;
    }
    return std::nullopt;
  };
  // Offsets of the four nested atoms, outermost first. They are kept because each one's size field
  // has to grow with the new content.
  std::vector<size_t> path4;
  const char* types[] = {"moov", "udta", "meta", "ilst"};
  // The range to search, narrowed to the content of the atom just found before the next type is
  // looked for.
  size_t from = 0, end = b.size();
  for (const char* type : types) {
    const std::optional<size_t> at = find(from, end, type);
    if (!at) return false;
    path4.push_back(*at);
    from = *at + (std::string(type) == "meta" ? 12 : 8);  // meta has version and flags
    // Counted from the start of the atom, not from its content, since the size includes the
    // header.
    end = *at + be32(*at);
  }
  // Puts the 8-byte header before a payload and counts it in the size: the "mean" payload is 4 +
  // 16 bytes, so its size field says 28.
  auto atom = [&](const char* type, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> a(8);
    put32(a, 0, static_cast<uint32_t>(8 + payload.size()));
    std::copy(type, type + 4, a.begin() + 4);
    a.insert(a.end(), payload.begin(), payload.end());
    return a;
  };
  auto text = [](std::vector<uint8_t> head, const std::string& s) {
    head.insert(head.end(), s.begin(), s.end());
    return head;
  };
  // "mean" and "name" begin with four bytes of version and flags. "data" begins with a type, where
  // 1 stands for UTF-8 text, and four bytes of locale.
  std::vector<uint8_t> inner = atom("mean", text({0, 0, 0, 0}, "com.apple.iTunes"));
  const std::vector<uint8_t> n = atom("name", text({0, 0, 0, 0}, name));
  const std::vector<uint8_t> d = atom("data", text({0, 0, 0, 1, 0, 0, 0, 0}, value));
  inner.insert(inner.end(), n.begin(), n.end());
  inner.insert(inner.end(), d.begin(), d.end());
  const std::vector<uint8_t> freeform = atom("----", inner);
  const size_t ilst = path4.back();
  // The new atom goes right behind the last item of the list. All four enclosing atoms start
  // before this point, so the offsets in path4 remain valid after the insertion.
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(ilst + be32(ilst)), freeform.begin(),
           freeform.end());
  // An enclosing atom whose size stayed the same would end before the new item, and a reader would
  // miss it or take it for a sibling.
  for (size_t at : path4) put32(b, at, be32(at) + static_cast<uint32_t>(freeform.size()));
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return true;
}

// Sets the output gain of an Ogg Opus file's header (its first page) to `q78` (1/256 dB)
// and the page's checksum to match.
bool setOpusHeaderGain(const std::string& path, int16_t q78) {
  std::vector<uint8_t> b = readBytes(path);
  // An Ogg page header has 27 fixed bytes, the last of which is the number of entries in the
  // segment table that follows.
  if (b.size() < 27 || !std::equal(b.begin(), b.begin() + 4, "OggS")) return false;
  const size_t segments = b[26];
  size_t page = 27 + segments;
  // The page length is the fixed header, the segment table and the sum of the table's entries.
  // With one 19-byte segment that is 27 + 1 + 19 = 47, and the packet starts at 28.
  for (size_t i = 0; i < segments; ++i) page += b[27 + i];
  const size_t head = 27 + segments;
  // 19 bytes is the shortest OpusHead packet. With that many present, the gain field at 16 and 17
  // lies within the page.
  if (page > b.size() || page < head + 19 ||
      !std::equal(b.begin() + head, b.begin() + head + 8, "OpusHead")) {
    return false;
  }
  // The gain is a signed 16-bit number, low byte first: -6 dB is -1536, or 0xFA00, stored as 00
  // FA.
  b[head + 16] = static_cast<uint8_t>(q78 & 0xFF);
  b[head + 17] = static_cast<uint8_t>((q78 >> 8) & 0xFF);
  // The checksum is defined over the page with its own field set to zero, so the field is cleared
  // after the gain is written and before the sum is taken.
  std::fill(b.begin() + 22, b.begin() + 26, 0);
  uint32_t crc = 0;  // Ogg's CRC-32: polynomial 0x04c11db7, not reflected, no final xor
  // Only the first page is summed, header included, since each Ogg page carries its own checksum
  // and the others have not changed.
  for (size_t i = 0; i < page; ++i) {
    crc ^= static_cast<uint32_t>(b[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  // The checksum is stored low byte first, unlike the order in which the loop above shifts bytes
  // in.
  for (int i = 0; i < 4; ++i) b[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return true;
}

// An APEv2 tag of text items: a header when `header` is set (then the flags say so), the
// items (value size, flags, key, NUL, value), the footer. `count` and `size` overwrite the
// true item count and tag size (items and footer) when set.
struct ApeTag {
  std::vector<std::pair<std::string, std::string>> items = {};
  bool header = true;
  // Left empty, these follow from the items. Set, they are written as given even if they
  // contradict the items, which is how the malformed tags are made.
  std::optional<uint32_t> count = std::nullopt, size = std::nullopt;
  uint32_t version = 2000;
};
// Returns the bytes of the tag. Header and footer share one layout of 32 bytes and differ in a
// single flag.
std::string apeTag(const ApeTag& tag) {
  auto le32 = [](uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * i));
    return out;
  };
  std::string items;
  for (const auto& [key, value] : tag.items) {
    // The size field counts the value alone, without the key and its NUL. Flags of 0 mark the
    // value as UTF-8 text.
    items += le32(static_cast<uint32_t>(value.size())) + le32(0) + key + '\0' + value;
  }
  // The footer counts towards the size but the header does not. One REPLAYGAIN_TRACK_GAIN item of
  // "-6.00 dB" takes 4 + 4 + 21 + 1 + 8 = 38 bytes, so the size is 70, while a tag with a header
  // is 102 bytes long.
  const uint32_t size = tag.size.value_or(static_cast<uint32_t>(items.size() + 32));
  const uint32_t count = tag.count.value_or(static_cast<uint32_t>(tag.items.size()));
  auto frame = [&](bool isHeader) {
    // Bit 31 says that the tag has a header and is set in both frames; bit 29 says that this frame
    // is the header.
    const uint32_t flags = (tag.header ? 1u << 31 : 0) | (isHeader ? 1u << 29 : 0);
    return "APETAGEX" + le32(tag.version) + le32(size) + le32(count) + le32(flags) +
           std::string(8, '\0');
  };
  return (tag.header ? frame(true) : "") + items + frame(false);
}

// Puts `tag` at the end of the file at `path`, before its ID3v1 tag if it has one.
void appendApeTag(const std::string& path, const std::string& tag) {
  std::vector<uint8_t> b = readBytes(path);
  size_t at = b.size();
  // An ID3v1 tag is the last 128 bytes of a file and starts with "TAG". It must remain last to be
  // found, so the APE tag goes in front of it.
  if (b.size() >= 128 && std::equal(b.end() - 128, b.end() - 125, "TAG")) at -= 128;
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), tag.begin(), tag.end());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The ReplayGain settings for one playback. The defaults, written Mode{}, are track mode, no
// pre-amplification and clipping prevention on.
struct Mode {
  int mode = XA_REPLAYGAIN_TRACK;
  // In hundredths of a dB: -400 is -4.00 dB.
  XAmillibel preamp = 0;
  bool preventClipping = true;
};

// Makes tagged tones with the ffmpeg tool, plays them through a real player into WAV captures and
// leaves the comparison to the tests. Most tests play the same file with ReplayGain off as the
// reference, so that what a lossy codec does to the tone cancels out and the gain remains. Files
// and captures of a test share one directory, so tone names must differ within a test.
class ReplayGainTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return mDir.path() + "/" + name; }

  // A stereo tone of `amplitude` (1 s at 44.1 kHz; 16-bit FLAC unless `options` say otherwise)
  // with the tags given as ffmpeg -metadata options.
  std::string tone(const std::string& name, double amplitude, std::vector<std::string> tags,
                   std::vector<std::string> options = {"-sample_fmt", "s16"}) {
    const std::string path = file(name);
    // The two expressions divided by "|" are the left and right channels. Their frequencies
    // differ, so swapped channels would not compare as equal.
    std::vector<std::string> args = {"ffmpeg",
                                     "-nostdin",
                                     "-hide_banner",
                                     "-loglevel",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "aevalsrc=" + std::to_string(amplitude) + "*sin(2*PI*440*t)|" +
                                         std::to_string(amplitude) +
                                         "*sin(2*PI*660*t):s=44100:d=1"};
    // ffmpeg applies options to the next file on its command line, so the encoder options and tags
    // must come after the input and before the output path.
    args.insert(args.end(), options.begin(), options.end());
    for (const std::string& tag : tags) {
      args.push_back("-metadata");
      args.push_back(tag);
    }
    args.push_back(path);
    // A failed run is recorded but does not stop the test here, and the path is returned all the
    // same.
    EXPECT_EQ(runProgram(args), 0) << path;
    return path;
  }

  // Plays `path` to a capture file with ReplayGain set as `mode` asks.
  Pcm play(const std::string& path, const Mode& mode, XAReplayGain* reported = nullptr) {
    // Numbered, so that a second playback in the same test does not overwrite the first capture.
    const std::string out = file("capture" + std::to_string(mCaptures++) + ".wav");
    SinkEnvironment env("capture:" + out, "unpaced");
    {
      TestPlayer p(path);
      // The settings are made before realize, so the gain holds from the first sample and no glide
      // from another level enters the capture.
      configure(*p.player(), mode);
      EXPECT_EQ(p.realize(), XA_RESULT_SUCCESS);
      if (reported) {
        // Read once the player is realized, when the track's tags are known, and before playback
        // starts.
        EXPECT_EQ(p.player()->getReplayGain(reported), XA_RESULT_SUCCESS);
      }
      p.play();
      EXPECT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
    }
    // The player and its events are gone by now, as the block above has ended; the capture is not
    // read while a player may still write to it.
    return readCapture(out);
  }
  static void configure(PlayerInterface& p, const Mode& mode) {
    EXPECT_EQ(p.setReplayGainMode(mode.mode), XA_RESULT_SUCCESS);
    EXPECT_EQ(p.setReplayGainPreamp(mode.preamp), XA_RESULT_SUCCESS);
    EXPECT_EQ(
        p.setReplayGainClipPrevention(mode.preventClipping ? XA_BOOLEAN_TRUE : XA_BOOLEAN_FALSE),
        XA_RESULT_SUCCESS);
  }
  // The reference for a comparison: the same file through the same player, with the gain off.
  Pcm off(const std::string& path) { return play(path, Mode{XA_REPLAYGAIN_OFF}); }

  TempDir mDir;
  int mCaptures = 0;
};

// The level of `got` against `ref` in dB (the same number of samples).
double levelDb(const Pcm& got, const Pcm& ref) {
  EXPECT_EQ(got.samples.size(), ref.samples.size());
  // Sums of squares, so the result compares power over the whole capture, both channels together.
  double g = 0, r = 0;
  for (size_t i = 0; i < std::min(got.samples.size(), ref.samples.size()); ++i) {
    g += static_cast<double>(got.samples[i]) * got.samples[i];
    r += static_cast<double>(ref.samples[i]) * ref.samples[i];
  }
  // The factor is 10 and not 20 because the sums are squares already. The lower bound of 1 keeps a
  // silent reference from dividing by zero.
  return 10 * std::log10(g / std::max(r, 1.0));
}

int32_t peakOf(const Pcm& pcm) {
  // Magnitudes are taken in 64 bits. A 16-bit sample at the negative end counts as 32768, one more
  // than the positive end can reach.
  int64_t peak = 0;
  for (int32_t s : pcm.samples) peak = std::max<int64_t>(peak, std::llabs(s));
  return static_cast<int32_t>(peak);
}

// How far `got` is from `ref` times `factor`, in steps at most: within the dither (16 bits: a
// step and a half) or a rounding (32 bits), every sample has the gain and none was clipped.
double largestError(const std::vector<int32_t>& got, const std::vector<int32_t>& ref,
                    double factor) {
  // Captures of different lengths give an error far beyond each tolerance in use, so a lost or
  // added sample fails the caller's check.
  double worst = got.size() == ref.size() ? 0 : 1e9;
  for (size_t i = 0; i < std::min(got.size(), ref.size()); ++i) {
    worst = std::max(worst, std::fabs(got[i] - ref[i] * factor));
  }
  return worst;
}

// Expects the same -6 dB from each container and tag format. Where a file carries two gains, the
// one that must lose is +2 dB, so reading the wrong tag is off by 8 dB.
TEST_F(ReplayGainTest, EachFormatsTagsSetTheLevel) {
  struct Format {
    const char* name;
    const char* file;
    std::vector<std::string> options;
    std::vector<std::string> tags;
    bool freeform = false;           // M4A: the tag goes in as an iTunes freeform atom
    std::optional<ApeTag> ape = {};  // MP3: an APE tag written at the end
  };
  const std::string g = "REPLAYGAIN_TRACK_GAIN=-6.00 dB";
  const std::vector<std::string> mp3 = {"-c:a", "libmp3lame"};
  // Without an ID3v2 tag the APE tag appended later is the only place the gain can come from.
  const std::vector<std::string> mp3Bare = {"-c:a", "libmp3lame", "-write_id3v2", "0"};
  // The ID3v1 tag at the end makes appendApeTag insert before it, so the reader has to look past
  // those 128 bytes for the footer.
  const std::vector<std::string> mp3Id3v1 = {"-c:a", "libmp3lame", "-write_id3v1", "1"};
  // The peak would allow a factor of 2, so it does not limit a gain of -6 dB.
  const ApeTag apeTrack{
      .items = {{"REPLAYGAIN_TRACK_GAIN", "-6.00 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0.5"}}};
  const std::vector<Format> formats = {
      {"FLAC Vorbis comment", "t.flac", {"-sample_fmt", "s16"}, {g}},
      {"FLAC 24-bit", "t24.flac", {"-sample_fmt", "s32", "-bits_per_raw_sample", "24"}, {g}},
      {"Ogg Vorbis comment", "t.ogg", {"-c:a", "libvorbis"}, {g}},
      {"Opus R128 (-11 dB + 5)",
       "r128.opus",
       {"-c:a", "libopus", "-ar", "48000"},
       {"R128_TRACK_GAIN=-2816"}},
      {"Opus R128 before REPLAYGAIN_*",
       "both.opus",
       {"-c:a", "libopus", "-ar", "48000"},
       {"R128_TRACK_GAIN=-2816", "REPLAYGAIN_TRACK_GAIN=+2.00 dB"}},
      {"Opus REPLAYGAIN_* fall-back", "rg.opus", {"-c:a", "libopus", "-ar", "48000"}, {g}},
      {"MP3 ID3v2 TXXX", "t.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "3"}, {g}},
      {"MP3 ID3v2.4 TXXX, lower case",
       "l.mp3",
       {"-c:a", "libmp3lame"},
       {"replaygain_track_gain=-6.00 dB"}},
      {"M4A iTunes freeform", "t.m4a", {"-c:a", "aac"}, {"title=t"}, true},
      {"WavPack APE tag", "t.wv", {}, {g}},
      {"MP3 APEv2, no ID3 tag", "ape.mp3", mp3Bare, {}, false, apeTrack},
      {"MP3 APEv2 after an ID3v2 tag", "ape-id3.mp3", mp3, {"title=t"}, false, apeTrack},
      {"MP3 APEv2 without a header, before ID3v1",
       "ape-v1.mp3",
       mp3Id3v1,
       {"title=t"},
       false,
       ApeTag{.items = {{"Title", "t"}, {"replaygain_track_gain", "-6.00 dB"}}, .header = false}},
      {"MP3 APEv2 album gain only, lower case",
       "ape-album.mp3",
       mp3Bare,
       {},
       false,
       ApeTag{.items = {{"replaygain_album_gain", "-6.00 dB"}, {"replaygain_album_peak", "0.5"}}}},
      {"MP3 ID3v2 TXXX before APEv2",
       "both.mp3",
       mp3,
       {g},
       false,
       ApeTag{.items = {{"REPLAYGAIN_TRACK_GAIN", "+2.00 dB"}}}},
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(f.name);
    const std::string path = tone(f.file, 0.5, f.tags, f.options);
    if (f.freeform) {
      ASSERT_TRUE(addFreeformAtom(path, "replaygain_track_gain", "-6.00 dB"));
    }
    // Added after ffmpeg has written the file, since the tag has to be at its end.
    if (f.ape) appendApeTag(path, apeTag(*f.ape));
    const Pcm flat = off(path);
    const Pcm gained = play(path, Mode{});
    // One second is 44100 or 48000 frames. The bound leaves room for codec padding but catches an
    // empty or cut capture, on which the level would mean nothing.
    ASSERT_GT(flat.frames(), 40000);
    EXPECT_NEAR(levelDb(gained, flat), -6.0, 0.01);
    const double step = flat.bits == 16 ? 1.5 : 2.0;
    // The level alone is an average; this also bounds the error of each single sample.
    EXPECT_LE(largestError(gained.samples, flat.samples, std::pow(10.0, -6.0 / 20)), step);
  }
}

// The header's output gain is the decoder's (FFmpeg applies it); R128_TRACK_GAIN comes on top
// of it, once.
TEST_F(ReplayGainTest, OpusR128GainsComeOnTopOfTheHeadersOutputGain) {
  const std::vector<std::string> opus = {"-c:a", "libopus", "-ar", "48000"};
  // -2048 / 256 = -8, plus 5 is -3 dB.
  const std::string plain = tone("plain.opus", 0.5, {"R128_TRACK_GAIN=-2048"}, opus);
  const std::string lowered = tone("lowered.opus", 0.5, {"R128_TRACK_GAIN=-2048"}, opus);
  // Lowers the header of the second file by 6 dB; source, encoder options and tag are the same in
  // both.
  ASSERT_TRUE(setOpusHeaderGain(lowered, -6 * 256));
  const Pcm reference = off(plain);
  // With ReplayGain off the header's gain is still applied, since it is part of decoding.
  EXPECT_NEAR(levelDb(off(lowered), reference), -6.0, 0.01);
  XAReplayGain reported{};
  // -6 dB from the header and -3 dB from the tag make -9 dB. A header gain counted twice would
  // give -15 dB.
  EXPECT_NEAR(levelDb(play(lowered, Mode{}, &reported), reference), -6.0 - 3.0, 0.01);
  EXPECT_EQ(reported.trackGain, -300);  // -8 dB at -23 LUFS: -3 dB at ReplayGain's -18
}

// The equaliser takes the gain in with its own pre-gain: the same shape, lower.
TEST_F(ReplayGainTest, TheGainComesBeforeTheEqualiser) {
  const std::string path = tone("eq.flac", 0.5, {"REPLAYGAIN_TRACK_GAIN=-6.00 dB"});
  auto eqOn = [](PlayerInterface& p) {
    p.enableEqualizer(XA_BOOLEAN_TRUE);
    p.setBandLevel(5, 6);
  };
  const std::string a = file("eq-off.wav"), b = file("eq-track.wav");
  // Both runs have the same equaliser settings and differ only in the mode, so the equaliser's own
  // effect cancels out in the comparison.
  for (const auto& [out, mode] : {std::pair{a, XA_REPLAYGAIN_OFF}, {b, XA_REPLAYGAIN_TRACK}}) {
    SinkEnvironment env("capture:" + out, "unpaced");
    TestPlayer p(path);
    eqOn(*p.player());
    configure(*p.player(), Mode{mode});
    ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
    p.play();
    ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
  }
  EXPECT_NEAR(levelDb(readCapture(b), readCapture(a)), -6.0, 0.01);
}

// Compares with the samples of an independent decoder, not with another run of the player, so a
// change that affected all playback alike would show too.
TEST_F(ReplayGainTest, OffIsBitExactAndZeroDecibelsChangesNothing) {
  const std::string tagged = tone("tagged.flac", 0.5, {"REPLAYGAIN_TRACK_GAIN=-6.00 dB"});
  const std::string zero = tone("zero.flac", 0.5, {"REPLAYGAIN_TRACK_GAIN=0.00 dB"});
  const std::vector<int32_t> want = samplesOf(decodeWithTool(tagged, file("t.raw")), 0, 16);
  EXPECT_TRUE(off(tagged).samples == want);
  const std::vector<int32_t> wantZero = samplesOf(decodeWithTool(zero, file("z.raw")), 0, 16);
  // A gain of 0 dB is a factor of exactly 1. Even a dither of one step would break this equality.
  EXPECT_TRUE(play(zero, Mode{}).samples == wantZero);
  // The file has no album gain, so this reaches the same 0 dB through the fall-back to the track.
  EXPECT_TRUE(play(zero, Mode{XA_REPLAYGAIN_ALBUM}).samples == wantZero);
}

// The peak comes from the tag, not from the audio: a gain may raise the level by at most 1 / peak.
TEST_F(ReplayGainTest, ClippingPreventionLowersTheGainByWhatThePeakAllows) {
  struct Case {
    const char* name;
    double amplitude;
    std::vector<std::string> tags;
    bool prevent;
    double wantDb;   // against the samples as decoded
    bool saturates;  // loud samples are held at full scale
  };
  // In the second case +9 dB would be a factor of 2.8 and take the 0.5 tone to 1.4 times full
  // scale. The peak tag allows a factor of 2, about 6.02 dB, which just reaches it.
  const std::vector<Case> cases = {
      {"peak 1.0, +3 dB: no room",
       0.99,
       {"REPLAYGAIN_TRACK_GAIN=+3.00 dB", "REPLAYGAIN_TRACK_PEAK=1.000000"},
       true,
       0.0,
       false},
      {"peak 0.5, +9 dB: up to full scale",
       0.5,
       {"REPLAYGAIN_TRACK_GAIN=+9.00 dB", "REPLAYGAIN_TRACK_PEAK=0.500000"},
       true,
       20 * std::log10(2.0),
       false},
      {"peak 0.5, +3 dB: room enough",
       0.5,
       {"REPLAYGAIN_TRACK_GAIN=+3.00 dB", "REPLAYGAIN_TRACK_PEAK=0.500000"},
       true,
       3.0,
       false},
      {"peak 1.0, +3 dB, prevention off: saturates, never wraps",
       0.99,
       {"REPLAYGAIN_TRACK_GAIN=+3.00 dB", "REPLAYGAIN_TRACK_PEAK=1.000000"},
       false,
       -1,
       true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tone("clip" + std::to_string(n++) + ".flac", c.amplitude, c.tags);
    const Pcm flat = off(path);
    Mode mode;
    mode.preventClipping = c.prevent;
    const Pcm got = play(path, mode);
    ASSERT_EQ(got.samples.size(), flat.samples.size());
    // Saturated samples no longer follow a single factor, so this case is checked by sign and
    // magnitude and its wantDb is not used.
    if (c.saturates) {
      // Loud samples stop at full scale with their own sign.
      EXPECT_EQ(peakOf(got), 32768);
      for (size_t i = 0; i < got.samples.size(); ++i) {
        // +3 dB is a factor of 1.41, which takes 24000 to about 33900, past the 16-bit limit of
        // 32767. The samples looked at below are therefore ones that have to be held; quieter ones
        // may fit and are skipped.
        if (std::abs(flat.samples[i]) < 24000) continue;
        ASSERT_EQ(got.samples[i] > 0, flat.samples[i] > 0) << "wrapped at sample " << i;
        ASSERT_GE(std::abs(got.samples[i]), std::abs(flat.samples[i])) << "at sample " << i;
      }
    } else if (c.wantDb == 0) {
      // A gain cut to 0 dB has to leave the samples bit for bit as they were, not merely close.
      EXPECT_TRUE(got.samples == flat.samples);
    } else {
      EXPECT_NEAR(levelDb(got, flat), c.wantDb, 0.01);
      EXPECT_LE(largestError(got.samples, flat.samples, std::pow(10.0, c.wantDb / 20)), 1.5);
    }
  }
}

// Also checks the values reported to the caller against the tags and against the level measured in
// the capture.
TEST_F(ReplayGainTest, AlbumModeUsesTheAlbumGainAndFallsBackToTheTrack) {
  const std::string both = tone("both.flac", 0.5,
                                {"REPLAYGAIN_TRACK_GAIN=-6.00 dB", "REPLAYGAIN_ALBUM_GAIN=-3.00 dB",
                                 "REPLAYGAIN_TRACK_PEAK=0.5", "REPLAYGAIN_ALBUM_PEAK=0.7"});
  const std::string trackOnly = tone("track.flac", 0.5, {"REPLAYGAIN_TRACK_GAIN=-6.00 dB"});
  const Pcm flat = off(both);
  XAReplayGain reported{};
  EXPECT_NEAR(levelDb(play(both, Mode{XA_REPLAYGAIN_ALBUM}, &reported), flat), -3.0, 0.01);
  EXPECT_EQ(reported.hasTrackGain, XA_BOOLEAN_TRUE);
  EXPECT_EQ(reported.hasAlbumGain, XA_BOOLEAN_TRUE);
  // Gains are reported in hundredths of a dB and peaks in millionths of full scale: -6.00 dB is
  // -600 and a peak of 0.5 is 500000.
  EXPECT_EQ(reported.trackGain, -600);
  EXPECT_EQ(reported.albumGain, -300);
  EXPECT_EQ(reported.trackPeak, 500000u);
  EXPECT_EQ(reported.albumPeak, 700000u);
  // The gain in effect, which follows the mode: here the album's, though the track's is reported
  // as well.
  EXPECT_EQ(reported.applied, -300);
  EXPECT_NEAR(levelDb(play(both, Mode{XA_REPLAYGAIN_TRACK}), flat), -6.0, 0.01);
  // The struct from the playback above is used again, so the checks below also need each of its
  // fields to be overwritten.
  EXPECT_NEAR(levelDb(play(trackOnly, Mode{XA_REPLAYGAIN_ALBUM}, &reported), off(trackOnly)), -6.0,
              0.01);
  EXPECT_EQ(reported.hasAlbumGain, XA_BOOLEAN_FALSE);
  EXPECT_EQ(reported.applied, -600);
}

// The pre-amplification stands in for a missing gain and is not added to one that exists.
TEST_F(ReplayGainTest, ThePreampSetsTheLevelOfUntaggedTracksOnly) {
  const std::string untagged = tone("plain.flac", 0.5, {});
  const std::string tagged = tone("tagged.flac", 0.5, {"REPLAYGAIN_TRACK_GAIN=-6.00 dB"});
  // Created before the playback whose log lines are checked.
  LogCapture log;
  XAReplayGain reported{};
  EXPECT_NEAR(levelDb(play(untagged, Mode{XA_REPLAYGAIN_TRACK, -400}, &reported), off(untagged)),
              -4.0, 0.01);
  EXPECT_EQ(reported.hasTrackGain, XA_BOOLEAN_FALSE);
  EXPECT_EQ(reported.applied, -400);
  EXPECT_TRUE(log.contains("no ReplayGain tags, pre-amp -4.00 dB"));
  EXPECT_NEAR(levelDb(play(untagged, Mode{XA_REPLAYGAIN_ALBUM, 250}), off(untagged)), 2.5, 0.01);
  // -6 dB, not -10 dB: the tag's gain stands alone.
  EXPECT_NEAR(levelDb(play(tagged, Mode{XA_REPLAYGAIN_TRACK, -400}), off(tagged)), -6.0, 0.01);
  // Beyond the range: clamped to +/-15 dB.
  EXPECT_NEAR(levelDb(play(untagged, Mode{XA_REPLAYGAIN_TRACK, -3000}), off(untagged)), -15.0,
              0.01);
}

// An unusable value counts as absent. With no pre-amplification the track must then play bit for
// bit as with ReplayGain off, and the log must say why.
TEST_F(ReplayGainTest, UnusableTagsAreIgnoredWithALogLine) {
  struct Case {
    const char* tag;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"REPLAYGAIN_TRACK_GAIN=loud", "REPLAYGAIN_TRACK_GAIN \"loud\" ignored: malformed"},
      {"REPLAYGAIN_TRACK_GAIN=-6,00 dB", "\"-6,00 dB\" ignored: malformed"},
      {"REPLAYGAIN_TRACK_GAIN=-6.00 dB; -3 dB", "ignored: malformed"},
      {"REPLAYGAIN_TRACK_GAIN=-99.00 dB", "\"-99.00 dB\" ignored: beyond +/-64 dB"},
      {"REPLAYGAIN_TRACK_GAIN=+1e9 dB", "ignored: malformed"},
      {"REPLAYGAIN_ALBUM_GAIN=+70 dB", "REPLAYGAIN_ALBUM_GAIN \"+70 dB\" ignored: beyond"},
      {"REPLAYGAIN_TRACK_PEAK=-1", "REPLAYGAIN_TRACK_PEAK \"-1\" ignored: malformed"},
      {"COMMENT=no gain here", "no ReplayGain tags, pre-amp +0.00 dB"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string path = tone("bad" + std::to_string(n++) + ".flac", 0.5, {c.tag});
    const Pcm flat = off(path);
    // Created after the reference playback, so the line looked for has to come from a playback
    // with ReplayGain on.
    LogCapture log;
    // The rows spoil either a track or an album tag. Each mode falls back to the other's gain, so
    // both modes could pick up a bad value.
    for (int mode : {XA_REPLAYGAIN_TRACK, XA_REPLAYGAIN_ALBUM}) {
      EXPECT_TRUE(play(path, Mode{mode}).samples == flat.samples);
    }
    EXPECT_TRUE(log.contains(c.logged));
  }
  // A usable value beside an unusable one still counts.
  const std::string mixed =
      tone("mixed.flac", 0.5, {"REPLAYGAIN_TRACK_GAIN=-6.00 dB", "REPLAYGAIN_TRACK_PEAK=lots"});
  // The unreadable peak is dropped by itself and the gain beside it still applies.
  EXPECT_NEAR(levelDb(play(mixed, Mode{}), off(mixed)), -6.0, 0.01);
}

// FFmpeg's MP3 demuxer leaves APE tags alone: the engine reads them itself, checks each size
// against the file before it reads and leaves the stream where it was. A bad tag plays at
// 0 dB (as the file plays with ReplayGain off) and says why.
TEST_F(ReplayGainTest, AMalformedApeTagInAnMp3IsIgnored) {
  const std::vector<std::pair<std::string, std::string>> gain = {
      {"REPLAYGAIN_TRACK_GAIN", "-6.00 dB"}};
  // Writes one item whose declared value size may differ from the real length of the value, which
  // apeTag cannot do.
  auto item = [](uint32_t valueSize, const std::string& key, const std::string& value) {
    std::string out(8, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(valueSize >> (8 * i));
    return out + key + '\0' + value;
  };
  struct Case {
    const char* name;
    std::string tag;
    const char* logged;
  };
  // Each row spoils one property and leaves the rest plausible, so that the check named in its
  // message is the one that refuses it. For the value past the tag, a hand-made item of 38 bytes
  // stands before a bare footer, with the count and size that fit it; only its value size of 4000
  // is wrong. Items are numbered from 0 in the messages.
  const std::vector<Case> cases = {
      {"size past the file", apeTag({.items = gain, .size = 0x7fffffffu}),
       "APE tag ignored: its size runs past the file"},
      {"size below the footer's", apeTag({.items = gain, .header = false, .size = 8u}),
       "APE tag ignored: its size is below its footer's"},
      {"absurd item count", apeTag({.items = gain, .count = 0xffffffffu}),
       "APE tag ignored: more items than its size holds"},
      {"unknown version", apeTag({.items = gain, .version = 3000}),
       "APE tag ignored: unknown version"},
      {"larger than a ReplayGain tag needs",
       apeTag({.items = {{"Cover Art (Front)", std::string(1100000, 'x')}, gain[0]}}),
       "APE tag ignored: too large"},
      {"a value past the tag",
       item(4000, "REPLAYGAIN_TRACK_GAIN", "-6.00 dB") +
           apeTag({.header = false, .count = 1u, .size = 32u + 38}),
       "APE tag ignored: item 0 runs 4000 bytes past the tag"},
      {"more items than written", apeTag({.items = gain, .header = false, .count = 3u}),
       "APE tag ignored: item 1 has no key"},
      {"a malformed value", apeTag({.items = {{"REPLAYGAIN_TRACK_GAIN", "loud"}}}),
       "REPLAYGAIN_TRACK_GAIN \"loud\" ignored: malformed"},
  };
  const std::string plain = tone("plain.mp3", 0.5, {}, {"-c:a", "libmp3lame"});
  // Longer than what FFmpeg reads ahead while it probes the stream.
  const std::string longer = file("long.mp3"), good = file("good.mp3");
  // Nine repeats after the first pass make about ten seconds of audio.
  ASSERT_EQ(runProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-stream_loop", "9", "-i",
                        plain, "-c:a", "libmp3lame", longer}),
            0);
  std::filesystem::copy_file(longer, good);
  appendApeTag(good, apeTag({.items = gain}));
  const Pcm whole = off(good);
  // Four bytes per frame of 16-bit stereo. The tool decodes the file without the tag, so equal
  // lengths mean that no audio was lost at the start and that the tag was not decoded as audio.
  EXPECT_EQ(whole.frames() * 4, static_cast<int64_t>(decodeWithTool(longer, file("l.raw")).size()))
      << "reading the tag moved the stream";
  EXPECT_TRUE(whole.samples == off(longer).samples);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = file("bad" + std::to_string(n++) + ".mp3");
    // Each case starts from a fresh copy, so the tags do not pile up in one file.
    std::filesystem::copy_file(plain, path);
    appendApeTag(path, c.tag);
    LogCapture log;
    // Both playbacks read the file with the bad tag, so this isolates the gain; the message in the
    // log shows that the tag was seen and refused.
    EXPECT_TRUE(play(path, Mode{}).samples == off(path).samples);
    EXPECT_TRUE(log.contains(c.logged));
  }
}

// The playing list's gapless hand-over: the successor plays with its own gain from its first
// sample, the track before with its own to its last (no ramp across the join).
TEST_F(ReplayGainTest, AGaplessSuccessorPlaysWithItsOwnGainFromItsFirstSample) {
  const std::string a = tone("a.flac", 0.5, {"REPLAYGAIN_TRACK_GAIN=-6.00 dB"});
  const std::string b = tone("b.flac", 0.5, {"REPLAYGAIN_TRACK_GAIN=+2.00 dB"});
  const std::string capture = file("join.wav");
  {
    SinkEnvironment env("capture:" + capture, "8");
    TestPlayer p(a);
    configure(*p.player(), Mode{});
    ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
    p.play();
    // The successor is named while the first track plays, and gaplessPlay then takes it over once
    // the first has reported its end.
    ASSERT_EQ(p.player()->setNextSongForGapless(b.c_str()), XA_RESULT_SUCCESS);
    ASSERT_EQ(p.player()->setGaplessDuration(5000), XA_RESULT_SUCCESS);
    ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
    ASSERT_EQ(p.player()->gaplessPlay(b.c_str()), XA_RESULT_SUCCESS);
    // The second end event is the successor's; the first has been counted above.
    ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND, 2));
  }
  const Pcm joined = readCapture(capture);
  const std::vector<int32_t> wantA = samplesOf(decodeWithTool(a, file("a.raw")), 0, 16);
  const std::vector<int32_t> wantB = samplesOf(decodeWithTool(b, file("b.raw")), 0, 16);
  // Exactly the samples of both tracks: nothing dropped, repeated or filled in at the join. The
  // split below relies on it.
  ASSERT_EQ(joined.samples.size(), wantA.size() + wantB.size());
  // Counted in samples, not frames, as both vectors hold left and right interleaved.
  const auto split = joined.samples.begin() + static_cast<std::ptrdiff_t>(wantA.size());
  EXPECT_LE(largestError({joined.samples.begin(), split}, wantA, std::pow(10.0, -6.0 / 20)), 1.5);
  // +2 dB is a factor of 1.26, which takes the 0.5 tone to 0.63 of full scale, so no sample is
  // clipped.
  EXPECT_LE(largestError({split, joined.samples.end()}, wantB, std::pow(10.0, 2.0 / 20)), 1.5);
}

// New settings while a track plays: the level glides to the new gain over 10 ms instead of
// stepping (a click on a loud passage). Measured as the ratio of each loud frame to the same
// frame played without the gain.
TEST_F(ReplayGainTest, AChangeWhilePlayingGlidesInsteadOfClicking) {
  const std::string path = tone("long.flac", 0.5, {"REPLAYGAIN_TRACK_GAIN=-6.00 dB"});
  const std::string longer = file("long4s.flac");
  // Three repeats after the first pass make about four seconds, enough audio both before and after
  // the change.
  ASSERT_EQ(runProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-stream_loop", "3", "-i",
                        path, "-c:a", "flac", longer}),
            0);
  const Pcm flat = off(longer);
  const std::string out = file("changed.wav");
  {
    SinkEnvironment env("capture:" + out, "4");
    TestPlayer p(longer);
    ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
    p.play();
    // Bounds the wait, so that a player that never advances fails the check below instead of
    // hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (p.position() < 1500 && std::chrono::steady_clock::now() < deadline) sleepMs(5);
    ASSERT_GE(p.position(), 1500u);
    // The one change of the run, made in the middle of the track; before it the samples are
    // expected to match the reference.
    ASSERT_EQ(p.player()->setReplayGainMode(XA_REPLAYGAIN_TRACK), XA_RESULT_SUCCESS);
    ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND, 1, 60000));
  }
  const Pcm got = readCapture(out);
  ASSERT_EQ(got.samples.size(), flat.samples.size());
  const double target = std::pow(10.0, -6.0 / 20);
  // Frame numbers, -1 until such a frame is seen.
  int64_t firstBelow = -1, firstAtTarget = -1, lastFrame = -1;
  double lastRatio = 1, largestJump = 0;
  for (int64_t f = 0; f < flat.frames(); ++f) {
    // The left channel alone is enough, as one gain applies to both.
    const int32_t in = flat.samples[static_cast<size_t>(2 * f)];
    // The tone peaks near 16384. Dividing by samples close to zero would blow the dither up,
    // whereas a step and a half in 8000 moves the ratio by only about 0.0002.
    if (std::abs(in) < 8000) continue;  // loud frames only: the dither is far below a step
    const double r = static_cast<double>(got.samples[static_cast<size_t>(2 * f)]) / in;
    // Compared with the last loud frame, which may lie some 16 frames back across a zero crossing.
    // Spread evenly over 441 frames, the way from 1 to 0.501 changes by about 0.02 in that gap; a
    // sudden step would show as 0.5.
    if (lastFrame >= 0) largestJump = std::max(largestJump, std::fabs(r - lastRatio));
    if (firstBelow < 0 && r < 0.99) firstBelow = f;
    if (firstAtTarget < 0 && r < target + 0.005) firstAtTarget = f;
    lastRatio = r;
    lastFrame = f;
  }
  ASSERT_GE(firstBelow, 0) << "the gain came";
  EXPECT_NEAR(lastRatio, target, 0.005);
  EXPECT_LT(largestJump, 0.05) << "a step between two loud frames";
  // 10 ms are 441 frames. The 60 allowed off make up for the thresholds, which leave out the first
  // and last bit of the glide, and for skipped quiet frames.
  EXPECT_GE(firstAtTarget - firstBelow, 44100 / 100 - 60) << "the glide lasts 10 ms";
}

}  // namespace
}  // namespace omxal::test
