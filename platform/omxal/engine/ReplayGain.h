// ReplayGain: the loudness gains and peaks a file's tags carry, and the gain a track plays
// with under the player's settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "EqKernels.h"
#include "omxal/OMXAL.h"

struct AVFormatContext;

namespace omxal {

// Gains in dB (referenced to ReplayGain's -18 LUFS), peaks as a fraction of full scale.
struct GainTags {
  std::optional<double> trackGain, trackPeak, albumGain, albumPeak;
  bool any() const { return trackGain || albumGain; }
};

// The player's choices (XA_REPLAYGAIN_*, the pre-amplification of untagged tracks).
struct GainSettings {
  int mode = XA_REPLAYGAIN_OFF;
  double preampDb = 0;
  bool preventClipping = true;
};

// Tag values, strictly: "-6.00 dB", "+3.5 dB", "2" (a gain; the unit may be left out);
// "0.988831" (a peak); "-512" (an R128 gain, Q7.8 in 1/256 dB). Anything else, a gain
// beyond +/-64 dB or a peak beyond the same range, is no value.
std::optional<double> parseGainDb(std::string_view text);
std::optional<double> parsePeak(std::string_view text);
std::optional<double> parseR128Db(std::string_view text);

// Reads the gains of the audio stream `stream` from the container's and the stream's
// metadata (Vorbis comments, ID3v2 TXXX frames, APE tags, iTunes freeform atoms, as FFmpeg's
// demuxers name them; in MP3 files also an APE tag at the end, which FFmpeg does not read
// there, after the ID3v2 frames). Opus files take R128_TRACK_GAIN / R128_ALBUM_GAIN first (raised by
// 5 dB to ReplayGain's reference; the header's output gain is the decoder's). A value that
// cannot be used is logged and left out.
GainTags readGainTags(const AVFormatContext* format, int stream, bool opus,
                      const std::string& path);

// What a track plays with: its gain for the mode (album falling back to track, track to
// album), the pre-amplification when it has neither, lowered so that peak * factor stays at
// or below full scale when clipping is prevented. Off: 0 dB, factor 1.
struct AppliedGain {
  double db = 0;
  double factor = 1;
};
AppliedGain trackGain(const GainTags& tags, const GainSettings& settings);

// The linear factor of `db`: exactly 1 for 0 dB (the samples then pass untouched).
double gainFactor(double db);

// The gain applied to a step's samples when the equaliser does not take it in. 16-bit
// samples are given triangular dither (the equaliser's kernels); 32-bit ones are rounded.
// Both saturate at full scale. A change of gain within a track (new settings) glides over
// 10 ms instead of clicking; a track's first step, and the first after reset(), start at
// the track's own gain. Output thread only.
class GainStage {
 public:
  void reset() { mPrimed = false; }
  // Whether the step of track `serial` at `factor` is a glide from the gain before.
  bool glides(double factor, uint64_t serial) const {
    return mPrimed && serial == mSerial && factor != mFactor;
  }
  // `factor` is in force from here on (the equaliser applies it).
  void follow(double factor, uint64_t serial);
  void process(uint8_t* data, int64_t frames, int channels, int bits, int rate, double factor,
               uint64_t serial);

 private:
  void glide(uint8_t* data, int64_t frames, int channels, int bits, int64_t ramp, double from,
             double to);

  std::vector<float> mWork;
  eq::Dither mDither;
  bool mPrimed = false;
  uint64_t mSerial = 0;
  double mFactor = 1;
};

// In the units of the OpenMAX AL-shaped interface.
XAReplayGain describeGain(const GainTags& tags, double appliedDb);

}  // namespace omxal
