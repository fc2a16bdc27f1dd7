/*
 * Turns one audio file into interleaved PCM through FFmpeg. Opening the file finds its best audio
 * stream, starts a decoder and decodes one frame as proof that there is audio; that frame also
 * fills in the stream's description. After that, each decode call pulls packets through the
 * decoder and the resampler and appends the result to the caller's buffer. Positions are counted
 * in frames of the output format, so setOutput has to come before decode and seek. A seek only
 * moves the demuxer and notes a target; the decode calls after it drop what lies before that
 * target.
 */
#include "Source.h"

#include <android/log.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace omxal {
namespace {

constexpr const char* kTag = "OMXAL";
// Decoder errors and refused packets share this allowance through mErrorsLogged, and a seek does
// not renew it, so a damaged file cannot flood the log.
constexpr int kMaxErrorLines = 5;

std::string errorText(int err) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  return text;
}

bool isDsd(AVCodecID id) {
  return id == AV_CODEC_ID_DSD_LSBF || id == AV_CODEC_ID_DSD_MSBF ||
         id == AV_CODEC_ID_DSD_LSBF_PLANAR || id == AV_CODEC_ID_DSD_MSBF_PLANAR;
}

// 8-bit samples count too, because they fit into 16 bits without loss. Every other format, float
// included, gets 32 bits in naturalFormat.
bool isInteger16(int format) {
  return format == AV_SAMPLE_FMT_U8 || format == AV_SAMPLE_FMT_U8P || format == AV_SAMPLE_FMT_S16 ||
         format == AV_SAMPLE_FMT_S16P;
}

// A codec that FFmpeg marks as both lossless and lossy counts as lossy here, since the codec id
// alone does not tell which way the stream was encoded.
bool isLossless(AVCodecID id) {
  const AVCodecDescriptor* d = avcodec_descriptor_get(id);
  return d && (d->props & AV_CODEC_PROP_LOSSLESS) && !(d->props & AV_CODEC_PROP_LOSSY);
}

// How much audio before a seek target the decoder must see for the target's samples to come
// out right: the Opus mapping states 80 ms; MP3 and AAC need the frames that fill the
// transform's overlap and (MP3) the bit reservoir; Vorbis its longest block. Lossless
// codecs decode every frame on its own.
int64_t prerollMs(const AVCodecParameters* par) {
  // A preroll stated by the container wins over the table below, but never goes under 80 ms: 3840
  // samples at 48000 Hz give exactly 80.
  if (par->seek_preroll > 0 && par->sample_rate > 0) {
    return std::max<int64_t>(80, par->seek_preroll * 1000 / par->sample_rate);
  }
  const int rate = par->sample_rate > 0 ? par->sample_rate : 44100;
  // Rounds up, so the preroll is never a fraction of a millisecond short: 4 * 1152 = 4608 samples
  // at 44100 Hz are 104.5 ms and become 105.
  auto frames = [rate](int64_t samples) { return (samples * 1000 + rate - 1) / rate; };
  switch (par->codec_id) {
    case AV_CODEC_ID_OPUS:
      return 80;
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_MP2:
      return frames(4 * 1152 + par->initial_padding);
    case AV_CODEC_ID_AAC:
      return frames(3 * 2048 + par->initial_padding);
    case AV_CODEC_ID_VORBIS:
      return frames(2 * 8192);
    default:
      return 0;
  }
}

}  // namespace

Source::Source(std::string path) : mPath(std::move(path)) {}

// These FFmpeg calls accept null pointers, so a source whose opening stopped halfway is released
// here as well.
Source::~Source() {
  swr_free(&mSwr);
  av_frame_free(&mFrame);
  av_packet_free(&mPacket);
  avcodec_free_context(&mCodec);
  avformat_close_input(&mFormatContext);
}

std::unique_ptr<Source> Source::open(const std::string& path, XAresult* result) {
  std::unique_ptr<Source> source(new Source(path));
  *result = source->openFile();
  if (*result != XA_RESULT_SUCCESS) return nullptr;
  return source;
}

