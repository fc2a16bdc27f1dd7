#include "player/library/AudioId3.h"

#include <android/log.h>
#include <strings.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "player/library/mediaprovider.h"

namespace zelio {
namespace {

constexpr const char* kTag = "ID3INFO";
constexpr int kKeyCount = 10;
constexpr int kValueBytes = 255;

// The three spellings of every key, indexed by ID3KEY.
const char kLowerKeys[kKeyCount][20] = {"title", "artist",       "album",    "date", "track",
                                        "genre", "album_artist", "composer", "disc", "duration"};
const char kUpperKeys[kKeyCount][20] = {"TITLE", "ARTIST",       "ALBUM",    "DATE", "TRACK",
                                        "GENRE", "ALBUM_ARTIST", "COMPOSER", "DISC", "DURATION"};
const char kCapitalKeys[kKeyCount][20] = {"Title", "Artist",       "Album",    "Date", "Track",
                                          "Genre", "Album_artist", "Composer", "Disc", "Duration"};

// Picture types the reader accepts; position = the value PicValid reports.
const CodecMime kPictureTypes[] = {
    {"image/gif", AV_CODEC_ID_GIF},   {"image/jpeg", AV_CODEC_ID_MJPEG},
    {"image/jpg", AV_CODEC_ID_MJPEG}, {"image/png", AV_CODEC_ID_PNG},
    {"image/tiff", AV_CODEC_ID_TIFF}, {"image/bmp", AV_CODEC_ID_BMP},
    {"", AV_CODEC_ID_NONE},
};

int pictureTypeOf(AVCodecID id) {
  if (id == AV_CODEC_ID_NONE) return -1;
  if (id == kPictureTypes[0].id) return 0;
  for (int i = 1; kPictureTypes[i].str[0] != '\0'; ++i) {
    if (kPictureTypes[i].id == id) return i;
  }
  return -1;
}

// Copies the tag without its trailing blanks, at most 255 bytes; false when absent.
bool copyTag(const AVDictionary* dict, const char* name, char* value) {
  const AVDictionaryEntry* entry = av_dict_get(dict, name, nullptr, AV_DICT_MATCH_CASE);
  if (entry == nullptr || entry->value == nullptr) return false;
  size_t length = strlen(entry->value);
  while (length > 0 && entry->value[length - 1] == ' ') --length;
  if (length > static_cast<size_t>(kValueBytes)) {
    // Cut at the last whole UTF-8 character: never keep the lead bytes of a character
    // whose continuation bytes fall beyond the limit.
    length = kValueBytes;
    while (length > 0 && (static_cast<unsigned char>(entry->value[length]) & 0xC0) == 0x80) {
      --length;
    }
  }
  memcpy(value, entry->value, length);
  value[length] = '\0';
  return true;
}

// Opening and probing a file reads its first megabytes; a file that keeps the demuxer
// reading far beyond that (a huge file of zeros named like audio) is given up.
constexpr int64_t kMaxProbeBytes = 64LL << 20;

// The probe decodes a little of every stream, and arbitrary bytes can declare many streams
// or huge pictures; each decoder's own threads would multiply its buffers. So: one thread
// per decoder, pictures of at most kMaxProbePixels, at most kMaxProbeStreams streams.
constexpr int kMaxProbeStreams = 16;
constexpr int64_t kMaxProbePixels = 4096LL * 4096LL;

// Container headers declare the sizes of the blocks the demuxers allocate (a metadata atom of
// half a gigabyte in a few kilobytes of file); no block of a card's file needs more than
// this, the largest picture's frame included, so FFmpeg refuses such a header instead of
// asking the system for it.
constexpr size_t kMaxFfmpegBlock = size_t{128} << 20;

int interruptProbe(void* opaque) {
  const auto* context = static_cast<const AVFormatContext*>(opaque);
  return context->pb != nullptr && context->pb->bytes_read > kMaxProbeBytes ? 1 : 0;
}

bool isDsdCodec(AVCodecID id) {
  return id == AV_CODEC_ID_DSD_LSBF || id == AV_CODEC_ID_DSD_MSBF ||
         id == AV_CODEC_ID_DSD_LSBF_PLANAR || id == AV_CODEC_ID_DSD_MSBF_PLANAR;
}

// A DSF or DFF file by its extension (case of A-Z ignored).
bool isDsdFile(const char* path) {
  const char* dot = path != nullptr ? strrchr(path, '.') : nullptr;
  return dot != nullptr && (strcasecmp(dot, ".dsf") == 0 || strcasecmp(dot, ".dff") == 0);
}

std::atomic<bool> gFullProbe{false};

// FLAC, WAV and DSF headers give the stream's length, rate and channels. For them the
// stream probe needs no data beyond the first frame (which it still decodes, for the
// sample format): every value read afterwards is the same, and a WAV file is no longer
// read up to a megabyte in search of other codecs inside it.
void limitProbeWhereTheHeaderSuffices(AVFormatContext* ctx) {
  if (gFullProbe.load() || ctx->iformat == nullptr || ctx->iformat->name == nullptr) return;
  const char* name = ctx->iformat->name;
  if (strcmp(name, "flac") != 0 && strcmp(name, "wav") != 0 && strcmp(name, "dsf") != 0) return;
  bool audio = false;
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    const AVStream* stream = ctx->streams[i];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0 ||
        stream->codecpar->sample_rate <= 0 || stream->codecpar->ch_layout.nb_channels <= 0) {
      return;
    }
    audio = true;
  }
  if (!audio) return;
  ctx->probesize = 32;  // the smallest FFmpeg accepts
  ctx->max_analyze_duration = 1;
}

