// The samples of the output's last steps as they were before its processing, kept while the
// sink may still hold them, so audio a sink gives back can be queued again (output thread).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Sink.h"

namespace omxal {

struct HeldPiece {
  PcmBuffer pcm;
  int64_t frames = 0;
  int64_t startFrame = 0;  // position of its first frame in its track
  uint64_t serial = 0;     // its track
  PcmFormat format;
};

class HeldAudio {
 public:
  // Adds a step of `frames` frames of track `serial`, starting at `startFrame` of it.
  void record(const uint8_t* pcm, int64_t frames, int64_t startFrame, uint64_t serial,
              const PcmFormat& format);
  // Forgets all but the newest `frames` frames: the sink has played the rest.
  void keepNewest(int64_t frames);
  // The newest frames that are of track `serial` without a break (a step of another track or
  // a gap between steps ends them).
  int64_t newestRun(uint64_t serial) const;
  // Removes the newest `frames` frames (at most newestRun() of the newest piece's track) and
  // returns them, oldest first.
  std::vector<HeldPiece> takeNewest(int64_t frames);
  void clear();
  bool empty() const { return mPieces.empty(); }
  int64_t frames() const { return mFrames; }

 private:
  std::deque<HeldPiece> mPieces;  // oldest first
  std::vector<PcmBuffer> mSpare;  // buffers of forgotten pieces, reused
  int64_t mFrames = 0;
};

}  // namespace omxal