// The container and its audio stream.
XAresult Source::openStream() {
  const char* path = mPath.c_str();
  int err = avformat_open_input(&mFormatContext, path, nullptr, nullptr);
  if (err < 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "cannot open %s: %s", path,
                        errorText(err).c_str());
    // Errors that concern the path itself mean the content was not found; any other failure means
    // that something is there but cannot be opened as media.
    return err == AVERROR(ENOENT) || err == AVERROR(EACCES) || err == AVERROR(ENAMETOOLONG) ||
                   err == AVERROR(ENOTDIR)
               ? XA_RESULT_CONTENT_NOT_FOUND
               : XA_RESULT_CONTENT_UNSUPPORTED;
  }
  err = avformat_find_stream_info(mFormatContext, nullptr);
  if (err < 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "no stream information in %s: %s", path,
                        errorText(err).c_str());
    return XA_RESULT_CONTENT_CORRUPTED;
  }
  mStream = av_find_best_stream(mFormatContext, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (mStream < 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "no audio stream in %s", path);
    return XA_RESULT_CONTENT_UNSUPPORTED;
  }
  for (unsigned i = 0; i < mFormatContext->nb_streams; ++i) {
    // The demuxer may then skip the packets of cover art, video or further audio tracks. receive()
    // still compares the stream index of what it reads.
    if (static_cast<int>(i) != mStream) mFormatContext->streams[i]->discard = AVDISCARD_ALL;
  }
  AVStream* stream = mFormatContext->streams[mStream];
  const AVCodecParameters* par = stream->codecpar;
  // describe() falls back to these two values when the first frame does not state its own, and
  // they end up as the rate and channel count of the output, so neither may be zero.
  if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: invalid audio stream (%d Hz, %d channels)",
                        path, par->sample_rate, par->ch_layout.nb_channels);
    return XA_RESULT_CONTENT_CORRUPTED;
  }
  return XA_RESULT_SUCCESS;
}

// The decoder of the audio stream.
XAresult Source::openDecoder() {
  const char* path = mPath.c_str();
  AVStream* stream = mFormatContext->streams[mStream];
  const AVCodecParameters* par = stream->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (!codec) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: no decoder for %s", path,
                        avcodec_get_name(par->codec_id));
    return XA_RESULT_CONTENT_UNSUPPORTED;
  }
  mCodec = avcodec_alloc_context3(codec);
  mFrame = av_frame_alloc();
  mPacket = av_packet_alloc();
  if (!mCodec || !mFrame || !mPacket) return XA_RESULT_MEMORY_FAILURE;
  if (avcodec_parameters_to_context(mCodec, par) < 0) return XA_RESULT_CONTENT_UNSUPPORTED;
  // The decoder needs the time base to move a frame's timestamp when it trims samples from it, and
  // decodeFrame takes its position after a seek from that timestamp.
  mCodec->pkt_timebase = stream->time_base;
  const int err = avcodec_open2(mCodec, codec, nullptr);
  if (err < 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: cannot open decoder %s: %s", path,
                        codec->name, errorText(err).c_str());
    return XA_RESULT_CONTENT_UNSUPPORTED;
  }
  return XA_RESULT_SUCCESS;
}

