// What the engine does to the samples: equaliser, spectrum, channel swap, DSD decoding and,
// under a device root, the simulated codec's volume and mute.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <vector>

#include "DeviceRootFixture.h"
#include "EngineTestSupport.h"

namespace omxal::test {
namespace {

using zelio::test::TempDir;

class DspTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return mDir.path() + "/" + name; }

  // Plays `path` to a capture file as fast as possible after `setup`; returns the PCM.
  template <typename Setup>
  std::vector<uint8_t> capture(const std::string& path, const std::string& name, Setup setup) {
    const std::string out = file(name);
    SinkEnvironment env("capture:" + out, "unpaced");
    TestPlayer p(path);
    setup(*p.player());
    EXPECT_EQ(p.realize(), XA_RESULT_SUCCESS);
    p.play();
    EXPECT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
    p.close();
    return capturedPcm(out);
  }

  std::string noise(double seconds = 3) {
    const std::string path = file("noise.flac");
    makeAudio(
        path,
        "anoisesrc=duration=" + std::to_string(seconds) + ":color=white:amplitude=0.05:seed=5",
        {"-ac", "2", "-ar", "44100", "-sample_fmt", "s16"});
    return path;
  }
  TempDir mDir;
};

TEST_F(DspTest, EqualiserOffOrFlatPassesSamplesUnchanged) {
  const std::string path = noise(1);
  const std::vector<uint8_t> reference = decodeWithTool(path, file("ref.raw"));
  const std::vector<uint8_t> off = capture(path, "off.wav", [](PlayerInterface& p) {
    for (int band = 0; band < XA_EQUALIZER_BANDS; ++band) p.setBandLevel(band, 12);
    p.enableEqualizer(XA_BOOLEAN_FALSE);
  });
  EXPECT_TRUE(off == reference);
  const std::vector<uint8_t> flat = capture(path, "flat.wav", [](PlayerInterface& p) {
    p.enableEqualizer(XA_BOOLEAN_TRUE);
    for (int band = 0; band < XA_EQUALIZER_BANDS; ++band) p.setBandLevel(band, 0);
  });
  EXPECT_TRUE(flat == reference);
}

TEST_F(DspTest, EqualiserShapesWhiteNoiseInItsBands) {
  const std::string path = noise();
  const auto reference = asSamples16(decodeWithTool(path, file("ref.raw")));
  const auto shaped = asSamples16(capture(path, "eq.wav", [](PlayerInterface& p) {
    p.enableEqualizer(XA_BOOLEAN_TRUE);
    p.setBandLevel(1, -12);  // 62.5 Hz
    p.setBandLevel(5, 12);   // 1 kHz
    p.setBandLevel(8, 6);    // 8 kHz
  }));
  ASSERT_EQ(shaped.size(), reference.size());
  for (int ch = 0; ch < 2; ++ch) {
    const auto in = channel(reference, 2, ch);
    const auto out = channel(shaped, 2, ch);
    auto gainDb = [&](double hz) {
      return 10 * std::log10(powerAt(out, 44100, hz) / powerAt(in, 44100, hz));
    };
    // The whole output is lowered by the largest boost (12 dB at 1 kHz) for headroom; the
    // bands shape it relative to that.
    const double preGain = gainDb(250);  // between the cut and the boost
    EXPECT_NEAR(preGain, -12, 1.0);
    EXPECT_NEAR(gainDb(62.5) - preGain, -12, 1.5);
    EXPECT_NEAR(gainDb(1000) - preGain, 12, 1.0);
    EXPECT_NEAR(gainDb(8000) - preGain, 6, 1.0);
    EXPECT_NEAR(gainDb(16000) - preGain, 0, 2.5);  // above the 8 kHz band's skirt
  }
}

std::vector<int> spectrumNow(const TestPlayer& p) {
  std::vector<int> bands(XA_SPECTRUM_BANDS);
  for (int b = 0; b < XA_SPECTRUM_BANDS; ++b) bands[static_cast<size_t>(b)] = p.spectrum(b);
  return bands;
}

