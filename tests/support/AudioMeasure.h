#pragma once

// Measuring what the media engine played: the capture sink chosen for a scope, the PCM of a
// capture file, tones written as a WAV file, the level of one tone in a stretch of samples,
// and the response the engine's ten peaking filters claim. Header-only; shared by the
// engine's fidelity suite and the tests that play through the player's screens.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zelio::test {

// ZELIO_AUDIO_SINK and ZELIO_AUDIO_SPEED for the engines made in this scope (and the
// programs started in it), restored at its end.
class SinkEnvironment {
 public:
  SinkEnvironment(const std::string& sink, const std::string& speed) {
    save("ZELIO_AUDIO_SINK", mSink);
    save("ZELIO_AUDIO_SPEED", mSpeed);
    setenv("ZELIO_AUDIO_SINK", sink.c_str(), 1);
    setenv("ZELIO_AUDIO_SPEED", speed.c_str(), 1);
  }
  ~SinkEnvironment() {
    restore("ZELIO_AUDIO_SINK", mSink);
    restore("ZELIO_AUDIO_SPEED", mSpeed);
  }
  SinkEnvironment(const SinkEnvironment&) = delete;
  SinkEnvironment& operator=(const SinkEnvironment&) = delete;

 private:
  struct Saved {
    bool present = false;
    std::string value;
  };
  static void save(const char* name, Saved& saved) {
    const char* v = std::getenv(name);
    saved.present = v != nullptr;
    if (v) saved.value = v;
  }
  static void restore(const char* name, const Saved& saved) {
    if (saved.present) {
      setenv(name, saved.value.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  Saved mSink;
  Saved mSpeed;
};

// Interleaved samples of a WAV file the capture sink wrote (16 or 32 bits) or raw PCM.
struct Pcm {
  int bits = 0, rate = 0, channels = 0;
  std::vector<int32_t> samples;
  int64_t frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

inline uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

inline std::vector<int32_t> samplesOf(const std::vector<uint8_t>& bytes, size_t from, int bits) {
  std::vector<int32_t> out;
  const int step = bits / 8;
  for (size_t p = from; p + step <= bytes.size(); p += step) {
    out.push_back(bits == 16 ? static_cast<int16_t>(le(bytes, p, 2))
                             : static_cast<int32_t>(le(bytes, p, 4)));
  }
  return out;
}

// The capture sink's file (its header is 44 bytes); empty when there is none.
inline Pcm readCapture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
  Pcm pcm;
  if (b.size() < 44) return pcm;
  pcm.channels = static_cast<int>(le(b, 22, 2));
  pcm.rate = static_cast<int>(le(b, 24, 4));
  pcm.bits = static_cast<int>(le(b, 34, 2));
  pcm.samples = samplesOf(b, 44, pcm.bits);
  return pcm;
}

inline double dbfs(double linear) { return linear > 0 ? 20 * std::log10(linear) : -200; }

// The response in dB at `hz` of the ten peaking filters the engine claims for these band
// levels (RBJ peaking EQ, Q 1.41, at 31.25 Hz to 16 kHz, octaves apart; a band at 0.45 of
// the rate or above is left out).
inline double rbjResponseDb(const int* levels, int rate, double hz) {
  static const double kCentres[10] = {31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
  double db = 0;
  for (int i = 0; i < 10; ++i) {
    if (levels[i] == 0 || kCentres[i] >= 0.45 * rate) continue;
    const double a = std::pow(10.0, levels[i] / 40.0);
    const double w0 = 2 * M_PI * kCentres[i] / rate;
    const double alpha = std::sin(w0) / (2 * 1.41);
    const std::complex<double> z = std::polar(1.0, -2 * M_PI * hz / rate);
    const std::complex<double> h =
        (1.0 + alpha * a - 2 * std::cos(w0) * z + (1 - alpha * a) * z * z) /
        (1.0 + alpha / a - 2 * std::cos(w0) * z + (1 - alpha / a) * z * z);
    db += 20 * std::log10(std::abs(h));
  }
  return db;
}

// The largest boost of the combined response: the headroom the engine takes first.
inline double maxBoostDb(const int* levels, int rate) {
  double peak = 0;
  for (double hz = 10; hz < rate / 2.0; hz *= std::exp2(1.0 / 400)) {
    peak = std::max(peak, rbjResponseDb(levels, rate, hz));
  }
  return peak;
}

// A WAV of one sine (amplitude `amp` of full scale) per listed frequency, one after another,
// each `seconds` long, 16-bit stereo 44.1 kHz.
inline std::string writeTones(const std::string& path, const std::vector<double>& hz, double amp,
                              double seconds) {
  const int rate = 44100;
  const auto per = static_cast<uint32_t>(seconds * rate);
  const uint32_t frames = per * static_cast<uint32_t>(hz.size());
  std::string out = "RIFF";
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  put(36 + frames * 4, 4);
  out += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(2, 2);
  put(rate, 4);
  put(rate * 4, 4);
  put(4, 2);
  put(16, 2);
  out += "data";
  put(frames * 4, 4);
  for (double f : hz) {
    for (uint32_t i = 0; i < per; ++i) {
      const auto s = static_cast<int16_t>(std::lrint(
          std::clamp(amp * 32767.0 * std::sin(2 * M_PI * f * i / rate), -32768.0, 32767.0)));
      put(static_cast<uint16_t>(s), 2);
      put(static_cast<uint16_t>(s), 2);
    }
  }
  std::ofstream(path, std::ios::binary) << out;
  return path;
}

// Level of channel 0 at `hz` in samples [from, from + count) (one Hann-windowed DFT bin).
inline double toneLevel(const Pcm& pcm, int64_t from, int64_t count, double hz) {
  std::complex<double> acc = 0;
  double wsum = 0;
  const double full = pcm.bits == 16 ? 32768.0 : 2147483648.0;
  for (int64_t i = 0; i < count; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / count);
    const double x = pcm.samples[(from + i) * pcm.channels] / full;
    acc += w * x * std::polar(1.0, -2 * M_PI * hz * i / pcm.rate);
    wsum += w;
  }
  return 2 * std::abs(acc) / wsum;
}

}  // namespace zelio::test
