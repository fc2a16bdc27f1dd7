// One audio file decoded with FFmpeg into the player's output format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ReplayGain.h"
#include "Sink.h"
#include "omxal/OMXAL.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace omxal {

struct SourceInfo {
  int bitsPerSample = 0;  // 1 for DSD
  int sampleRate = 0;     // the DSD bit rate for DSD
  int bitRateKbps = 0;
  int bitRateMode = XA_BITRATEMODE_CONSTANT;
  int decodedRate = 0;  // rate of the decoder's PCM
  int channels = 0;
  bool integer16 = false;     // the decoder yields 8 or 16-bit integers
  bool floatSamples = false;  // the decoder yields single-precision floats (lossy codecs, DSD)
  GainTags gain;              // ReplayGain, from the tags
};

class Source {
 public:
  ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  // Opens and checks the file (it must yield decoded audio). On failure returns null and
  // sets *result.
  static std::unique_ptr<Source> open(const std::string& path, XAresult* result);

  // The format the output takes for this file: its own rate (raised to minRate), channels,
  // 16 bits for 8/16-bit integer sources, else 32.
  PcmFormat naturalFormat(int minRate) const;
  bool setOutput(const PcmFormat& format);
  const PcmFormat& output() const { return mOut; }

  // Appends the next decoded PCM to `out`; returns the frame count, 0 at the end of the
  // file (errors inside the file are logged and end it). With a boundary, it stops at the
  // next multiple of `boundary` frames from the file's start (the rest of the decoder's
  // frame comes with the next call), so blocks cut there line up with the output's steps.
  int64_t decode(PcmBuffer& out, int64_t boundary = 0);
  // Sample-accurate seek; the next decode starts at `ms` (the end for ms >= duration).
  bool seek(int64_t ms);

  const std::string& path() const { return mPath; }
  int64_t durationMs() const { return mDurationMs; }
  // Output frames from the file's start to the next decoded frame.
  int64_t nextFrame() const { return mNextFrame; }
  int64_t positionMs() const;
  const SourceInfo& info() const { return mInfo; }

 private:
  explicit Source(std::string path);
  XAresult openFile();
  XAresult openStream();
  XAresult openDecoder();
  void describe();
  int receive();  // 1 frame ready in mFrame, 0 end, <0 error
  bool configureResampler();
  int64_t decodeFrame(PcmBuffer& out);  // one decoder frame, converted
  int64_t convert(PcmBuffer& out, const uint8_t** in, int inFrames);

  std::string mPath;
  AVFormatContext* mFormatContext = nullptr;
  AVCodecContext* mCodec = nullptr;
  AVFrame* mFrame = nullptr;
  AVPacket* mPacket = nullptr;
  SwrContext* mSwr = nullptr;
  int mStream = -1;
  SourceInfo mInfo;
  PcmFormat mOut;
  int64_t mDurationMs = 0;
  int64_t mStartPts = 0;
  int64_t mPrerollMs = 0;  // decoded before a seek target and dropped
  int64_t mNextFrame = 0;
  PcmBuffer mRest;                // converted frames past a boundary, not yet handed out
  size_t mRestOffset = 0;         // bytes of mRest already handed out
  int64_t mSeekTargetFrame = -1;  // after a seek: frames before it are dropped
  bool mSeekAnchored = false;
  bool mHaveFrame = false;  // mFrame holds a frame not yet converted
  bool mReadEnded = false;
  bool mEnded = false;
  bool mFlushedSwr = false;
  int mSwrInRate = 0, mSwrInFormat = -1, mSwrInChannels = 0;
  int mErrorsLogged = 0;
};

}  // namespace omxal