// Averages `reads` of the engine's spectrum snapshots, about 100 ms apart while it plays. Each
// read waits for a snapshot other than the last one read (the first for one at all), so a
// machine too busy to make them at the usual rate gives the same average, only later; a
// steady sound whose snapshots do not change is read again after 2 s.
std::vector<double> averageSpectrum(TestPlayer& p, int reads = 10) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> sum(XA_SPECTRUM_BANDS, 0.0);
  std::vector<int> last(XA_SPECTRUM_BANDS, 0);
  for (int i = 0; i < reads; ++i) {
    sleepMs(100);
    const auto deadline = Clock::now() + std::chrono::seconds(i == 0 ? 60 : 2);
    std::vector<int> bands = spectrumNow(p);
    while (bands == last && Clock::now() < deadline) {
      sleepMs(5);
      bands = spectrumNow(p);
    }
    for (int b = 0; b < XA_SPECTRUM_BANDS; ++b)
      sum[static_cast<size_t>(b)] += bands[static_cast<size_t>(b)];
    last = std::move(bands);
  }
  for (double& v : sum) v /= reads;
  return sum;
}

TEST_F(DspTest, SpectrumFollowsTheSoundAndTheEqualiser) {
  const std::string tone = file("tone.flac");
  makeAudio(tone, "sine=frequency=1000:duration=20", {"-ac", "2"});
  const std::string path = noise(20);
  SinkEnvironment env("null", "2");

  TestPlayer sine(tone);
  ASSERT_EQ(sine.realize(), XA_RESULT_SUCCESS);
  ASSERT_EQ(sine.player()->enableSpectrum(XA_BOOLEAN_TRUE), XA_RESULT_SUCCESS);
  EXPECT_EQ(sine.player()->getSpectrumAddress(), sine.spectrumBuffer());
  sine.play();
  const std::vector<double> s = averageSpectrum(sine);
  const int peak = static_cast<int>(std::max_element(s.begin(), s.end()) - s.begin());
  EXPECT_EQ(peak, 18);   // 20 Hz * 1000^(18/32) = 970 Hz .. 1200 Hz
  EXPECT_GE(s[18], 75);  // the tool's sine is at -18 dBFS, about 82
  EXPECT_LT(s[8], s[18] - 40);
  ASSERT_EQ(sine.player()->enableSpectrum(XA_BOOLEAN_FALSE), XA_RESULT_SUCCESS);
  EXPECT_EQ(sine.spectrum(18), 0);

  std::vector<double> flat, boosted;
  for (bool eq : {false, true}) {
    TestPlayer p(path);
    ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
    p.player()->enableSpectrum(XA_BOOLEAN_TRUE);
    p.player()->enableEqualizer(eq ? XA_BOOLEAN_TRUE : XA_BOOLEAN_FALSE);
    p.player()->setBandLevel(5, 12);
    p.play();
    (eq ? boosted : flat) = averageSpectrum(p, 40);  // noise: many snapshots
  }
  // 12 dB of headroom lowers everything; the 1 kHz band stands 12 dB above the rest.
  EXPECT_NEAR(boosted[28] - flat[28], -12, 2);
  // A low band of noise varies most between snapshots (fewer of them on a busy machine):
  // the five lowest bins' mean difference, not one bin's.
  double low = 0;
  for (int bin = 3; bin <= 7; ++bin) low += (boosted[bin] - flat[bin]) / 5;
  EXPECT_NEAR(low, -12, 3);
  EXPECT_NEAR((boosted[18] - flat[18]) - (boosted[28] - flat[28]), 12, 3);
}

// A WAV of `channels` channels of independent noise at a quarter of full scale, 16 or 32
// bits a sample.
std::string noiseWav(const std::string& path, int channels, int frames, int bits) {
  std::string out = "RIFF";
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  const int bytes = bits / 8;
  const uint32_t data = static_cast<uint32_t>(frames * channels * bytes);
  put(36 + data, 4);
  out += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(channels, 2);
  put(44100, 4);
  put(44100 * channels * bytes, 4);
  put(channels * bytes, 2);
  put(bits, 2);
  out += "data";
  put(data, 4);
  uint32_t seed = 12345;
  for (int i = 0; i < frames * channels; ++i) {
    seed = seed * 1664525u + 1013904223u;
    put(static_cast<uint32_t>(static_cast<int32_t>(seed) / 4) >> (32 - bits), bytes);
  }
  std::ofstream(path, std::ios::binary) << out;
  return path;
}

