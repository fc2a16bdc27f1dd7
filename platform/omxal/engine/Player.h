// The media player object: a decode thread fills a short queue of PCM blocks, an output
// thread takes them in steps of the sink's period through channel swap, ReplayGain, equaliser,
// spectrum and the simulated codec level to the sink, tracks the position and reports the play
// events.
#pragma once

#include <memory>
#include <string>

#include "omxal/OMXAL.h"

namespace omxal {

class PlayerCore;

class Player : public PlayerInterface, public SeekInterface {
 public:
  explicit Player(std::string uri);

  void destroy() override;
  XAresult realize(XAboolean async) override;
  XAresult getInterface(XAInterfaceID iid, void* pInterface) override;

  XAresult setPlayState(XAuint32 state) override;
  XAresult getPlayState(XAuint32* pState) override;
  XAresult getDuration(XAmillisecond* pMsec) override;
  XAresult getPosition(XAmillisecond* pMsec) override;
  XAresult registerCallback(xaPlayCallback callback, void* context) override;
  XAresult setCallbackEventsMask(XAuint32 eventFlags) override;

  XAresult enableSpectrum(XAboolean enable) override;
  int* getSpectrumAddress() override;
  XAresult setSpectrumBuffer(int* buffer) override;
  XAresult enableEqualizer(XAboolean enable) override;
  XAresult setBandLevel(int band, int level) override;
  XAresult setPlayFlagLocation(int* location) override;
  XAresult setPositionLocation(int* location) override;
  XAresult getAudioParameter(int* bitsPerSample, int* sampleRate, int* bitRate, int* bitRateMode,
                             int* outSampleRate, int* outBitsPerSample) override;
  XAresult setOutMinSampleRate(int sampleRate) override;
  XAresult setGaplessDuration(XAmillisecond ms) override;
  XAresult setNextSongForGapless(const char* url) override;
  XAresult gaplessPlay(const char* url) override;
  XAresult setReplayGainMode(int mode) override;
  XAresult setReplayGainPreamp(XAmillibel preamp) override;
  XAresult setReplayGainClipPrevention(XAboolean prevent) override;
  XAresult getReplayGain(XAReplayGain* gain) override;
  XAresult selectChannel(int channel) override;
  XAresult selectOutputInterface(int outputInterface) override;

  XAresult setPosition(XAmillisecond pos, XAuint32 seekMode) override;

 private:
  ~Player() override;
  std::shared_ptr<PlayerCore> mCore;
};

}  // namespace omxal