// What the stream is, from its parameters and its first frame.
void Source::describe() {
  // Needs the frame that receive() has just left in mFrame. The frame's rate and channel count
  // come before the header's because the two can differ, as with HE-AAC, where the header may give
  // half the decoded rate.
  const AVCodecParameters* par = mFormatContext->streams[mStream]->codecpar;
  const bool dsd = isDsd(par->codec_id);
  mInfo.decodedRate = mFrame->sample_rate > 0 ? mFrame->sample_rate : par->sample_rate;
  mInfo.channels = mFrame->ch_layout.nb_channels > 0 ? mFrame->ch_layout.nb_channels
                                                     : par->ch_layout.nb_channels;
  mInfo.integer16 = isInteger16(mFrame->format);
  mInfo.floatSamples = mFrame->format == AV_SAMPLE_FMT_FLT || mFrame->format == AV_SAMPLE_FMT_FLTP;
  // For DSD, FFmpeg counts bytes of eight one-bit samples per channel, so 352800 becomes 2822400
  // Hz. decodedRate keeps the rate at which PCM comes out of the decoder.
  mInfo.sampleRate = dsd ? par->sample_rate * 8 : par->sample_rate;
  // The coded width is used only for lossless codecs, as it says nothing about the sample width of
  // a lossy one. 16 is the fallback.
  mInfo.bitsPerSample = dsd                            ? 1
                        : par->bits_per_raw_sample > 0 ? par->bits_per_raw_sample
                        : par->bits_per_coded_sample > 0 && isLossless(par->codec_id)
                            ? par->bits_per_coded_sample
                            : 16;
  const int64_t bitRate = par->bit_rate > 0 ? par->bit_rate : mFormatContext->bit_rate;
  mInfo.bitRateKbps = static_cast<int>(bitRate / 1000);
  mInfo.bitRateMode = isLossless(par->codec_id) && !dsd && par->codec_id != AV_CODEC_ID_PCM_S16LE &&
                              par->codec_id != AV_CODEC_ID_PCM_S24LE &&
                              par->codec_id != AV_CODEC_ID_PCM_S32LE
                          ? XA_BITRATEMODE_VARIABLE
                          : XA_BITRATEMODE_CONSTANT;
}

XAresult Source::openFile() {
  XAresult result = openStream();
  if (result == XA_RESULT_SUCCESS) result = openDecoder();
  if (result != XA_RESULT_SUCCESS) return result;
  const AVStream* stream = mFormatContext->streams[mStream];
  const AVCodecParameters* par = stream->codecpar;
  // Timestamps need not begin at zero. decodeFrame subtracts this start and seek adds it, so
  // position 0 is the start of the stream.
  mStartPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  mPrerollMs = prerollMs(par);
  mInfo.gain = readGainTags(mFormatContext, mStream, par->codec_id == AV_CODEC_ID_OPUS, mPath);
  if (mFormatContext->duration > 0) {
    mDurationMs = mFormatContext->duration / (AV_TIME_BASE / 1000);
  } else if (stream->duration > 0) {
    mDurationMs = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000});
  }

  // A file is playable only when it really yields audio.
  if (receive() <= 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: no decodable audio", mPath.c_str());
    return XA_RESULT_CONTENT_CORRUPTED;
  }
  // The frame decoded as a test is the start of the track: the flag makes decodeFrame use it
  // before asking for another, or the first samples would be lost.
  mHaveFrame = true;
  describe();
  return XA_RESULT_SUCCESS;
}

PcmFormat Source::naturalFormat(int minRate) const {
  PcmFormat f;
  f.rate = mInfo.decodedRate < minRate ? minRate : mInfo.decodedRate;
  f.channels = mInfo.channels;
  f.bits = mInfo.integer16 ? 16 : 32;
  return f;
}

// Only drops the resampler; decodeFrame builds one for the new format at its next frame, so true
// does not yet mean that the conversion works. mNextFrame and mRest keep the units of the earlier
// format, so a change belongs before the first decode or right before a seek.
bool Source::setOutput(const PcmFormat& format) {
  mOut = format;
  swr_free(&mSwr);
  return true;
}

// This is the position of the next frame to hand out, not of what is heard. After a seek within
// the track it keeps its old value until decodeFrame has a frame to anchor on.
int64_t Source::positionMs() const { return mOut.rate > 0 ? mNextFrame * 1000 / mOut.rate : 0; }

