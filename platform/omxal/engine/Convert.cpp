/*
 * Wraps a libswresample context that turns interleaved PCM of one format into another. configure()
 * builds the context or, for equal formats, leaves it null; convert() then yields no frames, so a
 * caller checks active() and uses the input as it is.
 */
#include "Convert.h"

#include <android/log.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace omxal {
namespace {

// Every size other than 16 is treated as 32-bit samples.
AVSampleFormat sampleFormat(int bits) { return bits == 16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32; }

}  // namespace

FormatConverter::~FormatConverter() { swr_free(&mSwr); }

bool FormatConverter::configure(const PcmFormat& from, const PcmFormat& to) {
  swr_free(&mSwr);
  mFrom = from;
  mTo = to;
  if (from == to) return true;
  AVChannelLayout in = {}, out = {};
  av_channel_layout_default(&in, from.channels);
  av_channel_layout_default(&out, to.channels);
  int err = swr_alloc_set_opts2(&mSwr, &out, sampleFormat(to.bits), to.rate, &in,
                                sampleFormat(from.bits), from.rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  av_channel_layout_uninit(&out);
  // The option has to be set before swr_init(), which builds the dither from it.
  if (err >= 0 && to.bits < from.bits) {
    err = av_opt_set_int(mSwr, "dither_method", SWR_DITHER_TRIANGULAR, 0);
  }
  if (err >= 0) err = swr_init(mSwr);
  if (err < 0) {
    // Freeing also nulls the pointer, so active() is false after a failure.
    swr_free(&mSwr);
    return false;
  }
  return true;
}

int64_t FormatConverter::convert(const uint8_t* in, int64_t frames, PcmBuffer& out) {
  out.clear();
  if (!mSwr || frames <= 0) return 0;
  // An upper bound that counts samples still held in the resampler; the buffer is trimmed to the
  // real count below.
  const int capacity = swr_get_out_samples(mSwr, static_cast<int>(frames));
  if (capacity <= 0) return 0;
  out.resize(static_cast<size_t>(capacity) * mTo.bytesPerFrame());
  uint8_t* dst = out.data();
  const int n = swr_convert(mSwr, &dst, capacity, &in, static_cast<int>(frames));
  if (n < 0) {
    out.clear();
    return 0;
  }
  out.resize(static_cast<size_t>(n) * mTo.bytesPerFrame());
  return n;
}

void FormatConverter::reset() {
  if (mSwr) configure(mFrom, mTo);
}

}  // namespace omxal
