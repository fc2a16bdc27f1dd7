#include "Sink.h"

#include <alsa/asoundlib.h>
#include <android/log.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace omxal {
namespace {

constexpr const char* kTag = "OMXAL";
using Clock = std::chrono::steady_clock;

// Keeps a writer at the pace of a device playing `rate` frames per second times `speed`.
// After an idle spell (pause, starved decoder) the clock restarts instead of bursting.
class Pacer {
  // A timer can expire a little before the clock the writer reads says so (seen on virtual
  // machines); within this of the due time counts as on time, so a period costs one wake-up
  // instead of a second, short one.
  static constexpr std::chrono::milliseconds kSlack{1};

 public:
  Pacer(int rate, double speed, int64_t periodFrames)
      : mRate(rate), mSpeed(speed), mPeriodFrames(std::max<int64_t>(1, periodFrames)) {}

  void beforeWrite(int64_t frames) {
    if (mSpeed <= 0) return;
    const auto now = Clock::now();
    if (!mStarted || now > mDue + std::chrono::milliseconds(200)) {
      mDue = now;
      mStarted = true;
    }
    if (now < mDue - kSlack) std::this_thread::sleep_until(mDue);
    mDue += std::chrono::nanoseconds(
        static_cast<int64_t>(static_cast<double>(frames) * 1e9 / (mRate * mSpeed)));
  }

  int64_t delayFrames() const {
    if (mSpeed <= 0 || !mStarted) return 0;
    const auto ahead = mDue - Clock::now();
    if (ahead.count() <= 0) return 0;
    return static_cast<int64_t>(std::chrono::duration<double>(ahead).count() * mRate * mSpeed);
  }

  void drain() const {
    if (mSpeed > 0 && mStarted) std::this_thread::sleep_until(mDue);
  }
  void drop() { mStarted = false; }
  // The clock runs back by what is given back, at most what is still to be heard; given all
  // back, it starts again with the next write, as a device does.
  int64_t takeBack(int64_t frames) {
    const int64_t held = delayFrames();
    const int64_t taken = std::clamp<int64_t>(frames, 0, held);
    if (taken == held) {
      mStarted = false;
    } else {
      mDue -= std::chrono::nanoseconds(
          static_cast<int64_t>(static_cast<double>(taken) * 1e9 / (mRate * mSpeed)));
    }
    return taken;
  }

  // Nothing is left to hear at this time (the writer stays one period ahead).
  std::optional<Clock::time_point> readyAt() const {
    if (mSpeed <= 0 || !mStarted) return std::nullopt;
    return mDue - kSlack;
  }
  int64_t periodFrames() const { return mPeriodFrames; }
  double pace() const { return std::max(mSpeed, 0.0); }

 private:
  int mRate;
  double mSpeed;
  int64_t mPeriodFrames;
  bool mStarted = false;
  Clock::time_point mDue;
};

// With no device behind it, the null sink takes periods of two seconds: the output wakes once
// every two seconds of music. A pause, a seek or the spectrum's start does not wait for the
// period: the output waits for it where they wake it, and takes back what the sink holds.
class NullSink : public Sink {
 public:
  NullSink(const PcmFormat& format, double speed)
      : mFormat(format), mPacer(format.rate, speed, 2 * static_cast<int64_t>(format.rate)) {}
  bool write(const uint8_t*, int64_t frames) override {
    mPacer.beforeWrite(frames);
    return true;
  }
  int64_t delayFrames() override { return mPacer.delayFrames(); }
  void drop() override { mPacer.drop(); }
  void drain() override { mPacer.drain(); }
  const char* name() const override { return "null"; }
  PcmFormat format() const override { return mFormat; }
  int64_t periodFrames() const override { return mPacer.periodFrames(); }
  std::optional<Clock::time_point> readyAt() const override { return mPacer.readyAt(); }
  double pace() const override { return mPacer.pace(); }
  bool takesBack() const override { return mPacer.pace() > 0; }
  int64_t takeBack(int64_t frames) override { return mPacer.takeBack(frames); }

