// Where the engine's PCM goes: ALSA, a paced null sink or a WAV capture file.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace omxal {

// Interleaved signed PCM, 16 or 32 bits per sample.
struct PcmFormat {
  int rate = 0;
  int channels = 0;
  int bits = 16;
  int bytesPerFrame() const { return channels * bits / 8; }
  bool operator==(const PcmFormat&) const = default;
};

// Growing a PCM buffer leaves the new bytes as they are: the decoder or the converter writes
// them next, and zeroing them first costs as much again as the copy of the samples.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(p)) U;
    } else {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  }
};
using PcmBuffer = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

class Sink {
 public:
  virtual ~Sink() = default;
  // Blocks while the device (or the paced clock) has no room; false on a lasting failure.
  virtual bool write(const uint8_t* data, int64_t frames) = 0;
  // Frames handed over but not yet heard.
  virtual int64_t delayFrames() = 0;
  // Discards what is buffered (after a seek or a switch).
  virtual void drop() = 0;
  // Waits until everything handed over has been heard.
  virtual void drain() = 0;
  virtual const char* name() const = 0;
  // The format the sink was opened at: the one asked for, or the nearest one a device takes.
  virtual PcmFormat format() const = 0;
  // The frames the output hands over at a time: the device's period.
  virtual int64_t periodFrames() const = 0;
  // A sink that keeps time by its own clock has room for the next period at this time (the
  // output waits for it where a pause or a seek can wake it); none when write() itself waits
  // for the device.
  virtual std::optional<std::chrono::steady_clock::time_point> readyAt() const {
    return std::nullopt;
  }
  // How fast what the sink holds is played: 1 for real time (a paced sink of the simulator
  // can run faster; 0 is unpaced, and then nothing is held).
  virtual double pace() const { return 1.0; }
  // Whether the sink can give back audio it holds (then the output keeps what it handed over
  // until it is heard).
  virtual bool takesBack() const { return false; }
  // Gives back up to `frames` of the newest frames handed over and not yet heard: the output
  // hands them over again later (after a pause, or processed anew). Returns how many.
  virtual int64_t takeBack(int64_t /*frames*/) { return 0; }
};

// Builds the sink the environment asks for (ZELIO_AUDIO_SINK, ZELIO_AUDIO_SPEED,
// ZELIO_AUDIO_DEVICE) for `format`; falls back to the null sink when a device or file cannot
// be opened or a device takes no format near it. A device that refuses `format` itself is
// opened at the nearest format it takes (format() says which, and a log line).
std::unique_ptr<Sink> makeSink(const PcmFormat& format);

// A sink that only keeps time (used when a device fails while playing).
std::unique_ptr<Sink> makeNullSink(const PcmFormat& format);

// The pacing factor of ZELIO_AUDIO_SPEED: 1 = real time, 0 = unpaced.
double audioSpeed();

}  // namespace omxal