// The cascade as it was computed one channel at a time in double precision, with the
// headroom the equaliser takes (the largest boost on a 1/200-octave grid from 10 Hz).
// `bits` is the samples' size: 32 rounds to the nearest step, 16 is left unrounded (the
// engine dithers it).
std::vector<double> referenceCascade(const std::vector<int32_t>& in, int channels,
                                     const int* levels, int bits) {
  static const double kCentres[10] = {31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
  struct Q {
    double b0, b1, b2, a1, a2;
  };
  std::vector<Q> bands;
  for (int i = 0; i < 10; ++i) {
    if (levels[i] == 0) continue;
    const double a = std::pow(10.0, levels[i] / 40.0);
    const double w0 = 2.0 * M_PI * kCentres[i] / 44100;
    const double alpha = std::sin(w0) / (2.0 * 1.41);
    const double a0 = 1.0 + alpha / a;
    bands.push_back({(1.0 + alpha * a) / a0, -2.0 * std::cos(w0) / a0, (1.0 - alpha * a) / a0,
                     -2.0 * std::cos(w0) / a0, (1.0 - alpha / a) / a0});
  }
  double peak = 0;
  for (double hz = 10.0; hz < 44100 / 2.0; hz *= std::exp2(1.0 / 200)) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / 44100), z2 = z1 * z1;
    double db = 0;
    for (const Q& q : bands) {
      db +=
          20 * std::log10(std::abs((q.b0 + q.b1 * z1 + q.b2 * z2) / (1.0 + q.a1 * z1 + q.a2 * z2)));
    }
    peak = std::max(peak, db);
  }
  const double gain = std::pow(10.0, -peak / 20.0);
  const double full = bits == 16 ? 32768.0 : 2147483648.0;
  std::vector<double> out(in.size());
  for (int c = 0; c < channels; ++c) {
    std::vector<double> z1(bands.size()), z2(bands.size());
    for (size_t f = c; f < in.size(); f += channels) {
      double v = in[f] / full * gain;
      for (size_t i = 0; i < bands.size(); ++i) {
        const Q& q = bands[i];
        const double y = q.b0 * v + z1[i];
        z1[i] = q.b1 * v - q.a1 * y + z2[i];
        z2[i] = q.b2 * v - q.a2 * y;
        v = y;
      }
      out[f] = bits == 16 ? v * full
                          : static_cast<double>(std::llrint(
                                std::clamp(v * 2147483648.0, -2147483648.0, 2147483647.0)));
    }
  }
  return out;
}

// Both channels in one vector (and fused multiply-adds where the processor has them) give
// what the channel-by-channel double cascade gives, to far below a 24-bit step. 16-bit
// output (single precision, dithered) stays within its dither: triangular, at most one step
// either way plus the rounding, and about 0.5 of a step on average.
TEST_F(DspTest, EqualiserMatchesTheChannelByChannelCascade) {
  const int levels[10] = {6, 4, -3, 0, -6, 2, 5, -4, 8, 3};
  for (int bits : {32, 16}) {
    for (int channels : {2, 1}) {
      SCOPED_TRACE(testing::Message() << channels << " channels, " << bits << " bits");
      const std::string name = std::to_string(channels) + "-" + std::to_string(bits);
      const std::string path = noiseWav(file("n" + name + ".wav"), channels, 30000, bits);
      const std::vector<uint8_t> raw = capture(path, "eq" + name + ".wav", [&](PlayerInterface& p) {
        p.enableEqualizer(XA_BOOLEAN_TRUE);
        for (int b = 0; b < 10; ++b) p.setBandLevel(b, levels[b]);
      });
      const std::vector<uint8_t> source = readBytes(path);
      const size_t bytes = static_cast<size_t>(bits / 8);
      std::vector<int32_t> in((source.size() - 44) / bytes), got(raw.size() / bytes);
      for (size_t i = 0; i < in.size(); ++i) {
        in[i] = bits == 16 ? reinterpret_cast<const int16_t*>(source.data() + 44)[i]
                           : reinterpret_cast<const int32_t*>(source.data() + 44)[i];
      }
      for (size_t i = 0; i < got.size(); ++i) {
        got[i] = bits == 16 ? reinterpret_cast<const int16_t*>(raw.data())[i]
                            : reinterpret_cast<const int32_t*>(raw.data())[i];
      }
      ASSERT_EQ(got.size(), in.size());
      const std::vector<double> want = referenceCascade(in, channels, levels, bits);
      double worst = 0, squares = 0, sum = 0;
      for (size_t i = 0; i < got.size(); ++i) {
        const double e = got[i] - want[i];
        worst = std::max(worst, std::fabs(e));
        squares += e * e;
        sum += e;
      }
      const auto n = static_cast<double>(got.size());
      if (bits == 32) {
        EXPECT_LE(worst, 256) << "2^-23 of full scale";
      } else {
        EXPECT_LE(worst, 1.5);
        EXPECT_LT(std::sqrt(squares / n), 0.6);
        EXPECT_LT(std::fabs(sum / n), 0.02) << "no offset";
      }
    }
  }
}

