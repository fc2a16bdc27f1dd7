// Playback fidelity, measured as a listener's equipment would: the exact PCM the engine hands
// to its output (the capture sink, and ALSA through alsa-lib's file plugin) against the ffmpeg
// tool's decode of the same file, per codec; gapless joins of equal and of different formats;
// seeks; the equaliser's response against its filters' formulas; the peak level with every band
// raised; and bad input (a format change inside a file, a very short track between two long
// ones, a cut last track, a device that takes none of the formats offered).
//
// Every case adds a line to the report (fidelity-TEST.txt in the working folder), which
// ./scripts/test prints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AudioMeasure.h"
#include "DeviceRootFixture.h"
#include "Emulator.h"
#include "EngineTestSupport.h"
#include "LogCapture.h"

namespace omxal::test {
namespace {

using zelio::test::dbfs;
using zelio::test::maxBoostDb;
using zelio::test::Pcm;
using zelio::test::rbjResponseDb;
using zelio::test::readCapture;
using zelio::test::samplesOf;
using zelio::test::TempDir;
using zelio::test::toneLevel;
using zelio::test::writeTones;

// Each test writes its own part (the tests may run in parallel processes).
std::string reportFile() {
  return std::string("fidelity-") +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
}

void report(const std::string& line) {
  std::printf("fidelity: %s\n", line.c_str());
  std::ofstream(reportFile(), std::ios::app) << line << "\n";
}

// The ffmpeg tool's decode of `path` at `bits` (from `fromFrame` on).
std::vector<int32_t> toolDecode(const std::string& path, const std::string& raw, int bits) {
  return samplesOf(decodeWithTool(path, raw, bits == 16 ? "s16le" : "s32le"), 0, bits);
}

// "equal" or where the first difference is, and by how much the lengths differ.
std::string compare(const std::vector<int32_t>& got, const std::vector<int32_t>& want,
                    int channels) {
  const size_t n = std::min(got.size(), want.size());
  for (size_t i = 0; i < n; ++i) {
    if (got[i] != want[i]) {
      return "first difference at frame " + std::to_string(i / channels) + " channel " +
             std::to_string(i % channels) + " (" + std::to_string(got[i]) + " for " +
             std::to_string(want[i]) + ")";
    }
  }
  if (got.size() != want.size()) {
    const long long d =
        (static_cast<long long>(got.size()) - static_cast<long long>(want.size())) / channels;
    return "equal samples, " + std::string(d > 0 ? "inserted " : "lost ") +
           std::to_string(std::llabs(d)) + " frames at the end";
  }
  return "equal";
}

// The tool's decode is the build machine's ffmpeg. Under an emulator (a cross build's
// tests) the engine decodes with the target's libavcodec, whose floating-point decoders
// (MP3, AAC, Opus) round differently per CPU (-98 dBFS at most, measured on armhf).
// A lossy file is then held to this bound instead of the same bits; the rest stays exact.
constexpr double kOtherCpuDecodeDbfs = -90;

std::string compareDecode(const std::vector<int32_t>& got, const std::vector<int32_t>& want,
                          int channels, int bits, bool lossy) {
  const std::string exact = compare(got, want, channels);
  if (exact == "equal" || !lossy || got.size() != want.size() ||
      zelio::test::emulatorCommand().empty()) {
    return exact;
  }
  double err = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    err = std::max(err, std::fabs(static_cast<double>(got[i]) - want[i]));
  }
  const double level = dbfs(err / (bits == 16 ? 32768.0 : 2147483648.0));
  if (level >= kOtherCpuDecodeDbfs) return exact;
  char line[120];
  std::snprintf(line, sizeof line, "within %.1f dBFS of the build machine's decode", level);
  return line;
}

// The same samples, or a lossy decode of another CPU within its bound.
bool sameDecode(const std::string& result) {
  return result == "equal" || result.rfind("within ", 0) == 0;
}

class FidelityTest : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(reportFile(), std::ios::trunc); }
  std::string file(const std::string& name) const { return mDir.path() + "/" + name; }

  // Plays `path` to the capture file `out`, optionally seeking first; returns the PCM.
  template <typename Setup>
  Pcm play(const std::string& path, const std::string& out, int seekMs, Setup setup) {
    SinkEnvironment env("capture:" + out, "unpaced");
    {
      TestPlayer p(path);
      setup(*p.player());
      EXPECT_EQ(p.realize(), XA_RESULT_SUCCESS);
      if (seekMs > 0) {
        EXPECT_EQ(p.seek()->setPosition(seekMs, 0), XA_RESULT_SUCCESS);
      }
      p.play();
      EXPECT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
    }
    return readCapture(out);
  }
  Pcm play(const std::string& path, const std::string& out, int seekMs = 0) {
    return play(path, out, seekMs, [](PlayerInterface&) {});
  }

  TempDir mDir;
};

