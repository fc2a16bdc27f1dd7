/*
 * Processes interleaved PCM blocks, treating a bit depth of 16 as 16-bit samples and others as
 * 32-bit. The equalizer turns band levels into filter coefficients and a matching pre-gain, then
 * filters each block in place in float or double; the spectrum meter reads blocks without changing
 * them, and the codec level scales them by gains read from device files. Each class carries state
 * from one block to the next (filter history, sample ring, current gain), so blocks must arrive in
 * stream order. The equalizer and the spectrum need configure() first, because their coefficients,
 * bin ranges and buffer sizes derive from the rate and channel count.
 */
#include "Dsp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/DeviceRoot.h"
#include "core/Simd.h"

namespace omxal {
namespace {

// Used both for the biquads and for mSvf.set() in design(), so the double and float paths describe
// the same curve.
constexpr double kQ = 1.41;

inline double scaleOf(int bits) { return bits == 16 ? 32768.0 : 2147483648.0; }

// Converts interleaved integer PCM to doubles in [-1, 1) and back (rounded, clipped).
void toDouble(const uint8_t* data, int64_t samples, int bits, double* out) {
  const double k = 1.0 / scaleOf(bits);
  if (bits == 16) {
    const auto* s = reinterpret_cast<const int16_t*>(data);
    for (int64_t i = 0; i < samples; ++i) out[i] = s[i] * k;
  } else {
    const auto* s = reinterpret_cast<const int32_t*>(data);
    for (int64_t i = 0; i < samples; ++i) out[i] = s[i] * k;
  }
}

void fromDouble(const double* in, int64_t samples, int bits, uint8_t* data) {
  const double k = scaleOf(bits);
  if (bits == 16) {
    auto* s = reinterpret_cast<int16_t*>(data);
    for (int64_t i = 0; i < samples; ++i) {
      // The clamp must come before the cast: 1.0 scales to 32768, one more than int16_t holds, and
      // becomes 32767.
      s[i] = static_cast<int16_t>(std::lrint(std::clamp(in[i] * k, -32768.0, 32767.0)));
    }
  } else {
    auto* s = reinterpret_cast<int32_t*>(data);
    for (int64_t i = 0; i < samples; ++i) {
      s[i] = static_cast<int32_t>(std::llrint(std::clamp(in[i] * k, -2147483648.0, 2147483647.0)));
    }
  }
}

// Returns `fallback` both when the file cannot be opened and when its text does not start with a
// number. At most 20 bytes are read, which leaves the last of the 21 for the terminator.
int readNumber(const char* devicePath, int fallback) {
  std::FILE* f = std::fopen(zelio::rootPath(devicePath).c_str(), "rt");
  if (!f) return fallback;
  char text[21] = {};
  const size_t n = std::fread(text, 1, 20, f);
  std::fclose(f);
  text[n] = '\0';
  int value = 0;
  return std::sscanf(text, "%d", &value) == 1 ? value : fallback;
}

// Steps of a quarter decibel below 255: level 255 gives 1.0, and 215 gives 40 * 0.25 = 10 dB less,
// about 0.316. Level 0 is full silence rather than the -63.75 dB the formula would give.
double levelGain(int level) {
  level = std::clamp(level, 0, 255);
  return level == 0 ? 0.0 : std::pow(10.0, -(255 - level) * 0.25 / 20.0);
}

}  // namespace

// Exchanges the first two channels of each frame; further channels stay where they are and mono is
// left alone. A sample must fit the 4 bytes of `tmp`.
void swapChannels(uint8_t* data, int64_t frames, int channels, int bits) {
  if (channels < 2) return;
  const int bytes = bits / 8;
  uint8_t tmp[4];
  for (int64_t f = 0; f < frames; ++f) {
    uint8_t* frame = data + f * channels * bytes;
    std::memcpy(tmp, frame, bytes);
    std::memmove(frame, frame + bytes, bytes);
    std::memcpy(frame + bytes, tmp, bytes);
  }
}

// Clears both filter histories and designs again, since the coefficients depend on the rate. Each
// history holds two values per band and channel, the bands of channel 0 first. The levels set
// earlier are kept.
void Equalizer::configure(int rate, int channels) {
  mRate = rate;
  mChannels = channels;
  mState.assign(static_cast<size_t>(channels) * kBands * 2, 0.0);
  mFloatState.assign(static_cast<size_t>(channels) * kBands * 2, 0.0f);
  design();
}

// `levels` must point to kBands values. Unchanged levels return early, which spares the peak
// search in design(); changed ones leave the filter history in place, so the stream goes on
// without a restart.
void Equalizer::setLevels(const int* levels) {
  if (std::equal(levels, levels + kBands, mLevels)) return;
  std::copy(levels, levels + kBands, mLevels);
  design();
}

bool Equalizer::active() const {
  return std::any_of(std::begin(mBands), std::end(mBands), [](const Biquad& b) { return b.on; });
}

// The double and float paths keep histories of different filter structures, which cannot be
// carried over from one to the other, so a real change starts both from zero.
void Equalizer::setSinglePrecision(bool single) {
  if (single == mSingle) return;
  mSingle = single;
  reset();
}

void Equalizer::reset() {
  std::fill(mState.begin(), mState.end(), 0.0);
  std::fill(mFloatState.begin(), mFloatState.end(), 0.0f);
}

// Evaluates each band's transfer function on the unit circle at `hz`. The bands run in series, so
// their gains multiply and their decibels add. The pre-gain is not included, which lets design()
// derive it from this result.
double Equalizer::responseDb(double hz) const {
  if (mRate <= 0) return 0;
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / mRate);
  const std::complex<double> z2 = z1 * z1;
  double db = 0;
  for (const Biquad& b : mBands) {
    if (!b.on) continue;
    const std::complex<double> h = (b.b0 + b.b1 * z1 + b.b2 * z2) / (1.0 + b.a1 * z1 + b.a2 * z2);
    db += 20.0 * std::log10(std::abs(h));
  }
  return db;
}

