/*
 * Turns the loudness tags of an opened FFmpeg source into a gain factor and applies that factor to
 * PCM blocks. readGainTags() gathers text from the stream, the container and, for MP3, an APE tag
 * read from the end of the file, and runs it through strict parsers, so an unusable value counts
 * as absent. trackGain() then picks the track or album value under the settings and yields both
 * decibels and a linear factor. GainStage applies the factor block by block and remembers the last
 * one, so a change can be ramped. describeGain() converts the tags and the applied gain to the
 * integer units of the public interface.
 */
#include "ReplayGain.h"

#include <android/log.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace omxal {
namespace {

constexpr const char* kTag = "OMXAL";
constexpr double kMaxGainDb = 64;
// Opus gains are referenced to -23 LUFS (EBU R128), ReplayGain's to -18 LUFS.
constexpr double kR128ToReplayGainDb = 5;

// Malformed text and numbers out of range are kept apart only so that readTag() can log the right
// reason; valueOf() drops both.
enum class Verdict { kOk, kMalformed, kAbsurd };

// Starts out malformed, so a parser's plain `return {}` means failure.
struct Parsed {
  Verdict verdict = Verdict::kMalformed;
  double value = 0;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Takes a leading sign ('+', '-' or U+2212 MINUS SIGN); true when it was a minus.
bool takeSign(std::string_view& s) {
  if (s.starts_with('+')) {
    s.remove_prefix(1);
  } else if (s.starts_with('-')) {
    s.remove_prefix(1);
    return true;
  } else if (s.starts_with("\xE2\x88\x92")) {
    // U+2212 takes three bytes in UTF-8, and all three have to go before the digits are parsed.
    s.remove_prefix(3);
    return true;
  }
  return false;
}

// Digits with an optional fraction ("6", "6.00", ".5"), nothing else.
std::optional<double> takeDecimal(std::string_view s) {
  // With no dot, find() gives npos and `whole` becomes the entire text. With two dots, as in
  // "1.2.3", the fraction is "2.3" and fails the digit test.
  const size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? "" : s.substr(dot + 1);
  auto digits = [](std::string_view d) {
    return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() && fraction.empty()) return std::nullopt;
  // Checked before from_chars, which would by itself accept a minus sign, an exponent or "inf".
  if (!digits(whole) || !digits(fraction)) return std::nullopt;
  // A dot needs digits after it: ".5" passes, "6." does not.
  if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

Parsed checkGain(std::optional<double> db) {
  if (!db || !std::isfinite(*db)) return {};
  // Exactly 64 dB either way still passes. The value is kept beside the verdict, but valueOf()
  // does not hand it on.
  if (std::fabs(*db) > kMaxGainDb) return {Verdict::kAbsurd, *db};
  return {Verdict::kOk, *db};
}

// The unit is optional and its case is free. "-6.20 dB" loses its sign, then "dB", then the blank
// before it, and "6.20" is negated to -6.2.
Parsed gainOf(std::string_view text) {
  std::string_view s = trim(text);
  const bool minus = takeSign(s);
  if (s.size() >= 2) {
    const std::string_view unit = s.substr(s.size() - 2);
    if ((unit[0] == 'd' || unit[0] == 'D') && (unit[1] == 'b' || unit[1] == 'B')) {
      s = trim(s.substr(0, s.size() - 2));
    }
  }
  const std::optional<double> value = takeDecimal(s);
  if (!value) return {};
  return checkGain(minus ? -*value : *value);
}

// No sign is taken, so a negative peak is malformed. The ceiling is the 64 dB limit as a linear
// ratio, 10^(64/20), about 1585 times full scale.
Parsed peakOf(std::string_view text) {
  const std::optional<double> value = takeDecimal(trim(text));
  if (!value || !std::isfinite(*value)) return {};
  if (*value > std::pow(10.0, kMaxGainDb / 20)) return {Verdict::kAbsurd, *value};
  return {Verdict::kOk, *value};
}

Parsed r128Of(std::string_view text) {
  std::string_view s = trim(text);
  const bool minus = takeSign(s);
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return {};
  }
  // The tag holds a whole number of 1/256 dB steps. "-1280" is -5 dB against the R128 reference,
  // and adding 5 gives 0 dB for ReplayGain.
  int q78 = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), q78);
  if (ec != std::errc() || end != s.data() + s.size()) return {};
  // Cannot overflow: the sign was removed earlier, so from_chars produced a value between 0 and
  // INT_MAX. Digits too long for an int have already been returned as malformed.
  if (minus) q78 = -q78;
  if (q78 < INT16_MIN || q78 > INT16_MAX) return {Verdict::kAbsurd, static_cast<double>(q78)};
  return checkGain(q78 / 256.0 + kR128ToReplayGainDb);
}

