// The platform's media engine: OpenMAX AL-shaped objects (engine, media player, seek) with
// the vendor extensions of the player (equaliser, spectrum, gapless playback, output and
// channel selection). On a host it decodes with FFmpeg and plays to ALSA's default device,
// to a paced null sink or to a WAV capture file (see README, "Media engine").
//
// Every call returns an XAresult, XA_RESULT_SUCCESS (0) meaning success; getters write
// through their output argument. Objects are created by the engine (or createEngine) and
// freed by their own destroy(); a pointer is invalid after destroy().
#pragma once

#include <cstdint>

namespace omxal {

typedef uint32_t XAuint32;
typedef int32_t XAint32;
typedef uint32_t XAboolean;
typedef uint32_t XAmillisecond;
typedef unsigned char XAchar;
typedef XAuint32 XAresult;
typedef int16_t XAmillibel;  // 1/100 dB

constexpr XAboolean XA_BOOLEAN_FALSE = 0;
constexpr XAboolean XA_BOOLEAN_TRUE = 1;

// Result codes.
constexpr XAresult XA_RESULT_SUCCESS = 0;
constexpr XAresult XA_RESULT_PRECONDITIONS_VIOLATED = 1;
constexpr XAresult XA_RESULT_PARAMETER_INVALID = 2;
constexpr XAresult XA_RESULT_MEMORY_FAILURE = 3;
constexpr XAresult XA_RESULT_RESOURCE_ERROR = 4;
constexpr XAresult XA_RESULT_IO_ERROR = 6;
constexpr XAresult XA_RESULT_CONTENT_CORRUPTED = 8;
constexpr XAresult XA_RESULT_CONTENT_UNSUPPORTED = 9;
constexpr XAresult XA_RESULT_CONTENT_NOT_FOUND = 10;
constexpr XAresult XA_RESULT_FEATURE_UNSUPPORTED = 12;
constexpr XAresult XA_RESULT_INTERNAL_ERROR = 13;

// Engine options (createEngine).
constexpr XAuint32 XA_ENGINEOPTION_THREADSAFE = 1;
struct XAEngineOption {
  XAuint32 feature;
  XAuint32 data;
};

// Interface ids. XA_IID_NULL fills unused entries of an id array; XA_IID_SEEK names the
// player's SeekInterface (getInterface).
struct XAInterfaceID_ {
  const char* name;
};
typedef const XAInterfaceID_* XAInterfaceID;
extern const XAInterfaceID XA_IID_NULL;
extern const XAInterfaceID XA_IID_SEEK;

// Data locators and formats of the player's source and sink.
constexpr XAuint32 XA_DATALOCATOR_URI = 1;
constexpr XAuint32 XA_DATALOCATOR_OUTPUTMIX = 4;
constexpr XAuint32 XA_DATAFORMAT_MIME = 1;

class ObjectInterface;

struct XADataLocator_URI {
  XAuint32 locatorType;  // XA_DATALOCATOR_URI
  const XAchar* URI;     // a file path; the engine identifies the content itself
};

struct XADataFormat_MIME {
  XAuint32 formatType;  // XA_DATAFORMAT_MIME
  const XAchar* mimeType;
  XAuint32 containerType;  // not used: the content is probed
};

struct XADataLocator_OutputMix {
  XAuint32 locatorType;        // XA_DATALOCATOR_OUTPUTMIX
  ObjectInterface* outputMix;  // may be absent: the output interface decides the route
};

struct XADataSource {
  void* pLocator;
  void* pFormat;
};

struct XADataSink {
  void* pLocator;
  void* pFormat;
};

// Play states.
constexpr XAuint32 XA_PLAYSTATE_STOPPED = 1;
constexpr XAuint32 XA_PLAYSTATE_PAUSED = 2;
constexpr XAuint32 XA_PLAYSTATE_PLAYING = 3;

// Play events (callback event ids and mask bits). XA_PLAYEVENT_HEADATEND is reported when
// the last sample of a track has been delivered (with a gapless successor: when the output
// crosses into it). The vendor event XA_PLAYEVENT_GAPLESS_HEADATEND is reported after
// gaplessPlay switched to the successor; it is always reported, whatever the mask. So is
// the vendor event XA_PLAYEVENT_OUTPUTFORMAT: the output was opened at another format than
// the track's own (the device refused it; getAudioParameter tells the output's format).
constexpr XAuint32 XA_PLAYEVENT_HEADATEND = 0x1;
constexpr XAuint32 XA_PLAYEVENT_HEADATMARKER = 0x2;
constexpr XAuint32 XA_PLAYEVENT_HEADATNEWPOS = 0x4;
constexpr XAuint32 XA_PLAYEVENT_HEADMOVING = 0x8;
constexpr XAuint32 XA_PLAYEVENT_HEADSTALLED = 0x10;
constexpr XAuint32 XA_PLAYEVENT_GAPLESS_HEADATEND = 0x10000000;
constexpr XAuint32 XA_PLAYEVENT_OUTPUTFORMAT = 0x20000000;

constexpr XAuint32 XA_SEEKMODE_FAST = 1;
constexpr XAuint32 XA_SEEKMODE_ACCURATE = 2;

// Vendor values.
constexpr int XA_EQUALIZER_BANDS = 10;  // bands 0..9 at 31, 62, 125 ... 16000 Hz
constexpr int XA_SPECTRUM_BANDS = 32;
constexpr int XA_CHANNEL_STEREO = 0;   // channels as recorded
constexpr int XA_CHANNEL_SWAPPED = 1;  // left and right exchanged
constexpr int XA_OUTPUT_INTERFACE_I2S = 0;
constexpr int XA_OUTPUT_INTERFACE_SPIF = 1;
constexpr int XA_OUTPUT_INTERFACE_XMOS = 2;
constexpr int XA_OUTPUT_INTERFACE_OTG = 3;
constexpr int XA_BITRATEMODE_CONSTANT = 1;
constexpr int XA_BITRATEMODE_VARIABLE = 2;
constexpr int XA_REPLAYGAIN_OFF = 0;    // samples as decoded
constexpr int XA_REPLAYGAIN_TRACK = 1;  // each track's own gain
constexpr int XA_REPLAYGAIN_ALBUM = 2;  // the album's gain, the track's where it has none
constexpr XAmillibel XA_REPLAYGAIN_MAX_PREAMP = 1500;  // +/-15 dB

// Vendor: the ReplayGain values read from a track's tags and the gain it plays with.
struct XAReplayGain {
  XAboolean hasTrackGain, hasAlbumGain, hasTrackPeak, hasAlbumPeak;
  XAmillibel trackGain, albumGain;  // as tagged (Opus R128 gains raised to the same reference)
  XAuint32 trackPeak, albumPeak;    // in millionths of full scale
  XAmillibel applied;               // what the samples are changed by now (0: untouched)
};

class PlayerInterface;

// Called on the engine's own thread, never with a lock of the caller held. It must not
// destroy the calling player; it should hand the event on (post a message) and return.
typedef void (*xaPlayCallback)(PlayerInterface* caller, void* context, XAuint32 event);

// An object: realised once (synchronously), then used, then destroyed (which frees it).
class ObjectInterface {
 public:
  virtual void destroy() = 0;
  virtual XAresult realize(XAboolean async) = 0;
  // Writes the interface for `iid` to *pInterface (a SeekInterface** for XA_IID_SEEK).
  virtual XAresult getInterface(XAInterfaceID iid, void* pInterface) = 0;