// Returns 1 with a frame in mFrame, 0 at the end of the track, or a negative error after giving
// up. The decoder is asked for output before it is fed, so frames it still holds are taken out
// before the next packet goes in.
int Source::receive() {
  int consecutiveErrors = 0;
  for (;;) {
    int r = avcodec_receive_frame(mCodec, mFrame);
    if (r == 0) {
      if (mFrame->nb_samples > 0) return 1;
      av_frame_unref(mFrame);
      continue;
    }
    if (r == AVERROR_EOF) return 0;
    if (r != AVERROR(EAGAIN)) {
      if (mErrorsLogged++ < kMaxErrorLines) {
        __android_log_print(ANDROID_LOG_WARN, kTag, "%s: decoding error: %s", mPath.c_str(),
                            errorText(r).c_str());
      }
      // The count covers one call, so a usable frame starts it afresh. It keeps a file of nothing
      // but garbage from being read through to its end.
      if (++consecutiveErrors > 1000) return r;
      if (mReadEnded) return 0;
    }
    if (mReadEnded) return 0;
    r = av_read_frame(mFormatContext, mPacket);
    if (r < 0) {
      if (r != AVERROR_EOF) {
        __android_log_print(ANDROID_LOG_WARN, kTag, "%s: read error, ending the track: %s",
                            mPath.c_str(), errorText(r).c_str());
      }
      // A read error ends the track just as the end of the file does. The null packet switches the
      // decoder to draining, and the loop goes on to collect the frames it still holds until it
      // reports its end.
      mReadEnded = true;
      avcodec_send_packet(mCodec, nullptr);
      continue;
    }
    if (mPacket->stream_index != mStream) {
      av_packet_unref(mPacket);
      continue;
    }
    r = avcodec_send_packet(mCodec, mPacket);
    av_packet_unref(mPacket);
    if (r < 0 && r != AVERROR(EAGAIN)) {
      if (mErrorsLogged++ < kMaxErrorLines) {
        __android_log_print(ANDROID_LOG_WARN, kTag, "%s: bad packet skipped: %s", mPath.c_str(),
                            errorText(r).c_str());
      }
      if (++consecutiveErrors > 1000) return r;
    }
  }
}

bool Source::configureResampler() {
  swr_free(&mSwr);
  AVChannelLayout in = {};
  AVChannelLayout out = {};
  if (mFrame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || mFrame->ch_layout.nb_channels <= 0) {
    av_channel_layout_default(
        &in, mFrame->ch_layout.nb_channels > 0 ? mFrame->ch_layout.nb_channels : mInfo.channels);
  } else {
    av_channel_layout_copy(&in, &mFrame->ch_layout);
  }
  // With equal channel counts the input layout is reused, so channels are neither mixed nor
  // reordered. Otherwise the resampler mixes to the default layout, for example six channels down
  // to stereo.
  if (in.nb_channels == mOut.channels) {
    av_channel_layout_copy(&out, &in);
  } else {
    av_channel_layout_default(&out, mOut.channels);
  }
  const AVSampleFormat outFormat = mOut.bits == 16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32;
  int err = swr_alloc_set_opts2(&mSwr, &out, outFormat, mOut.rate, &in,
                                static_cast<AVSampleFormat>(mFrame->format), mFrame->sample_rate, 0,
                                nullptr);
  av_channel_layout_uninit(&in);
  av_channel_layout_uninit(&out);
  if (err >= 0) err = swr_init(mSwr);
  if (err < 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: cannot convert the audio: %s", mPath.c_str(),
                        errorText(err).c_str());
    swr_free(&mSwr);
    return false;
  }
  // decodeFrame compares the next frames with these values. They are the frame's own fields, not
  // the layout substituted above, or a frame without a channel count would force a rebuild each
  // time.
  mSwrInRate = mFrame->sample_rate;
  mSwrInFormat = mFrame->format;
  mSwrInChannels = mFrame->ch_layout.nb_channels;
  return true;
}

// Appends to `out` and returns the frames added; a null `in` with 0 frames fetches what the
// resampler still holds. The capacity is an upper bound, so the buffer is grown to it and then cut
// to what was really written. On an error it returns to its old size.
int64_t Source::convert(PcmBuffer& out, const uint8_t** in, int inFrames) {
  const int bpf = mOut.bytesPerFrame();
  int capacity = swr_get_out_samples(mSwr, inFrames);
  if (capacity <= 0) return 0;
  const size_t old = out.size();
  out.resize(old + static_cast<size_t>(capacity) * bpf);
  uint8_t* dst = out.data() + old;
  const int n = swr_convert(mSwr, &dst, capacity, in, inFrames);
  if (n < 0) {
    out.resize(old);
    return 0;
  }
  out.resize(old + static_cast<size_t>(n) * bpf);
  return n;
}