std::optional<double> valueOf(const Parsed& p) {
  return p.verdict == Verdict::kOk ? std::optional<double>(p.value) : std::nullopt;
}

// APE tags (version 1 and 2) at the end of a file, before an ID3v1 tag if there is one: a
// 32-byte footer ("APETAGEX", version, size of the items and the footer, item count, flags),
// the items before it (value size, flags, key, NUL, value).
constexpr int64_t kApeFooterSize = 32;
constexpr int64_t kId3v1Size = 128;
constexpr uint32_t kApeLargestTag = 1u << 20;  // ReplayGain items are small; covers are skipped
constexpr uint32_t kApeSmallestItem = 10;      // sizes, flags, a one-letter key and its NUL
constexpr uint32_t kApeItemType = 6;           // flag bits 1-2: 0 is UTF-8 text

uint32_t le32(const uint8_t* p) {
  // Assembled byte by byte, so neither the host's byte order nor the alignment of `p` matters. The
  // casts keep the shifts unsigned; a top byte of 128 or more would otherwise be shifted into the
  // sign bit of an int.
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

bool readAt(AVIOContext* pb, int64_t at, uint8_t* out, int size) {
  // A short read counts as failure, so callers never look at a partly filled buffer.
  return avio_seek(pb, at, SEEK_SET) == at && avio_read(pb, out, size) == size;
}

// The text items of `count` in `items` (the bytes between the tag's start and its footer).
// False, with a log line, at the first one that is not whole: a tag that does not match its
// footer is not trusted at all.
bool parseApeItems(const std::vector<uint8_t>& items, uint32_t count, const std::string& path,
                   AVDictionary** out) {
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Eight bytes of size and flags precede the key. Finding its NUL inside the buffer is what
    // lets the key be passed on as a C string below.
    const void* nul = at + 8 < items.size()
                          ? std::memchr(items.data() + at + 8, 0, items.size() - at - 8)
                          : nullptr;
    if (!nul) {
      __android_log_print(ANDROID_LOG_WARN, kTag, "%s: APE tag ignored: item %u has no key",
                          path.c_str(), i);
      return false;
    }
    const size_t value = static_cast<size_t>(static_cast<const uint8_t*>(nul) - items.data()) + 1;
    const uint32_t size = le32(items.data() + at);
    // Compared by subtraction because `value` is at most items.size(), so nothing can wrap
    // whatever size the tag claims.
    if (size > items.size() - value) {
      __android_log_print(ANDROID_LOG_WARN, kTag,
                          "%s: APE tag ignored: item %u runs %u bytes past the tag", path.c_str(),
                          i, size);
      return false;
    }
    // Items of other types are stepped over, not refused. The value has no terminator in the tag,
    // hence the copy into a string; when a key repeats, the later item replaces the earlier one.
    if ((le32(items.data() + at + 4) & kApeItemType) == 0) {
      const std::string text(reinterpret_cast<const char*>(items.data() + value), size);
      av_dict_set(out, reinterpret_cast<const char*>(items.data() + at + 8), text.c_str(), 0);
    }
    // For a first item with a 21-letter key and an 8-byte value, the NUL is at 29, the value
    // starts at 30 and the next item at 38.
    at = value + size;
  }
  return true;
}

