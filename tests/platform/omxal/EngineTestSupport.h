// Helpers of the media engine tests: audio files made with the ffmpeg tool, a player built
// the way the playback service builds one, an event recorder and PCM comparisons.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioMeasure.h"
#include "omxal/OMXAL.h"

extern char** environ;

namespace omxal::test {

// Runs a program without a shell; returns its exit status.
inline int runProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes an audio file from an lavfi source, e.g. "sine=frequency=440:duration=2".
inline void makeAudio(const std::string& path, const std::string& lavfi,
                      std::initializer_list<std::string> options = {}) {
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                                   "-y",     "-f",       "lavfi",        "-i",        lavfi};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(path);
  ASSERT_EQ(runProgram(args), 0) << "ffmpeg could not make " << path;
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A file decoded by the ffmpeg tool to raw PCM (s16le or s32le).
inline std::vector<uint8_t> decodeWithTool(const std::string& path, const std::string& raw,
                                           const std::string& format = "s16le") {
  const std::string codec = format == "s16le" ? "pcm_s16le" : "pcm_s32le";
  EXPECT_EQ(runProgram({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i",
                        path, "-f", format, "-acodec", codec, raw}),
            0);
  return readBytes(raw);
}

// The PCM of a capture file (its header is 44 bytes).
inline std::vector<uint8_t> capturedPcm(const std::string& path) {
  std::vector<uint8_t> bytes = readBytes(path);
  if (bytes.size() < 44) return {};
  return std::vector<uint8_t>(bytes.begin() + 44, bytes.end());
}

inline std::vector<int16_t> asSamples16(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// Power of one channel at `hz`, averaged over Hann-windowed segments (Goertzel).
inline double powerAt(const std::vector<double>& x, int rate, double hz, int segment = 4096) {
  double total = 0;
  int segments = 0;
  for (size_t start = 0; start + segment <= x.size(); start += segment, ++segments) {
    const double w = 2 * M_PI * hz / rate;
    double s1 = 0, s2 = 0;
    for (int i = 0; i < segment; ++i) {
      const double win = 0.5 - 0.5 * std::cos(2 * M_PI * i / segment);
      const double s0 = x[start + i] * win + 2 * std::cos(w) * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    total += s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
  }
  return segments ? total / segments : 0;
}

// Average power over frequencies lo..hi (a band of the spectrum).
inline double bandPower(const std::vector<double>& x, int rate, double lo, double hi) {
  double sum = 0;
  int n = 0;
  for (double f = lo; f <= hi; f += (hi - lo) / 8, ++n) sum += powerAt(x, rate, f);
  return sum / n;
}

inline std::vector<double> channel(const std::vector<int16_t>& s, int channels, int which) {
  std::vector<double> out;
  for (size_t i = which; i < s.size(); i += channels) out.push_back(s[i] / 32768.0);
  return out;
}

// Records the player's events in order.
class Events {
 public:
  static void callback(PlayerInterface*, void* context, XAuint32 event) {
    auto* self = static_cast<Events*>(context);
    std::lock_guard<std::mutex> lock(self->mMutex);
    self->mList.push_back(event);
    self->mThreads.push_back(std::this_thread::get_id());
    self->mChanged.notify_all();
  }
  // Waits until `count` events of kind `event` have arrived.
  bool waitFor(XAuint32 event, int count = 1, int timeoutMs = 10000) {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      int n = 0;
      for (XAuint32 e : mList) n += e == event;
      return n >= count;
    });
  }
  std::vector<XAuint32> list() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mList;
  }
  // The threads the events were delivered on.
  std::vector<std::thread::id> threads() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mThreads;
  }

 private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<XAuint32> mList;
  std::vector<std::thread::id> mThreads;
};