void Equalizer::design() {
  mSvf = eq::Cascade{};
  for (int i = 0; i < kBands; ++i) {
    Biquad& b = mBands[i];
    b = Biquad{};
    // A level of 0 would pass the signal unchanged, and a band close to the Nyquist frequency
    // cannot keep its shape. At 44100 Hz the limit is 19845 Hz.
    if (mLevels[i] == 0 || mRate <= 0 || kFrequencies[i] >= 0.45 * mRate) continue;
    // The square root of the band's gain, as the peaking filter applies it twice at its centre: a
    // level of 6 dB gives a = 1.413 and a centre gain of a * a = 1.995.
    const double a = std::pow(10.0, mLevels[i] / 40.0);
    const double w0 = 2.0 * M_PI * kFrequencies[i] / mRate;
    const double alpha = std::sin(w0) / (2.0 * kQ);
    const double a0 = 1.0 + alpha / a;
    b.b0 = (1.0 + alpha * a) / a0;
    b.b1 = -2.0 * std::cos(w0) / a0;
    b.b2 = (1.0 - alpha * a) / a0;
    // processStereo() relies on this equality: its filter step uses b1 in place of a1.
    b.a1 = b.b1;
    b.a2 = (1.0 - alpha / a) / a0;
    // Stored under the same band number as mBands, so the list of bands in use picks from either
    // set.
    mSvf.set(i, w0, a, kQ);
    b.on = true;
  }
  // Headroom: the largest boost of the combined response (overlapping bands add up), found
  // on a grid of 1/200 octave from 10 Hz to the Nyquist frequency.
  double peak = 0;
  if (active()) {
    for (double hz = 10.0; hz < mRate / 2.0; hz *= std::exp2(1.0 / 200)) {
      peak = std::max(peak, responseDb(hz));
    }
  }
  // `peak` starts at 0, so curves that only cut get no make-up gain. A combined boost of 6 dB
  // gives a pre-gain of about 0.5.
  mPreGainDb = -peak;
  mPreGain = std::pow(10.0, mPreGainDb / 20.0);
}