// A track decoded to single-precision floats (MP3) keeps its 32-bit output but runs the
// equaliser in single precision: within -110 dBFS (RMS) of the double cascade on the same
// decoded samples.
TEST_F(DspTest, EqualiserOnAFloatDecodedTrackStaysWithinSinglePrecision) {
  const int levels[10] = {6, 4, -3, 0, -6, 2, 5, -4, 8, 3};
  const std::string path = file("noise.mp3");
  makeAudio(path, "anoisesrc=duration=1:color=pink:amplitude=0.2:seed=3",
            {"-ac", "2", "-ar", "44100", "-c:a", "libmp3lame", "-b:a", "192k"});
  const std::vector<uint8_t> flat = capture(path, "flat.wav", [](PlayerInterface&) {});
  const std::vector<uint8_t> eq = capture(path, "eq.wav", [&](PlayerInterface& p) {
    p.enableEqualizer(XA_BOOLEAN_TRUE);
    for (int b = 0; b < 10; ++b) p.setBandLevel(b, levels[b]);
  });
  ASSERT_EQ(flat.size(), eq.size());
  std::vector<int32_t> in(flat.size() / 4), got(eq.size() / 4);
  std::memcpy(in.data(), flat.data(), in.size() * 4);
  std::memcpy(got.data(), eq.data(), got.size() * 4);
  ASSERT_GT(got.size(), 40000u);
  const std::vector<double> want = referenceCascade(in, 2, levels, 32);
  double squares = 0, signal = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const double e = (got[i] - want[i]) / 2147483648.0;
    squares += e * e;
    signal += want[i] / 2147483648.0 * (want[i] / 2147483648.0);
  }
  const auto n = static_cast<double>(got.size());
  EXPECT_GT(10 * std::log10(signal / n), -40.0) << "the equalised noise is there";
  EXPECT_LT(10 * std::log10(squares / n), -110.0);
}

TEST_F(DspTest, ChannelSelectionSwapsLeftAndRight) {
  const std::string path = file("left.flac");
  makeAudio(path, "aevalsrc=0.5*sin(2*PI*440*t)|0.25*sin(2*PI*1000*t):s=44100:d=1",
            {"-sample_fmt", "s16"});
  auto reference = asSamples16(decodeWithTool(path, file("ref.raw")));
  const auto swapped = asSamples16(capture(path, "swap.wav", [](PlayerInterface& p) {
    ASSERT_EQ(p.selectChannel(XA_CHANNEL_SWAPPED), XA_RESULT_SUCCESS);
  }));
  for (size_t i = 0; i + 1 < reference.size(); i += 2) std::swap(reference[i], reference[i + 1]);
  EXPECT_TRUE(swapped == reference);
}

// One channel of a 1 kHz tone at 2.8224 MHz from a first-order sigma-delta modulator,
// eight samples a byte, the first in the lowest or in the highest bit.
std::vector<uint8_t> dsdTone(uint64_t samples, bool lsbFirst) {
  std::vector<uint8_t> bits((samples + 7) / 8, 0);
  double integrator = 0;
  for (uint64_t n = 0; n < samples; ++n) {
    const double x = 0.5 * std::sin(2 * M_PI * 1000.0 * n / 2822400.0);
    const double y = integrator >= 0 ? 1.0 : -1.0;
    integrator += x - y;
    if (y > 0) bits[n / 8] |= static_cast<uint8_t>(1u << (lsbFirst ? n % 8 : 7 - n % 8));
  }
  return bits;
}

class Writer {
 public:
  void le(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) mOut.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void be(uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) mOut.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void tag(const char* t) { mOut.insert(mOut.end(), t, t + 4); }
  void bytes(const std::vector<uint8_t>& b, size_t from, size_t n) {
    mOut.insert(mOut.end(), b.begin() + from, b.begin() + from + n);
  }
  void save(const std::string& path) const {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(mOut.data()),
               static_cast<std::streamsize>(mOut.size()));
  }

 private:
  std::vector<uint8_t> mOut;
};

