#include "Player.h"

#include <android/log.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Convert.h"
#include "Dsp.h"
#include "HeldAudio.h"
#include "ReplayGain.h"
#include "Sink.h"
#include "Source.h"

namespace omxal {
namespace {

constexpr const char* kTag = "OMXAL";

struct Block {
  enum Kind { kData, kEnd };
  Kind kind = kData;
  PcmBuffer pcm;
  int64_t frames = 0;
  int64_t offset = 0;      // frames already taken by the output
  int64_t startFrame = 0;  // position of the first frame in its track
  uint64_t serial = 0;     // which track (a new number for every start of a track)
  bool continues = false;  // kEnd: the successor's samples follow
  PcmFormat format;        // kData: the format of `pcm` (its track's own)
};

struct TrackInfo {
  std::string path;
  int64_t durationMs = 0;
  SourceInfo info;
  PcmFormat format;  // what its samples are decoded to
};

// Frames of a track in one step of the output. Paced, a step is the sink's period (in frames
// of the track): as few wake-ups as the device allows. Unpaced, steps of 250 ms spare
// hand-overs.
int64_t periodOf(const PcmFormat& track, const Sink& sink, bool paced) {
  const int sinkRate = sink.format().rate;
  const int64_t period = sinkRate == track.rate
                             ? sink.periodFrames()
                             : sink.periodFrames() * track.rate / std::max(sinkRate, 1);
  return std::max<int64_t>(1, paced ? period : track.rate / 4);
}

// The spectrum is analysed every 50 ms of audio; while it is on, steps are no longer.
int64_t stepOf(int64_t period, int rate, bool spectrum) {
  return spectrum ? std::min<int64_t>(period, std::max(1, rate / 20)) : period;
}

// Frames from `frame` to the next multiple of `step`. Steps of the output and blocks of the
// decoder both end at these multiples (counted from the track's start), so a block is
// usually one whole step.
int64_t framesToBoundary(int64_t frame, int64_t step) {
  return step - ((frame % step) + step) % step;
}

// What the output thread does to a track's samples on their way to the sink, set up for the
// track's format and the format the sink took.
struct OutputStage {
  PcmFormat format;      // of the track's samples
  PcmFormat sinkFormat;  // what the sink was opened at
  int64_t chunkFrames = 0;
  Equalizer equalizer;
  GainStage gain;
  Spectrum spectrum;
  FormatConverter converter;
  PcmBuffer converted;

  void configure(const PcmFormat& track, const Sink& sink, bool paced) {
    format = track;
    sinkFormat = sink.format();
    chunkFrames = periodOf(track, sink, paced);
    equalizer.configure(track.rate, track.channels);
    spectrum.configure(track.rate, track.channels, track.bits);
    if (!converter.configure(track, sinkFormat)) {
      __android_log_print(ANDROID_LOG_ERROR, kTag,
                          "cannot convert %d Hz %d ch %d bit to %d Hz %d ch %d bit", track.rate,
                          track.channels, track.bits, sinkFormat.rate, sinkFormat.channels,
                          sinkFormat.bits);
    }
  }
  void reset() {
    equalizer.reset();
    gain.reset();
    spectrum.reset();
    converter.reset();
  }
  // Sink frames as frames of the track.
  int64_t trackFrames(int64_t sinkFrames) const {
    return sinkFormat.rate == format.rate ? sinkFrames
                                          : sinkFrames * format.rate / std::max(sinkFormat.rate, 1);
  }
};

// Where the heard position stands between the output's steps: when the output last wrote to
// the sink (`at`), the sink still had `delayFrames` of the heard track to play, up to frame
// `endFrame`, and it plays them at `pace` times the track's rate. The output wakes once a
// period of the sink; the position a client reads moves on in between.
struct HeardClock {
  bool valid = false;
  int64_t endFrame = 0;
  int64_t delayFrames = 0;
  int rate = 0;
  double pace = 1;
  std::chrono::steady_clock::time_point at;

  int64_t msAt(std::chrono::steady_clock::time_point now) const {
    const double played = std::chrono::duration<double>(now - at).count() * rate * pace;
    const int64_t left =
        std::max<int64_t>(0, delayFrames - static_cast<int64_t>(std::min<double>(played, 1e15)));
    return std::max<int64_t>(0, endFrame - left) * 1000 / std::max(rate, 1);
  }
};

// What the decode thread takes from the shared state for one pass.
struct DecodeTurn {
  uint64_t generation = 0;
  bool requested = false;  // a seek or a switch: to requestPath (empty: the current file)
  std::string requestPath;
  int64_t requestMs = 0;
  XAmillisecond gaplessMs = 0;
  std::string nextPath;  // the armed successor
  PcmBuffer spare;       // a buffer the output gave back
  int64_t step = 1;      // the output's step: where blocks are cut
};

// Lets go of a held lock for the length of a scope (a call into the sink, a callback, the
// processing of a step) and takes it again when the scope ends, on every way out of it.
class ScopeUnlock {
 public:
  explicit ScopeUnlock(std::unique_lock<std::mutex>& lock) : mLock(lock) { mLock.unlock(); }
  ~ScopeUnlock() { mLock.lock(); }
  ScopeUnlock(const ScopeUnlock&) = delete;
  ScopeUnlock& operator=(const ScopeUnlock&) = delete;

 private:
  std::unique_lock<std::mutex>& mLock;
};

// The output thread's own state from one step to the next (no other thread touches it).
struct OutputState {
  OutputStage stage;
  CodecLevel codec;
  PcmBuffer chunk;          // the step's samples: a block taken whole, or blocks gathered
  HeldAudio held;           // what the sink may still hold, for a sink that gives it back
  int64_t heardEnd = -1;    // frames of the heard track handed to the sink, -1 none since a jump
  uint64_t generation = 0;  // of the queue the output takes from
  bool sinkFailed = false;
  uint64_t gainSerial = 0;  // the track and the ReplayGain last logged
  double gainDb = 0;
};

// One step of audio taken off the queue, with the settings it is processed with.
struct OutputChunk {
  PcmFormat format;
  int64_t start = 0;  // its first frame in its track
  uint64_t serial = 0;
  int64_t frames = 0;
  size_t base = 0;  // where its samples start in OutputState::chunk
  bool eqOn = false;
  double gain = 1;  // ReplayGain's factor
  bool swap = false;
  bool spectrumOn = false;
};

// What the sink stood at once a step was written.
struct OutputWritten {
  int64_t delay = 0;  // frames of the heard track still to play
  std::chrono::steady_clock::time_point at;
  bool spectrumReady = false;
};

}  // namespace

// The state shared by the caller's thread, the decode thread and the output thread, all
// under mMutex. The threads hold a reference, so the core outlives a destroy() issued from
// inside a callback.
class PlayerCore : public std::enable_shared_from_this<PlayerCore> {
 public:
  PlayerCore(Player* owner, std::string uri) : mOwner(owner), mUri(std::move(uri)) {}
  ~PlayerCore() = default;