void setUpFfmpeg() {
  static const bool done = [] {
    if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
    av_max_alloc(kMaxFfmpegBlock);
    return true;
  }();
  (void)done;
}

}  // namespace

ID3INFO::ID3INFO(const char* path) {
  setUpFfmpeg();  // libavformat 5 registers its formats itself
  if (path == nullptr) return;
  const std::string host = rootPath(path);
  format_ctx = avformat_alloc_context();
  if (format_ctx == nullptr) return;
  format_ctx->interrupt_callback.callback = interruptProbe;
  format_ctx->interrupt_callback.opaque = format_ctx;
  AVDictionary* formatOptions = nullptr;
  av_dict_set_int(&formatOptions, "max_streams", kMaxProbeStreams, 0);
  const int opened = avformat_open_input(&format_ctx, host.c_str(), nullptr, &formatOptions);
  av_dict_free(&formatOptions);
  if (opened != 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "Cannot open file %s\n", path);
    format_ctx = nullptr;
    return;
  }
  limitProbeWhereTheHeaderSuffices(format_ctx);
  std::vector<AVDictionary*> streamOptions(format_ctx->nb_streams, nullptr);
  for (AVDictionary*& options : streamOptions) {
    av_dict_set(&options, "threads", "1", 0);
    av_dict_set_int(&options, "max_pixels", kMaxProbePixels, 0);
  }
  const int found =
      avformat_find_stream_info(format_ctx, streamOptions.empty() ? nullptr : streamOptions.data());
  for (AVDictionary*& options : streamOptions) av_dict_free(&options);
  if (found < 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "Cannot find stream information\n");
    avformat_close_input(&format_ctx);
    return;
  }
  audio_stream = av_find_best_stream(format_ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio_stream < 0) {
    // No audio: the container tags stay readable, there are no stream parameters.
    audio_stream = -1;
    __android_log_print(ANDROID_LOG_WARN, kTag, "The file named %s has no audio stream\n", path);
    return;
  }
  mAvCodecContext = format_ctx->streams[audio_stream]->codecpar;
  readStreamParameters(isDsdCodec(mAvCodecContext->codec_id) || isDsdFile(path));
  readPicture(path);
}

void ID3INFO::readStreamParameters(bool dsd) {
  const AVCodecParameters* par = mAvCodecContext;
  bitRate = static_cast<int>(format_ctx->bit_rate);
  sampleRate = par->sample_rate;
  const int channels = par->ch_layout.nb_channels;
  const int first = (sampleRate > 0 && channels > 0) ? bitRate / sampleRate / channels : 0;
  switch (par->format) {
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
      bitDepth = first == 32 ? 32 : 24;
      break;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
      if (first == 8 && dsd) {
        // DSD: one bit per sample at the per-channel DSD rate. The stream's own bit rate
        // is exact; the container's also counts the file's headers. Only a DSD stream
        // qualifies: a large cover can raise another file's container bit rate to 8 bits
        // per sample too.
        bitDepth = 1;
        const int64_t bits = par->bit_rate > 0 ? par->bit_rate : bitRate;
        sampleRate = channels > 0 ? static_cast<int>(bits / channels) : 0;
        ZLOGI("bitDepth sampleRate=%d", sampleRate);
      } else if (first == 24 || first == 32) {
        bitDepth = first;
      } else {
        bitDepth = 16;
      }
      break;
    default:
      bitDepth = 16;
      break;
  }
}

