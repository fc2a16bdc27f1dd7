#pragma once

#include <atomic>
#include <cstdint>

namespace vantrel {

// The client's event function: (client data, MediaPlayerEvent, parameter 1, parameter 2).
typedef void (*MediaPlayerEventCallback)(void* callbackData, int eventId, int param0, int param1);

enum MediaPlayerEvent {
  MEDIA_PLAYER_ERROR = 1,
  MEDIA_PLAYER_EOF = 2,
  MEDIA_PLAYER_GAPLESS_EOF = 3,
};

enum MediaPlayerError {
  MEDIA_PLAYER_ERROR_SIGTERM = 100,
};

// Where the engine sends the audio.
enum AudioOutputInterface {
  AUDIO_OUTPUT_INTERFACE_I2S = 0,   // the internal DAC
  AUDIO_OUTPUT_INTERFACE_SPIF = 1,  // optical S/PDIF
  AUDIO_OUTPUT_INTERFACE_XMOS = 2,  // the USB audio bridge
  AUDIO_OUTPUT_INTERFACE_OTG = 3,
};

// Loudness normalisation from the tracks' ReplayGain tags.
enum ReplayGainMode {
  REPLAYGAIN_OFF = 0,
  REPLAYGAIN_TRACK = 1,
  REPLAYGAIN_ALBUM = 2,  // the track's own where it has no album gain
};
constexpr int kReplayGainMaxPreamp = 1500;  // 1/100 dB either way

// The gains the playing track's tags carry, in 1/100 dB, and the gain it plays with.
struct ReplayGainInfo {
  bool hasTrackGain = false;
  bool hasAlbumGain = false;
  int trackGain = 0;
  int albumGain = 0;
  int applied = 0;
};

// Status the engine writes from its own threads while it plays. Every field is read and
// written as a relaxed atomic (readStatus, writeStatus), never plainly.
typedef struct tagMediaServiceData {
  int mIsPlaying;
  int mCurrentPosition;
  int mSpectrumData[32];
} MediaServiceData;

inline int readStatus(const int& field) {
  return std::atomic_ref<int>(const_cast<int&>(field)).load(std::memory_order_relaxed);
}
inline void writeStatus(int& field, int value) {
  std::atomic_ref<int>(field).store(value, std::memory_order_relaxed);
}

// Allocated by the first createMediaPlayer() and never freed.
extern MediaServiceData* gMediaServiceData;

// The abstract player. Every base operation does nothing and returns 0.
class MediaPlayerInterface {
 public:
  virtual ~MediaPlayerInterface() = default;

  virtual int setEventCallback(MediaPlayerEventCallback function, void* callbackData) {
    (void)function;
    (void)callbackData;
    return 0;
  }
  virtual int setListener(void* listener) {
    (void)listener;
    return 0;
  }
  virtual int setSource(const char* url) {
    (void)url;
    return 0;
  }
  virtual int release() { return 0; }
  virtual int getDuration() { return 0; }
  virtual int getCurrentPosition() { return 0; }
  virtual int seekTo(int millisecond) {
    (void)millisecond;
    return 0;
  }
  virtual int prepare() { return 0; }
  virtual int start() { return 0; }
  virtual int stop() { return 0; }
  virtual int isPlaying() { return 0; }
  virtual int pause() { return 0; }
  virtual int spectrumEnable(bool enable) {
    (void)enable;
    return 0;
  }
  virtual int* getSpectrumAddress() { return nullptr; }
  virtual int audioEqualizerEnable(bool enable) {
    (void)enable;
    return 0;
  }
  virtual int equalizerSetBandLevel(int bandIndex, int level) {
    (void)bandIndex;
    (void)level;
    return 0;
  }
  virtual int isSpdifCablePlugIn() { return 0; }
  virtual int enableSpdifOut(bool enable) {
    (void)enable;
    return 0;
  }
  virtual int isSpdifOut() { return 0; }
  virtual int getAudioParameter(int* bitsPerSample, int* sampleRate, int* bitRate, int* bitRateMode,
                                int* outSampleRate, int* outBitsPerSample) {
    (void)bitsPerSample;
    (void)sampleRate;
    (void)bitRate;
    (void)bitRateMode;
    (void)outSampleRate;
    (void)outBitsPerSample;
    return 0;
  }
  virtual int setOutMinSampleRate(int sampleRate) {
    (void)sampleRate;
    return 0;
  }
  virtual int sigTerm() { return 0; }
  virtual int setNextSongForGapless(const char* url) {
    (void)url;
    return 0;
  }
  virtual int gaplessPlay(const char* url) {
    (void)url;
    return 0;
  }
  virtual int setGaplessDuration(int millisecond) {
    (void)millisecond;
    return 0;
  }
  virtual int selectAudioChunnel(int chunnel) {
    (void)chunnel;
    return 0;
  }
  virtual int getAudioChunnel() { return 0; }
  virtual int selectAudioOutputinterface(int iface) {
    (void)iface;
    return 0;
  }
  // ReplayGain: the mode (ReplayGainMode) and the pre-amplification of tracks without tags
  // (1/100 dB, within kReplayGainMaxPreamp), remembered for every player; clipping is
  // prevented from the tagged peaks.
  virtual int setReplayGain(int mode, int preamp) {
    (void)mode;
    (void)preamp;
    return 0;
  }
  // The playing track's gains; 0 without a player.
  virtual int getReplayGain(ReplayGainInfo* info) {
    (void)info;
    return 0;
  }
};

// Builds the one implementation, MediaPlayerService.
MediaPlayerInterface* createMediaPlayer();

}  // namespace vantrel

namespace zelio {
// The application's player, built before main.
extern vantrel::MediaPlayerInterface* gVantrelplayer;
}  // namespace zelio