  XAresult realize();
  void shutdown();
  XAresult setPlayState(XAuint32 state);
  XAresult seek(int64_t ms);
  XAresult gaplessPlay(const char* url);
  XAresult setNextSong(const char* url);

  std::unique_ptr<Source> openSource(const std::string& path, XAresult* result) const;
  // Output thread: opens the sink anew for a track of another format.
  void reopenSink(OutputStage& stage, const PcmFormat& format);

  // The client's play flag, position and spectrum locations are written here under
  // mMutex and read by the client's threads without it: every access is a relaxed atomic
  // one on both sides (the client reads them through std::atomic_ref too).
  void writePlayFlag() {
    if (mPlayFlag) storeShared(*mPlayFlag, mState == XA_PLAYSTATE_PLAYING ? 1 : 0);
  }
  void writePosition() {
    if (mPositionOut) storeShared(*mPositionOut, static_cast<int>(mPositionMs));
  }
  // A position set outright (a start, a seek, a stop, a new track, the end): the clock of the
  // steps before no longer counts.
  void setPosition(int64_t ms) {
    mPositionMs = ms;
    mHeardClock.valid = false;
    writePosition();
  }
  // The position now: the last step's, carried on by the sink's clock while its audio plays.
  int64_t positionNow() const {
    if (!mHeardClock.valid) return mPositionMs;
    return std::max(mPositionMs, mHeardClock.msAt(std::chrono::steady_clock::now()));
  }
  // Copies XA_SPECTRUM_BANDS values (none: zeros) to the spectrum in use.
  void writeSpectrum(const int* values) {
    int* out = spectrumOut();
    for (int band = 0; band < XA_SPECTRUM_BANDS; ++band) {
      storeShared(out[band], values != nullptr ? values[band] : 0);
    }
  }
  int* spectrumOut() { return mSpectrumBuffer ? mSpectrumBuffer : mOwnSpectrum; }
  static void storeShared(int& location, int value) {
    std::atomic_ref<int>(location).store(value, std::memory_order_relaxed);
  }

  std::mutex mMutex;
  std::condition_variable mDecodeWake, mOutputWake;

  Player* mOwner;
  std::string mUri;
  bool mRealized = false;
  bool mQuit = false;
  XAuint32 mState = XA_PLAYSTATE_STOPPED;
  xaPlayCallback mCallback = nullptr;
  void* mContext = nullptr;
  XAuint32 mMask = 0;

  bool mSpectrumEnabled = false;
  // The output is to take back what the sink holds and step anew (the spectrum started: its
  // steps are shorter).
  bool mRetake = false;
  int* mSpectrumBuffer = nullptr;
  int mOwnSpectrum[XA_SPECTRUM_BANDS] = {};
  bool mEqEnabled = false;
  int mLevels[XA_EQUALIZER_BANDS] = {};
  bool mLevelsChanged = true;
  GainSettings mGain;
  int mChannel = XA_CHANNEL_STEREO;
  int mOutputInterface = XA_OUTPUT_INTERFACE_I2S;
  int mMinRate = 0;
  int mOpenMinRate = 0;  // mMinRate as realize() found it (read by the decode thread)
  int* mPlayFlag = nullptr;
  int* mPositionOut = nullptr;
  XAmillisecond mGaplessMs = 0;
  std::string mNextPath;    // the successor armed by setNextSongForGapless
  std::string mFailedNext;  // a successor that could not be opened (not retried)

  PcmFormat mFormat;            // what the sink is open at
  std::unique_ptr<Sink> mSink;  // output thread (after realize)
  std::deque<Block> mQueue;
  int64_t mQueuedFrames = 0;
  int64_t mMaxQueued = 0;
  int64_t mRefillAt = 0;     // the output wakes the decoder when the queue falls to this
  uint64_t mGeneration = 0;  // bumped by every flush; older blocks are dropped
  std::map<uint64_t, TrackInfo> mTracks;
  TrackInfo mHeard;  // the track being output
  uint64_t mHeardSerial = 0;
  TrackInfo mTransitionFrom;     // the track before a gapless crossing not yet committed
  bool mPending = false;         // crossed into the successor, waiting for gaplessPlay
  bool mSwitchEventDue = false;  // gaplessPlay switched early: report when it is heard
  int64_t mPositionMs = 0;       // at the last step (what the client's location holds)
  HeardClock mHeardClock;
  std::vector<XAuint32> mEvents;
  bool mFormatEventHeld = false;  // an output-format event waits for a callback
  // PCM buffers handed back by the output for the decoder to reuse: memory freed on
  // another thread than the one that took it is slow to come back.
  std::vector<PcmBuffer> mSpare;
  bool mPaced = true;       // the sink keeps time (else the output only waits for data)
  int64_t mStepFrames = 1;  // the output's step: where the decoder cuts its blocks
  bool mPrimed = false;     // a block arrived since the last flush

  // Requests to the decode thread.
  bool mRequest = false;
  std::string mRequestPath;  // empty: the current file
  int64_t mRequestMs = 0;
  bool mSourceEnded = false;
  std::string mDecodingPath;
  uint64_t mDecodingSerial = 0;

 private:
  void request(std::string path, int64_t ms);
  // The decode thread and the parts of its pass.
  void decodeLoop();
  bool takeDecodeTurn(DecodeTurn& turn);
  bool decodeBlock(DecodeTurn& turn);
  void endOfSource(const DecodeTurn& turn, bool gapless);
  // The output thread and the phases of its step.
  void outputLoop();
  bool outputHasWork(const OutputState& out) const;
  void dropOutput(OutputState& out, std::unique_lock<std::mutex>& lock);
  void deliverEvents(std::unique_lock<std::mutex>& lock);
  void retakeHeld(OutputState& out, std::unique_lock<std::mutex>& lock);
  bool waitForSink(const OutputState& out, std::unique_lock<std::mutex>& lock);
  void endOfTrack(OutputState& out, std::unique_lock<std::mutex>& lock);
  void followTrack(OutputState& out, const Block& front);
  OutputChunk takeChunk(OutputState& out);
  double replayGainOf(OutputState& out, uint64_t serial);
  OutputWritten processChunk(OutputState& out, const OutputChunk& step);
  void publishChunk(const OutputState& out, const OutputChunk& step, const OutputWritten& written);
  void handleRequest(const std::string& path, int64_t ms);
  void prepareNext(const std::string& path, XAmillisecond windowMs);
  void startTrack(std::unique_ptr<Source> source);  // under mMutex
  bool push(Block block, uint64_t generation);
  void deliver(XAuint32 event);

