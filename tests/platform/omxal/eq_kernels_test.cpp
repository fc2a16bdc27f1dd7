// The equaliser's single-precision kernels: every vector form gives the plain loop's bits
// (blocks of every length, split anywhere, every band count, tails of the conversions), and
// the single-precision cascade stays within a small error and 0.05 dB of the double-precision
// peaking biquads it replaces.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "EqKernels.h"

namespace omxal::eq {
namespace {

using zelio::simd::Level;

// Centre frequencies in Hz, an octave apart. A band's level is looked up by the same index, so a
// list of levels may hold at most ten entries.
constexpr double kCentres[10] = {31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
constexpr double kQ = 1.41;

// Scalar is left out because it is the reference the others are compared with. On a machine that
// supports none of the three the list is empty, and the loops over it pass without comparing
// anything.
std::vector<Level> vectorLevels() {
  std::vector<Level> levels;
  for (Level l : {Level::Sse2, Level::Avx2, Level::Neon}) {
    if (zelio::simd::supported(l)) levels.push_back(l);
  }
  return levels;
}

// The cascade of the bands whose level is not 0, as the equaliser designs it.
Cascade design(const std::vector<int>& levels, int rate, int lanesPerBand) {
  Cascade c;
  for (size_t i = 0; i < levels.size(); ++i) {
    // The skip must match the one in biquads(), or the two would filter different bands. At 44100
    // Hz the limit is 19845 Hz, so the 16 kHz band still runs.
    if (levels[i] == 0 || kCentres[i] >= 0.45 * rate) continue;
    // Dividing by 40 and not 20 gives the square root of the linear gain, since a peaking filter's
    // gain at its centre is a squared: +12 dB gives a = 1.995 and a gain of 3.98.
    const double a = std::pow(10.0, levels[i] / 40.0);
    const double w0 = 2 * M_PI * kCentres[i] / rate;
    // Skipped bands leave no gap, because the slot follows the bands used so far, not i. With two
    // lanes the third band in use fills slots 4 and 5, both with the same coefficients.
    for (int l = 0; l < lanesPerBand; ++l) c.set(c.bands * lanesPerBand + l, w0, a, kQ);
    ++c.bands;
  }
  return c;
}

std::vector<float> noise(size_t samples, uint32_t seed, float amplitude) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-amplitude, amplitude);
  std::vector<float> x(samples);
  for (float& v : x) v = u(rng);
  return x;
}

// Comparing bytes is stricter than comparing floats: 0.0 and -0.0 differ here. The length is
// tested first because an empty vector's data() may be null, which memcmp does not allow even for
// zero bytes.
bool sameBits(const void* a, const void* b, size_t bytes) {
  return bytes == 0 || std::memcmp(a, b, bytes) == 0;
}

// A decaying filter state reaches denormal values, which cost a hundred times a normal
// operation on many FPUs: inside the guard they flush to zero on every CPU the engine
// builds for (SSE, 32-bit and 64-bit ARM), and the caller's mode comes back after it.
TEST(EqKernelsTest, DenormalsFlushToZeroWhileTheGuardLives) {
  volatile float smallest = FLT_MIN;
  volatile float half = 0.5f;
  {
    const FlushDenormals flush;
    EXPECT_EQ(smallest * half, 0.0f);
  }
  EXPECT_GT(smallest * half, 0.0f);
}

TEST(EqKernelsTest, StereoCascadeGivesThePlainLoopsBitsInEveryBlockAndBandCount) {
  const Kernels& plain = kernels(Level::Scalar);
  const FlushDenormals flush;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> level(-12, 12);
  for (Level l : vectorLevels()) {
    SCOPED_TRACE(zelio::simd::name(l));
    for (int bands = 1; bands <= 10; ++bands) {
      std::vector<int> levels(10, 0);
      for (int b = 0; b < bands; ++b) {
        const int v = level(rng);
        // design() drops a band at level 0, so a drawn 0 becomes 3 to keep the cascade at exactly
        // the number of bands under test.
        levels[b] = v == 0 ? 3 : v;
      }
      const Cascade designed = design(levels, bands % 2 ? 44100 : 96000, 2);
      // The short lengths lie on and around multiples of 4 and 8, so full vectors, leftovers and
      // an empty block all occur.
      for (int64_t frames : {0, 1, 2, 3, 4, 5, 7, 8, 11, 12, 13, 16, 31, 100, 2205}) {
        SCOPED_TRACE(testing::Message() << bands << " bands, " << frames << " frames");
        // Twice in a row, so the second block starts from states the first one left.
        Cascade want = designed, got = designed;
        for (uint32_t block = 0; block < 2; ++block) {
          std::vector<float> x = noise(static_cast<size_t>(frames) * 2, block + 1, 0.5f);
          std::vector<float> y = x;
          plain.stereo(want, x.data(), frames);
          kernels(l).stereo(got, y.data(), frames);
          ASSERT_TRUE(sameBits(x.data(), y.data(), x.size() * sizeof(float)));
          // The filter states are compared as well as the samples, since a wrong state might show
          // only in the following block.
          ASSERT_TRUE(sameBits(want.s1, got.s1, sizeof want.s1));
          ASSERT_TRUE(sameBits(want.s2, got.s2, sizeof want.s2));
        }
      }
    }
  }
}

TEST(EqKernelsTest, ABlockSplitAnywhereGivesTheSameSamples) {
  const FlushDenormals flush;
  // The fourth level is 0, so nine bands run, an odd number.
  const Cascade designed = design({6, 4, -3, 0, -6, 2, 5, -4, 8, 3}, 44100, 2);
  const int64_t frames = 5000;
  const std::vector<float> input = noise(frames * 2, 3, 0.5f);
  // Scalar is included here because each form is compared with itself, whole against split.
  for (Level l : {Level::Scalar, Level::Sse2, Level::Avx2, Level::Neon}) {
    if (!zelio::simd::supported(l)) continue;
    SCOPED_TRACE(zelio::simd::name(l));
    Cascade whole = designed;
    std::vector<float> once = input;
    kernels(l).stereo(whole, once.data(), frames);
    Cascade pieces = designed;
    std::vector<float> split = input;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int64_t> size(0, 40);
    for (int64_t at = 0; at < frames;) {
      // A drawn size of 0 passes an empty block and leaves the position where it was, so the loop
      // draws again. Positions divisible by 3 stretch the piece to as many as 800 frames, others
      // stay within 40, and the last piece is cut to what remains.
      const int64_t n = std::min(frames - at, size(rng) * (at % 3 == 0 ? 20 : 1));
      kernels(l).stereo(pieces, split.data() + at * 2, n);
      at += n;
    }
    ASSERT_TRUE(sameBits(once.data(), split.data(), once.size() * sizeof(float)));
  }
}

TEST(EqKernelsTest, ConversionsGiveThePlainLoopsBitsWithTheSameDither) {
  const Kernels& plain = kernels(Level::Scalar);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  for (Level l : vectorLevels()) {
    SCOPED_TRACE(zelio::simd::name(l));
    // Both generators carry on through all the lengths, so a tail that used the dither differently
    // would also upset the lengths after it.
    Dither want, got;
    for (int64_t n : {0, 1, 2, 7, 8, 9, 15, 16, 17, 100, 4410}) {
      SCOPED_TRACE(n);
      std::vector<int16_t> in(static_cast<size_t>(n));
      for (int16_t& s : in) s = static_cast<int16_t>(sample(rng));
      if (n > 2) in[0] = -32768, in[1] = 32767;
      std::vector<float> a(in.size()), b(in.size());
      // The factor stretches full scale to about 1.7, so roughly four in ten random samples lie
      // beyond 1.0 and exercise the clipping below.
      plain.toFloat(in.data(), n, 1.7f / 32768.0f, a.data());
      kernels(l).toFloat(in.data(), n, 1.7f / 32768.0f, b.data());
      ASSERT_TRUE(sameBits(a.data(), b.data(), a.size() * sizeof(float)));
      // Values past full scale clip; the rest round with the generators' dither.
      std::vector<int16_t> x(in.size()), y(in.size());
      plain.toInt16(a.data(), n, want, x.data());
      kernels(l).toInt16(a.data(), n, got, y.data());
      ASSERT_EQ(x, y);
      ASSERT_TRUE(sameBits(want.state, got.state, sizeof want.state));
    }
  }
}

TEST(EqKernelsTest, DitheredRoundingClipsAndStaysWithinOneStep) {
  const Kernels& k = kernels(zelio::simd::active());
  const std::vector<float> x = {-2.0f, -1.0f,  1.0f,  2.0f,          0.0f,
                                0.25f, -0.25f, 1e-6f, 100.5f / 32768};
  std::vector<int16_t> out(x.size());
  Dither d;
  for (int round = 0; round < 200; ++round) {
    k.toInt16(x.data(), static_cast<int64_t>(x.size()), d, out.data());
    EXPECT_EQ(out[0], -32768);
    // Exactly -1.0 is -32768 before dither, which may lift it by a step. Likewise 1.0 may end one
    // below the highest value, while the inputs at twice full scale must clip whatever the dither.
    EXPECT_LE(out[1], -32767);
    EXPECT_EQ(out[3], 32767);
    EXPECT_GE(out[2], 32766);
    // The bound is half a step for rounding plus one step for dither.
    for (size_t i = 4; i < x.size(); ++i) EXPECT_LE(std::fabs(out[i] - x[i] * 32768.0), 1.5) << i;
  }
}

// The double-precision peaking biquads (transposed direct form II) of the same design.
std::vector<double> biquads(const std::vector<int>& levels, int rate,
                            const std::vector<double>& in) {
  std::vector<double> out(in);
  for (size_t i = 0; i < levels.size(); ++i) {
    if (levels[i] == 0 || kCentres[i] >= 0.45 * rate) continue;
    const double a = std::pow(10.0, levels[i] / 40.0);
    const double w0 = 2 * M_PI * kCentres[i] / rate;
    // Every coefficient is divided by a0, so the recursion below needs no division per sample.
    const double alpha = std::sin(w0) / (2 * kQ), a0 = 1 + alpha / a;
    const double b0 = (1 + alpha * a) / a0, b1 = -2 * std::cos(w0) / a0, b2 = (1 - alpha * a) / a0;
    const double a2 = (1 - alpha / a) / a0;
    double z1 = 0, z2 = 0;
    for (double& v : out) {
      const double y = b0 * v + z1;
      // In a peaking filter the first feedback coefficient equals b1, so b1 serves for both v and
      // y. This line needs the previous sample's z2, so it must come before z2 is updated.
      z1 = b1 * v - b1 * y + z2;
      z2 = b2 * v - a2 * y;
      v = y;
    }
  }
  return out;
}

// Level of the samples from index `from` on, relative to 1.0. `from` must be less than the size,
// or the mean divides by zero.
double rmsDb(const std::vector<double>& v, size_t from) {
  double sum = 0;
  for (size_t i = from; i < v.size(); ++i) sum += v[i] * v[i];
  return 10 * std::log10(sum / static_cast<double>(v.size() - from));
}

struct PrecisionCase {
  std::vector<int> levels;
  int rate;
};

TEST(EqKernelsTest, SinglePrecisionStaysFarBelowASixteenBitStepAndWithinFiveHundredthsOfADb) {
  const FlushDenormals flush;
  const std::vector<PrecisionCase> cases = {
      {{6, 4, -3, 0, -6, 2, 5, -4, 8, 3}, 44100},
      {{12, 12, 12, 12, 12, 12, 12, 12, 12, 12}, 44100},
      {{-12, 12, -12, 12, -12, 12, -12, 12, -12, 12}, 48000},
      {{12, 12, 0, 0, 0, 0, 0, 0, 0, 0}, 96000},
  };
  for (const PrecisionCase& pc : cases) {
    SCOPED_TRACE(testing::Message() << pc.levels[0] << " " << pc.levels[1] << " at " << pc.rate);
    // Low-pass noise with a low tone (where the low bands' poles sit near z = 1), kept at
    // -12 dBFS so every preset's boost stays unclipped.
    const size_t frames = static_cast<size_t>(pc.rate) * 4;
    std::mt19937 rng(2);
    std::normal_distribution<double> gauss(0, 0.02);
    std::vector<double> in(frames);
    double lp = 0;
    for (size_t i = 0; i < frames; ++i) {
      // This one-pole filter brings the noise to a deviation of about 0.14, so the clamp below
      // seldom acts.
      lp = 0.99 * lp + gauss(rng);
      in[i] =
          std::clamp(0.25 * (0.5 * lp + 0.3 * std::sin(2 * M_PI * 40 * i / pc.rate)), -0.25, 0.25);
    }
    const std::vector<double> want = biquads(pc.levels, pc.rate, in);
    Cascade c = design(pc.levels, pc.rate, 1);
    std::vector<float> x(in.begin(), in.end());
    channel(c, x.data(), static_cast<int64_t>(frames), 1);
    std::vector<double> err(frames);
    double worst = 0;
    for (size_t i = 0; i < frames; ++i) {
      err[i] = x[i] - want[i];
      worst = std::max(worst, std::fabs(err[i]));
    }
    EXPECT_LT(rmsDb(err, 0), -110.0) << "a 16-bit step is -90.3 dBFS, its dither about -95";
    // The peak error may be larger than the RMS error: -95 dB is about 0.6 of a 16-bit step.
    EXPECT_LT(20 * std::log10(worst), -95.0);
  }
  // The response at tones from the lowest band up, against the double-precision biquads.
  const std::vector<int> preset = {12, -12, 12, -6, 6, -3, 3, 9, -9, 12};
  for (double hz : {20.0, 31.25, 45.0, 62.5, 125.0, 1000.0, 8000.0, 16000.0, 20000.0}) {
    SCOPED_TRACE(hz);
    const size_t frames = 44100 * 2;
    std::vector<double> in(frames);
    for (size_t i = 0; i < frames; ++i) in[i] = 0.05 * std::sin(2 * M_PI * hz * i / 44100);
    const std::vector<double> want = biquads(preset, 44100, in);
    Cascade c = design(preset, 44100, 1);
    std::vector<float> x(in.begin(), in.end());
    channel(c, x.data(), static_cast<int64_t>(frames), 1);
    // Only the second of the two seconds is measured, when the filters' starting transients have
    // died away.
    EXPECT_NEAR(rmsDb(std::vector<double>(x.begin(), x.end()), frames / 2), rmsDb(want, frames / 2),
                0.05);
  }
}

}  // namespace
}  // namespace omxal::eq