// An engine and a player for one file, built in the order the playback service uses.
class TestPlayer {
 public:
  explicit TestPlayer(const std::string& path) : mPath(path) {
    EXPECT_EQ(createEngine(&mEngine, 1, &kOption, 0, nullptr, nullptr), XA_RESULT_SUCCESS);
    EXPECT_EQ(mEngine->realize(XA_BOOLEAN_FALSE), XA_RESULT_SUCCESS);
    XADataLocator_URI uri = {XA_DATALOCATOR_URI, reinterpret_cast<const XAchar*>(mPath.c_str())};
    XADataFormat_MIME mime = {XA_DATAFORMAT_MIME, reinterpret_cast<const XAchar*>("audio/ogg"), 15};
    XADataSource source = {&uri, &mime};
    XADataLocator_OutputMix mix = {XA_DATALOCATOR_OUTPUTMIX, nullptr};
    XADataSink sink = {&mix, nullptr};
    mCreateResult = mEngine->createMediaPlayer(&mPlayer, &source, nullptr, &sink, nullptr, nullptr,
                                               nullptr, 0, nullptr, nullptr);
    if (mCreateResult != XA_RESULT_SUCCESS) return;
    mPlayer->setSpectrumBuffer(mSpectrum);
    mPlayer->setPlayFlagLocation(&mPlayFlag);
    mPlayer->setPositionLocation(&mPosition);
  }
  ~TestPlayer() {
    if (mPlayer) mPlayer->destroy();
    if (mEngine) mEngine->destroy();
  }
  TestPlayer(const TestPlayer&) = delete;
  TestPlayer& operator=(const TestPlayer&) = delete;

  // Realises and wires the callback and the seek interface; returns the realise result.
  XAresult realize() {
    if (mCreateResult != XA_RESULT_SUCCESS) return mCreateResult;
    const XAresult r = mPlayer->realize(XA_BOOLEAN_FALSE);
    if (r != XA_RESULT_SUCCESS) return r;
    EXPECT_EQ(mPlayer->registerCallback(&Events::callback, &mEvents), XA_RESULT_SUCCESS);
    EXPECT_EQ(mPlayer->setCallbackEventsMask(XA_PLAYEVENT_HEADATEND), XA_RESULT_SUCCESS);
    EXPECT_EQ(mPlayer->getInterface(XA_IID_SEEK, &mSeek), XA_RESULT_SUCCESS);
    return r;
  }
  void play() { ASSERT_EQ(mPlayer->setPlayState(XA_PLAYSTATE_PLAYING), XA_RESULT_SUCCESS); }
  XAmillisecond duration() {
    XAmillisecond ms = 0;
    EXPECT_EQ(mPlayer->getDuration(&ms), XA_RESULT_SUCCESS);
    return ms;
  }
  XAmillisecond position() {
    XAmillisecond ms = 0;
    EXPECT_EQ(mPlayer->getPosition(&ms), XA_RESULT_SUCCESS);
    return ms;
  }
  XAuint32 state() {
    XAuint32 s = 0;
    EXPECT_EQ(mPlayer->getPlayState(&s), XA_RESULT_SUCCESS);
    return s;
  }
  // Destroys player and engine now (a capture file is complete afterwards).
  void close() {
    if (mPlayer) mPlayer->destroy();
    if (mEngine) mEngine->destroy();
    mPlayer = nullptr;
    mEngine = nullptr;
  }

  PlayerInterface* player() { return mPlayer; }
  SeekInterface* seek() { return mSeek; }
  Events& events() { return mEvents; }
  // The engine's threads store into these locations: read them as relaxed atomics.
  int playFlag() const { return readShared(mPlayFlag); }
  int sharedPosition() const { return readShared(mPosition); }
  int spectrum(int band) const { return readShared(mSpectrum[band]); }
  const int* spectrumBuffer() const { return mSpectrum; }

 private:
  static int readShared(const int& location) {
    return std::atomic_ref<int>(const_cast<int&>(location)).load(std::memory_order_relaxed);
  }
  static constexpr XAEngineOption kOption = {XA_ENGINEOPTION_THREADSAFE, XA_BOOLEAN_TRUE};
  std::string mPath;
  EngineInterface* mEngine = nullptr;
  PlayerInterface* mPlayer = nullptr;
  SeekInterface* mSeek = nullptr;
  XAresult mCreateResult = XA_RESULT_INTERNAL_ERROR;
  Events mEvents;
  int mPlayFlag = -1;
  int mPosition = -1;
  int mSpectrum[XA_SPECTRUM_BANDS] = {};
};

// The sink environment of one test (tests/support/AudioMeasure.h).
using zelio::test::SinkEnvironment;

inline void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace omxal::test