  std::thread mDecoder, mOutput;
  // Decode thread only.
  std::unique_ptr<Source> mSource, mNext;
  uint64_t mSerial = 0;
  bool mJumped = false;  // the next block is the first after a seek or a switch
};

XAresult PlayerCore::realize() {
  std::unique_lock<std::mutex> lock(mMutex);
  if (mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
  mOpenMinRate = mMinRate;
  lock.unlock();
  XAresult result = XA_RESULT_SUCCESS;
  std::unique_ptr<Source> source = openSource(mUri, &result);
  if (!source) return result;
  const PcmFormat format = source->output();
  std::unique_ptr<Sink> sink = makeSink(format);
  const bool paced = audioSpeed() > 0 || std::string(sink->name()) == "alsa";
  lock.lock();
  const int64_t step = stepOf(periodOf(format, *sink, paced), format.rate, mSpectrumEnabled);
  lock.unlock();
  // The first block (one decoder frame) is decoded here, so a start finds audio waiting.
  Block first;
  first.format = format;
  first.frames = source->decode(first.pcm, step);
  first.startFrame = source->nextFrame() - first.frames;
  lock.lock();
  mFormat = sink->format();
  mSink = std::move(sink);
  // Up to four seconds (8 MiB at most, never less than one second), refilled when a second is
  // left: the decoder wakes once every three seconds of music (every wake-up of a thread
  // costs, and a refill starts on cold caches) and still has a second before the output runs
  // dry.
  const int64_t second = std::max(format.rate, 16384);
  mMaxQueued = std::max(second, std::min<int64_t>(4 * second, (8 << 20) / format.bytesPerFrame()));
  mRefillAt = std::min(second, mMaxQueued / 2);
  mPaced = paced;
  mStepFrames = step;
  // The device refused the first track's own format: said like at any later reopen.
  if (!(mFormat == format)) mEvents.push_back(XA_PLAYEVENT_OUTPUTFORMAT);
  __android_log_print(
      ANDROID_LOG_INFO, kTag, "%s: %d Hz, %d channels, %d bits to the %s sink, output interface %d",
      mUri.c_str(), format.rate, format.channels, format.bits, mSink->name(), mOutputInterface);
  startTrack(std::move(source));
  if (first.frames > 0) {
    first.serial = mSerial;
    mQueuedFrames = first.frames;
    mQueue.push_back(std::move(first));
    mPrimed = true;
  }
  mHeard = mTracks[mSerial];
  mHeardSerial = mSerial;
  mRealized = true;
  writePlayFlag();
  setPosition(0);
  lock.unlock();
  auto self = shared_from_this();
  mDecoder = std::thread([self] {
    pthread_setname_np(pthread_self(), "omxal decode");
    self->decodeLoop();
  });
  mOutput = std::thread([self] {
    pthread_setname_np(pthread_self(), "omxal output");
    self->outputLoop();
  });
  return XA_RESULT_SUCCESS;
}

void PlayerCore::shutdown() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mQuit = true;
    mCallback = nullptr;
    if (mRealized) {
      mState = XA_PLAYSTATE_STOPPED;
      writePlayFlag();
    }
    // The client's memory is not touched after destroy().
    mPlayFlag = nullptr;
    mPositionOut = nullptr;
    mSpectrumBuffer = nullptr;
  }
  mDecodeWake.notify_all();
  mOutputWake.notify_all();
  const auto me = std::this_thread::get_id();
  if (me == mDecoder.get_id() || me == mOutput.get_id()) {
    // Destroyed from a callback: the threads finish on their own and release the core.
    if (mDecoder.joinable()) mDecoder.detach();
    if (mOutput.joinable()) mOutput.detach();
    return;
  }
  if (mDecoder.joinable()) mDecoder.join();
  if (mOutput.joinable()) mOutput.join();
}

std::unique_ptr<Source> PlayerCore::openSource(const std::string& path, XAresult* result) const {
  std::unique_ptr<Source> source = Source::open(path, result);
  // Every track is decoded at its own format; the output follows it.
  if (source) source->setOutput(source->naturalFormat(mOpenMinRate));
  return source;
}

void PlayerCore::startTrack(std::unique_ptr<Source> source) {
  ++mSerial;
  mTracks[mSerial] =
      TrackInfo{source->path(), source->durationMs(), source->info(), source->output()};
  mDecodingPath = source->path();
  mDecodingSerial = mSerial;
  mSource = std::move(source);
}

void PlayerCore::request(std::string path, int64_t ms) {
  if (path.empty() && mRequest) path = mRequestPath;  // a seek after a switch seeks the new track
  mRequest = true;
  mRequestPath = std::move(path);
  mRequestMs = ms;
  mHeardClock.valid = false;
  ++mGeneration;
  mPrimed = false;
  mQueue.clear();
  mQueuedFrames = 0;
  mSourceEnded = false;
  mDecodeWake.notify_all();
  mOutputWake.notify_all();
}

XAresult PlayerCore::setPlayState(XAuint32 state) {
  if (state < XA_PLAYSTATE_STOPPED || state > XA_PLAYSTATE_PLAYING) {
    return XA_RESULT_PARAMETER_INVALID;
  }
  std::lock_guard<std::mutex> lock(mMutex);
  if (!mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
  if (state == XA_PLAYSTATE_STOPPED && mState != XA_PLAYSTATE_STOPPED) {
    request(mPending ? mHeard.path : std::string(), 0);
    mPending = false;
    setPosition(0);
  }
  mState = state;
  writePlayFlag();
  mOutputWake.notify_all();
  return XA_RESULT_SUCCESS;
}

XAresult PlayerCore::seek(int64_t ms) {
  std::lock_guard<std::mutex> lock(mMutex);
  if (!mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
  std::string path;
  if (mPending) {
    // A seek before the client took up the successor addresses the track it still shows
    // (a repeat): go back to it and keep the successor armed.
    path = mTransitionFrom.path;
    mNextPath = mHeard.path;
    mHeard = mTransitionFrom;
    mHeardSerial = 0;
    mPending = false;
  } else if (mDecodingSerial != mHeardSerial && mHeardSerial != 0) {
    // The decoder already runs into the successor: seek the track being heard.
    path = mHeard.path;
    if (mNextPath.empty()) mNextPath = mDecodingPath;
  }
  if (mHeard.durationMs > 0 && ms >= mHeard.durationMs) {
    __android_log_print(ANDROID_LOG_WARN, kTag, "seek to %lld ms is past the end (%lld ms) of %s",
                        static_cast<long long>(ms), static_cast<long long>(mHeard.durationMs),
                        mHeard.path.c_str());
    ms = mHeard.durationMs;
  }
  request(path, ms);
  setPosition(ms);
  if (mState == XA_PLAYSTATE_PAUSED) {  // a seek resumes a paused player
    mState = XA_PLAYSTATE_PLAYING;
    writePlayFlag();
  }
  return XA_RESULT_SUCCESS;
}

XAresult PlayerCore::setNextSong(const char* url) {
  if (!url || !*url) {
    std::lock_guard<std::mutex> lock(mMutex);
    mNextPath.clear();
    return XA_RESULT_SUCCESS;
  }
  if (access(url, R_OK) != 0) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "gapless successor %s: %s", url,
                        std::strerror(errno));
    return XA_RESULT_CONTENT_NOT_FOUND;
  }
  std::lock_guard<std::mutex> lock(mMutex);
  mNextPath = url;
  mFailedNext.clear();
  mDecodeWake.notify_all();
  return XA_RESULT_SUCCESS;
}