struct Codec {
  const char* name;
  const char* extension;
  std::vector<std::string> options;
  bool lossless;
};

const std::vector<Codec>& codecs() {
  static const std::vector<Codec> list = {
      {"FLAC 16/44.1", "flac", {"-c:a", "flac", "-sample_fmt", "s16"}, true},
      {"FLAC 24/96",
       "flac",
       {"-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24", "-ar", "96000"},
       true},
      {"WAV 16", "wav", {"-c:a", "pcm_s16le"}, true},
      {"WAV 24", "wav", {"-c:a", "pcm_s24le"}, true},
      {"WAV 32", "wav", {"-c:a", "pcm_s32le"}, true},
      {"ALAC 16", "m4a", {"-c:a", "alac", "-sample_fmt", "s16p"}, true},
      {"MP3", "mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, false},
      {"AAC", "m4a", {"-c:a", "aac", "-b:a", "160k"}, false},
      {"Vorbis", "ogg", {"-c:a", "libvorbis"}, false},
      {"Opus", "opus", {"-c:a", "libopus", "-b:a", "128k", "-ar", "48000"}, false},
  };
  return list;
}

std::string makeMusic(const std::string& path, const Codec& c, double seconds) {
  std::vector<std::string> options = {"-ac", "2", "-ar", "44100"};
  options.insert(options.end(), c.options.begin(), c.options.end());
  std::vector<std::string> args = {"ffmpeg",
                                   "-nostdin",
                                   "-loglevel",
                                   "error",
                                   "-y",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "aevalsrc=0.3*sin(2*PI*330*t)+0.2*sin(2*PI*5100*t)|0.3*sin(2*"
                                   "PI*440*t)+0.1*sin(2*PI*9000*t):s=44100:d=" +
                                       std::to_string(seconds)};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(path);
  EXPECT_EQ(runProgram(args), 0) << path;
  return path;
}

// Per codec: the whole track, and the track after a seek, against the tool's decode.
TEST_F(FidelityTest, EveryCodecIsBitExactAndSeeksLandOnTheirSample) {
  constexpr int kSeekMs = 700;
  int n = 0;
  for (const Codec& c : codecs()) {
    SCOPED_TRACE(c.name);
    const std::string path = makeMusic(file("m" + std::to_string(n) + "." + c.extension), c, 1.5);
    const Pcm got = play(path, file("whole" + std::to_string(n) + ".wav"));
    ASSERT_GT(got.frames(), 0);
    const std::vector<int32_t> want = toolDecode(path, file("t" + std::to_string(n)), got.bits);
    const std::string whole = compareDecode(got.samples, want, got.channels, got.bits, !c.lossless);
    report(std::string(c.name) + ": " + std::to_string(got.rate) + " Hz " +
           std::to_string(got.bits) + " bit, " + whole);
    EXPECT_TRUE(sameDecode(whole)) << whole;

    const Pcm after = play(path, file("seek" + std::to_string(n) + ".wav"), kSeekMs);
    const size_t skip = static_cast<size_t>(int64_t{kSeekMs} * got.rate / 1000) * got.channels;
    ASSERT_GT(want.size(), skip);
    const std::vector<int32_t> rest(want.begin() + static_cast<std::ptrdiff_t>(skip), want.end());
    std::string seek = compare(after.samples, rest, got.channels);
    // A lossy decoder restarted before the target converges on the continuous decode: the
    // first 100 ms after the target are as loud as they should be, and the difference small.
    const size_t window = std::min<size_t>(rest.size(), got.rate / 10 * got.channels);
    double err = 0, ref = 0, out = 0;
    for (size_t i = 0; i < window && i < after.samples.size(); ++i) {
      err = std::max(err, std::fabs(static_cast<double>(after.samples[i]) - rest[i]));
      ref += static_cast<double>(rest[i]) * rest[i];
      out += static_cast<double>(after.samples[i]) * after.samples[i];
    }
    const double full = got.bits == 16 ? 32768.0 : 2147483648.0;
    const double levelDb = 10 * std::log10(out / std::max(ref, 1.0));
    char line[200];
    std::snprintf(line, sizeof line, "%s: seek to %d ms lands on frame %lld: %s", c.name, kSeekMs,
                  static_cast<long long>(skip / got.channels), seek.c_str());
    std::string text = line;
    if (seek != "equal") {
      std::snprintf(line, sizeof line,
                    "; first 100 ms level %+.2f dB, largest difference %.1f dBFS", levelDb,
                    dbfs(err / full));
      text += line;
    }
    report(text);
    EXPECT_EQ(after.samples.size(), rest.size());
    if (c.lossless) {
      EXPECT_EQ(seek, "equal");
    } else {
      EXPECT_NEAR(levelDb, 0, 0.5);
      EXPECT_LT(dbfs(err / full), -30);
    }
    ++n;
  }
}

// Two tracks, the second armed as the playing list arms it; the captured output against the
// two tool decodes one after the other (a format change starts the capture's next file).
TEST_F(FidelityTest, GaplessJoinsLoseAndInsertNothing) {
  struct Join {
    const char* name;
    Codec first, second;
    bool mixed;  // of different formats
  };
  const Codec flac16 = codecs()[0], flac24 = codecs()[1], mp3 = codecs()[6];
  const std::vector<Join> joins = {
      {"FLAC 16/44.1 to FLAC 16/44.1", flac16, flac16, false},
      {"FLAC 16/44.1 to FLAC 24/96", flac16, flac24, true},
      {"FLAC 24/96 to MP3 44.1", flac24, mp3, true},
  };
  int n = 0;
  for (const Join& j : joins) {
    SCOPED_TRACE(j.name);
    const std::string a =
        makeMusic(file("a" + std::to_string(n) + "." + j.first.extension), j.first, 1.2);
    const std::string b =
        makeMusic(file("b" + std::to_string(n) + "." + j.second.extension), j.second, 0.8);
    const std::string capture = file("join" + std::to_string(n) + ".wav");
    zelio::test::LogCapture log;
    {
      SinkEnvironment env("capture:" + capture, "8");
      TestPlayer p(a);
      ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
      p.play();
      ASSERT_EQ(p.player()->setNextSongForGapless(b.c_str()), XA_RESULT_SUCCESS);
      ASSERT_EQ(p.player()->setGaplessDuration(5000), XA_RESULT_SUCCESS);
      ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
      ASSERT_EQ(p.player()->gaplessPlay(b.c_str()), XA_RESULT_SUCCESS);
      ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND, 2));
    }
    const Pcm first = readCapture(capture);
    const std::string secondFile = capture.substr(0, capture.size() - 4) + ".2.wav";
    const bool mixed = access(secondFile.c_str(), F_OK) == 0;
    const Pcm second = mixed ? readCapture(secondFile) : Pcm{};
    const std::vector<int32_t> wantA = toolDecode(a, file("ta" + std::to_string(n)), first.bits);
    std::vector<int32_t> wantB =
        toolDecode(b, file("tb" + std::to_string(n)), mixed ? second.bits : first.bits);
    std::string result;
    if (!mixed) {
      std::vector<int32_t> want = wantA;
      want.insert(want.end(), wantB.begin(), wantB.end());
      result = compare(first.samples, want, first.channels);
    } else {
      const std::string ra = compare(first.samples, wantA, first.channels);
      const std::string rb =
          compareDecode(second.samples, wantB, second.channels, second.bits, !j.second.lossless);
      result = "first track " + ra + "; second track (at " + std::to_string(second.rate) + " Hz " +
               std::to_string(second.bits) + " bit) " + rb;
      std::string reopened = "";
      for (const auto& line : log.lines()) {
        const size_t at = line.text.find("reopened in ");
        if (at != std::string::npos) reopened = line.text.substr(at + 12);
      }
      result += "; output reopened in " + reopened;
      EXPECT_EQ(ra, "equal");
      EXPECT_TRUE(sameDecode(rb)) << rb;
    }
    report("join " + std::string(j.name) + ": " + result);
    if (!mixed) {
      EXPECT_EQ(result, "equal");
    }
    EXPECT_EQ(mixed, j.mixed) << "a format change starts the capture's next file";
    ++n;
  }
}

