#pragma once

#include <atomic>

#include "omxal/OMXAL.h"
#include "player/playback/MediaPlayerInterface.h"
#include "vantrel/VantrelBase.h"

namespace vantrel {

static_assert(REPLAYGAIN_OFF == omxal::XA_REPLAYGAIN_OFF &&
              REPLAYGAIN_TRACK == omxal::XA_REPLAYGAIN_TRACK &&
              REPLAYGAIN_ALBUM == omxal::XA_REPLAYGAIN_ALBUM &&
              kReplayGainMaxPreamp == omxal::XA_REPLAYGAIN_MAX_PREAMP);

// The player over the platform's media engine. A new engine and player object are built
// for every track (prepare); the user's settings are remembered here and handed to each
// new player before it is realised.
class MediaPlayerService : public MediaPlayerInterface {
 public:
  static constexpr int kUriSize = 780;
  // Every band of the engine's equaliser is remembered, so a preset's 8 kHz and 16 kHz
  // settings survive a track change too.
  static constexpr int kBands = omxal::XA_EQUALIZER_BANDS;

  MediaPlayerService();
  ~MediaPlayerService() override;
  MediaPlayerService(const MediaPlayerService&) = delete;
  MediaPlayerService& operator=(const MediaPlayerService&) = delete;

  int setEventCallback(MediaPlayerEventCallback function, void* callbackData) override;
  int setSource(const char* url) override;
  int release() override;
  int getDuration() override;
  int getCurrentPosition() override;
  int seekTo(int millisecond) override;
  int prepare() override;
  int start() override;
  int stop() override;
  int isPlaying() override;
  int pause() override;
  int spectrumEnable(bool enable) override;
  int* getSpectrumAddress() override;
  int audioEqualizerEnable(bool enable) override;
  int equalizerSetBandLevel(int bandIndex, int level) override;
  int isSpdifCablePlugIn() override;
  int enableSpdifOut(bool enable) override;
  int isSpdifOut() override;
  int getAudioParameter(int* bitsPerSample, int* sampleRate, int* bitRate, int* bitRateMode,
                        int* outSampleRate, int* outBitsPerSample) override;
  int setOutMinSampleRate(int sampleRate) override;
  int sigTerm() override;
  int setNextSongForGapless(const char* url) override;
  int gaplessPlay(const char* url) override;
  int setGaplessDuration(int millisecond) override;
  int selectAudioChunnel(int chunnel) override;
  int getAudioChunnel() override;
  int selectAudioOutputinterface(int iface) override;
  int setReplayGain(int mode, int preamp) override;
  int getReplayGain(ReplayGainInfo* info) override;

  // Remembered settings, for tests and the screens.
  bool spectrumEnabled() const { return mSpectrumEnable; }
  bool equalizerEnabled() const { return mAudioEqEnable; }
  int bandLevel(int band) const {
    return band >= 0 && band < kBands ? mEqualizerBandLevel[band] : 0;
  }
  int gaplessDuration() const { return mGaplessDuration; }
  int outMinSampleRate() const { return mOutMinSampleRate; }
  int audioOutputInterface() const { return mAudioOutputInterface; }
  int replayGainMode() const { return mReplayGainMode; }
  int replayGainPreamp() const { return mReplayGainPreamp; }
  const char* source() const { return mUri; }

 private:
  static void playerCallback(omxal::PlayerInterface* caller, void* context, omxal::XAuint32 event);
  void callClient(int eventId, int param0, int param1);
  // Logs when the output runs at another format than the track's (the device refused it).
  static void reportOutputFormat(omxal::PlayerInterface* player);
  bool playing();  // caller holds mMutex
  void applyReplayGain();  // caller holds mMutex, with a player
  int build();     // caller holds mMutex
  void mediaDeinit();

  omxal::EngineInterface* mEngine = nullptr;
  omxal::PlayerInterface* mPlayer = nullptr;
  omxal::ObjectInterface* mOutputMix = nullptr;
  omxal::SeekInterface* mSeek = nullptr;
  char mUri[kUriSize] = {};
  // Set on the main thread, read on the engine's.
  std::atomic<MediaPlayerEventCallback> mCallbackFunction{nullptr};
  std::atomic<void*> mCallbackData{nullptr};
  bool mSpectrumEnable = false;
  bool mAudioEqEnable = false;
  int mEqualizerBandLevel[kBands] = {};
  bool mSpdifOut = false;
  int mOutMinSampleRate = 0;
  int mGaplessDuration = 0;
  int mAudioChunnel = 0;
  int mAudioOutputInterface = 0;
  int mReplayGainMode = REPLAYGAIN_OFF;
  int mReplayGainPreamp = 0;  // 1/100 dB
  Mutex mMutex;
};

}  // namespace vantrel