XAresult PlayerCore::gaplessPlay(const char* url) {
  if (!url) return XA_RESULT_PARAMETER_INVALID;
  std::lock_guard<std::mutex> lock(mMutex);
  if (!mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
  if (mPending && mHeard.path == url) {
    mPending = false;
    mEvents.push_back(XA_PLAYEVENT_GAPLESS_HEADATEND);
    mOutputWake.notify_all();
    return XA_RESULT_SUCCESS;
  }
  const bool decoderIsIn = mDecodingPath == url && mDecodingSerial != mHeardSerial;
  if (url != mNextPath && !decoderIsIn) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "gaplessPlay %s: not the armed successor (%s)",
                        url, mNextPath.empty() ? "none" : mNextPath.c_str());
    return XA_RESULT_PRECONDITIONS_VIOLATED;
  }
  // Before the end: switch to the successor at once.
  if (url == mNextPath) mNextPath.clear();
  request(url, 0);
  mPending = false;
  mSwitchEventDue = true;
  setPosition(0);
  return XA_RESULT_SUCCESS;
}

bool PlayerCore::push(Block block, uint64_t generation) {
  std::unique_lock<std::mutex> lock(mMutex);
  if (generation != mGeneration || mQuit) return false;
  mQueuedFrames += block.frames;
  mQueue.push_back(std::move(block));
  // Every hand-over between the threads can cost a scheduler slice on a busy machine (and a
  // wake-up costs battery). A paced output only waits for data when the queue ran dry (else it
  // waits for its sink, and the blocks are there when it looks); an unpaced one is woken in
  // batches of half the queue. A starting output is woken at once.
  const bool wake = !mPrimed || (mPaced ? mQueue.size() == 1 : mQueuedFrames >= mMaxQueued / 2);
  mPrimed = true;
  lock.unlock();
  if (wake) mOutputWake.notify_all();
  return true;
}

void PlayerCore::prepareNext(const std::string& path, XAmillisecond windowMs) {
  if (mNext && mNext->path() == path) return;
  if (windowMs > 0 && mSource->durationMs() > 0 &&
      mSource->positionMs() < mSource->durationMs() - static_cast<int64_t>(windowMs)) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mFailedNext == path) return;
  }
  mNext.reset();
  XAresult result = XA_RESULT_SUCCESS;
  std::unique_ptr<Source> next = openSource(path, &result);
  if (!next) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "gapless successor %s cannot be played (%u)",
                        path.c_str(), static_cast<unsigned>(result));
    std::lock_guard<std::mutex> lock(mMutex);
    mFailedNext = path;
    return;
  }
  mNext = std::move(next);
}

void PlayerCore::handleRequest(const std::string& path, int64_t ms) {
  std::unique_ptr<Source> fresh;
  if (!path.empty()) {
    if (mNext && mNext->path() == path) {
      fresh = std::move(mNext);
    } else if (path != mSource->path()) {
      XAresult result = XA_RESULT_SUCCESS;
      fresh = openSource(path, &result);
      if (!fresh) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "cannot switch to %s, ending the track",
                            path.c_str());
      }
    }
  }
  uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    generation = mGeneration;
    if (!path.empty() && !fresh && path != mSource->path()) {
      Block end;
      end.kind = Block::kEnd;
      end.serial = mSerial;
      mSourceEnded = true;
      mQueue.push_back(std::move(end));
      mOutputWake.notify_all();
      return;
    }
    if (fresh) {
      startTrack(std::move(fresh));
    } else if (!path.empty()) {
      startTrack(std::move(mSource));  // the same file again: a new start of it
    }
  }
  (void)generation;
  mJumped = true;
  if (!mSource->seek(ms)) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: seek to %lld ms failed",
                        mSource->path().c_str(), static_cast<long long>(ms));
  }
}

// Decode thread: waits for work and takes what this pass needs from the shared state.
// False when the player is being destroyed.
bool PlayerCore::takeDecodeTurn(DecodeTurn& turn) {
  std::unique_lock<std::mutex> lock(mMutex);
  mDecodeWake.wait(lock, [this] {
    return mQuit || mRequest || (!mSourceEnded && mQueuedFrames < mMaxQueued);
  });
  if (mQuit) return false;
  if (mRequest) {
    turn.requested = true;
    turn.requestPath = std::move(mRequestPath);
    turn.requestMs = mRequestMs;
    mRequest = false;
    mRequestPath.clear();
  }
  turn.generation = mGeneration;
  turn.step = mStepFrames;
  turn.gaplessMs = mGaplessMs;
  turn.nextPath = mNextPath;
  if (!mSpare.empty()) {
    turn.spare = std::move(mSpare.back());
    mSpare.pop_back();
  }
  return true;
}

// Decode thread: decodes the next block and queues it. False at the end of the file.
bool PlayerCore::decodeBlock(DecodeTurn& turn) {
  Block block;
  block.format = mSource->output();
  block.pcm = std::move(turn.spare);
  block.pcm.clear();
  // A block runs to the next end of an output step, so the output takes it whole instead
  // of copying it; the first one after a jump is one decoder frame, so the output starts
  // again as soon as it can. Where the block starts is known after decoding: after a
  // seek the source finds its place in the first frame it decodes.
  for (;;) {
    const int64_t n = mSource->decode(block.pcm, turn.step);
    if (n <= 0) break;
    block.frames += n;
    if (mJumped || framesToBoundary(mSource->nextFrame(), turn.step) == turn.step) break;
  }
  block.startFrame = mSource->nextFrame() - block.frames;
  if (block.frames <= 0) return false;
  mJumped = false;
  block.serial = mSerial;
  push(std::move(block), turn.generation);
  return true;
}