 protected:
  virtual ~ObjectInterface() = default;
};

class SeekInterface {
 public:
  // Moves the play head (sample-accurate; `seekMode` is accepted and not needed). A paused
  // player resumes playing; a stopped one stays stopped. A position at or past the end
  // ends the track (head-at-end follows while playing).
  virtual XAresult setPosition(XAmillisecond pos, XAuint32 seekMode) = 0;

 protected:
  virtual ~SeekInterface() = default;
};

class PlayerInterface : public ObjectInterface {
 public:
  // Standard play interface.
  virtual XAresult setPlayState(XAuint32 state) = 0;
  virtual XAresult getPlayState(XAuint32* pState) = 0;
  virtual XAresult getDuration(XAmillisecond* pMsec) = 0;
  virtual XAresult getPosition(XAmillisecond* pMsec) = 0;
  virtual XAresult registerCallback(xaPlayCallback callback, void* context) = 0;
  virtual XAresult setCallbackEventsMask(XAuint32 eventFlags) = 0;

  // Vendor: spectrum of what is being output, XA_SPECTRUM_BANDS values from low to high
  // frequency (logarithmic bands 20 Hz .. 20 kHz), each the band's level in dB above
  // -100 dB full scale (0..100), written about every 50 ms while playing and enabled.
  virtual XAresult enableSpectrum(XAboolean enable) = 0;
  virtual int* getSpectrumAddress() = 0;  // the buffer in use (the engine's own or the set one)
  virtual XAresult setSpectrumBuffer(int* buffer) = 0;  // XA_SPECTRUM_BANDS ints, may be null

