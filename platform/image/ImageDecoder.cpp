#include "image/ImageDecoder.h"

#include "image/ScaleBuffer.h"

#include <android/log.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace zelio::image {
namespace {

constexpr const char* kTag = "ImageDecoder";

struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

AVCodecID codecOf(Format format) {
  switch (format) {
    case Format::Jpeg:
      return AV_CODEC_ID_MJPEG;
    case Format::Png:
      return AV_CODEC_ID_PNG;
    case Format::Gif:
      return AV_CODEC_ID_GIF;
    case Format::Bmp:
      return AV_CODEC_ID_BMP;
    case Format::Tiff:
      return AV_CODEC_ID_TIFF;
    default:
      return AV_CODEC_ID_NONE;
  }
}

void quietFfmpeg() {
  static const bool done = [] {
    if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
    return true;
  }();
  (void)done;
}

// Bytes per row of a padded RGBA frame of width w: swscale reads and writes whole SIMD
// blocks, up to a few dozen bytes past the end of rows that are not aligned.
int paddedStride(int w) { return (w * 4 + 63) & ~63; }

// Room for h padded rows and one spare row: what swscale may touch of a w x h frame.
size_t paddedSize(int w, int h) { return static_cast<size_t>(paddedStride(w)) * (h + 1) + 64; }

// Runs one conversion into tight RGBA rows. swscale may write past the end of rows that
// are not aligned, so it writes into a padded, aligned frame that is then copied row by
// row. Its result is the height of the slice it wrote, or a negative error code; FFmpeg
// 5.1's NEON unscaled converters return 0 after a complete conversion, so only a negative
// result is a failure.
bool scaleInto(SwsContext* sws, const uint8_t* const src[], const int srcStride[], int srcH, int w,
               int h, std::vector<uint8_t>& rgba) {
  const int stride = paddedStride(w);
  ScaleBuffer padded(paddedSize(w, h));
  uint8_t* dst[4] = {padded.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {stride, 0, 0, 0};
  if (sws_scale(sws, src, srcStride, 0, srcH, dst, dstStride) < 0) return false;
  rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    memcpy(rgba.data() + static_cast<size_t>(y) * w * 4,
           padded.data() + static_cast<size_t>(y) * stride, static_cast<size_t>(w) * 4);
  }
  return true;
}

// Converts a decoded frame to opaque RGBA at its own size.
bool toRgba(const AVFrame* frame, Pixels& out) {
  const int w = frame->width;
  const int h = frame->height;
  std::unique_ptr<SwsContext, SwsDeleter> sws(
      sws_getContext(w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_RGBA,
                     SWS_POINT, nullptr, nullptr, nullptr));
  if (!sws) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "unsupported pixel format %d", frame->format);
    return false;
  }
  Pixels result;
  result.width = w;
  result.height = h;
  if (!scaleInto(sws.get(), frame->data, frame->linesize, h, w, h, result.rgba)) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "pixel conversion failed");
    return false;
  }
  // Compose over black and make opaque.
  for (size_t i = 0; i < result.rgba.size(); i += 4) {
    const unsigned a = result.rgba[i + 3];
    if (a != 255) {
      for (int c = 0; c < 3; ++c)
        result.rgba[i + c] = static_cast<uint8_t>(result.rgba[i + c] * a / 255);
      result.rgba[i + 3] = 255;
    }
  }
  out = std::move(result);
  return true;
}

// Width and height from a JPEG's frame header; false when none comes before the scan.
bool jpegSize(const uint8_t* d, size_t n, int& width, int& height) {
  size_t i = 2;  // past the start-of-image marker
  while (i + 4 <= n) {
    if (d[i] != 0xFF) return false;
    const uint8_t marker = d[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without length
      i += 2;
      continue;
    }
    const size_t length = (static_cast<size_t>(d[i + 2]) << 8) | d[i + 3];
    if (length < 2) return false;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (i + 9 > n) return false;
      height = (d[i + 5] << 8) | d[i + 6];
      width = (d[i + 7] << 8) | d[i + 8];
      return width > 0 && height > 0;
    }
    if (marker == 0xDA) return false;  // scan data before any frame header
    i += 2 + length;
  }
  return false;
}

// The largest reduction (a power of two, at most the decoder's) that keeps a JPEG at least
// twice the shown size both ways.
int reductionFor(const uint8_t* data, size_t size, int width, int height, int decoderMax) {
  int w = 0;
  int h = 0;
  if (width < 1 || height < 1 || !jpegSize(data, size, w, h)) return 0;
  int lowres = 0;
  while (lowres < decoderMax && (w >> (lowres + 1)) >= 2 * width &&
         (h >> (lowres + 1)) >= 2 * height) {
    ++lowres;
  }
  return lowres;
}

}  // namespace

