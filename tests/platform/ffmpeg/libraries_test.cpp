// FFmpeg's libraries come in on the first call into them: this program links none of them,
// and each library appears in the process when one of its functions is first called, whose
// forwarder then hands over its arguments and result unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "ffmpeg/FfmpegLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/md5.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace zelio::ffmpeg {
namespace {

// Whether a shared object whose file name starts with `name` is mapped into this process.
bool mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("/" + name + ".so") != std::string::npos) return true;
  }
  return false;
}

std::string hex(const uint8_t* bytes, size_t size) {
  std::string text;
  char digit[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(digit, sizeof digit, "%02x", bytes[i]);
    text += digit;
  }
  return text;
}

// The libraries, each with a call into it; in the order of the test, so that a library
// opened as another's dependency comes after that one. Every call's result is checked.
struct Case {
  Library library;
  const char* file;
  bool (*call)();
};

bool md5OfAbc() {  // RFC 1321's test suite
  uint8_t digest[16];
  av_md5_sum(digest, reinterpret_cast<const uint8_t*>("abc"), 3);
  return hex(digest, sizeof digest) == "900150983cd24fb0d6963f7d28e17f72";
}

bool dictionaryRoundTrip() {
  AVDictionary* dict = nullptr;
  av_dict_set(&dict, "title", "Aria", 0);
  av_dict_set_int(&dict, "track", 7, 0);
  const AVDictionaryEntry* title = av_dict_get(dict, "TITLE", nullptr, 0);
  const AVDictionaryEntry* track = av_dict_get(dict, "track", nullptr, AV_DICT_MATCH_CASE);
  const bool found = title && std::string(title->value) == "Aria" && track &&
                     std::string(track->value) == "7";
  av_dict_free(&dict);
  return found && dict == nullptr;
}

bool codecNames() {
  return std::string(avcodec_get_name(AV_CODEC_ID_FLAC)) == "flac" &&
         avcodec_find_decoder(AV_CODEC_ID_FLAC) != nullptr;
}

bool resamplerOpens() {
  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, 2);
  SwrContext* swr = nullptr;
  const bool made = swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, 48000, &stereo,
                                        AV_SAMPLE_FMT_FLT, 44100, 0, nullptr) == 0 &&
                    swr_init(swr) == 0 && swr_get_out_samples(swr, 441) >= 480;
  swr_free(&swr);
  av_channel_layout_uninit(&stereo);
  return made && swr == nullptr;
}

bool scalerConverts() {
  SwsContext* sws = sws_getContext(2, 2, AV_PIX_FMT_BGRA, 2, 2, AV_PIX_FMT_RGBA, SWS_POINT,
                                   nullptr, nullptr, nullptr);
  if (sws == nullptr) return false;
  uint8_t src[16], dst[16] = {};
  for (int i = 0; i < 16; ++i) src[i] = static_cast<uint8_t>(i * 16 + 1);
  const uint8_t* srcRows[] = {src};
  uint8_t* dstRows[] = {dst};
  const int stride[] = {8};
  const int rows = sws_scale(sws, srcRows, stride, 0, 2, dstRows, stride);
  sws_freeContext(sws);
  // BGRA to RGBA swaps the first and third byte of every pixel.
  return rows == 2 && dst[0] == src[2] && dst[1] == src[1] && dst[2] == src[0] && dst[15] == src[15];
}

TEST(FfmpegLibrariesTest, EachLibraryIsOpenedByItsFirstCall) {
  const Case cases[] = {
      {Library::Avutil, "libavutil", md5OfAbc},
      {Library::Avutil, "libavutil", dictionaryRoundTrip},
      {Library::Avcodec, "libavcodec", codecNames},
      {Library::Swresample, "libswresample", resamplerOpens},
      {Library::Swscale, "libswscale", scalerConverts},
  };
  for (const char* file : {"libavutil", "libavcodec", "libavformat", "libswresample", "libswscale"})
    EXPECT_FALSE(mapped(file)) << file << " is loaded before any call into FFmpeg";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_TRUE(c.call());
    EXPECT_TRUE(opened(c.library));
    EXPECT_TRUE(mapped(c.file));
  }
  EXPECT_FALSE(opened(Library::Avformat));
}

}  // namespace
}  // namespace zelio::ffmpeg