// The items of the APE tag whose footer ends at `end`, checked against the file before they
// are read.
void readApeTagAt(AVIOContext* pb, int64_t end, const std::string& path, AVDictionary** out) {
  uint8_t footer[kApeFooterSize];
  if (end < kApeFooterSize || !readAt(pb, end - kApeFooterSize, footer, sizeof footer) ||
      std::memcmp(footer, "APETAGEX", 8) != 0) {
    return;
  }
  const uint32_t version = le32(footer + 8), size = le32(footer + 12), count = le32(footer + 16);
  const char* fault = nullptr;
  if (version != 1000 && version != 2000) {
    fault = "unknown version";
  } else if (size < kApeFooterSize) {
    fault = "its size is below its footer's";
  } else if (size > end) {
    fault = "its size runs past the file";
  } else if (size > kApeLargestTag) {
    fault = "too large";
  } else if (count > (size - kApeFooterSize) / kApeSmallestItem) {
    fault = "more items than its size holds";
  }
  if (fault) {
    __android_log_print(ANDROID_LOG_WARN, kTag,
                        "%s: APE tag ignored: %s (version %u, %u bytes, %u items)", path.c_str(),
                        fault, version, size, count);
    return;
  }
  std::vector<uint8_t> items(size - kApeFooterSize);
  // `size` covers the items and the footer, so the items begin at end - size. An empty tag skips
  // the read.
  if (!items.empty() && !readAt(pb, end - size, items.data(), static_cast<int>(items.size()))) {
    __android_log_print(ANDROID_LOG_WARN, kTag, "%s: APE tag ignored: unreadable", path.c_str());
    return;
  }
  // Items stored before the faulty one are dropped too; av_dict_free() also resets the caller's
  // pointer to null.
  if (!parseApeItems(items, count, path, out)) av_dict_free(out);
}

// FFmpeg's MP3 demuxer reads ID3 tags only; ReplayGain taggers often write an APE tag there
// instead. Read on the thread that opens the source; the demuxer's position is kept.
AVDictionary* readMp3ApeTag(const AVFormatContext* format, const std::string& path) {
  // The tag is sought from the end of the file, so the input must be seekable. The caller owns the
  // returned dictionary, which is null when nothing was found.
  AVIOContext* pb = format->pb;
  if (!format->iformat || std::strcmp(format->iformat->name, "mp3") != 0 || !pb ||
      !(pb->seekable & AVIO_SEEKABLE_NORMAL)) {
    return nullptr;
  }
  const int64_t kept = avio_tell(pb);
  int64_t end = avio_size(pb);
  uint8_t id3v1[3];
  // An ID3v1 block is the last 128 bytes and starts with "TAG". In a 5,000,000-byte file that has
  // one, the APE footer is looked for at 4,999,840. A failed avio_size() is negative and passes
  // both tests by without a read.
  if (end >= kId3v1Size && readAt(pb, end - kId3v1Size, id3v1, 3) &&
      std::memcmp(id3v1, "TAG", 3) == 0) {
    end -= kId3v1Size;
  }
  AVDictionary* items = nullptr;
  if (end > 0) readApeTagAt(pb, end, path, &items);
  avio_seek(pb, kept, SEEK_SET);
  return items;
}

// The value of `key` in the stream's metadata, else the container's, else `extra` (FFmpeg
// matches keys without regard to case: "replaygain_track_gain" as some taggers write it is
// found too).
const char* lookUp(const AVFormatContext* format, int stream, const AVDictionary* extra,
                   const char* key) {
  // The first place that has the key wins, even if its text later proves malformed. The returned
  // text belongs to the dictionary it came from, so `extra` must outlive its use.
  const AVDictionaryEntry* e = nullptr;
  if (stream >= 0 && static_cast<unsigned>(stream) < format->nb_streams) {
    e = av_dict_get(format->streams[stream]->metadata, key, nullptr, 0);
  }
  if (!e) e = av_dict_get(format->metadata, key, nullptr, 0);
  if (!e) e = av_dict_get(extra, key, nullptr, 0);
  return e ? e->value : nullptr;
}

// One tag through its parser; what cannot be used is logged.
std::optional<double> readTag(const AVFormatContext* format, int stream, const AVDictionary* extra,
                              const char* key, Parsed (*parse)(std::string_view),
                              const std::string& path) {
  const char* text = lookUp(format, stream, extra, key);
  // A missing tag is normal and is not logged.
  if (!text) return std::nullopt;
  const Parsed p = parse(text);
  if (p.verdict == Verdict::kMalformed) {
    __android_log_print(ANDROID_LOG_WARN, kTag,
                        "%s: ReplayGain tag %s \"%.40s\" ignored: malformed", path.c_str(), key,
                        text);
  } else if (p.verdict == Verdict::kAbsurd) {
    __android_log_print(ANDROID_LOG_WARN, kTag,
                        "%s: ReplayGain tag %s \"%.40s\" ignored: beyond +/-64 dB", path.c_str(),
                        key, text);
  }
  return valueOf(p);
}