Format sniff(const uint8_t* d, size_t n) {
  if (d == nullptr) return Format::Unknown;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Format::Jpeg;
  if (n >= 8 && memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return Format::Png;
  if (n >= 6 && (memcmp(d, "GIF87a", 6) == 0 || memcmp(d, "GIF89a", 6) == 0)) return Format::Gif;
  if (n >= 14 && d[0] == 'B' && d[1] == 'M') return Format::Bmp;
  if (n >= 4 && ((memcmp(d, "II*\0", 4) == 0) || memcmp(d, "MM\0*", 4) == 0)) return Format::Tiff;
  return Format::Unknown;
}

bool decodeMemory(const uint8_t* data, size_t size, Pixels& out) {
  return decodeMemory(data, size, out, 0, 0);
}

bool decodeMemory(const uint8_t* data, size_t size, Pixels& out, int width, int height) {
  quietFfmpeg();
  const Format format = sniff(data, size);
  if (format == Format::Unknown) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "not a picture of a known format (%zu bytes)",
                        size);
    return false;
  }
  if (size > kMaxEncodedBytes || size > static_cast<size_t>(INT32_MAX) - 64) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "picture too large (%zu bytes)", size);
    return false;
  }
  const AVCodec* codec = avcodec_find_decoder(codecOf(format));
  if (codec == nullptr) return false;
  std::unique_ptr<AVCodecContext, CodecContextDeleter> ctx(avcodec_alloc_context3(codec));
  if (!ctx) return false;
  ctx->max_pixels = kMaxPixels;
  ctx->thread_count = 1;
  if (format == Format::Jpeg)
    ctx->lowres = reductionFor(data, size, width, height, codec->max_lowres);
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return false;
  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  if (!packet || !frame || av_new_packet(packet.get(), static_cast<int>(size)) < 0) return false;
  memcpy(packet->data, data, size);
  packet->flags |= AV_PKT_FLAG_KEY;
  if (avcodec_send_packet(ctx.get(), packet.get()) < 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "corrupt picture");
    return false;
  }
  int ret = avcodec_receive_frame(ctx.get(), frame.get());
  if (ret == AVERROR(EAGAIN)) {
    avcodec_send_packet(ctx.get(), nullptr);
    ret = avcodec_receive_frame(ctx.get(), frame.get());
  }
  if (ret < 0 || frame->width < 1 || frame->height < 1) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "corrupt picture");
    return false;
  }
  return toRgba(frame.get(), out);
}

bool decodeFile(const std::string& hostPath, Pixels& out) {
  std::unique_ptr<FILE, FileCloser> file(fopen(hostPath.c_str(), "rb"));
  if (!file) return false;
  struct stat st {};
  if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  uint8_t head[16] = {};
  const size_t headLen = fread(head, 1, sizeof head, file.get());
  if (sniff(head, headLen) == Format::Unknown) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s is not a picture", hostPath.c_str());
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxEncodedBytes) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s too large (%lld bytes)", hostPath.c_str(),
                        static_cast<long long>(st.st_size));
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  memcpy(bytes.data(), head, std::min(headLen, bytes.size()));
  if (bytes.size() > headLen && fread(bytes.data() + headLen, 1, bytes.size() - headLen,
                                      file.get()) != bytes.size() - headLen) {
    return false;
  }
  return decodeMemory(bytes.data(), bytes.size(), out);
}

bool stretch(const uint8_t* rgba, int srcW, int srcH, int w, int h, Pixels& out) {
  if (rgba == nullptr || srcW < 1 || srcH < 1 || w < 1 || h < 1) return false;
  Pixels result;
  result.width = w;
  result.height = h;
  result.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  if (srcW == w && srcH == h) {
    memcpy(result.rgba.data(), rgba, result.rgba.size());
    out = std::move(result);
    return true;
  }
  std::unique_ptr<SwsContext, SwsDeleter> sws(sws_getContext(
      srcW, srcH, AV_PIX_FMT_RGBA, w, h, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!sws) return false;
  // The caller's rows are tight, unaligned and end where its buffer ends; swscale would
  // read past that end, so it reads a padded, aligned copy.
  const int stride = paddedStride(srcW);
  ScaleBuffer padded(paddedSize(srcW, srcH));
  for (int y = 0; y < srcH; ++y) {
    memcpy(padded.data() + static_cast<size_t>(y) * stride,
           rgba + static_cast<size_t>(y) * srcW * 4, static_cast<size_t>(srcW) * 4);
  }
  const uint8_t* src[4] = {padded.data(), nullptr, nullptr, nullptr};
  int srcStride[4] = {stride, 0, 0, 0};
  if (!scaleInto(sws.get(), src, srcStride, srcH, w, h, result.rgba)) return false;
  out = std::move(result);
  return true;
}

bool stretch(const Pixels& src, int w, int h, Pixels& out) {
  if (src.empty()) return false;
  return stretch(src.rgba.data(), src.width, src.height, w, h, out);
}

}  // namespace zelio::image
