// The FFmpeg functions the program calls, each a forwarder that finds the real function in
// its library on the first call (the library opened then) and calls it. Each definition
// repeats the header's declaration, so a signature that differs from the installed
// FFmpeg's does not compile. A new FFmpeg function the program calls needs its line here:
// without one the link fails with an undefined reference.
//
// The forwarders are weak, so that a test program may define one of them itself (to count
// the calls, say) and reach the real one through the real library.
#include "ffmpeg/FfmpegLibraries.h"

#include <android/log.h>
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <type_traits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version.h>
#include <libavformat/avformat.h>
#include <libavformat/version.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libavutil/mathematics.h>
#include <libavutil/md5.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/version.h>
#include <libswresample/swresample.h>
#include <libswresample/version.h>
#include <libswscale/swscale.h>
#include <libswscale/version.h>
}

namespace zelio::ffmpeg {
namespace {

// Lets the program call FFmpeg without linking to it: each forwarder at the bottom has FFmpeg's
// own name and signature and, on its first call, asks symbol() for the real address and keeps it
// in a function-local static. symbol() gets the library from handleOf(), which opens it at most
// once per process and keeps the result in gHandles. When the library or the function is missing,
// the address is null and the forwarder returns what unavailable() gives for its result type, on
// that call and on later ones. No initialisation call is needed, and forwarders may be entered
// from several threads at once.
constexpr const char* kTag = "FFmpeg";

// The libraries by their sonames, the major versions of the headers this was built with
// (the ones the loader would have opened had the program linked them). Indexed by Library.
constexpr const char* kSonames[] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
};
// Sizes gHandles from the soname list, so the two arrays cannot differ in length. Library values
// index both without a range check: a new library needs its enumerator and its soname at the same
// position.
constexpr size_t kLibraries = std::size(kSonames);

// A library's handle, opened once by whichever thread calls into it first.
struct Handle {
  // Makes concurrent first callers wait until one of them has finished the open, so none sees a
  // half-done state.
  std::once_flag once;
  // Null both before the first open and after a failed one. It is atomic because opened() reads it
  // without going through the once flag, possibly while another thread is storing it.
  std::atomic<void*> handle{nullptr};
};
// Both members have constant initialisers, so the array is ready before any dynamic initialisation
// and a forwarder may be called from another file's static constructor. The handles are never
// closed, which keeps the function addresses held in the forwarders' statics valid until the
// process ends.
Handle gHandles[kLibraries];

// Returns the library's handle, opening it on the first request, or null if it could not be
// opened. Each library has its own once flag, so a slow open of one does not hold up callers of
// another.
void* handleOf(Library library) {
  Handle& entry = gHandles[static_cast<size_t>(library)];
  // The flag counts as done even when dlopen fails, since the lambda then returns normally. A
  // missing library is therefore tried and logged once, and installing it while the process runs
  // has no effect until a restart.
  std::call_once(entry.once, [&entry, library] {
    // The name carries the major version of the headers used in the build, so a system that has
    // only another major version ends in the failure branch below rather than running with
    // mismatched structure layouts.
    const char* soname = kSonames[static_cast<size_t>(library)];
    // By soname, as the loader finds a library the program links; local, so its symbols
    // never take the place of another library's.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      // dlerror() describes the latest failure of the dl functions and clears it when read, so it
      // has to be called here, before any other dl call.
      __android_log_print(ANDROID_LOG_ERROR, kTag, "cannot open %s: %s", soname, dlerror());
    }
    // Release pairs with the acquire load in opened(): a thread that sees the handle there also
    // sees the library fully loaded.
    entry.handle.store(handle, std::memory_order_release);
  });
  return entry.handle.load(std::memory_order_acquire);
}

// Looks up one function by its unmangled C name, which the macro makes from the forwarder's own
// name. Returns null if the library did not open or does not export it.
void* symbol(Library library, const char* name) {
  void* handle = handleOf(library);
  // handleOf() has already logged the failed open, so the functions of a missing library add no
  // message each.
  if (handle == nullptr) return nullptr;
  // A lookup through a handle searches that library and its dependencies, not the main program, so
  // it finds FFmpeg's function and not the forwarder of the same name.
  void* address = dlsym(handle, name);
  // Reached when the library opened but lacks this function. Since the forwarder keeps the null,
  // the message appears once per function, not once per call.
  if (address == nullptr) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s has no %s",
                        kSonames[static_cast<size_t>(library)], name);
  }
  return address;
}

// What a forwarder returns when its function is missing: what FFmpeg's functions return
// when they fail for want of memory.
template <typename R>
R unavailable() {
  // Chosen at compile time from the result type alone. The real function is not called, so output
  // parameters stay as the caller left them: after a failed av_strerror, for example, errbuf has
  // not been written.
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_same_v<R, int>) {
    // AVERROR makes the code negative, so callers that test for a result below zero, as after
    // avcodec_open2, take their error path.
    return AVERROR(ENOSYS);
  } else if constexpr (std::is_same_v<R, const char*>) {
    // An empty string rather than null, so the result of avcodec_get_name can still be printed or
    // compared.
    return "";
  } else {
    // Null for pointer results, so av_frame_alloc looks like a failed allocation, and 0 for the
    // int64_t ones.
    return R{};
  }
}

}  // namespace