// Decode thread: the end of the file. With gapless on but no successor armed yet (a short
// track: the client arms the next one when this one is heard), it waits while the output
// still has audio to play, so the join can still be seamless; then it queues the end, and
// goes on into the successor when there is one.
void PlayerCore::endOfSource(const DecodeTurn& turn, bool gapless) {
  if (!gapless && turn.gaplessMs > 0) {
    std::unique_lock<std::mutex> lock(mMutex);
    mDecodeWake.wait(lock, [&] {
      return mQuit || mRequest || mGeneration != turn.generation || !mNextPath.empty() ||
             mGaplessMs == 0 || mQueuedFrames == 0;
    });
    if (!mNextPath.empty() && !mRequest && !mQuit && mGeneration == turn.generation) return;
  }
  if (gapless) prepareNext(turn.nextPath, 0);
  Block end;
  end.kind = Block::kEnd;
  end.serial = mSerial;
  end.continues = gapless && mNext && mNext->path() == turn.nextPath;
  std::lock_guard<std::mutex> lock(mMutex);
  if (turn.generation != mGeneration || mQuit) return;
  if (end.continues) {
    startTrack(std::move(mNext));
    if (mNextPath == turn.nextPath) mNextPath.clear();  // taken up: the client arms the next one
  } else {
    mSourceEnded = true;
  }
  mQueue.push_back(std::move(end));
  mOutputWake.notify_all();
}

// Decode thread: a request (a seek, a switch), the next block, or the end of the file.
void PlayerCore::decodeLoop() {
  for (;;) {
    DecodeTurn turn;
    if (!takeDecodeTurn(turn)) return;
    if (turn.requested) {
      handleRequest(turn.requestPath, turn.requestMs);
      continue;
    }
    const bool gapless = turn.gaplessMs > 0 && !turn.nextPath.empty();
    if (gapless) prepareNext(turn.nextPath, turn.gaplessMs);
    if (!decodeBlock(turn)) endOfSource(turn, gapless);
  }
}

void PlayerCore::deliver(XAuint32 event) {
  xaPlayCallback callback;
  void* context;
  XAuint32 mask;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mQuit) return;
    callback = mCallback;
    context = mContext;
    mask = mMask;
    // Met before the client registered (the first track's format, found at realize): kept
    // for the callback to come.
    if (!callback && event == XA_PLAYEVENT_OUTPUTFORMAT) mFormatEventHeld = true;
  }
  if (!callback) return;
  const bool always = event == XA_PLAYEVENT_GAPLESS_HEADATEND || event == XA_PLAYEVENT_OUTPUTFORMAT;
  if (always || (mask & event)) callback(mOwner, context, event);
}

void PlayerCore::reopenSink(OutputStage& stage, const PcmFormat& format) {
  const PcmFormat was = stage.format;
  mSink->drain();  // the track before is heard to its last sample
  const auto begin = std::chrono::steady_clock::now();
  mSink.reset();
  mSink = makeSink(format);
  const PcmFormat taken = mSink->format();
  stage.configure(format, *mSink, mPaced);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  __android_log_print(ANDROID_LOG_INFO, kTag,
                      "format change from %d Hz %d ch %d bit to %d Hz %d ch %d bit: the %s sink "
                      "reopened in %.1f ms",
                      was.rate, was.channels, was.bits, format.rate, format.channels, format.bits,
                      mSink->name(), ms);
  std::lock_guard<std::mutex> lock(mMutex);
  mFormat = taken;
  if (!(taken == format)) mEvents.push_back(XA_PLAYEVENT_OUTPUTFORMAT);
}

// Output thread, under mMutex (let go while the sink is asked): takes back what the sink holds
// of the heard track and queues it again in front of the rest, as it was before the output's
// processing; the heard position is then where the sink stands. What the sink keeps plays on.
void PlayerCore::retakeHeld(OutputState& out, std::unique_lock<std::mutex>& lock) {
  mRetake = false;
  const int64_t run =
      out.heardEnd < 0 ? 0 : std::min(out.held.newestRun(mHeardSerial), out.heardEnd);
  if (run == 0) {
    out.held.clear();
    return;
  }
  const uint64_t generation = mGeneration;
  int64_t back = 0;
  int64_t delay = 0;
  std::chrono::steady_clock::time_point at;
  {
    ScopeUnlock unlocked(lock);
    back = mSink->takeBack(run);
    at = std::chrono::steady_clock::now();
    delay = mSink->delayFrames();
  }
  std::vector<HeldPiece> pieces = out.held.takeNewest(back);
  out.held.clear();
  if (back == 0 || mGeneration != generation || mQuit) return;  // a flush drops them anyway
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    Block block;
    block.pcm = std::move(it->pcm);
    block.frames = it->frames;
    block.startFrame = it->startFrame;
    block.serial = it->serial;
    block.format = it->format;
    mQueue.push_front(std::move(block));
  }
  mQueuedFrames += back;
  out.heardEnd -= back;
  const int rate = out.stage.format.rate;
  const int64_t heardDelay = std::min(out.stage.trackFrames(delay), out.heardEnd);
  mPositionMs = (out.heardEnd - heardDelay) * 1000 / std::max(rate, 1);
  mHeardClock = HeardClock{true, out.heardEnd, heardDelay, rate, mSink->pace(), at};
  writePosition();
}

// Output thread, under mMutex: whether there is anything for it to do.
bool PlayerCore::outputHasWork(const OutputState& out) const {
  return mQuit || !mEvents.empty() || mGeneration != out.generation || mRetake ||
         (mState == XA_PLAYSTATE_PLAYING && !mQueue.empty()) ||
         (mState != XA_PLAYSTATE_PLAYING && !out.held.empty());
}

// Output thread, under mMutex: a flush (a seek, a switch, a stop) dropped the queue; what the
// sink holds goes too.
void PlayerCore::dropOutput(OutputState& out, std::unique_lock<std::mutex>& lock) {
  out.generation = mGeneration;
  out.heardEnd = -1;
  out.held.clear();
  ScopeUnlock unlocked(lock);
  mSink->drop();
  out.stage.reset();
}

// Output thread, under mMutex: hands the queued events to the client, without the lock.
void PlayerCore::deliverEvents(std::unique_lock<std::mutex>& lock) {
  std::vector<XAuint32> events;
  events.swap(mEvents);
  ScopeUnlock unlocked(lock);
  for (XAuint32 event : events) deliver(event);
}