// Appends at most one piece and returns its frames; the piece never crosses a multiple of
// `boundary`, counted from the start of the track. A boundary of 0 or less sets no limit.
int64_t Source::decode(PcmBuffer& out, int64_t boundary) {
  const int bpf = mOut.bytesPerFrame();
  // Frames allowed before the boundary that follows `start`.
  auto room = [boundary](int64_t start) {
    if (boundary <= 0) return INT64_MAX;
    // With a boundary of 1000, a start of 2300 is 300 in and leaves 700. Adding the boundary keeps
    // the remainder positive for a start below zero: -5 leaves 5.
    const int64_t into = ((start % boundary) + boundary) % boundary;
    return boundary - into;
  };
  // What an earlier call cut off goes out before anything new is decoded, which is why mRest can
  // be overwritten further down. It may be cut again here if it reaches another boundary.
  if (mRestOffset < mRest.size()) {
    const int64_t left = static_cast<int64_t>(mRest.size() - mRestOffset) / bpf;
    const int64_t n = std::min(left, room(mNextFrame));
    const uint8_t* from = mRest.data() + mRestOffset;
    out.insert(out.end(), from, from + n * bpf);
    mRestOffset += static_cast<size_t>(n * bpf);
    mNextFrame += n;
    return n;
  }
  const size_t before = out.size();
  const int64_t n = decodeFrame(out);
  // decodeFrame has already moved mNextFrame past its n frames, hence the subtraction. With 1152
  // frames from 44000 and a boundary of 44100, 100 are allowed, 1052 go to mRest and mNextFrame
  // returns from 45152 to 44100.
  const int64_t allowed = room(mNextFrame - n);
  if (n <= allowed) return n;
  // Keep what lies past the boundary for the next call.
  const size_t cut = before + static_cast<size_t>(allowed * bpf);
  mRest.assign(out.begin() + static_cast<std::ptrdiff_t>(cut), out.end());
  mRestOffset = 0;
  out.resize(cut);
  mNextFrame -= n - allowed;
  return allowed;
}