void Equalizer::process(uint8_t* data, int64_t frames, int bits) {
  if (!active() || frames <= 0) return;
  // Sample by sample through all bands: each band's recursion only waits for its own last
  // output, so consecutive samples overlap in the processor (band by band over a block
  // would wait on every step of one recursion).
  int used[kBands];
  int n = 0;
  for (int band = 0; band < kBands; ++band) {
    if (mBands[band].on) used[n++] = band;
  }
  // 16-bit data takes the float path whatever mSingle says; the two double paths below read the
  // data as 32-bit samples only.
  if (bits == 16 || mSingle) {
    processFloat(data, frames, bits, used, n);
  } else if (mChannels == 2) {
    processStereo(data, frames, bits, used, n);
  } else {
    processChannels(data, frames, bits, used, n);
  }
}

namespace {

// Two channels in the lanes of one vector: the same arithmetic per channel as one at a time,
// in half the instructions (SSE2 on x86-64).
using Lanes = double __attribute__((vector_size(16)));

template <typename Sample>
inline double toUnit(Sample s, double k) {
  return static_cast<double>(s) * k;
}

// Rounded to the nearest step (halves up) by truncating a positive value: no call into the
// maths library per sample.
inline int32_t to32(double v) {
  // After the clamp the sum lies between 0.5 and 4294967295.5, so truncation rounds down
  // throughout. A scaled value of -2.5 becomes 2147483646 and returns as -2. The sum needs
  // int64_t, being beyond the range of int32_t.
  const double y = std::clamp(v * 2147483648.0, -2147483648.0, 2147483647.0);
  return static_cast<int32_t>(static_cast<int64_t>(y + 2147483648.5) - 2147483648LL);
}

// The coefficients of the bands in use, each in both lanes. A peaking filter's b1 equals its
// a1, which saves a multiplication: z1 = b1 * (x - y) + z2.
struct StereoBands {
  int n = 0;
  Lanes b0[Equalizer::kBands], b1[Equalizer::kBands], b2[Equalizer::kBands], a2[Equalizer::kBands];
};

// Runs `frames` interleaved stereo frames of `x` through the bands in place.
void cascade(const StereoBands& q, Lanes* z1, Lanes* z2, double* x, int64_t frames) {
  const int n = q.n;
  for (int64_t f = 0; f < frames; ++f) {
    Lanes v;
    // Copied with memcpy because a frame inside the work buffer need not have the alignment of a
    // Lanes object.
    std::memcpy(&v, x + 2 * f, sizeof v);
    for (int i = 0; i < n; ++i) {
      // The order matters: z1 takes the z2 of the previous frame, so it is updated first, and `v`
      // must remain this band's input until both are done. Only then does the output become the
      // next band's input.
      const Lanes out = q.b0[i] * v + z1[i];
      z1[i] = q.b1[i] * (v - out) + z2[i];
      z2[i] = q.b2[i] * v - q.a2[i] * out;
      v = out;
    }
    std::memcpy(x + 2 * f, &v, sizeof v);
  }
}

#if defined(__x86_64__)
// The same with fused multiply-adds where the processor has them (chosen at run time): half
// the latency along the chain of bands.
__attribute__((target("fma"))) void cascadeFma(const StereoBands& q, Lanes* z1, Lanes* z2,
                                               double* x, int64_t frames) {
  const int n = q.n;
  __m128d b0[Equalizer::kBands], b1[Equalizer::kBands], b2[Equalizer::kBands],
      a2[Equalizer::kBands], s1[Equalizer::kBands], s2[Equalizer::kBands];
  for (int i = 0; i < n; ++i) {
    b0[i] = reinterpret_cast<const __m128d&>(q.b0[i]);
    b1[i] = reinterpret_cast<const __m128d&>(q.b1[i]);
    b2[i] = reinterpret_cast<const __m128d&>(q.b2[i]);
    a2[i] = reinterpret_cast<const __m128d&>(q.a2[i]);
    s1[i] = reinterpret_cast<const __m128d&>(z1[i]);
    s2[i] = reinterpret_cast<const __m128d&>(z2[i]);
  }
  for (int64_t f = 0; f < frames; ++f) {
    __m128d v = _mm_loadu_pd(x + 2 * f);
    for (int i = 0; i < n; ++i) {
      // The same recursion as cascade(), but each fused step rounds once, so the lowest bits can
      // differ. The fnmadd below computes b2 * v - a2 * out.
      const __m128d out = _mm_fmadd_pd(b0[i], v, s1[i]);
      s1[i] = _mm_fmadd_pd(b1[i], _mm_sub_pd(v, out), s2[i]);
      s2[i] = _mm_fnmadd_pd(a2[i], out, _mm_mul_pd(b2[i], v));
      v = out;
    }
    _mm_storeu_pd(x + 2 * f, v);
  }
  for (int i = 0; i < n; ++i) {
    reinterpret_cast<__m128d&>(z1[i]) = s1[i];
    reinterpret_cast<__m128d&>(z2[i]) = s2[i];
  }
}

// Only above the baseline level: a forced ZELIO_SIMD=baseline gives the plain arithmetic,
// the same bits as a CPU without fused multiply-adds (the device's ARMv7 among them).
bool hasFma() {
  const zelio::simd::Level level = zelio::simd::active();
  // Evaluated on the first call and kept, so the choice of arithmetic does not change in the
  // middle of a stream.
  static const bool fma = (level == zelio::simd::Level::Avx2 || level == zelio::simd::Level::Avx512) &&
                          __builtin_cpu_supports("fma");
  return fma;
}
#endif

}  // namespace