// DSF: little-endian chunks, 4096-byte blocks per channel in turn.
void writeDsf(const std::string& path, uint64_t samples) {
  const uint64_t block = 4096;
  std::vector<uint8_t> tone = dsdTone(samples, true);
  const uint64_t blocks = (tone.size() + block - 1) / block;
  tone.resize(blocks * block, 0);
  const uint64_t dataSize = 12 + blocks * block * 2;
  Writer w;
  w.tag("DSD ");
  w.le(28, 8);
  w.le(28 + 52 + dataSize, 8);
  w.le(0, 8);
  w.tag("fmt ");
  w.le(52, 8);
  w.le(1, 4);  // version
  w.le(0, 4);  // raw DSD
  w.le(2, 4);  // stereo
  w.le(2, 4);
  w.le(2822400, 4);
  w.le(1, 4);
  w.le(samples, 8);
  w.le(block, 4);
  w.le(0, 4);
  w.tag("data");
  w.le(dataSize, 8);
  for (uint64_t b = 0; b < blocks; ++b) {
    for (int ch = 0; ch < 2; ++ch) w.bytes(tone, b * block, block);
  }
  w.save(path);
}

// DSDIFF: big-endian FRM8 form with version, properties and the byte-interleaved data.
void writeDff(const std::string& path, uint64_t samples) {
  const std::vector<uint8_t> tone = dsdTone(samples, false);
  std::vector<uint8_t> data;
  for (uint8_t byte : tone) data.insert(data.end(), {byte, byte});
  const char kCompression[] = "not compressed";  // 14 characters and a pad byte
  const uint64_t cmprSize = 4 + 1 + 14 + 1;
  const uint64_t propSize = 4 + (12 + 4) + (12 + 2 + 8) + (12 + cmprSize);
  const uint64_t formSize = 4 + (12 + 4) + (12 + propSize) + (12 + data.size());
  Writer w;
  w.tag("FRM8");
  w.be(formSize, 8);
  w.tag("DSD ");
  w.tag("FVER");
  w.be(4, 8);
  w.be(0x01050000, 4);
  w.tag("PROP");
  w.be(propSize, 8);
  w.tag("SND ");
  w.tag("FS  ");
  w.be(4, 8);
  w.be(2822400, 4);
  w.tag("CHNL");
  w.be(10, 8);
  w.be(2, 2);
  w.tag("SLFT");
  w.tag("SRGT");
  w.tag("CMPR");
  w.be(cmprSize, 8);
  w.tag("DSD ");
  w.be(14, 1);
  w.bytes(std::vector<uint8_t>(kCompression, kCompression + 14), 0, 14);
  w.be(0, 1);
  w.tag("DSD ");
  w.be(data.size(), 8);
  w.bytes(data, 0, data.size());
  w.save(path);
}

struct DsdCase {
  const char* name;
  void (*write)(const std::string&, uint64_t);
};

class DsdTest : public DspTest, public ::testing::WithParamInterface<DsdCase> {};

TEST_P(DsdTest, IsDecodedToPcm) {
  const std::string path = file(std::string("tone.") + GetParam().name);
  GetParam().write(path, 2822400 * 6 / 10);
  const std::string out = file("dsd.wav");
  SinkEnvironment env("capture:" + out, "unpaced");
  TestPlayer p(path);
  ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
  EXPECT_NEAR(static_cast<int>(p.duration()), 600, 20);
  int bits = 0, rate = 0, bitRate = 0, mode = 0, outRate = 0, outBits = 0;
  ASSERT_EQ(p.player()->getAudioParameter(&bits, &rate, &bitRate, &mode, &outRate, &outBits),
            XA_RESULT_SUCCESS);
  EXPECT_EQ(bits, 1);
  EXPECT_EQ(rate, 2822400);
  EXPECT_EQ(outRate, 352800);
  EXPECT_EQ(outBits, 32);
  ASSERT_EQ(p.seek()->setPosition(250, 0), XA_RESULT_SUCCESS);  // resume positions work
  p.play();
  ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
  p.close();
  const std::vector<uint8_t> pcm = capturedPcm(out);
  EXPECT_NEAR(static_cast<double>(pcm.size()) / (352800 * 8), 0.35, 0.02);
  std::vector<double> left;
  for (size_t i = 0; i + 8 <= pcm.size(); i += 8) {
    int32_t v;
    std::memcpy(&v, &pcm[i], 4);
    left.push_back(v / 2147483648.0);
  }
  const double tone = powerAt(left, 352800, 1000, 32768);
  const double elsewhere = powerAt(left, 352800, 3100, 32768);
  EXPECT_GT(10 * std::log10(tone / elsewhere), 30);
}