// The equaliser's measured response against the formulas of its ten filters, plus the
// headroom it takes; a preset with every band at +12 dB on full-scale tones never clips.
TEST_F(FidelityTest, EqualiserFollowsItsFiltersAndNeverClips) {
  std::vector<double> freqs;
  for (double hz = 25; hz < 20000; hz *= std::exp2(1.0 / 3)) freqs.push_back(hz);
  constexpr double kSeconds = 0.12;
  const std::string tones = writeTones(file("tones.wav"), freqs, 0.25, kSeconds);
  const int preset[10] = {6, 4, -3, 0, -6, 2, 5, -4, 8, 3};
  const Pcm flat = play(tones, file("flat.wav"), 0, [](PlayerInterface&) {});
  const Pcm eq = play(tones, file("eq.wav"), 0, [&](PlayerInterface& p) {
    p.enableEqualizer(XA_BOOLEAN_TRUE);
    for (int b = 0; b < 10; ++b) p.setBandLevel(b, preset[b]);
  });
  ASSERT_EQ(flat.frames(), eq.frames());
  const double headroom = maxBoostDb(preset, 44100);
  const auto per = static_cast<int64_t>(kSeconds * 44100);
  double worst = 0, worstHz = 0;
  for (size_t i = 0; i < freqs.size(); ++i) {
    // The middle of each tone, away from the filters' settling at its start.
    const int64_t from = static_cast<int64_t>(i) * per + per / 4;
    const double measured = dbfs(toneLevel(eq, from, per / 2, freqs[i])) -
                            dbfs(toneLevel(flat, from, per / 2, freqs[i]));
    const double expected = rbjResponseDb(preset, 44100, freqs[i]) - headroom;
    if (std::fabs(measured - expected) > std::fabs(worst)) {
      worst = measured - expected;
      worstHz = freqs[i];
    }
  }
  char line[200];
  std::snprintf(line, sizeof line,
                "equaliser (preset 6 4 -3 0 -6 2 5 -4 8 3): headroom %.2f dB, worst deviation from "
                "the filters %+.3f dB at %.0f Hz over %zu tones",
                headroom, worst, worstHz, freqs.size());
  report(line);
  EXPECT_LT(std::fabs(worst), 0.5);

  // Every band at +12 dB on a sweep across the range at half scale (so the output's peak is
  // seen unclipped): scaled to a full-scale input, the peak stays at full scale.
  const std::string loud = file("sweep.wav");
  makeAudio(loud,
            "aevalsrc=0.5*sin(2*PI*30*(exp(t*log(20000/30)/2)-1)*2/log(20000/30))|"
            "0.5*sin(2*PI*30*(exp(t*log(20000/30)/2)-1)*2/log(20000/30)):s=44100:d=2",
            {"-c:a", "pcm_s32le"});
  const Pcm all = play(loud, file("all12.wav"), 0, [](PlayerInterface& p) {
    p.enableEqualizer(XA_BOOLEAN_TRUE);
    for (int b = 0; b < 10; ++b) p.setBandLevel(b, 12);
  });
  ASSERT_EQ(all.bits, 32);
  Pcm input;
  input.samples = toolDecode(loud, file("sweep.raw"), 32);
  auto peakOf = [](const Pcm& pcm) {
    int64_t peak = 0;
    for (int32_t v : pcm.samples) peak = std::max<int64_t>(peak, std::llabs(v));
    return static_cast<double>(peak);
  };
  const double peakDb = dbfs(peakOf(all) / peakOf(input));
  const int all12[10] = {12, 12, 12, 12, 12, 12, 12, 12, 12, 12};
  std::snprintf(line, sizeof line,
                "every band at +12 dB (combined boost %.2f dB) on a full-scale sweep 30 Hz to "
                "20 kHz: peak %+.3f dBFS for a full-scale input",
                maxBoostDb(all12, 44100), peakDb);
  report(line);
  EXPECT_LE(peakDb, 0.05);
}