 private:
  PcmFormat mFormat;
  Pacer mPacer;
};

// Which capture files this process has started: later players append to a file of the
// same format, so one file holds a whole session of tracks. A track of another format
// starts the next file of the series (NAME.wav, NAME.2.wav, NAME.3.wav ...), so a session
// across a format change is kept whole too.
struct CaptureSeries {
  PcmFormat format;  // of the newest file
  int files = 0;
};
std::mutex gCaptureMutex;
std::map<std::string, CaptureSeries> gCaptureFiles;

std::string seriesFile(const std::string& path, int number) {
  if (number <= 1) return path;
  const size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  std::string name(path, 0, dot);
  name.append(".").append(std::to_string(number)).append(path, dot, std::string::npos);
  return name;
}

void putLe(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A RIFF/WAVE file of the exact PCM handed to the output; sizes are kept current. What is
// written stays written (nothing is given back), so paced it keeps periods of 200 ms, as
// a device would, and a pause ends within one.
class CaptureSink : public Sink {
 public:
  CaptureSink(const PcmFormat& format, double speed, std::string path)
      : mFormat(format),
        mPacer(format.rate, speed, std::max(1, format.rate / 5)),
        mSeries(std::move(path)) {}
  ~CaptureSink() override {
    if (mFile) std::fclose(mFile);
  }

  bool open() {
    std::lock_guard<std::mutex> lock(gCaptureMutex);
    auto known = gCaptureFiles.find(mSeries);
    const int files = known != gCaptureFiles.end() ? known->second.files : 0;
    if (files > 0 && known->second.format == mFormat) {
      mPath = seriesFile(mSeries, files);
      mFile = std::fopen(mPath.c_str(), "r+b");
      if (mFile && std::fseek(mFile, 0, SEEK_END) == 0) {
        const long size = std::ftell(mFile);
        if (size >= kHeaderSize) {
          mDataBytes = static_cast<uint64_t>(size - kHeaderSize);
          return true;
        }
      }
      if (mFile) std::fclose(mFile);
      mFile = nullptr;
    }
    const int number = files > 0 && known->second.format != mFormat ? files + 1 : 1;
    mPath = seriesFile(mSeries, number);
    mFile = std::fopen(mPath.c_str(), "w+b");
    if (!mFile) {
      __android_log_print(ANDROID_LOG_ERROR, kTag, "cannot create capture file %s: %s",
                          mPath.c_str(), std::strerror(errno));
      return false;
    }
    if (number > 1) {
      __android_log_print(ANDROID_LOG_INFO, kTag, "capture at %d Hz %d ch %d bit goes on in %s",
                          mFormat.rate, mFormat.channels, mFormat.bits, mPath.c_str());
    }
    gCaptureFiles[mSeries] = CaptureSeries{mFormat, number};
    mDataBytes = 0;
    return writeHeader();
  }

  bool write(const uint8_t* data, int64_t frames) override {
    mPacer.beforeWrite(frames);
    const size_t bytes = static_cast<size_t>(frames) * mFormat.bytesPerFrame();
    if (std::fseek(mFile, 0, SEEK_END) != 0 || std::fwrite(data, 1, bytes, mFile) != bytes) {
      __android_log_print(ANDROID_LOG_ERROR, kTag, "capture write failed: %s", mPath.c_str());
      return false;
    }
    mDataBytes += bytes;
    return writeHeader();
  }
  int64_t delayFrames() override { return mPacer.delayFrames(); }
  void drop() override { mPacer.drop(); }
  void drain() override { mPacer.drain(); }
  const char* name() const override { return "capture"; }
  PcmFormat format() const override { return mFormat; }
  int64_t periodFrames() const override { return mPacer.periodFrames(); }
  std::optional<Clock::time_point> readyAt() const override { return mPacer.readyAt(); }
  double pace() const override { return mPacer.pace(); }

 private:
  static constexpr long kHeaderSize = 44;

  bool writeHeader() {
    uint8_t h[kHeaderSize];
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(mDataBytes, 0xFFFFFFDBu));
    std::memcpy(h, "RIFF", 4);
    putLe(h + 4, 36 + data, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLe(h + 16, 16, 4);
    putLe(h + 20, 1, 2);  // integer PCM
    putLe(h + 22, mFormat.channels, 2);
    putLe(h + 24, mFormat.rate, 4);
    putLe(h + 28, mFormat.rate * mFormat.bytesPerFrame(), 4);
    putLe(h + 32, mFormat.bytesPerFrame(), 2);
    putLe(h + 34, mFormat.bits, 2);
    std::memcpy(h + 36, "data", 4);
    putLe(h + 40, data, 4);
    if (std::fseek(mFile, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, mFile) != sizeof h ||
        std::fflush(mFile) != 0) {
      __android_log_print(ANDROID_LOG_ERROR, kTag, "capture header write failed: %s",
                          mPath.c_str());
      return false;
    }
    return true;
  }

  PcmFormat mFormat;
  Pacer mPacer;
  std::string mSeries;  // the name the environment gave
  std::string mPath;    // the file of the series this sink writes
  std::FILE* mFile = nullptr;
  uint64_t mDataBytes = 0;
};

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaSink : public Sink {
 public:
  explicit AlsaSink(const PcmFormat& format) : mFormat(format) {}
  ~AlsaSink() override {
    if (mPcm) snd_pcm_close(mPcm);
  }

  // Asks for the track's own format with alsa-lib's resampling off; a device that refuses
  // it is opened at the nearest format it takes (the engine converts, and says so).
  bool open(const char* device) {
    snd_lib_error_set_handler(quietAlsa);
    int err = snd_pcm_open(&mPcm, device, SND_PCM_STREAM_PLAYBACK, 0);
    if (err < 0) {
      mPcm = nullptr;
      __android_log_print(ANDROID_LOG_INFO, kTag, "no ALSA device %s: %s", device,
                          snd_strerror(err));
      return false;
    }
    const PcmFormat wanted = mFormat;
    err = configure();
    if (err < 0) {
      __android_log_print(ANDROID_LOG_ERROR, kTag,
                          "ALSA %s takes none of the formats offered for %d Hz %d ch %d bit: %s",
                          device, wanted.rate, wanted.channels, wanted.bits, snd_strerror(err));
      return false;
    }
    if (!(mFormat == wanted)) {
      __android_log_print(ANDROID_LOG_WARN, kTag,
                          "ALSA %s refuses %d Hz %d ch %d bit: opened at %d Hz %d ch %d bit",
                          device, wanted.rate, wanted.channels, wanted.bits, mFormat.rate,
                          mFormat.channels, mFormat.bits);
    }
    return true;
  }

  bool write(const uint8_t* data, int64_t frames) override {
    while (frames > 0) {
      snd_pcm_sframes_t n = snd_pcm_writei(mPcm, data, static_cast<snd_pcm_uframes_t>(frames));
      if (n < 0) {
        n = snd_pcm_recover(mPcm, static_cast<int>(n), 1);
        if (n < 0) {
          __android_log_print(ANDROID_LOG_ERROR, kTag, "ALSA write failed: %s",
                              snd_strerror(static_cast<int>(n)));
          return false;
        }
        continue;
      }
      frames -= n;
      data += n * mFormat.bytesPerFrame();
    }
    return true;
  }
  int64_t delayFrames() override {
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(mPcm, &delay) < 0 || delay < 0) return 0;
    return delay;
  }
  void drop() override {
    snd_pcm_drop(mPcm);
    snd_pcm_prepare(mPcm);
  }
  void drain() override {
    snd_pcm_drain(mPcm);
    snd_pcm_prepare(mPcm);
  }
  const char* name() const override { return "alsa"; }
  PcmFormat format() const override { return mFormat; }
  int64_t periodFrames() const override { return mPeriodFrames; }

 private:
  // Periods of 100 ms in a 300 ms buffer: ten wake-ups a second, and a pause is heard within
  // the buffer's length.
  static constexpr unsigned kPeriodUs = 100000, kBufferUs = 300000;

  int configure() {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int err = snd_pcm_hw_params_any(mPcm, hw);
    if (err < 0) return err;
    if ((err = snd_pcm_hw_params_set_rate_resample(mPcm, hw, 0)) < 0) return err;
    if ((err = snd_pcm_hw_params_set_access(mPcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) {
      return err;
    }
    const int order[2] = {mFormat.bits, mFormat.bits == 16 ? 32 : 16};
    err = -EINVAL;
    for (int bits : order) {
      const snd_pcm_format_t f = bits == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_S32_LE;
      if (snd_pcm_hw_params_set_format(mPcm, hw, f) == 0) {
        mFormat.bits = bits;
        err = 0;
        break;
      }
    }
    if (err < 0) return err;
    unsigned channels = static_cast<unsigned>(mFormat.channels);
    if ((err = snd_pcm_hw_params_set_channels_near(mPcm, hw, &channels)) < 0) return err;
    unsigned rate = static_cast<unsigned>(mFormat.rate);
    if ((err = snd_pcm_hw_params_set_rate_near(mPcm, hw, &rate, nullptr)) < 0) return err;
    unsigned buffer = kBufferUs, period = kPeriodUs;
    snd_pcm_hw_params_set_buffer_time_near(mPcm, hw, &buffer, nullptr);
    snd_pcm_hw_params_set_period_time_near(mPcm, hw, &period, nullptr);
    if ((err = snd_pcm_hw_params(mPcm, hw)) < 0) return err;
    mFormat.channels = static_cast<int>(channels);
    mFormat.rate = static_cast<int>(rate);

    snd_pcm_uframes_t bufferFrames = 0, periodFrames = 0;
    snd_pcm_get_params(mPcm, &bufferFrames, &periodFrames);
    mPeriodFrames =
        periodFrames > 0 ? static_cast<int64_t>(periodFrames) : std::max(1, mFormat.rate / 10);
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(mPcm, sw) == 0 && periodFrames > 0) {
      snd_pcm_sw_params_set_start_threshold(mPcm, sw, bufferFrames / periodFrames * periodFrames);
      snd_pcm_sw_params_set_avail_min(mPcm, sw, periodFrames);
      snd_pcm_sw_params(mPcm, sw);
    }
    return 0;
  }

  PcmFormat mFormat;
  snd_pcm_t* mPcm = nullptr;
  int64_t mPeriodFrames = 1;
};

}  // namespace

double audioSpeed() {
  const char* value = std::getenv("ZELIO_AUDIO_SPEED");
  if (!value || !*value) return 1.0;
  if (std::strcmp(value, "unpaced") == 0) return 0.0;
  char* end = nullptr;
  const double speed = std::strtod(value, &end);
  if (end == value || *end != '\0' || !std::isfinite(speed) || speed < 0) {
    __android_log_print(ANDROID_LOG_WARN, kTag, "ZELIO_AUDIO_SPEED=%s not understood, real time",
                        value);
    return 1.0;
  }
  return speed;
}

std::unique_ptr<Sink> makeNullSink(const PcmFormat& format) {
  return std::make_unique<NullSink>(format, audioSpeed());
}

std::unique_ptr<Sink> makeSink(const PcmFormat& format) {
  const char* choice = std::getenv("ZELIO_AUDIO_SINK");
  const std::string sink = choice ? choice : "";
  const double speed = audioSpeed();
  if (sink.rfind("capture:", 0) == 0) {
    auto capture = std::make_unique<CaptureSink>(format, speed, sink.substr(8));
    if (capture->open()) return capture;
  } else if (sink.empty() || sink == "alsa") {
    const char* device = std::getenv("ZELIO_AUDIO_DEVICE");
    auto alsa = std::make_unique<AlsaSink>(format);
    if (alsa->open(device && *device ? device : "default")) return alsa;
  } else if (sink != "null") {
    __android_log_print(ANDROID_LOG_WARN, kTag, "ZELIO_AUDIO_SINK=%s not understood", sink.c_str());
  }
  return std::make_unique<NullSink>(format, speed);
}

}  // namespace omxal
