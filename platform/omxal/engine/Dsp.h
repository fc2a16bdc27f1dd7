// Sample processing of the output stage: channel swap, equaliser, spectrum and, on a host
// under a device root, the codec's volume and mute.
#pragma once

#include <chrono>
#include <complex>
#include <cstdint>
#include <vector>

#include "EqKernels.h"
#include "omxal/OMXAL.h"

namespace omxal {

void swapChannels(uint8_t* data, int64_t frames, int channels, int bits);

// Ten peaking biquads (RBJ) at octave centres 31 Hz .. 16 kHz, Q 1.41. Bands at 0 dB (and
// above 0.45 of the sample rate) are skipped, so all levels at 0 change no sample. While a
// band is raised the input is first lowered by the largest boost of the ten filters'
// combined response, so no setting clips a full-scale signal; 16-bit output is then given
// triangular (TPDF) dither instead of being rounded.
//
// 16-bit output runs in single precision (EqKernels.h: the same filters as state-variable
// filters, both channels of a stereo track in the lanes of one vector): its error stays
// some 20 dB below the dither. So does 32-bit output of a track whose decoder gives
// single-precision floats (setSinglePrecision: lossy codecs), which carries no more. Other
// 32-bit output (tracks of more than 16 bits) runs in double precision, where it stays
// below a 24-bit step.
class Equalizer {
 public:
  static constexpr int kBands = XA_EQUALIZER_BANDS;
  static constexpr double kFrequencies[kBands] = {31.25, 62.5, 125,  250,  500,
                                                  1000,  2000, 4000, 8000, 16000};

  void configure(int rate, int channels);
  void setLevels(const int* levels);  // dB per band
  // 32-bit output in single precision too; a change restarts the filters from rest.
  void setSinglePrecision(bool single);
  bool active() const;
  void reset();
  void process(uint8_t* data, int64_t frames, int bits);

  // The combined response of the bands in dB at `hz`, without the pre-gain.
  double responseDb(double hz) const;
  // The gain applied before the bands, in dB (0 or below).
  double preGainDb() const { return mPreGainDb; }
  // A gain taken in with the pre-gain (the track's ReplayGain), so the samples are rounded
  // and dithered once.
  void setInputGain(double factor) { mInputGain = factor; }

 private:
  struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    bool on = false;
  };
  void design();
  // 32-bit output, in double precision.
  void processStereo(uint8_t* data, int64_t frames, int bits, const int* used, int n);
  void processChannels(uint8_t* data, int64_t frames, int bits, const int* used, int n);
  // In single precision.
  void processFloat(uint8_t* data, int64_t frames, int bits, const int* used, int n);

  int mRate = 0;
  int mChannels = 0;
  int mLevels[kBands] = {};
  Biquad mBands[kBands];
  double mPreGainDb = 0;
  double mPreGain = 1;
  double mInputGain = 1;
  std::vector<double> mState;      // per channel and band: z1, z2 (32-bit output)
  std::vector<float> mFloatState;  // per channel and band: s1, s2 (16-bit output)
  std::vector<double> mWork;
  std::vector<float> mFloatWork;
  bool mSingle = false;
  eq::Cascade mSvf;  // the bands as state-variable filters, lane = band (no states)
  eq::Dither mDither;
};

// Spectrum of the output: a Hann-windowed FFT of the channel mix every 50 ms of audio,
// summed into 32 logarithmic bands (20 Hz .. 20 kHz), each as dB above -100 dBFS (0..100).
class Spectrum {
 public:
  static constexpr int kBands = XA_SPECTRUM_BANDS;

  void configure(int rate, int channels, int bits);
  // True when new values are ready (values()).
  bool feed(const uint8_t* data, int64_t frames);
  const int* values() const { return mValues; }
  void reset();

 private:
  void analyse();

  int mRate = 0, mChannels = 0, mBits = 16;
  int mSize = 1024;
  std::vector<double> mRing, mWindow;
  std::vector<std::complex<double>> mFft;
  std::vector<int> mBinLow, mBinHigh;
  int mWrite = 0;
  int64_t mSinceAnalysis = 0;
  int mValues[kBands] = {};
};

// The volume register (left * 1000 + right, 0..255, 255 = 0 dB, 0.25 dB a step, 0 = silent)
// and the two mute files of the codec, as the device manager writes them below the device
// root. Only active under a device root (a host simulation); on the device the codec does it.
class CodecLevel {
 public:
  CodecLevel();
  void refresh();  // re-reads the files at most every 100 ms
  void apply(uint8_t* data, int64_t frames, int channels, int bits, int rate);
  bool active() const { return mActive; }

 private:
  bool mActive = false;
  double mLeft = 1, mRight = 1, mTargetLeft = 1, mTargetRight = 1;
  std::chrono::steady_clock::time_point mNextRead;
};

}  // namespace omxal