void ID3INFO::readPicture(const char* path) {
  videoStream = av_find_best_stream(format_ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (videoStream < 0) {
    videoStream = -1;
    __android_log_print(ANDROID_LOG_INFO, kTag,
                        "The file named %s does not contain an cover image !!!\n", path);
    return;
  }
  const AVStream* stream = format_ctx->streams[videoStream];
  PicValided = pictureTypeOf(stream->codecpar->codec_id);
  if (PicValided < 0) return;
  const AVPacket& packet = stream->attached_pic;
  if (packet.size > kMaxPictureBytes) {
    __android_log_print(ANDROID_LOG_WARN, kTag,
                        "The file named %s contains an unsupported size cover image !!!\n", path);
    piclength = 0;
    PicValided = -1;
    return;
  }
  if (packet.size > 0 && packet.data != nullptr) {
    picdata = static_cast<uint8_t*>(malloc(packet.size));
    memcpy(picdata, packet.data, packet.size);
    piclength = packet.size;
  }
}

ID3INFO::~ID3INFO() {
  if (format_ctx != nullptr) avformat_close_input(&format_ctx);
  free(picdata);
  picdata = nullptr;
  piclength = 0;
}

int ID3INFO::PicValid() const {
  return (videoStream >= 0 && format_ctx != nullptr) ? PicValided : -1;
}

int ID3INFO::GetTags(int key, char* value) {
  if (format_ctx == nullptr) return 0;
  if (key < 0 || key >= kKeyCount) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "invalid id3_key\n");
    return 0;
  }
  if (value == nullptr) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "invalid value || length!\n");
    return 0;
  }
  if (key == METADATA_KEY_DURATION && format_ctx->duration != AV_NOPTS_VALUE) {
    const AVDictionaryEntry* tlen = audio_stream >= 0
                                        ? av_dict_get(format_ctx->streams[audio_stream]->metadata,
                                                      "TLEN", nullptr, AV_DICT_MATCH_CASE)
                                        : nullptr;
    const long long ms = tlen != nullptr ? atoll(tlen->value) : format_ctx->duration / 1000;
    snprintf(value, kValueBytes + 1, "%d", static_cast<int>(ms));
    return 1;
  }
  const char* names[3] = {kLowerKeys[key], kUpperKeys[key], kCapitalKeys[key]};
  // Stream metadata under the three spellings, then the container's.
  if (audio_stream >= 0) {
    for (const char* name : names) {
      if (copyTag(format_ctx->streams[audio_stream]->metadata, name, value)) return 1;
    }
  }
  for (const char* name : names) {
    if (copyTag(format_ctx->metadata, name, value)) return 1;
  }
  return 0;
}

void ID3INFO::setFullProbe(bool full) { gFullProbe.store(full); }

// ---- AudioId3 ----

AudioId3::AudioId3(const char* path) : mFFmepgId3(new ID3INFO(path)) {
  bitDepth = mFFmepgId3->bitDepth;
  bitRate = mFFmepgId3->bitRate;
  sampleRate = mFFmepgId3->sampleRate;
}

AudioId3::~AudioId3() {
  delete mFFmepgId3;
  mFFmepgId3 = nullptr;
  picdata = nullptr;
  piclength = 0;
  bitDepth = bitRate = sampleRate = 0;
}

int AudioId3::GetTags(int key, char* value) { return mFFmepgId3->GetTags(key, value); }

int AudioId3::PicValid() {
  const int valid = mFFmepgId3->PicValid();
  if (valid >= 0) {
    piclength = mFFmepgId3->piclength;
    picdata = mFFmepgId3->picdata;
  }
  return valid;
}

void mediaprovider::getAudioInfo(const char* path, int* bitDepth, int* sampleRate, int* bitRate) {
  AudioId3 reader(path);
  if (bitDepth != nullptr) *bitDepth = reader.bitDepth;
  if (sampleRate != nullptr) *sampleRate = reader.sampleRate;
  if (bitRate != nullptr) *bitRate = reader.bitRate;
  ZLOGI("getAudioInfo");
}

}  // namespace zelio