// Output thread, under mMutex: a sink that keeps time by its clock has room for the next step
// at readyAt(). Waits for it here, where a pause, a seek or a stop wakes the thread (and,
// before the end of a track, until its audio is heard: the end and a gapless crossing are
// reported when the listener hears them, not up to a period early). True if it waited.
bool PlayerCore::waitForSink(const OutputState& out, std::unique_lock<std::mutex>& lock) {
  const auto ready = mSink->readyAt();
  if (!ready || std::chrono::steady_clock::now() >= *ready) return false;
  mOutputWake.wait_until(lock, *ready, [&] {
    return mQuit || !mEvents.empty() || mGeneration != out.generation || mRetake ||
           mState != XA_PLAYSTATE_PLAYING;
  });
  return true;
}

// Output thread, under mMutex: the end of the heard track is at the front of the queue. A
// gapless crossing goes on into the successor; otherwise the sink plays out what it holds.
void PlayerCore::endOfTrack(OutputState& out, std::unique_lock<std::mutex>& lock) {
  const Block& front = mQueue.front();
  const bool continues = front.continues;
  const uint64_t serial = front.serial;
  mQueue.pop_front();
  mDecodeWake.notify_all();
  mSwitchEventDue = false;
  if (continues) {
    mTransitionFrom = mHeard;
    mPending = true;
    mHeardSerial = serial + 1;
    mHeard = mTracks[mHeardSerial];
    mPositionMs = 0;
  } else {
    {
      ScopeUnlock unlocked(lock);
      mSink->drain();
    }
    if (mGeneration != out.generation || mQuit) return;
    // The end is where the audio ended: a cut or damaged file ends before its stated
    // length, and the time shown must not jump to that.
    if (out.heardEnd >= 0) {
      const int64_t endMs = out.heardEnd * 1000 / out.stage.format.rate;
      if (mHeard.durationMs > 0 && endMs + 500 < mHeard.durationMs) {
        __android_log_print(ANDROID_LOG_WARN, kTag,
                            "%s: the audio ends at %lld ms, before its stated %lld ms",
                            mHeard.path.c_str(), static_cast<long long>(endMs),
                            static_cast<long long>(mHeard.durationMs));
      }
      mPositionMs = endMs;
    }
    __android_log_print(ANDROID_LOG_INFO, kTag, "%s: end of track", mHeard.path.c_str());
  }
  out.heardEnd = -1;
  out.held.clear();
  mHeardClock.valid = false;
  writePosition();
  ScopeUnlock unlocked(lock);
  deliver(XA_PLAYEVENT_HEADATEND);
}

// Output thread, under mMutex: the front block belongs to another track than the one heard
// (a gapless successor, a switch): it is the heard one from now on.
void PlayerCore::followTrack(OutputState& out, const Block& front) {
  if (front.serial == mHeardSerial) return;
  mHeardSerial = front.serial;
  auto it = mTracks.find(front.serial);
  if (it != mTracks.end()) mHeard = it->second;
  mTracks.erase(mTracks.begin(), mTracks.lower_bound(front.serial));
  out.stage.equalizer.setSinglePrecision(mHeard.info.floatSamples);
  if (mSwitchEventDue) {
    mSwitchEventDue = false;
    mEvents.push_back(XA_PLAYEVENT_GAPLESS_HEADATEND);
  }
}

// Output thread, under mMutex: takes the next step's samples off the queue into out.chunk,
// with the settings they are processed with.
OutputChunk PlayerCore::takeChunk(OutputState& out) {
  Block& front = mQueue.front();
  OutputChunk step;
  step.format = out.stage.format;
  const int bpf = step.format.bytesPerFrame();
  const int64_t stepFrames = stepOf(out.stage.chunkFrames, step.format.rate, mSpectrumEnabled);
  mStepFrames = stepFrames;
  // A step runs to the next multiple of `stepFrames` frames of the track; it ends early at the
  // end of the track, a change of format or a gap.
  step.start = front.startFrame + front.offset;
  step.serial = front.serial;
  const int64_t want = framesToBoundary(step.start, stepFrames);
  auto follows = [&](const Block& b, int64_t at) {
    return b.kind == Block::kData && b.serial == step.serial && b.format == step.format &&
           b.startFrame + b.offset == at;
  };
  const int64_t frontLeft = front.frames - front.offset;
  if (frontLeft == want ||
      (frontLeft < want && !(mQueue.size() > 1 && follows(mQueue[1], step.start + frontLeft)))) {
    // The step is the rest of one block (the decoder cuts its blocks where steps end):
    // take its buffer instead of copying it.
    step.base = static_cast<size_t>(front.offset * bpf);
    step.frames = frontLeft;
    mQueuedFrames -= frontLeft;
    out.chunk.swap(front.pcm);
    if (front.pcm.capacity() > 0 && mSpare.size() < 64) mSpare.push_back(std::move(front.pcm));
    mQueue.pop_front();
  } else {
    // The step gathers the track's consecutive blocks (after a jump, or while the step
    // changes).
    out.chunk.clear();
    while (step.frames < want && !mQueue.empty()) {
      Block& b = mQueue.front();
      if (!follows(b, step.start + step.frames)) break;
      const int64_t n = std::min(b.frames - b.offset, want - step.frames);
      const uint8_t* from = b.pcm.data() + b.offset * bpf;
      out.chunk.insert(out.chunk.end(), from, from + n * bpf);
      b.offset += n;
      step.frames += n;
      mQueuedFrames -= n;
      if (b.offset >= b.frames) {
        if (mSpare.size() < 64) mSpare.push_back(std::move(b.pcm));
        mQueue.pop_front();
      }
    }
  }
  if (mQueuedFrames <= mRefillAt) mDecodeWake.notify_all();
  if (mLevelsChanged) {
    out.stage.equalizer.setLevels(mLevels);
    mLevelsChanged = false;
  }
  step.eqOn = mEqEnabled;
  step.gain = replayGainOf(out, step.serial);
  step.swap = mChannel == XA_CHANNEL_SWAPPED;
  step.spectrumOn = mSpectrumEnabled;
  return step;
}