// Appends the output of the next frame that yields any and advances mNextFrame. It returns 0 only
// once mEnded is set, so callers can take 0 as the end.
int64_t Source::decodeFrame(PcmBuffer& out) {
  const int bpf = mOut.bytesPerFrame();
  while (!mEnded) {
    if (!mHaveFrame) {
      const int r = receive();
      if (r <= 0) {
        mEnded = true;
        if (!mSwr || mFlushedSwr) return 0;
        // The resampler's delayed tail is fetched once, as the last audio of the track.
        mFlushedSwr = true;
        const size_t before = out.size();
        int64_t n = convert(out, nullptr, 0);
        if (mSeekTargetFrame >= 0) {  // the target lies past the audio that was left
          out.resize(before);
          n = 0;
        }
        mNextFrame += n;
        return n;
      }
    }
    mHaveFrame = false;
    // There is no resampler at the first frame, after setOutput and after a seek. A change of
    // sample format alone rebuilds it without the warning below.
    if (!mSwr || mFrame->sample_rate != mSwrInRate || mFrame->format != mSwrInFormat ||
        mFrame->ch_layout.nb_channels != mSwrInChannels) {
      if (mSwr &&
          (mFrame->sample_rate != mSwrInRate || mFrame->ch_layout.nb_channels != mSwrInChannels)) {
        __android_log_print(ANDROID_LOG_WARN, kTag,
                            "%s: the format changes within the file (%d Hz %d ch to %d Hz %d ch); "
                            "the rest is converted to the track's %d Hz %d ch",
                            mPath.c_str(), mSwrInRate, mSwrInChannels, mFrame->sample_rate,
                            mFrame->ch_layout.nb_channels, mOut.rate, mOut.channels);
      }
      if (!configureResampler()) {
        av_frame_unref(mFrame);
        mEnded = true;
        return 0;
      }
    }
    // The first frame after a seek shows where the demuxer really landed. For a target of 10 s at
    // 44100 Hz (frame 441000), a frame stamped 9.9 s sets mNextFrame to 436590, leaving 4410
    // frames to drop. Without a timestamp it is taken to be at the target.
    if (mSeekTargetFrame >= 0 && !mSeekAnchored) {
      const int64_t pts = mFrame->best_effort_timestamp;
      const AVRational tb = mFormatContext->streams[mStream]->time_base;
      mNextFrame = pts == AV_NOPTS_VALUE
                       ? mSeekTargetFrame
                       : av_rescale_q(pts - mStartPts, tb, AVRational{1, mOut.rate});
      mSeekAnchored = true;
    }
    const size_t before = out.size();
    int64_t n =
        convert(out, const_cast<const uint8_t**>(mFrame->extended_data), mFrame->nb_samples);
    av_frame_unref(mFrame);
    if (mSeekTargetFrame >= 0) {
      // Limited to this frame's output, so a long preroll is dropped over several passes while the
      // target stays pending. If the demuxer landed past the target, nothing is dropped and
      // playback starts there.
      const int64_t drop =
          std::min<int64_t>(std::max<int64_t>(mSeekTargetFrame - mNextFrame, 0), n);
      if (drop > 0) {
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(before),
                  out.begin() + static_cast<std::ptrdiff_t>(before + drop * bpf));
        mNextFrame += drop;
        n -= drop;
      }
      if (n == 0) continue;
      mSeekTargetFrame = -1;
    }
    mNextFrame += n;
    // The resampler may keep all of a short input to itself; the loop then feeds it another frame
    // instead of returning 0, which would read as the end.
    if (n > 0) return n;
  }
  return 0;
}

bool Source::seek(int64_t ms) {
  mRest.clear();
  mRestOffset = 0;
  mHaveFrame = false;
  mEnded = false;
  mReadEnded = false;
  mFlushedSwr = false;
  if (ms < 0) ms = 0;
  // At or past a known duration nothing is sought: the source counts as ended and decode returns
  // 0. Any target left from an earlier seek is cleared too.
  if (mDurationMs > 0 && ms >= mDurationMs) {
    mEnded = true;
    mNextFrame = mDurationMs * mOut.rate / 1000;
    mSeekTargetFrame = -1;
    return true;
  }
  const AVStream* stream = mFormatContext->streams[mStream];
  // The decoder starts early enough before the target to have settled when it gets there;
  // the samples before the target are dropped.
  const int64_t from = std::max<int64_t>(ms - mPrerollMs, 0);
  // For 10000 ms with a preroll of 105 ms, a time base of 1/1000 and a start of 25, this gives
  // 9895 + 25 = 9920.
  const int64_t ts = av_rescale_q(from, AVRational{1, 1000}, stream->time_base) + mStartPts;
  // `ts` is also the upper limit, because landing later would cut into the preroll. If this fails,
  // the older call is tried, also searching backwards.
  int err = avformat_seek_file(mFormatContext, mStream, INT64_MIN, ts, ts, 0);
  if (err < 0) err = av_seek_frame(mFormatContext, mStream, ts, AVSEEK_FLAG_BACKWARD);
  if (err < 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: seek to %lld ms failed: %s", mPath.c_str(),
                        static_cast<long long>(ms), errorText(err).c_str());
    return false;
  }
  // Drops frames from the old position and takes the decoder out of draining, without which a
  // track already played to its end could not decode again.
  avcodec_flush_buffers(mCodec);
  // The resampler holds samples from before the jump, which would otherwise sound at the new
  // place.
  swr_free(&mSwr);
  mSeekTargetFrame = ms * mOut.rate / 1000;
  mSeekAnchored = false;
  return true;
}

}  // namespace omxal