// Packs the coefficients and history of the bands in use side by side, filters the whole block in
// double, and stores the history back for the next block. Expects two channels of 32-bit samples.
void Equalizer::processStereo(uint8_t* data, int64_t frames, int bits, const int* used, int n) {
  StereoBands q;
  q.n = n;
  Lanes z1[kBands], z2[kBands];
  for (int i = 0; i < n; ++i) {
    const Biquad& b = mBands[used[i]];
    q.b0[i] = Lanes{b.b0, b.b0};
    q.b1[i] = Lanes{b.b1, b.b1};
    q.b2[i] = Lanes{b.b2, b.b2};
    q.a2[i] = Lanes{b.a2, b.a2};
    for (int c = 0; c < 2; ++c) {
      // Channel c, band b starts at (c * kBands + b) * 2: band 3 of channel 1 is at (kBands + 3) *
      // 2, with z2 right after z1. The index uses the band's own number, so a history stays with
      // its band when the set in use changes.
      z1[i][c] = mState[(static_cast<size_t>(c) * kBands + used[i]) * 2];
      z2[i][c] = mState[(static_cast<size_t>(c) * kBands + used[i]) * 2 + 1];
    }
  }
  const int64_t samples = frames * 2;
  mWork.resize(static_cast<size_t>(samples));
  double* x = mWork.data();
  // One factor joins the sample scale with both gains. It is applied before the filters, so the
  // headroom is already there when a band boosts; what still exceeds full scale is clipped in
  // to32().
  const double k = mPreGain * mInputGain / scaleOf(bits);
  auto* pcm = reinterpret_cast<int32_t*>(data);
  for (int64_t i = 0; i < samples; ++i) x[i] = toUnit(pcm[i], k);
#if defined(__x86_64__)
  if (hasFma()) {
    cascadeFma(q, z1, z2, x, frames);
  } else {
    cascade(q, z1, z2, x, frames);
  }
#else
  cascade(q, z1, z2, x, frames);
#endif
  for (int64_t i = 0; i < samples; ++i) pcm[i] = to32(x[i]);
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 2; ++c) {
      mState[(static_cast<size_t>(c) * kBands + used[i]) * 2] = z1[i][c];
      mState[(static_cast<size_t>(c) * kBands + used[i]) * 2 + 1] = z2[i][c];
    }
  }
}