// Output thread, under mMutex: the factor of the heard track's ReplayGain, logged when it
// changes (a new track, new settings).
double PlayerCore::replayGainOf(OutputState& out, uint64_t serial) {
  const AppliedGain applied = trackGain(mHeard.info.gain, mGain);
  if (serial == out.gainSerial && applied.db == out.gainDb) return applied.factor;
  const bool first = serial != out.gainSerial;
  out.gainSerial = serial;
  out.gainDb = applied.db;
  if (mGain.mode == XA_REPLAYGAIN_OFF) {
    if (!first) __android_log_print(ANDROID_LOG_INFO, kTag, "ReplayGain off");
  } else if (!mHeard.info.gain.any()) {
    __android_log_print(ANDROID_LOG_INFO, kTag, "%s: no ReplayGain tags, pre-amp %+.2f dB",
                        mHeard.path.c_str(), applied.db);
  } else {
    __android_log_print(ANDROID_LOG_INFO, kTag, "%s: ReplayGain %+.2f dB", mHeard.path.c_str(),
                        applied.db);
  }
  return applied.factor;
}

// Output thread, without the lock: the step's samples through the channel swap, the
// equaliser, the spectrum, the codec's level and the converter into the sink.
OutputWritten PlayerCore::processChunk(OutputState& out, const OutputChunk& step) {
  const PcmFormat& format = step.format;
  OutputStage& stage = out.stage;
  uint8_t* const pcm = out.chunk.data() + step.base;
  const bool keep = mSink->takesBack() && !stage.converter.active();
  if (keep) out.held.record(pcm, step.frames, step.start, step.serial, format);
  if (step.swap) swapChannels(pcm, step.frames, format.channels, format.bits);
  // ReplayGain before the equaliser: taken in with its pre-gain while it shapes the sound,
  // on its own otherwise and while a change of it glides.
  const bool eq = step.eqOn && stage.equalizer.active();
  const bool own = !eq || stage.gain.glides(step.gain, step.serial);
  stage.equalizer.setInputGain(own ? 1.0 : step.gain);
  if (own) {
    stage.gain.process(pcm, step.frames, format.channels, format.bits, format.rate, step.gain,
                       step.serial);
  } else {
    stage.gain.follow(step.gain, step.serial);
  }
  if (eq) stage.equalizer.process(pcm, step.frames, format.bits);
  OutputWritten written;
  written.spectrumReady = step.spectrumOn && stage.spectrum.feed(pcm, step.frames);
  out.codec.refresh();
  out.codec.apply(pcm, step.frames, format.channels, format.bits, format.rate);
  const uint8_t* data = pcm;
  int64_t outFrames = step.frames;
  if (stage.converter.active()) {
    outFrames = stage.converter.convert(pcm, step.frames, stage.converted);
    data = stage.converted.data();
  }
  if (outFrames > 0 && !mSink->write(data, outFrames) && !out.sinkFailed) {
    out.sinkFailed = true;
    __android_log_print(ANDROID_LOG_ERROR, kTag, "the %s sink failed, going on without sound",
                        mSink->name());
    mSink = makeNullSink(stage.sinkFormat);
    out.held.clear();
  }
  out.heardEnd = step.start + step.frames;
  written.at = std::chrono::steady_clock::now();
  const int64_t sinkDelay = mSink->delayFrames();
  written.delay = std::min(stage.trackFrames(sinkDelay), out.heardEnd);
  if (keep) out.held.keepNewest(sinkDelay);
  return written;
}

// Output thread, under mMutex: the heard position and the spectrum after a step, unless a
// flush came in the meantime.
void PlayerCore::publishChunk(const OutputState& out, const OutputChunk& step,
                              const OutputWritten& written) {
  if (mGeneration != out.generation || mQuit) return;
  const int rate = step.format.rate;
  mPositionMs = (out.heardEnd - written.delay) * 1000 / rate;
  mHeardClock = HeardClock{true, out.heardEnd, written.delay, rate, mSink->pace(), written.at};
  writePosition();
  if (written.spectrumReady && mSpectrumEnabled) {
    writeSpectrum(out.stage.spectrum.values());
  }
}

// Output thread: one pass a step. Under mMutex it takes what changed (a flush, events, a
// pause, the end of a track, a new track or format) or the next step's samples; it lets go
// of the lock to process and write them, and takes it again to publish the position.
void PlayerCore::outputLoop() {
  OutputState out;
  std::unique_lock<std::mutex> lock(mMutex);
  out.stage.configure(mHeard.format, *mSink, mPaced);
  out.stage.equalizer.setSinglePrecision(mHeard.info.floatSamples);
  out.generation = mGeneration;
  for (;;) {
    mOutputWake.wait(lock, [&] { return outputHasWork(out); });
    if (mQuit) return;
    if (mGeneration != out.generation) {
      dropOutput(out, lock);
      continue;
    }
    if (!mEvents.empty()) {
      deliverEvents(lock);
      continue;
    }
    if (mRetake || mState != XA_PLAYSTATE_PLAYING) {
      // Paused: what the sink gives back is not heard, and the position stops where the
      // listener paused. The spectrum started: its steps begin now, not after the period.
      retakeHeld(out, lock);
      continue;
    }
    if (waitForSink(out, lock)) continue;
    if (mQueue.front().kind == Block::kEnd) {
      endOfTrack(out, lock);
      continue;
    }
    followTrack(out, mQueue.front());
    if (!(mQueue.front().format == out.stage.format)) {
      // The next track has another rate, depth or channel count: the output follows it
      // instead of converting it to the format of the track before.
      const PcmFormat next = mQueue.front().format;
      out.held.clear();
      ScopeUnlock unlocked(lock);
      reopenSink(out.stage, next);
      continue;
    }
    const OutputChunk step = takeChunk(out);
    OutputWritten written;
    {
      ScopeUnlock unlocked(lock);
      written = processChunk(out, step);
    }
    publishChunk(out, step, written);
  }
}

// --- Player: the object the engine hands out ---

Player::Player(std::string uri) : mCore(std::make_shared<PlayerCore>(this, std::move(uri))) {}

Player::~Player() = default;

void Player::destroy() {
  mCore->shutdown();
  delete this;
}

XAresult Player::realize(XAboolean) { return mCore->realize(); }