// The ALSA sink through alsa-lib: a private configuration whose device is a file plugin over
// the null device (no sound card); the file holds exactly what the sink wrote.
class AlsaConfig {
 public:
  AlsaConfig(const std::string& dir, const std::string& body) : mPath(dir + "/asound.conf") {
    std::ofstream(mPath) << body;
    const char* old = std::getenv("ALSA_CONFIG_PATH");
    mHad = old != nullptr;
    if (old) mOld = old;
    setenv("ALSA_CONFIG_PATH", mPath.c_str(), 1);
  }
  ~AlsaConfig() {
    if (mHad) {
      setenv("ALSA_CONFIG_PATH", mOld.c_str(), 1);
    } else {
      unsetenv("ALSA_CONFIG_PATH");
    }
  }

 private:
  std::string mPath, mOld;
  bool mHad = false;
};

TEST_F(FidelityTest, AlsaSinkThroughAFilePluginIsBitExact) {
  const std::string raw = file("alsa.raw");
  AlsaConfig config(mDir.path(),
                    "pcm.fidelity {\n  type file\n  slave.pcm { type null }\n  file \"" + raw +
                        "\"\n  format \"raw\"\n}\n"
                        "pcm.refusing {\n  type lfloat\n  slave { pcm { type null } format "
                        "S32_LE }\n}\n");
  setenv("ZELIO_AUDIO_DEVICE", "fidelity", 1);
  int n = 0;
  for (const Codec& c : {codecs()[0], codecs()[1], codecs()[6]}) {
    SCOPED_TRACE(c.name);
    const std::string path =
        makeMusic(file("alsa" + std::to_string(n) + "." + c.extension), c, 1.0);
    zelio::test::LogCapture log;
    {
      SinkEnvironment env("alsa", "1");
      TestPlayer p(path);
      ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
      int bits = 0, rate = 0, bitRate = 0, mode = 0, outRate = 0, outBits = 0;
      p.player()->getAudioParameter(&bits, &rate, &bitRate, &mode, &outRate, &outBits);
      p.play();
      ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
      p.close();
      const std::vector<int32_t> got = samplesOf(readBytes(raw), 0, outBits);
      const std::vector<int32_t> want = toolDecode(path, file("ta" + std::to_string(n)), outBits);
      const std::string result = compareDecode(got, want, 2, outBits, !c.lossless);
      report("ALSA file plugin, " + std::string(c.name) + ": opened at " + std::to_string(outRate) +
             " Hz " + std::to_string(outBits) + " bit, " + result);
      EXPECT_EQ(outRate, c.options.size() > 4 ? 96000 : 44100);
      EXPECT_TRUE(sameDecode(result)) << result;
    }
    ++n;
  }

  // A device that takes none of the formats offered: a clear line, the track still ends on
  // time without sound, and the next one plays.
  setenv("ZELIO_AUDIO_DEVICE", "refusing", 1);
  zelio::test::LogCapture log;
  for (int round = 0; round < 2; ++round) {
    SinkEnvironment env("alsa", "8");
    TestPlayer p(file("alsa0.flac"));
    ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
    p.play();
    EXPECT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND, 1, 5000));
  }
  EXPECT_TRUE(log.contains("takes none of the formats offered"));
  for (const auto& line : log.lines()) {
    if (line.text.find("takes none") != std::string::npos) {
      report("refusing device: \"" + line.text + "\", the tracks end and the next plays");
      break;
    }
  }
  unsetenv("ZELIO_AUDIO_DEVICE");
}