XAmillibel toMillibel(double db) {
  // One decibel is 100 millibels, so -6.5 dB becomes -650. The clamp to the 16-bit range comes
  // before the narrowing cast.
  return static_cast<XAmillibel>(std::clamp<long>(std::lround(db * 100), INT16_MIN, INT16_MAX));
}

XAuint32 toMillionths(double peak) {
  return static_cast<XAuint32>(std::clamp<double>(std::round(peak * 1e6), 0, UINT32_MAX));
}

}  // namespace

std::optional<double> parseGainDb(std::string_view text) { return valueOf(gainOf(text)); }
std::optional<double> parsePeak(std::string_view text) { return valueOf(peakOf(text)); }
std::optional<double> parseR128Db(std::string_view text) { return valueOf(r128Of(text)); }

GainTags readGainTags(const AVFormatContext* format, int stream, bool opus,
                      const std::string& path) {
  AVDictionary* ape = readMp3ApeTag(format, path);
  GainTags tags;
  // For Opus the R128 tags come first. Track and album fall back separately to the REPLAYGAIN
  // tags, also when an R128 value was present but unusable.
  if (opus) {
    tags.trackGain = readTag(format, stream, ape, "R128_TRACK_GAIN", r128Of, path);
    tags.albumGain = readTag(format, stream, ape, "R128_ALBUM_GAIN", r128Of, path);
  }
  if (!tags.trackGain) {
    tags.trackGain = readTag(format, stream, ape, "REPLAYGAIN_TRACK_GAIN", gainOf, path);
  }
  if (!tags.albumGain) {
    tags.albumGain = readTag(format, stream, ape, "REPLAYGAIN_ALBUM_GAIN", gainOf, path);
  }
  tags.trackPeak = readTag(format, stream, ape, "REPLAYGAIN_TRACK_PEAK", peakOf, path);
  tags.albumPeak = readTag(format, stream, ape, "REPLAYGAIN_ALBUM_PEAK", peakOf, path);
  // Freed only after the last readTag(), since the text being parsed may point into it.
  av_dict_free(&ape);
  return tags;
}

AppliedGain trackGain(const GainTags& tags, const GainSettings& settings) {
  if (settings.mode != XA_REPLAYGAIN_TRACK && settings.mode != XA_REPLAYGAIN_ALBUM) return {};
  // The mode is a preference: album mode falls back to the track gain, and track mode to the album
  // gain. Peaks follow the gain chosen and fall back in the same way.
  const bool album = settings.mode == XA_REPLAYGAIN_ALBUM ? tags.albumGain.has_value()
                                                          : !tags.trackGain.has_value();
  const std::optional<double> gain = album ? tags.albumGain : tags.trackGain;
  // With no gain tag at all, the preamp alone is the gain.
  if (!gain) return {settings.preampDb, gainFactor(settings.preampDb)};
  const std::optional<double> peak = album ? (tags.albumPeak ? tags.albumPeak : tags.trackPeak)
                                           : (tags.trackPeak ? tags.trackPeak : tags.albumPeak);
  AppliedGain applied{*gain, gainFactor(*gain)};
  // Lowers the factor until the peak just reaches full scale. A gain of +6 dB (factor 1.995) with
  // a peak of 0.8 would reach 1.596, so the factor becomes 1.25 and the reported gain about 1.94
  // dB. A zero peak is passed over, as it cannot be divided by.
  if (settings.preventClipping && peak && *peak > 0 && applied.factor * *peak > 1.0) {
    applied.factor = 1.0 / *peak;
    applied.db = -20 * std::log10(*peak);
  }
  return applied;
}

// Amplitude ratio, so 20 dB is a factor of 10. For 0 dB the result is exactly 1.0, which process()
// compares for equality to leave samples untouched.
double gainFactor(double db) { return db == 0 ? 1.0 : std::pow(10.0, db / 20); }

void GainStage::follow(double factor, uint64_t serial) {
  mPrimed = true;
  mSerial = serial;
  mFactor = factor;
}