// Reports whether the library is open now, without opening it: false until some forwarder of that
// library has been called, and still false if that open failed.
bool opened(Library library) {
  return gHandles[static_cast<size_t>(library)].handle.load(std::memory_order_acquire) != nullptr;
}

}  // namespace zelio::ffmpeg

// One forwarder: `params` and `args` are the parameter list and the call's arguments.
#define ZELIO_FFMPEG_FORWARD(library, result, name, params, args)                        \
  extern "C" __attribute__((weak)) result name params {                                  \
    static const auto real = reinterpret_cast<decltype(&name)>(                          \
        zelio::ffmpeg::symbol(zelio::ffmpeg::Library::library, #name));                  \
    if (real == nullptr) return zelio::ffmpeg::unavailable<result>();                    \
    return real args;                                                                     \
  }

// libavutil
ZELIO_FFMPEG_FORWARD(Avutil, int, av_channel_layout_copy,
                     (AVChannelLayout * dst, const AVChannelLayout* src), (dst, src))
ZELIO_FFMPEG_FORWARD(Avutil, void, av_channel_layout_default,
                     (AVChannelLayout * layout, int channels), (layout, channels))
ZELIO_FFMPEG_FORWARD(Avutil, void, av_channel_layout_uninit, (AVChannelLayout * layout), (layout))
ZELIO_FFMPEG_FORWARD(Avutil, void, av_dict_free, (AVDictionary * *m), (m))
ZELIO_FFMPEG_FORWARD(Avutil, AVDictionaryEntry*, av_dict_get,
                     (const AVDictionary* m, const char* key, const AVDictionaryEntry* prev,
                      int flags),
                     (m, key, prev, flags))
ZELIO_FFMPEG_FORWARD(Avutil, int, av_dict_set,
                     (AVDictionary * *pm, const char* key, const char* value, int flags),
                     (pm, key, value, flags))
ZELIO_FFMPEG_FORWARD(Avutil, int, av_dict_set_int,
                     (AVDictionary * *pm, const char* key, int64_t value, int flags),
                     (pm, key, value, flags))
ZELIO_FFMPEG_FORWARD(Avutil, AVFrame*, av_frame_alloc, (void), ())
ZELIO_FFMPEG_FORWARD(Avutil, void, av_frame_free, (AVFrame * *frame), (frame))
ZELIO_FFMPEG_FORWARD(Avutil, void, av_frame_unref, (AVFrame * frame), (frame))
ZELIO_FFMPEG_FORWARD(Avutil, int, av_log_get_level, (void), ())
ZELIO_FFMPEG_FORWARD(Avutil, void, av_log_set_level, (int level), (level))
ZELIO_FFMPEG_FORWARD(Avutil, void, av_log_set_callback,
                     (void (*callback)(void*, int, const char*, va_list)), (callback))
ZELIO_FFMPEG_FORWARD(Avutil, void, av_max_alloc, (size_t max), (max))
ZELIO_FFMPEG_FORWARD(Avutil, void*, av_malloc, (size_t size), (size))
ZELIO_FFMPEG_FORWARD(Avutil, void, av_free, (void* ptr), (ptr))
ZELIO_FFMPEG_FORWARD(Avutil, void, av_md5_sum, (uint8_t * dst, const uint8_t* src, size_t len),
                     (dst, src, len))
ZELIO_FFMPEG_FORWARD(Avutil, int, av_opt_set_int,
                     (void* obj, const char* name, int64_t value, int flags),
                     (obj, name, value, flags))
ZELIO_FFMPEG_FORWARD(Avutil, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq),
                     (a, bq, cq))
ZELIO_FFMPEG_FORWARD(Avutil, int, av_strerror, (int errnum, char* errbuf, size_t errbuf_size),
                     (errnum, errbuf, errbuf_size))

// libavcodec
ZELIO_FFMPEG_FORWARD(Avcodec, int, av_new_packet, (AVPacket * pkt, int size), (pkt, size))
ZELIO_FFMPEG_FORWARD(Avcodec, AVPacket*, av_packet_alloc, (void), ())
ZELIO_FFMPEG_FORWARD(Avcodec, void, av_packet_free, (AVPacket * *pkt), (pkt))
ZELIO_FFMPEG_FORWARD(Avcodec, void, av_packet_unref, (AVPacket * pkt), (pkt))
ZELIO_FFMPEG_FORWARD(Avcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec),
                     (codec))
ZELIO_FFMPEG_FORWARD(Avcodec, const AVCodecDescriptor*, avcodec_descriptor_get, (AVCodecID id),
                     (id))
