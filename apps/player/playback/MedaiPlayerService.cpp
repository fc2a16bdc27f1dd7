/*
 * Plays a track through an OpenMAX AL style engine. setSource stores the path, prepare destroys
 * the old engine and player and builds a new pair, and start sets it playing. Settings are kept in
 * members as well as sent to a live player, because build has to hand them to each new one. mMutex
 * guards the player pointers against teardown during a call. Engine events come in through
 * playerCallback, which takes no lock, and reach the client through callClient.
 */
#include "player/playback/MedaiPlayerService.h"

#include <android/log.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "party/DeviceRoot.h"

namespace vantrel {

// Shared by every service: build gives the player the addresses of its play flag, position and
// spectrum buffer. Nothing here frees it, so those addresses outlast each player.
MediaServiceData* gMediaServiceData = nullptr;

namespace {

constexpr const char* kTag = "VantrelMedia";
constexpr const char* kSpdifStateFile = "/sys/class/switch/spdif_cable/state";

#define VLOGV(...) __android_log_print(ANDROID_LOG_VERBOSE, kTag, __VA_ARGS__)
#define VLOGI(...) __android_log_print(ANDROID_LOG_INFO, kTag, __VA_ARGS__)
#define VLOGE(...) __android_log_print(ANDROID_LOG_ERROR, kTag, __VA_ARGS__)

// Holds the service's mutex for one operation.
class Locked {
 public:
  explicit Locked(Mutex& mutex) : mMutex(mutex) { mMutex.lock(); }
  ~Locked() { mMutex.unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  Mutex& mMutex;
};

// Zeroes the published play flag and position so that readers do not see the previous track's
// values around a teardown or a new build.
void clearStatus() {
  if (gMediaServiceData == nullptr) return;
  writeStatus(gMediaServiceData->mIsPlaying, 0);
  writeStatus(gMediaServiceData->mCurrentPosition, 0);
}

}  // namespace

// The first call allocates the shared block and later calls reuse it. The caller owns the returned
// service.
MediaPlayerInterface* createMediaPlayer() {
  if (gMediaServiceData == nullptr) {
    gMediaServiceData = static_cast<MediaServiceData*>(vantrel_malloc(sizeof(MediaServiceData)));
  }
  return new MediaPlayerService();
}

MediaPlayerService::MediaPlayerService() = default;

MediaPlayerService::~MediaPlayerService() { mediaDeinit(); }

// The data is stored before the function and callClient loads them in the opposite order, so an
// event that sees the new function also sees its data.
int MediaPlayerService::setEventCallback(MediaPlayerEventCallback function, void* callbackData) {
  mCallbackData = callbackData;
  mCallbackFunction = function;
  return 1;
}

// Takes effect at the next prepare. A refused path leaves the former one in place. The terminator
// needs a byte too, so kUriSize - 1 characters fit and kUriSize do not; strnlen stops there and
// reads no further.
int MediaPlayerService::setSource(const char* url) {
  if (url == nullptr) return 0;
  const size_t length = strnlen(url, kUriSize);
  if (length >= kUriSize) {
    VLOGE("setSource: path of %zu bytes or more refused", length);
    return 0;
  }
  memcpy(mUri, url, length + 1);
  return 1;
}

// The caller holds mMutex, since mPlayer may otherwise be destroyed during the query. A state that
// cannot be read counts as not playing.
bool MediaPlayerService::playing() {
  if (mPlayer == nullptr) return false;
  omxal::XAuint32 state = 0;
  if (mPlayer->getPlayState(&state) != omxal::XA_RESULT_SUCCESS) return false;
  return state == omxal::XA_PLAYSTATE_PLAYING;
}

// Accepts any half-built state, because each pointer is tested and then nulled; a repeated call
// merely clears the status again. The player goes before the engine that created it.
void MediaPlayerService::mediaDeinit() {
  VLOGI("MediaPlayerService::mediaDeinit Enter");
  if (mPlayer != nullptr) {
    mPlayer->setPlayState(omxal::XA_PLAYSTATE_STOPPED);
    mPlayer->destroy();
    mPlayer = nullptr;
  }
  if (mEngine != nullptr) {
    mEngine->destroy();
    mEngine = nullptr;
  }
  // An interface of the destroyed player, with no destroy call of its own. Null makes seekTo
  // answer -1.
  mSeek = nullptr;
  // Cleared after the player is gone, as it held the addresses of these fields.
  clearStatus();
  VLOGI("MediaPlayerService::mediaDeinit Leave");
}

// Needs mMutex held and both mEngine and mPlayer null, or the old objects would be lost. It
// returns 0 at the first step that fails and leaves the partial objects for prepare to destroy.
int MediaPlayerService::build() {
  using namespace omxal;
  // Renames the calling thread, that is, whichever one runs prepare.
  Thread::setCurrentName("MediaPlayer Main");
  // The engine opens what it is given: the track's device path under the device root.
  const std::string uri = zelio::rootPath(mUri);
  clearStatus();

  const XAEngineOption options[] = {{XA_ENGINEOPTION_THREADSAFE, XA_BOOLEAN_TRUE}};
  VLOGV("creating engine.");
  if (createEngine(&mEngine, 1, options, 0, nullptr, nullptr) != XA_RESULT_SUCCESS) return 0;
  VLOGV("Realizing engine.");
  // False asks for a blocking realize, so the result tested here is the final one.
  if (mEngine->realize(XA_BOOLEAN_FALSE) != XA_RESULT_SUCCESS) return 0;

  // Points into uri, which therefore has to stay alive and unchanged while the player is being
  // created.
  XADataLocator_URI locator = {XA_DATALOCATOR_URI, reinterpret_cast<const XAchar*>(uri.c_str())};
  XADataFormat_MIME format = {XA_DATAFORMAT_MIME, reinterpret_cast<const XAchar*>("audio/ogg"), 15};
  XADataSource source = {&locator, &format};
  XADataLocator_OutputMix mixLocator = {XA_DATALOCATOR_OUTPUTMIX, mOutputMix};
  XADataSink sink = {&mixLocator, nullptr};
  // The interface count passed with these two arrays is 0, so they request nothing.
  const XAInterfaceID ids[1] = {XA_IID_NULL};
  const XAboolean required[1] = {XA_BOOLEAN_FALSE};
  VLOGV("creating media player.");
  if (mEngine->createMediaPlayer(&mPlayer, &source, nullptr, &sink, nullptr, nullptr, nullptr, 0,
                                 ids, required) != XA_RESULT_SUCCESS) {
    // Drops whatever the failed call left here, so that mediaDeinit does not call destroy through
    // it.
    mPlayer = nullptr;
    return 0;
  }

  // The engine forgets everything with the old player; hand this one what the user set.
  mPlayer->enableSpectrum(mSpectrumEnable);
  if (gMediaServiceData != nullptr) mPlayer->setSpectrumBuffer(gMediaServiceData->mSpectrumData);
  mPlayer->enableEqualizer(mAudioEqEnable);
  // Levels are sent even while the equalizer is off, so switching it on later needs no second
  // pass.
  for (int band = 0; band < kBands; ++band) mPlayer->setBandLevel(band, mEqualizerBandLevel[band]);
  // For this and the next two settings, a value that fails the test is not sent and the new player
  // keeps its own default.
  if (mOutMinSampleRate > 0) mPlayer->setOutMinSampleRate(mOutMinSampleRate);
  if (mGaplessDuration > 0) mPlayer->setGaplessDuration(mGaplessDuration);
  if (mAudioChunnel != 0) mPlayer->selectChannel(mAudioChunnel);
  mPlayer->selectOutputInterface(mAudioOutputInterface);
  applyReplayGain();
  if (gMediaServiceData != nullptr) {
    mPlayer->setPlayFlagLocation(&gMediaServiceData->mIsPlaying);
    mPlayer->setPositionLocation(&gMediaServiceData->mCurrentPosition);
  }

  VLOGV("realizing player.");
  if (mPlayer->realize(XA_BOOLEAN_FALSE) != XA_RESULT_SUCCESS) return 0;
  VLOGV("Register callback.");
  // The context is this service, which playerCallback casts back. The service must outlive the
  // player; the destructor ensures it by destroying the player.
  if (mPlayer->registerCallback(&MediaPlayerService::playerCallback, this) != XA_RESULT_SUCCESS) {
    return 0;
  }
  VLOGV("Set callback event mask.");
  if (mPlayer->setCallbackEventsMask(XA_PLAYEVENT_HEADATEND) != XA_RESULT_SUCCESS) return 0;
  VLOGV("Get seek interface.");
  if (mPlayer->getInterface(XA_IID_SEEK, &mSeek) != XA_RESULT_SUCCESS) {
    mSeek = nullptr;
    return 0;
  }
  // A first track the device refused is reported by the engine's output-format event.
  return 1;
}

// Only logs. A 16-bit 44100 Hz track on a 48000 Hz output gives a warning; a 24-bit 96000 Hz track
// sent as 32 bits at 96000 Hz does not, since the rates match and 32 >= 24.
void MediaPlayerService::reportOutputFormat(omxal::PlayerInterface* player) {
  int bits = 0, rate = 0, bitRate = 0, mode = 0, outRate = 0, outBits = 0;
  if (player == nullptr || player->getAudioParameter(&bits, &rate, &bitRate, &mode, &outRate,
                                                     &outBits) != omxal::XA_RESULT_SUCCESS) {
    return;
  }
  // A DSD track is always heard as PCM; a 24-bit track travels in 32-bit words.
  if (bits <= 1 || (outRate == rate && outBits >= bits)) return;
  __android_log_print(ANDROID_LOG_WARN, kTag,
                      "the output takes %d Hz %d bits, not the track's %d Hz %d bits", outRate,
                      outBits, rate, bits);
}

// Builds afresh even for an unchanged path. After a failure the second mediaDeinit removes the
// partial build, so start then returns 0. Success leaves the player silent until start.
int MediaPlayerService::prepare() {
  Locked lock(mMutex);
  if (playing()) mPlayer->setPlayState(omxal::XA_PLAYSTATE_PAUSED);
  mediaDeinit();
  if (build() == 1) return 1;
  mediaDeinit();
  VLOGE("Can't decode file");
  return 0;
}

int MediaPlayerService::start() {
  Locked lock(mMutex);
  if (mPlayer == nullptr) return 0;
  return mPlayer->setPlayState(omxal::XA_PLAYSTATE_PLAYING) == omxal::XA_RESULT_SUCCESS ? 1 : 0;
}

// Also returns 1 when nothing was playing; a player in another state is left as it is.
int MediaPlayerService::pause() {
  Locked lock(mMutex);
  if (mPlayer == nullptr) return 0;
  if (playing()) mPlayer->setPlayState(omxal::XA_PLAYSTATE_PAUSED);
  return 1;
}

// Destroys the player and engine, so start needs another prepare. The path and the settings
// survive.
int MediaPlayerService::stop() {
  Locked lock(mMutex);
  mediaDeinit();
  return 1;
}

int MediaPlayerService::release() {
  Locked lock(mMutex);
  mediaDeinit();
  return 1;
}

// Methods that already hold mMutex call playing() instead.
int MediaPlayerService::isPlaying() {
  Locked lock(mMutex);
  return playing() ? 1 : 0;
}

// Returns the engine's own result code, not the 1 or 0 of the other calls, and -1 without a seek
// interface.
int MediaPlayerService::seekTo(int millisecond) {
  Locked lock(mMutex);
  if (mSeek == nullptr) return -1;
  return static_cast<int>(mSeek->setPosition(static_cast<omxal::XAmillisecond>(millisecond), 0));
}

// -1 means no player; 0 is returned when the player does not fill in a value.
int MediaPlayerService::getDuration() {
  Locked lock(mMutex);
  if (mPlayer == nullptr) return -1;
  omxal::XAmillisecond value = 0;
  mPlayer->getDuration(&value);
  return static_cast<int>(value);
}

int MediaPlayerService::getCurrentPosition() {
  Locked lock(mMutex);
  if (mPlayer == nullptr) return -1;
  omxal::XAmillisecond value = 0;
  mPlayer->getPosition(&value);
  return static_cast<int>(value);
}

// The wish is stored before the player is checked, so a call that returns 0 for lack of a player
// still takes effect at the next build. The equalizer calls work the same way.
int MediaPlayerService::spectrumEnable(bool enable) {
  Locked lock(mMutex);
  mSpectrumEnable = enable;
  if (mPlayer == nullptr) return 0;
  return mPlayer->enableSpectrum(enable) == omxal::XA_RESULT_SUCCESS ? 1 : 0;
}

// The lock covers fetching the address, not the caller's later reads through it.
int* MediaPlayerService::getSpectrumAddress() {
  Locked lock(mMutex);
  return mPlayer != nullptr ? mPlayer->getSpectrumAddress() : nullptr;
}

int MediaPlayerService::audioEqualizerEnable(bool enable) {
  Locked lock(mMutex);
  mAudioEqEnable = enable;
  if (mPlayer == nullptr) return 0;
  return mPlayer->enableEqualizer(enable) == omxal::XA_RESULT_SUCCESS ? 1 : 0;
}

int MediaPlayerService::equalizerSetBandLevel(int bandIndex, int level) {
  Locked lock(mMutex);
  // An index outside the array is not stored, but the player still receives it and its answer
  // becomes the result.
  if (bandIndex >= 0 && bandIndex < kBands) mEqualizerBandLevel[bandIndex] = level;
  if (mPlayer == nullptr) return 0;
  return mPlayer->setBandLevel(bandIndex, level) == omxal::XA_RESULT_SUCCESS ? 1 : 0;
}

// Compares with the character '1', not the number, so the log shows 49 for a plugged cable. A
// missing or empty file counts as unplugged.
int MediaPlayerService::isSpdifCablePlugIn() {
  FILE* file = fopen(zelio::rootPath(kSpdifStateFile).c_str(), "rb");
  if (file == nullptr) {
    VLOGE("can't open %s", kSpdifStateFile);
    return 0;
  }
  char text[32] = {};
  const size_t count = fread(text, 1, sizeof text, file);
  fclose(file);
  VLOGI("SpdifCablePlugIn %d", count > 0 ? text[0] : 0);
  return count > 0 && text[0] == '1' ? 1 : 0;
}

int MediaPlayerService::enableSpdifOut(bool enable) {
  mSpdifOut = enable;
  return 1;
}

int MediaPlayerService::isSpdifOut() { return mSpdifOut ? 1 : 0; }

int MediaPlayerService::getAudioParameter(int* bitsPerSample, int* sampleRate, int* bitRate,
                                          int* bitRateMode, int* outSampleRate,
                                          int* outBitsPerSample) {
  Locked lock(mMutex);
  if (mPlayer == nullptr) return 0;
  return mPlayer->getAudioParameter(bitsPerSample, sampleRate, bitRate, bitRateMode, outSampleRate,
                                    outBitsPerSample) == omxal::XA_RESULT_SUCCESS
             ? 1
             : 0;
}

// Returns 1 whatever the player answers. Zero or a negative value is stored too, but build does
// not pass it on.
int MediaPlayerService::setOutMinSampleRate(int sampleRate) {
  Locked lock(mMutex);
  mOutMinSampleRate = sampleRate;
  if (mPlayer != nullptr) mPlayer->setOutMinSampleRate(sampleRate);
  return 1;
}

int MediaPlayerService::sigTerm() {
  // stop has released mMutex by the time the client is called, so the client may call the service
  // from its callback.
  stop();
  callClient(MEDIA_PLAYER_ERROR, MEDIA_PLAYER_ERROR_SIGTERM, 0);
  VLOGI("sigTerm");
  return 1;
}

// Leaves mUri alone, so a later prepare goes back to the track given to setSource.
int MediaPlayerService::setNextSongForGapless(const char* url) {
  int ret = 0;
  {
    Locked lock(mMutex);
    if (mPlayer != nullptr && url != nullptr) {
      ret = mPlayer->setNextSongForGapless(zelio::rootPath(url).c_str()) == omxal::XA_RESULT_SUCCESS
                ? 1
                : 0;
    }
  }
  VLOGI("MediaPlayerService::setNextSongForGapless ret = %d", ret);
  return ret;
}

int MediaPlayerService::gaplessPlay(const char* url) {
  Locked lock(mMutex);
  if (mPlayer == nullptr || url == nullptr) return 0;
  return mPlayer->gaplessPlay(zelio::rootPath(url).c_str()) == omxal::XA_RESULT_SUCCESS ? 1 : 0;
}

int MediaPlayerService::setGaplessDuration(int millisecond) {
  Locked lock(mMutex);
  // Negative durations become 0: -200 is kept as 0, which build then does not send.
  mGaplessDuration = millisecond < 0 ? 0 : millisecond;
  if (mPlayer == nullptr) return 0;
  return mPlayer->setGaplessDuration(static_cast<omxal::XAmillisecond>(mGaplessDuration)) ==
                 omxal::XA_RESULT_SUCCESS
             ? 1
             : 0;
}

int MediaPlayerService::selectAudioChunnel(int chunnel) {
  Locked lock(mMutex);
  if (chunnel != 0 && chunnel != 1) return 0;
  int result = 1;
  // Choosing the current channel again sends nothing and returns 1. A new choice is stored even if
  // the player refuses it, so the next build tries it again.
  if (chunnel != mAudioChunnel && mPlayer != nullptr) {
    result = mPlayer->selectChannel(chunnel) == omxal::XA_RESULT_SUCCESS ? 1 : 0;
  }
  mAudioChunnel = chunnel;
  return result;
}

int MediaPlayerService::getAudioChunnel() { return mAudioChunnel; }

// Returns the previous interface rather than a success flag. The running player is not switched;
// build applies the choice.
int MediaPlayerService::selectAudioOutputinterface(int iface) {
  const int previous = mAudioOutputInterface;
  mAudioOutputInterface = iface;
  return previous;
}

// The caller guarantees a non-null mPlayer.
void MediaPlayerService::applyReplayGain() {
  mPlayer->setReplayGainMode(mReplayGainMode);
  mPlayer->setReplayGainPreamp(static_cast<omxal::XAmillibel>(mReplayGainPreamp));
}

// An unknown mode changes nothing, not even the pre-amp. The pre-amp is in millibels, so 300 means
// 3 dB, and is clamped to the limit on either side.
int MediaPlayerService::setReplayGain(int mode, int preamp) {
  if (mode != REPLAYGAIN_OFF && mode != REPLAYGAIN_TRACK && mode != REPLAYGAIN_ALBUM) return 0;
  Locked lock(mMutex);
  mReplayGainMode = mode;
  mReplayGainPreamp = std::clamp(preamp, -kReplayGainMaxPreamp, kReplayGainMaxPreamp);
  VLOGI("ReplayGain mode %d, pre-amp %d", mReplayGainMode, mReplayGainPreamp);
  if (mPlayer != nullptr) applyReplayGain();
  return 1;
}

// On a 0 return, info is left untouched.
int MediaPlayerService::getReplayGain(ReplayGainInfo* info) {
  Locked lock(mMutex);
  omxal::XAReplayGain gain{};
  if (info == nullptr || mPlayer == nullptr ||
      mPlayer->getReplayGain(&gain) != omxal::XA_RESULT_SUCCESS) {
    return 0;
  }
  info->hasTrackGain = gain.hasTrackGain != omxal::XA_BOOLEAN_FALSE;
  info->hasAlbumGain = gain.hasAlbumGain != omxal::XA_BOOLEAN_FALSE;
  info->trackGain = gain.trackGain;
  info->albumGain = gain.albumGain;
  info->applied = gain.applied;
  return 1;
}

void MediaPlayerService::callClient(int eventId, int param0, int param1) {
  // Loaded once, so the null test and the call use the same pointer even if setEventCallback
  // replaces it in between.
  const MediaPlayerEventCallback function = mCallbackFunction.load();
  if (function == nullptr) return;
  VLOGI("MediaPlayerService::callbackFunction eventId = %d", eventId);
  function(mCallbackData.load(), eventId, param0, param1);
}

// Only the two end-of-track events reach the client, on the thread the engine calls from; the
// others are just logged.
void MediaPlayerService::playerCallback(omxal::PlayerInterface* caller, void* context,
                                        omxal::XAuint32 event) {
  auto* service = static_cast<MediaPlayerService*>(context);
  switch (event) {
    case omxal::XA_PLAYEVENT_HEADATEND:
      VLOGI("playback2222 End");
      service->callClient(MEDIA_PLAYER_EOF, 0, 0);
      break;
    case omxal::XA_PLAYEVENT_GAPLESS_HEADATEND:
      VLOGI("playback gapless headatend.");
      service->callClient(MEDIA_PLAYER_GAPLESS_EOF, 0, 0);
      break;
    case omxal::XA_PLAYEVENT_HEADATMARKER:
      VLOGI("playback hit the marker.");
      break;
    case omxal::XA_PLAYEVENT_HEADATNEWPOS:
      VLOGI("playback at new position.");
      break;
    case omxal::XA_PLAYEVENT_HEADMOVING:
      VLOGI("playback is active.");
      break;
    case omxal::XA_PLAYEVENT_HEADSTALLED:
      VLOGI("playback stalled.");
      break;
    case omxal::XA_PLAYEVENT_OUTPUTFORMAT:
      // Uses the player passed in by the engine rather than mPlayer, which would need the lock.
      reportOutputFormat(caller);
      break;
    default:
      VLOGI("bogus callback event : %u", static_cast<unsigned>(event));
      break;
  }
}

}  // namespace vantrel

namespace zelio {
// Runs before main. gMediaServiceData has a constant initializer, so it is already null here and
// the block allocated now is not reset later. No engine exists until prepare.
vantrel::MediaPlayerInterface* gVantrelplayer = vantrel::createMediaPlayer();
}  // namespace zelio