INSTANTIATE_TEST_SUITE_P(Containers, DsdTest,
                         ::testing::Values(DsdCase{"dsf", writeDsf}, DsdCase{"dff", writeDff}),
                         [](const auto& info) { return std::string(info.param.name); });

// The codec's files as the device manager writes them, below a device root.
struct Level {
  const char* name;
  const char* volume;
  const char* codecMute;
  const char* lineMute;
  double left, right;  // expected gains; 1 = unchanged samples
};

class CodecLevelTest : public zelio::test::DeviceRootTest,
                       public ::testing::WithParamInterface<Level> {};

TEST_P(CodecLevelTest, OutputFollowsVolumeAndMute) {
  const Level& c = GetParam();
  TempDir dir;
  const std::string path = dir.path() + "/tone.flac";
  makeAudio(path, "aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t):s=44100:d=1",
            {"-sample_fmt", "s16"});
  const auto reference = asSamples16(decodeWithTool(path, dir.path() + "/ref.raw"));
  if (c.volume) writeFile("/sys/class/codec/cs4398_volume", c.volume);
  if (c.codecMute) writeFile("/sys/class/codec/codec_mute", c.codecMute);
  if (c.lineMute) writeFile("/sys/class/codec/line_mute", c.lineMute);
  const std::string out = dir.path() + "/level.wav";
  {
    SinkEnvironment env("capture:" + out, "unpaced");
    TestPlayer p(path);
    ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
    p.play();
    ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
  }
  const auto got = asSamples16(capturedPcm(out));
  ASSERT_EQ(got.size(), reference.size());
  if (c.left == 1 && c.right == 1) {
    EXPECT_TRUE(got == reference);
    return;
  }
  // Past the first block (the level ramps in there), the gain is steady.
  for (int ch = 0; ch < 2; ++ch) {
    const double gain = ch == 0 ? c.left : c.right;
    double peakIn = 0, peakOut = 0;
    for (size_t i = 2 * 4410 + ch; i < got.size(); i += 2) {
      peakIn = std::max(peakIn, std::abs(static_cast<double>(reference[i])));
      peakOut = std::max(peakOut, std::abs(static_cast<double>(got[i])));
    }
    EXPECT_NEAR(peakOut / peakIn, gain, 0.01) << "channel " << ch;
  }
}

// The volume keys while a track plays: the new register value is heard within 100 ms.
class CodecLevelChange : public zelio::test::DeviceRootTest {};

TEST_F(CodecLevelChange, IsHeardWhilePlaying) {
  TempDir dir;
  const std::string path = dir.path() + "/tone.flac";
  makeAudio(path, "aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t):s=44100:d=2",
            {"-sample_fmt", "s16"});
  writeFile("/sys/class/codec/cs4398_volume", "255255");
  const std::string out = dir.path() + "/change.wav";
  {
    SinkEnvironment env("capture:" + out, "2");
    TestPlayer p(path);
    ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
    p.play();
    sleepMs(250);
    writeFile("/sys/class/codec/cs4398_volume", "231231");
    ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
  }
  const auto got = asSamples16(capturedPcm(out));
  ASSERT_EQ(got.size(), 88200u * 2);
  auto peak = [&](size_t fromFrame, size_t toFrame) {
    double m = 0;
    for (size_t i = fromFrame * 2; i < toFrame * 2; ++i) m = std::max(m, std::abs(1.0 * got[i]));
    return m / 16384.0;
  };
  EXPECT_NEAR(peak(0, 8820), 1.0, 0.01);                 // the first 200 ms of audio: full
  EXPECT_NEAR(peak(88200 - 22050, 88200), 0.501, 0.01);  // the last 500 ms: 6 dB down
}

INSTANTIATE_TEST_SUITE_P(Levels, CodecLevelTest,
                         ::testing::Values(Level{"no_files", nullptr, nullptr, nullptr, 1, 1},
                                           Level{"full", "255255", "0", "0", 1, 1},
                                           Level{"minus6dB", "231231", "0", "0", 0.501, 0.501},
                                           Level{"balance", "255207", "0", "0", 1, 0.251},
                                           Level{"zero", "0", "0", "0", 0, 0},
                                           Level{"relay_mute", "255255", "1", "0", 0, 0},
                                           Level{"line_mute", "255255", "0", "1", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace omxal::test