// Handles channel counts other than two, one channel at a time over the whole block. Working in
// place is fine because each pass touches only its own channel's samples.
void Equalizer::processChannels(uint8_t* data, int64_t frames, int bits, const int* used, int n) {
  const double k = mPreGain * mInputGain / scaleOf(bits);
  auto* pcm = reinterpret_cast<int32_t*>(data);
  for (int c = 0; c < mChannels; ++c) {
    double z1[kBands], z2[kBands];
    for (int i = 0; i < n; ++i) {
      z1[i] = mState[(static_cast<size_t>(c) * kBands + used[i]) * 2];
      z2[i] = mState[(static_cast<size_t>(c) * kBands + used[i]) * 2 + 1];
    }
    for (int64_t f = 0; f < frames; ++f) {
      const int64_t at = f * mChannels + c;
      double v = toUnit(pcm[at], k);
      for (int i = 0; i < n; ++i) {
        const Biquad& q = mBands[used[i]];
        const double out = q.b0 * v + z1[i];
        // Uses the old z2, so it has to come before the next line.
        z1[i] = q.b1 * v - q.a1 * out + z2[i];
        z2[i] = q.b2 * v - q.a2 * out;
        v = out;
      }
      pcm[at] = to32(v);
    }
    for (int i = 0; i < n; ++i) {
      mState[(static_cast<size_t>(c) * kBands + used[i]) * 2] = z1[i];
      mState[(static_cast<size_t>(c) * kBands + used[i]) * 2 + 1] = z2[i];
    }
  }
}

void Equalizer::processFloat(uint8_t* data, int64_t frames, int bits, const int* used, int n) {
  const eq::Kernels& kernels = eq::activeKernels();
  const int64_t samples = frames * mChannels;
  mFloatWork.resize(static_cast<size_t>(samples));
  float* x = mFloatWork.data();
  // A named object, so that its effect lasts until the function returns and covers the filters as
  // well as the conversions.
  const eq::FlushDenormals flush;
  auto* pcm16 = reinterpret_cast<int16_t*>(data);
  auto* pcm32 = reinterpret_cast<int32_t*>(data);
  if (bits == 16) {
    kernels.toFloat(pcm16, samples, static_cast<float>(mPreGain * mInputGain / 32768.0), x);
  } else {
    const auto k = static_cast<float>(mPreGain * mInputGain / 2147483648.0);
    for (int64_t i = 0; i < samples; ++i) x[i] = static_cast<float>(pcm32[i]) * k;
  }
  // The bands in use, in order; lane 2 * i + channel for stereo, lane i for one channel.
  const int lanesPer = mChannels == 2 ? 2 : 1;
  auto state = [](int c, int band) { return (static_cast<size_t>(c) * kBands + band) * 2; };
  eq::Cascade cascade;
  // The cascade is packed: with used[2] = 5, band 5's coefficients go to lanes 4 and 5 for stereo,
  // or to lane 2 otherwise. The history is loaded separately below, from the same layout as
  // mState.
  cascade.bands = n;
  for (int i = 0; i < n; ++i) {
    const int band = used[i];
    for (int lane = i * lanesPer; lane < (i + 1) * lanesPer; ++lane) {
      cascade.a1[lane] = mSvf.a1[band];
      cascade.a2[lane] = mSvf.a2[band];
      cascade.g2[lane] = mSvf.g2[band];
      cascade.m1[lane] = mSvf.m1[band];
      cascade.p[lane] = mSvf.p[band];
    }
  }
  if (mChannels == 2) {
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < 2; ++c) {
        cascade.s1[2 * i + c] = mFloatState[state(c, used[i])];
        cascade.s2[2 * i + c] = mFloatState[state(c, used[i]) + 1];
      }
    }
    kernels.stereo(cascade, x, frames);
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < 2; ++c) {
        mFloatState[state(c, used[i])] = cascade.s1[2 * i + c];
        mFloatState[state(c, used[i]) + 1] = cascade.s2[2 * i + c];
      }
    }
  } else {
    for (int c = 0; c < mChannels; ++c) {
      for (int i = 0; i < n; ++i) {
        cascade.s1[i] = mFloatState[state(c, used[i])];
        cascade.s2[i] = mFloatState[state(c, used[i]) + 1];
      }
      // The coefficients serve every channel; only s1 and s2 are exchanged around each call. The
      // channel is reached by its offset `c` and a stride of mChannels.
      eq::channel(cascade, x + c, frames, mChannels);
      for (int i = 0; i < n; ++i) {
        mFloatState[state(c, used[i])] = cascade.s1[i];
        mFloatState[state(c, used[i]) + 1] = cascade.s2[i];
      }
    }
  }
  if (bits == 16) {
    kernels.toInt16(x, samples, mDither, pcm16);
  } else {
    for (int64_t i = 0; i < samples; ++i) pcm32[i] = to32(x[i]);
  }
}

