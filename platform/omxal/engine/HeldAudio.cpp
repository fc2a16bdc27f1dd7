/*
 * Keeps copies of recorded steps in a deque, oldest first, with mFrames as the sum of their
 * lengths. New steps join at the back, played ones leave whole from the front, and audio to be
 * queued again is cut from the back. Up to four buffers of dropped pieces wait in mSpare for
 * record() to refill.
 */
#include "HeldAudio.h"

#include <algorithm>
#include <utility>

namespace omxal {

void HeldAudio::record(const uint8_t* pcm, int64_t frames, int64_t startFrame, uint64_t serial,
                       const PcmFormat& format) {
  if (frames <= 0) return;
  HeldPiece piece;
  if (!mSpare.empty()) {
    piece.pcm = std::move(mSpare.back());
    mSpare.pop_back();
  }
  // assign() replaces a spare buffer's old samples but reuses its capacity.
  piece.pcm.assign(pcm, pcm + frames * format.bytesPerFrame());
  piece.frames = frames;
  piece.startFrame = startFrame;
  piece.serial = serial;
  piece.format = format;
  mFrames += frames;
  mPieces.push_back(std::move(piece));
}

void HeldAudio::keepNewest(int64_t frames) {
  frames = std::max<int64_t>(frames, 0);
  // A piece goes only if the rest still cover `frames`: of three 100-frame pieces with 150 asked,
  // one goes and 200 frames stay.
  while (!mPieces.empty() && mFrames - mPieces.front().frames >= frames) {
    mFrames -= mPieces.front().frames;
    if (mSpare.size() < 4) mSpare.push_back(std::move(mPieces.front().pcm));
    mPieces.pop_front();
  }
  // The oldest piece kept may start before what the sink still holds; it is trimmed when
  // taken back.
}

int64_t HeldAudio::newestRun(uint64_t serial) const {
  int64_t run = 0;
  for (auto it = mPieces.rbegin(); it != mPieces.rend(); ++it) {
    if (it->serial != serial) break;
    if (it != mPieces.rbegin()) {
      // In a reverse walk, std::prev gives the piece recorded just after this one.
      const HeldPiece& later = *std::prev(it);
      if (it->startFrame + it->frames != later.startFrame || !(it->format == later.format)) break;
    }
    run += it->frames;
  }
  return run;
}

std::vector<HeldPiece> HeldAudio::takeNewest(int64_t frames) {
  std::vector<HeldPiece> taken;
  if (mPieces.empty()) return taken;
  // Bounded by the run, the loop cannot empty mPieces while frames are still wanted, so back()
  // stays valid.
  frames = std::min(frames, newestRun(mPieces.back().serial));
  while (frames > 0) {
    HeldPiece& newest = mPieces.back();
    if (newest.frames <= frames) {
      frames -= newest.frames;
      mFrames -= newest.frames;
      taken.push_back(std::move(newest));
      mPieces.pop_back();
      continue;
    }
    // Part of a piece: its tail goes back, its head stays.
    const int bpf = newest.format.bytesPerFrame();
    // With 30 frames wanted of 100 starting at 1000, 70 stay and the tail starts at 1070.
    const int64_t keep = newest.frames - frames;
    HeldPiece tail;
    tail.pcm.assign(newest.pcm.begin() + keep * bpf, newest.pcm.end());
    tail.frames = frames;
    tail.startFrame = newest.startFrame + keep;
    tail.serial = newest.serial;
    tail.format = newest.format;
    newest.pcm.resize(static_cast<size_t>(keep * bpf));
    newest.frames = keep;
    mFrames -= frames;
    taken.push_back(std::move(tail));
    frames = 0;
  }
  // Pieces were collected newest first.
  std::reverse(taken.begin(), taken.end());
  return taken;
}

void HeldAudio::clear() {
  for (HeldPiece& piece : mPieces) {
    if (mSpare.size() < 4) mSpare.push_back(std::move(piece.pcm));
  }
  mPieces.clear();
  mFrames = 0;
}

}  // namespace omxal