  // Vendor: ten-band equaliser of peaking filters; levels in dB (-24..24 accepted). When
  // disabled the samples pass unchanged.
  virtual XAresult enableEqualizer(XAboolean enable) = 0;
  virtual XAresult setBandLevel(int band, int level) = 0;

  // Vendor: where the engine writes the play flag (1 while playing) and the position in
  // milliseconds; either may be null. The engine stores into these locations and into the
  // spectrum buffer from its own threads with relaxed atomic stores: the client reads them
  // through std::atomic_ref as well, never plainly.
  virtual XAresult setPlayFlagLocation(int* location) = 0;
  virtual XAresult setPositionLocation(int* location) = 0;

  // Vendor: source bits per sample (1 for DSD), source sample rate (the DSD bit rate for
  // DSD), bit rate in kbit/s, XA_BITRATEMODE_*, output sample rate, output bits per sample.
  virtual XAresult getAudioParameter(int* bitsPerSample, int* sampleRate, int* bitRate,
                                     int* bitRateMode, int* outSampleRate,
                                     int* outBitsPerSample) = 0;
  // Vendor: sources below this rate are resampled up to it (0 = off). Taken at realize.
  virtual XAresult setOutMinSampleRate(int sampleRate) = 0;

  // Vendor, gapless: the successor is opened `ms` before the end of the current track and
  // its samples follow the current track's last sample directly (0 turns gapless off).
  // gaplessPlay(url) with the successor's path commits the switch (reported by the gapless
  // head-at-end event); called before the end it switches at once.
  virtual XAresult setGaplessDuration(XAmillisecond ms) = 0;
  virtual XAresult setNextSongForGapless(const char* url) = 0;
  virtual XAresult gaplessPlay(const char* url) = 0;

  // Vendor, ReplayGain: each track's gains and peaks come from its tags (Vorbis comments,
  // Opus R128 gains, ID3v2 TXXX frames, APE tags, iTunes freeform atoms); malformed or
  // absurd values (beyond +/-64 dB) are logged and ignored. The gain is applied before the
  // equaliser and its dither, from a track's first sample (a gapless successor starts with
  // its own), and changes glide over 10 ms from the next step of the output. XA_REPLAYGAIN_OFF
  // (the default), or a gain of 0 dB, leaves the samples bit-exact. The pre-amplification
  // (clamped to +/-XA_REPLAYGAIN_MAX_PREAMP) is the gain of tracks without tags; with
  // clipping prevented (the default) a track's gain is lowered so that its tagged peak stays
  // at or below full scale. Samples that would still exceed it saturate.
  virtual XAresult setReplayGainMode(int mode) = 0;
  virtual XAresult setReplayGainPreamp(XAmillibel preamp) = 0;
  virtual XAresult setReplayGainClipPrevention(XAboolean prevent) = 0;
  // The tags of the track being heard and the gain it plays with.
  virtual XAresult getReplayGain(XAReplayGain* gain) = 0;

  // Vendor: XA_CHANNEL_*, applied at once.
  virtual XAresult selectChannel(int channel) = 0;
  // Vendor: XA_OUTPUT_INTERFACE_*, taken at realize (on a host all reach the same sink).
  virtual XAresult selectOutputInterface(int outputInterface) = 0;
};

class EngineInterface : public ObjectInterface {
 public:
  // Creates an unrealised player for a URI data source. Only the data source and the
  // audio sink are used; the other sinks and the bank must be absent.
  virtual XAresult createMediaPlayer(PlayerInterface** pPlayer, const XADataSource* pDataSrc,
                                     const XADataSource* pBankSrc, const XADataSink* pAudioSnk,
                                     const XADataSink* pImageVideoSnk, const XADataSink* pVibra,
                                     const XADataSink* pLEDArray, XAuint32 numInterfaces,
                                     const XAInterfaceID* pInterfaceIds,
                                     const XAboolean* pInterfaceRequired) = 0;
};

// Creates an unrealised engine.
XAresult createEngine(EngineInterface** pEngine, XAuint32 numOptions,
                      const XAEngineOption* pEngineOptions, XAuint32 numInterfaces,
                      const XAInterfaceID* pInterfaceIds, const XAboolean* pInterfaceRequired);

}  // namespace omxal