void Spectrum::configure(int rate, int channels, int bits) {
  mRate = rate;
  mChannels = channels;
  mBits = bits;
  // Doubles the transform until a bin is no wider than at 44100 Hz with 1024 points, about 43 Hz,
  // up to 8192. At 48000 Hz, 1024 points would give 46.9 Hz, so 2048 are used. The size stays a
  // power of two, which analyse() requires.
  mSize = 1024;
  while (mSize < 8192 && static_cast<double>(rate) / mSize > 44100.0 / 1024) mSize *= 2;
  mRing.assign(mSize, 0.0);
  mWindow.resize(mSize);
  for (int i = 0; i < mSize; ++i) mWindow[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / mSize);
  mFft.resize(mSize);
  mBinLow.assign(kBands, 0);
  // A high bin below the low one marks a band without bins; analyse() reports it as 0.
  mBinHigh.assign(kBands, -1);
  const double binHz = static_cast<double>(rate) / mSize;
  for (int b = 0; b < kBands; ++b) {
    const double lo = 20.0 * std::pow(1000.0, static_cast<double>(b) / kBands);
    const double hi = 20.0 * std::pow(1000.0, static_cast<double>(b + 1) / kBands);
    if (lo >= rate / 2.0) continue;  // above Nyquist: stays 0
    // Takes the bins from `lo` up to but not including `hi`, so a bin on a shared edge counts in
    // one band only. With 43.07 Hz bins, a band from 100 to 200 Hz gets bins 3 and 4.
    int first = static_cast<int>(std::ceil(lo / binHz));
    int last = static_cast<int>(std::ceil(hi / binHz)) - 1;
    // A band narrower than a bin may contain none and borrows the one nearest its geometric
    // centre: 50 to 60 Hz gives first 2 and last 1, and so takes bin 1. Neighbouring low bands can
    // therefore share a bin.
    if (last < first) first = last = static_cast<int>(std::lround(std::sqrt(lo * hi) / binHz));
    // Bin 0 is left out because it holds the constant offset, and the upper limit keeps below the
    // Nyquist bin.
    mBinLow[b] = std::max(first, 1);
    mBinHigh[b] = std::min(std::max(last, mBinLow[b]), mSize / 2 - 1);
  }
  reset();
}

void Spectrum::reset() {
  std::fill(mRing.begin(), mRing.end(), 0.0);
  std::fill(std::begin(mValues), std::end(mValues), 0);
  mWrite = 0;
  mSinceAnalysis = 0;
}

// Mixes each frame to mono into the ring and returns true when new band values were computed. A
// call makes at most one analysis, however long its block is.
bool Spectrum::feed(const uint8_t* data, int64_t frames) {
  if (mRate <= 0) return false;
  const double k = 1.0 / (scaleOf(mBits) * mChannels);
  for (int64_t f = 0; f < frames; ++f) {
    double sum = 0;
    for (int c = 0; c < mChannels; ++c) {
      const int64_t i = f * mChannels + c;
      sum += mBits == 16 ? reinterpret_cast<const int16_t*>(data)[i]
                         : static_cast<double>(reinterpret_cast<const int32_t*>(data)[i]);
    }
    mRing[mWrite] = sum * k;
    mWrite = (mWrite + 1) % mSize;
  }
  mSinceAnalysis += frames;
  // Waits for at least 50 ms of new frames, 2205 at 44100 Hz. The excess is not carried over:
  // blocks of 1500 frames give an analysis on every second call.
  if (mSinceAnalysis < mRate / 20) return false;
  mSinceAnalysis = 0;
  analyse();
  return true;
}