XAresult Player::getInterface(XAInterfaceID iid, void* pInterface) {
  if (!pInterface) return XA_RESULT_PARAMETER_INVALID;
  if (iid == XA_IID_SEEK) {
    std::lock_guard<std::mutex> lock(mCore->mMutex);
    if (!mCore->mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
    *static_cast<SeekInterface**>(pInterface) = this;
    return XA_RESULT_SUCCESS;
  }
  return XA_RESULT_FEATURE_UNSUPPORTED;
}

XAresult Player::setPlayState(XAuint32 state) { return mCore->setPlayState(state); }

XAresult Player::getPlayState(XAuint32* pState) {
  if (!pState) return XA_RESULT_PARAMETER_INVALID;
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  *pState = mCore->mState;
  return XA_RESULT_SUCCESS;
}

XAresult Player::getDuration(XAmillisecond* pMsec) {
  if (!pMsec) return XA_RESULT_PARAMETER_INVALID;
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  if (!mCore->mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
  *pMsec = static_cast<XAmillisecond>(mCore->mHeard.durationMs);
  return XA_RESULT_SUCCESS;
}

XAresult Player::getPosition(XAmillisecond* pMsec) {
  if (!pMsec) return XA_RESULT_PARAMETER_INVALID;
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  if (!mCore->mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
  *pMsec = static_cast<XAmillisecond>(mCore->positionNow());
  return XA_RESULT_SUCCESS;
}

XAresult Player::registerCallback(xaPlayCallback callback, void* context) {
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  mCore->mCallback = callback;
  mCore->mContext = context;
  if (callback && mCore->mFormatEventHeld) {
    mCore->mFormatEventHeld = false;
    mCore->mEvents.push_back(XA_PLAYEVENT_OUTPUTFORMAT);
    mCore->mOutputWake.notify_all();
  }
  return XA_RESULT_SUCCESS;
}

XAresult Player::setCallbackEventsMask(XAuint32 eventFlags) {
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  mCore->mMask = eventFlags;
  return XA_RESULT_SUCCESS;
}

XAresult Player::enableSpectrum(XAboolean enable) {
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  const bool was = mCore->mSpectrumEnabled;
  mCore->mSpectrumEnabled = enable != XA_BOOLEAN_FALSE;
  if (!mCore->mSpectrumEnabled) mCore->writeSpectrum(nullptr);
  if (mCore->mSpectrumEnabled && !was) {
    mCore->mRetake = true;
    mCore->mOutputWake.notify_all();
  }
  return XA_RESULT_SUCCESS;
}

int* Player::getSpectrumAddress() {
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  return mCore->spectrumOut();
}

XAresult Player::setSpectrumBuffer(int* buffer) {
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  mCore->mSpectrumBuffer = buffer;
  return XA_RESULT_SUCCESS;
}

XAresult Player::enableEqualizer(XAboolean enable) {
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  mCore->mEqEnabled = enable != XA_BOOLEAN_FALSE;
  return XA_RESULT_SUCCESS;
}

XAresult Player::setBandLevel(int band, int level) {
  if (band < 0 || band >= XA_EQUALIZER_BANDS) {
    __android_log_print(ANDROID_LOG_WARN, kTag, "equaliser band %d does not exist", band);
    return XA_RESULT_PARAMETER_INVALID;
  }
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  mCore->mLevels[band] = std::clamp(level, -24, 24);
  mCore->mLevelsChanged = true;
  return XA_RESULT_SUCCESS;
}

XAresult Player::setPlayFlagLocation(int* location) {
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  mCore->mPlayFlag = location;
  mCore->writePlayFlag();
  return XA_RESULT_SUCCESS;
}

XAresult Player::setPositionLocation(int* location) {
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  mCore->mPositionOut = location;
  mCore->writePosition();
  return XA_RESULT_SUCCESS;
}

XAresult Player::getAudioParameter(int* bitsPerSample, int* sampleRate, int* bitRate,
                                   int* bitRateMode, int* outSampleRate, int* outBitsPerSample) {
  if (!bitsPerSample || !sampleRate || !bitRate || !bitRateMode || !outSampleRate ||
      !outBitsPerSample) {
    return XA_RESULT_PARAMETER_INVALID;
  }
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  if (!mCore->mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
  const SourceInfo& info = mCore->mHeard.info;
  *bitsPerSample = info.bitsPerSample;
  *sampleRate = info.sampleRate;
  *bitRate = info.bitRateKbps;
  *bitRateMode = info.bitRateMode;
  *outSampleRate = mCore->mFormat.rate;
  *outBitsPerSample = mCore->mFormat.bits;
  return XA_RESULT_SUCCESS;
}

XAresult Player::setOutMinSampleRate(int sampleRate) {
  if (sampleRate < 0 || sampleRate > 768000) return XA_RESULT_PARAMETER_INVALID;
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  mCore->mMinRate = sampleRate;
  return XA_RESULT_SUCCESS;
}

XAresult Player::setGaplessDuration(XAmillisecond ms) {
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  mCore->mGaplessMs = ms;
  mCore->mDecodeWake.notify_all();
  return XA_RESULT_SUCCESS;
}

XAresult Player::setNextSongForGapless(const char* url) { return mCore->setNextSong(url); }

XAresult Player::gaplessPlay(const char* url) { return mCore->gaplessPlay(url); }

XAresult Player::setReplayGainMode(int mode) {
  if (mode != XA_REPLAYGAIN_OFF && mode != XA_REPLAYGAIN_TRACK && mode != XA_REPLAYGAIN_ALBUM) {
    return XA_RESULT_PARAMETER_INVALID;
  }
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  mCore->mGain.mode = mode;
  return XA_RESULT_SUCCESS;
}

XAresult Player::setReplayGainPreamp(XAmillibel preamp) {
  const int clamped = std::clamp<int>(preamp, -XA_REPLAYGAIN_MAX_PREAMP, XA_REPLAYGAIN_MAX_PREAMP);
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  mCore->mGain.preampDb = clamped / 100.0;
  return XA_RESULT_SUCCESS;
}

XAresult Player::setReplayGainClipPrevention(XAboolean prevent) {
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  mCore->mGain.preventClipping = prevent != XA_BOOLEAN_FALSE;
  return XA_RESULT_SUCCESS;
}

XAresult Player::getReplayGain(XAReplayGain* gain) {
  if (!gain) return XA_RESULT_PARAMETER_INVALID;
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  if (!mCore->mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
  const GainTags& tags = mCore->mHeard.info.gain;
  *gain = describeGain(tags, trackGain(tags, mCore->mGain).db);
  return XA_RESULT_SUCCESS;
}

XAresult Player::selectChannel(int channel) {
  if (channel != XA_CHANNEL_STEREO && channel != XA_CHANNEL_SWAPPED) {
    return XA_RESULT_PARAMETER_INVALID;
  }
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  mCore->mChannel = channel;
  return XA_RESULT_SUCCESS;
}

XAresult Player::selectOutputInterface(int outputInterface) {
  if (outputInterface < XA_OUTPUT_INTERFACE_I2S || outputInterface > XA_OUTPUT_INTERFACE_OTG) {
    return XA_RESULT_PARAMETER_INVALID;
  }
  std::lock_guard<std::mutex> lock(mCore->mMutex);
  mCore->mOutputInterface = outputInterface;
  return XA_RESULT_SUCCESS;
}

XAresult Player::setPosition(XAmillisecond pos, XAuint32) { return mCore->seek(pos); }

}  // namespace omxal