void GainStage::process(uint8_t* data, int64_t frames, int channels, int bits, int rate,
                        double factor, uint64_t serial) {
  // Must be read before follow() overwrites mFactor with the new target.
  const double from = glides(factor, serial) ? mFactor : factor;
  follow(factor, serial);
  if (frames <= 0 || (from == 1.0 && factor == 1.0)) return;
  if (from != factor) {
    // Ramps over 10 ms, 441 frames at 44100 Hz, or over the whole block if that is shorter. The
    // ramp therefore ends inside this block, which agrees with follow() having already recorded
    // the target as reached.
    const int64_t ramp = std::min<int64_t>(frames, std::max(1, rate / 100));
    glide(data, frames, channels, bits, ramp, from, factor);
    return;
  }
  const int64_t samples = frames * channels;
  if (bits == 16) {
    const eq::Kernels& kernels = eq::activeKernels();
    mWork.resize(static_cast<size_t>(samples));
    auto* pcm = reinterpret_cast<int16_t*>(data);
    // The gain is folded into the scale of the conversion to float, so a steady factor needs no
    // pass of its own.
    kernels.toFloat(pcm, samples, static_cast<float>(factor / 32768.0), mWork.data());
    kernels.toInt16(mWork.data(), samples, mDither, pcm);
    return;
  }
  // Rounded to the nearest step (halves up) by truncating a positive value: no call into the
  // maths library per sample.
  auto* pcm = reinterpret_cast<int32_t*>(data);
  for (int64_t i = 0; i < samples; ++i) {
    // The clamp keeps amplified samples within 32 bits and makes the sum below at least 0.5, where
    // truncation rounds down. The sum can reach about 4.29e9, hence the 64-bit step. For example,
    // -1.5 becomes -1.
    const double v = std::clamp(pcm[i] * factor, -2147483648.0, 2147483647.0);
    pcm[i] = static_cast<int32_t>(static_cast<int64_t>(v + 2147483648.5) - 2147483648LL);
  }
}

// From `from` to `to` over the first `ramp` frames, `to` after them.
void GainStage::glide(uint8_t* data, int64_t frames, int channels, int bits, int64_t ramp,
                      double from, double to) {
  // Counting from f + 1 makes the first frame move already and the last ramp frame land on `to`.
  // From 1.0 to 0.5 over 4 frames gives 0.875, 0.75, 0.625 and 0.5.
  auto gainAt = [&](int64_t f) { return f < ramp ? from + (to - from) * (f + 1) / ramp : to; };
  const int64_t samples = frames * channels;
  if (bits == 16) {
    const eq::Kernels& kernels = eq::activeKernels();
    mWork.resize(static_cast<size_t>(samples));
    auto* pcm = reinterpret_cast<int16_t*>(data);
    kernels.toFloat(pcm, samples, 1.0f / 32768.0f, mWork.data());
    for (int64_t f = 0; f < frames; ++f) {
      const auto g = static_cast<float>(gainAt(f));
      // All channels of a frame share one gain, so the balance between them holds during the ramp.
      for (int c = 0; c < channels; ++c) mWork[static_cast<size_t>(f * channels + c)] *= g;
    }
    kernels.toInt16(mWork.data(), samples, mDither, pcm);
    return;
  }
  auto* pcm = reinterpret_cast<int32_t*>(data);
  for (int64_t f = 0; f < frames; ++f) {
    const double g = gainAt(f);
    for (int c = 0; c < channels; ++c) {
      int32_t& s = pcm[f * channels + c];
      const double v = std::clamp(s * g, -2147483648.0, 2147483647.0);
      s = static_cast<int32_t>(static_cast<int64_t>(v + 2147483648.5) - 2147483648LL);
    }
  }
}

XAReplayGain describeGain(const GainTags& tags, double appliedDb) {
  XAReplayGain out{};
  out.hasTrackGain = tags.trackGain ? XA_BOOLEAN_TRUE : XA_BOOLEAN_FALSE;
  out.hasAlbumGain = tags.albumGain ? XA_BOOLEAN_TRUE : XA_BOOLEAN_FALSE;
  out.hasTrackPeak = tags.trackPeak ? XA_BOOLEAN_TRUE : XA_BOOLEAN_FALSE;
  out.hasAlbumPeak = tags.albumPeak ? XA_BOOLEAN_TRUE : XA_BOOLEAN_FALSE;
  // An absent value is reported as 0; only the flags above tell it from a tag that really says 0.
  out.trackGain = toMillibel(tags.trackGain.value_or(0));
  out.albumGain = toMillibel(tags.albumGain.value_or(0));
  out.trackPeak = toMillionths(tags.trackPeak.value_or(0));
  out.albumPeak = toMillionths(tags.albumPeak.value_or(0));
  out.applied = toMillibel(appliedDb);
  return out;
}

}  // namespace omxal