void Spectrum::analyse() {
  const int n = mSize;
  // mWrite is the next slot to overwrite and so the oldest sample; starting there puts the samples
  // in time order under the window.
  for (int i = 0; i < n; ++i) mFft[i] = mRing[(mWrite + i) % n] * mWindow[i];
  // Iterative radix-2 FFT.
  for (int i = 1, j = 0; i < n; ++i) {
    // Advances `j` as a counter with its bits reversed, to put the input in the order the stages
    // below need. For n = 8, i = 1 meets j = 4 and swaps; i = 4 meets j = 1 and does not, so no
    // pair is swapped back.
    int bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(mFft[i], mFft[j]);
  }
  for (int len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / len);
    for (int i = 0; i < n; i += len) {
      std::complex<double> w = 1.0;
      for (int j = 0; j < len / 2; ++j) {
        const std::complex<double> u = mFft[i + j];
        const std::complex<double> v = mFft[i + j + len / 2] * w;
        mFft[i + j] = u + v;
        mFft[i + j + len / 2] = u - v;
        w *= step;
      }
    }
  }
  // A sine of amplitude 1 gives n / 2 in its bin, and the window's mean of 0.5 halves that to n /
  // 4; it is squared because `power` sums squared magnitudes.
  const double norm = (n / 4.0) * (n / 4.0);  // a full-scale sine's peak bin: 0 dB
  for (int b = 0; b < kBands; ++b) {
    if (mBinHigh[b] < mBinLow[b]) {
      mValues[b] = 0;
      continue;
    }
    double power = 0;
    for (int k = mBinLow[b]; k <= mBinHigh[b]; ++k) power += std::norm(mFft[k]);
    // Silence gets a fixed low value instead of the logarithm of zero. The next line maps -100..0
    // dB to 0..100, so -40 dB shows as 60.
    const double db = power > 0 ? 10.0 * std::log10(power / norm) : -200.0;
    mValues[b] = static_cast<int>(std::clamp(std::lround(db + 100.0), 0L, 100L));
  }
}

// Without a device root there are no codec files to follow, and refresh() and apply() then do
// nothing.
CodecLevel::CodecLevel() : mActive(!zelio::deviceRoot().empty()) {}

void CodecLevel::refresh() {
  if (!mActive) return;
  const auto now = std::chrono::steady_clock::now();
  // Limits the file reads to one round per 100 ms, so it can be called for each block.
  if (now < mNextRead) return;
  mNextRead = now + std::chrono::milliseconds(100);
  const bool muted = readNumber("/sys/class/codec/codec_mute", 0) == 1 ||
                     readNumber("/sys/class/codec/line_mute", 0) == 1;
  // One number holds both sides, left * 1000 + right: 255215 means left 255 at full level and
  // right 215 at -10 dB. The fallback is full level on both, so an unreadable file does not
  // silence the output.
  const int volume = readNumber("/sys/class/codec/cs4398_volume", 255255);
  mTargetLeft = muted ? 0.0 : levelGain(volume / 1000);
  mTargetRight = muted ? 0.0 : levelGain(volume % 1000);
}

void CodecLevel::apply(uint8_t* data, int64_t frames, int channels, int bits, int rate) {
  if (!mActive || frames <= 0) return;
  // At full level with no glide pending the samples keep their exact bits and no work buffer is
  // allocated.
  if (mLeft == 1.0 && mRight == 1.0 && mTargetLeft == 1.0 && mTargetRight == 1.0) return;
  const int64_t samples = frames * channels;
  std::vector<double> work(static_cast<size_t>(samples));
  toDouble(data, samples, bits, work.data());
  // A change of level glides over 10 ms instead of clicking.
  const int64_t ramp = std::min<int64_t>(frames, std::max(1, rate / 100));
  const double dl = (mTargetLeft - mLeft) / ramp, dr = (mTargetRight - mRight) / ramp;
  for (int64_t f = 0; f < frames; ++f) {
    const bool gliding = f < ramp;
    // Counting from f + 1 makes the first frame move already and the last frame of the glide land
    // on the target.
    const double l = gliding ? mLeft + dl * (f + 1) : mTargetLeft;
    const double r = gliding ? mRight + dr * (f + 1) : mTargetRight;
    // Even channels follow the left gain and odd ones the right, so mono follows the left.
    for (int c = 0; c < channels; ++c) work[f * channels + c] *= (c % 2 == 0) ? l : r;
  }
  mLeft = mTargetLeft;
  mRight = mTargetRight;
  fromDouble(work.data(), samples, bits, data);
}

}  // namespace omxal