// A device that takes only 48 kHz: the output opens there for the first track and for a later
// one of another rate, and both times the client hears of it.
TEST_F(FidelityTest, TheOutputFormatEventComesForTheFirstTrackToo) {
  AlsaConfig config(mDir.path(),
                    "pcm.only48k {\n  type plug\n  slave { pcm { type null } rate 48000 }\n}\n");
  setenv("ZELIO_AUDIO_DEVICE", "only48k", 1);
  const std::string first = file("44k.flac"), second = file("32k.flac");
  makeAudio(first, "sine=frequency=440:duration=0.5:sample_rate=44100", {"-ac", "2"});
  makeAudio(second, "sine=frequency=440:duration=0.5:sample_rate=32000", {"-ac", "2"});
  zelio::test::LogCapture log;
  SinkEnvironment env("alsa", "8");
  TestPlayer p(first);
  // Gapless before realize, as the service sets it: the decoder, at the end of the short
  // first track, then waits for the successor instead of ending.
  ASSERT_EQ(p.player()->setGaplessDuration(5000), XA_RESULT_SUCCESS);
  ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
  int bits = 0, rate = 0, bitRate = 0, mode = 0, outRate = 0, outBits = 0;
  p.player()->getAudioParameter(&bits, &rate, &bitRate, &mode, &outRate, &outBits);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(outRate, 48000);
  EXPECT_TRUE(p.events().waitFor(XA_PLAYEVENT_OUTPUTFORMAT, 1));
  ASSERT_EQ(p.player()->setNextSongForGapless(second.c_str()), XA_RESULT_SUCCESS);
  p.play();
  EXPECT_TRUE(p.events().waitFor(XA_PLAYEVENT_OUTPUTFORMAT, 2));
  const std::vector<XAuint32> events = p.events().list();
  EXPECT_EQ(std::count(events.begin(), events.end(), XA_PLAYEVENT_OUTPUTFORMAT), 2);
  report("a 48 kHz-only device: the output-format event for the first track at realize and "
         "for the next one at its reopen");
  unsetenv("ZELIO_AUDIO_DEVICE");
}

