// Conversion of the output's PCM to the format a device took when it refused the track's
// own: rate, channel count and sample size, with triangular dither when bits are dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "Sink.h"

struct SwrContext;

namespace omxal {

class FormatConverter {
 public:
  FormatConverter() = default;
  ~FormatConverter();
  FormatConverter(const FormatConverter&) = delete;
  FormatConverter& operator=(const FormatConverter&) = delete;

  // Nothing to do when the formats are equal; false when the conversion cannot be made.
  bool configure(const PcmFormat& from, const PcmFormat& to);
  bool active() const { return mSwr != nullptr; }
  // Converts `frames` frames into `out` (replaced); returns the frames written.
  int64_t convert(const uint8_t* in, int64_t frames, PcmBuffer& out);
  // Forgets the history (after a seek or a switch).
  void reset();

 private:
  SwrContext* mSwr = nullptr;
  PcmFormat mFrom, mTo;
};

}  // namespace omxal