ZELIO_FFMPEG_FORWARD(Avcodec, const AVCodec*, avcodec_find_decoder, (AVCodecID id), (id))
ZELIO_FFMPEG_FORWARD(Avcodec, void, avcodec_flush_buffers, (AVCodecContext * context), (context))
ZELIO_FFMPEG_FORWARD(Avcodec, void, avcodec_free_context, (AVCodecContext * *context), (context))
ZELIO_FFMPEG_FORWARD(Avcodec, const char*, avcodec_get_name, (AVCodecID id), (id))
ZELIO_FFMPEG_FORWARD(Avcodec, int, avcodec_open2,
                     (AVCodecContext * context, const AVCodec* codec, AVDictionary** options),
                     (context, codec, options))
ZELIO_FFMPEG_FORWARD(Avcodec, int, avcodec_parameters_to_context,
                     (AVCodecContext * context, const AVCodecParameters* par), (context, par))
ZELIO_FFMPEG_FORWARD(Avcodec, int, avcodec_receive_frame, (AVCodecContext * context, AVFrame* frame),
                     (context, frame))
ZELIO_FFMPEG_FORWARD(Avcodec, int, avcodec_send_packet,
                     (AVCodecContext * context, const AVPacket* pkt), (context, pkt))

// libavformat
ZELIO_FFMPEG_FORWARD(Avformat, int, av_find_best_stream,
                     (AVFormatContext * ic, AVMediaType type, int wanted, int related,
                      const AVCodec** decoder, int flags),
                     (ic, type, wanted, related, decoder, flags))
ZELIO_FFMPEG_FORWARD(Avformat, int, av_read_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
ZELIO_FFMPEG_FORWARD(Avformat, int, av_seek_frame,
                     (AVFormatContext * s, int stream, int64_t timestamp, int flags),
                     (s, stream, timestamp, flags))
ZELIO_FFMPEG_FORWARD(Avformat, AVFormatContext*, avformat_alloc_context, (void), ())
ZELIO_FFMPEG_FORWARD(Avformat, void, avformat_close_input, (AVFormatContext * *s), (s))
ZELIO_FFMPEG_FORWARD(Avformat, int, avformat_find_stream_info,
                     (AVFormatContext * ic, AVDictionary** options), (ic, options))
ZELIO_FFMPEG_FORWARD(Avformat, int, avformat_open_input,
                     (AVFormatContext * *ps, const char* url, const AVInputFormat* fmt,
                      AVDictionary** options),
                     (ps, url, fmt, options))
ZELIO_FFMPEG_FORWARD(Avformat, int, avformat_seek_file,
                     (AVFormatContext * s, int stream, int64_t min_ts, int64_t ts, int64_t max_ts,
                      int flags),
                     (s, stream, min_ts, ts, max_ts, flags))
ZELIO_FFMPEG_FORWARD(Avformat, int, avio_read, (AVIOContext * s, unsigned char* buf, int size),
                     (s, buf, size))
ZELIO_FFMPEG_FORWARD(Avformat, int64_t, avio_seek, (AVIOContext * s, int64_t offset, int whence),
                     (s, offset, whence))
ZELIO_FFMPEG_FORWARD(Avformat, int64_t, avio_size, (AVIOContext * s), (s))

// libswresample
ZELIO_FFMPEG_FORWARD(Swresample, int, swr_alloc_set_opts2,
                     (SwrContext * *ps, AVChannelLayout* out_layout,
                      AVSampleFormat out_format, int out_rate, AVChannelLayout* in_layout,
                      AVSampleFormat in_format, int in_rate, int log_offset, void* log_ctx),
                     (ps, out_layout, out_format, out_rate, in_layout, in_format, in_rate,
                      log_offset, log_ctx))
ZELIO_FFMPEG_FORWARD(Swresample, int, swr_convert,
                     (SwrContext * s, uint8_t** out, int out_count, const uint8_t** in,
                      int in_count),
                     (s, out, out_count, in, in_count))
ZELIO_FFMPEG_FORWARD(Swresample, void, swr_free, (SwrContext * *s), (s))
ZELIO_FFMPEG_FORWARD(Swresample, int, swr_get_out_samples, (SwrContext * s, int in_samples),
                     (s, in_samples))
ZELIO_FFMPEG_FORWARD(Swresample, int, swr_init, (SwrContext * s), (s))

// libswscale
ZELIO_FFMPEG_FORWARD(Swscale, void, sws_freeContext, (SwsContext * context), (context))
ZELIO_FFMPEG_FORWARD(Swscale, SwsContext*, sws_getContext,
                     (int srcW, int srcH, AVPixelFormat srcFormat, int dstW, int dstH,
                      AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter,
                      SwsFilter* dstFilter, const double* param),
                     (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter,
                      param))
ZELIO_FFMPEG_FORWARD(Swscale, int, sws_scale,
                     (SwsContext * c, const uint8_t* const srcSlice[], const int srcStride[],
                      int srcSliceY, int srcSliceH, uint8_t* const dst[], const int dstStride[]),
                     (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