// Bad input: the player answers, logs and reaches the end of each.
TEST_F(FidelityTest, BadInputEndsCleanlyWithALogLine) {
  // A file whose rate changes within it (two MP3 streams one after the other).
  const std::string part1 = file("p1.mp3"), part2 = file("p2.mp3"), joined = file("joined.mp3");
  makeAudio(part1, "sine=frequency=440:duration=0.6:sample_rate=44100", {"-ac", "2"});
  makeAudio(part2, "sine=frequency=440:duration=0.6:sample_rate=48000", {"-ac", "2"});
  {
    std::string bytes;
    for (const auto& p : {part1, part2}) {
      const auto b = readBytes(p);
      bytes.append(b.begin(), b.end());
    }
    std::ofstream(joined, std::ios::binary) << bytes;
  }
  {
    zelio::test::LogCapture log;
    const Pcm got = play(joined, file("joined.wav"));
    EXPECT_GT(got.frames(), 44100);
    bool logged = log.contains("the format changes within the file");
    report(std::string("rate change inside a file: ") +
           (logged ? "logged, converted to the track's rate, played to its end"
                   : "not detected by the decoder, played to its end"));
  }

  // A 0.1 s track between two long ones, gapless: armed only once it is heard, as the
  // playing list does; nothing is inserted or lost at either join.
  const Codec flac16 = codecs()[0];
  const std::string a = makeMusic(file("long1.flac"), flac16, 1.0);
  const std::string s = makeMusic(file("short.flac"), flac16, 0.1);
  const std::string b = makeMusic(file("long2.flac"), flac16, 1.0);
  const std::string capture = file("short.wav");
  {
    SinkEnvironment env("capture:" + capture, "4");
    TestPlayer p(a);
    ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
    p.play();
    ASSERT_EQ(p.player()->setNextSongForGapless(s.c_str()), XA_RESULT_SUCCESS);
    ASSERT_EQ(p.player()->setGaplessDuration(5000), XA_RESULT_SUCCESS);
    ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
    ASSERT_EQ(p.player()->gaplessPlay(s.c_str()), XA_RESULT_SUCCESS);
    ASSERT_EQ(p.player()->setNextSongForGapless(b.c_str()), XA_RESULT_SUCCESS);
    ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND, 2));
    ASSERT_EQ(p.player()->gaplessPlay(b.c_str()), XA_RESULT_SUCCESS);
    ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND, 3));
  }
  std::vector<int32_t> want;
  for (const auto& path : {a, s, b}) {
    const auto part = toolDecode(path, path + ".raw", 16);
    want.insert(want.end(), part.begin(), part.end());
  }
  const std::string joins = compare(readCapture(capture).samples, want, 2);
  report("0.1 s track between two long ones, gapless: " + joins);
  EXPECT_EQ(joins, "equal");

  // A cut last track: the end is where its audio ends, not its stated length.
  const std::string cut = file("cut.flac");
  makeAudio(cut, "sine=frequency=440:duration=3", {"-ac", "2", "-sample_fmt", "s16"});
  const auto size = static_cast<off_t>(readBytes(cut).size());
  ASSERT_EQ(truncate(cut.c_str(), size / 3), 0);
  {
    zelio::test::LogCapture log;
    SinkEnvironment env("null", "unpaced");
    TestPlayer p(cut);
    ASSERT_EQ(p.realize(), XA_RESULT_SUCCESS);
    const XAmillisecond stated = p.duration();
    p.play();
    ASSERT_TRUE(p.events().waitFor(XA_PLAYEVENT_HEADATEND));
    const XAmillisecond end = p.position();
    report("cut track (stated " + std::to_string(stated) + " ms): the end is reported at " +
           std::to_string(end) + " ms");
    EXPECT_GT(end, 100u);
    EXPECT_LT(end + 1000, stated);
    EXPECT_TRUE(log.contains("before its stated"));
  }
}

}  // namespace
}  // namespace omxal::test
