// Plays an audio file through the media engine as fast as it decodes, into a WAV file (the
// engine's capture sink): the PCM the device would hand its output, with the equaliser's
// ten band levels when they are given. Two CPUs' captures of the same file compare their
// decoders and the engine's arithmetic.
//
// Usage: zelio-capture FILE OUT.wav [LEVEL0 ... LEVEL9]

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "Usage.h"
#include "omxal/OMXAL.h"

namespace {

using namespace omxal;

constexpr const char* kUsage =
    "usage: zelio-capture FILE OUT.wav [LEVEL0 ... LEVEL9]\n"
    "  plays FILE through the media engine into OUT.wav, with the equaliser's ten band\n"
    "  levels (dB) when they are given\n";

// Shared by the thread waiting in play() and the engine's callback. The mutex guards done, which
// keeps an end that arrives before the wait from being lost and a spurious wakeup from counting as
// one.
struct End {
  std::mutex mutex;
  std::condition_variable reached;
  bool done = false;
};

void onEvent(omxal::PlayerInterface*, void* context, XAuint32 event) {
  if (event != XA_PLAYEVENT_HEADATEND) return;
  auto* end = static_cast<End*>(context);
  // Held through notify_all(), so the waiter cannot leave its wait, and the stack object holding
  // the condition variable cannot go away, before the call is over.
  std::lock_guard<std::mutex> lock(end->mutex);
  end->done = true;
  end->reached.notify_all();
}

// Reads argv[3] to argv[12] unchecked, so the caller must have made sure of argc == 13 first.
bool parseLevels(int argc, char** argv, int* levels) {
  for (int band = 0; band < 10; ++band) {
    char* rest = nullptr;
    const long value = std::strtol(argv[3 + band], &rest, 10);
    // The range is tested on the long, before the narrowing to int. "-24" passes, "25" is out of
    // range, and "3.5" fails because strtol stops at the point.
    if (*rest != '\0' || value < -24 || value > 24) return false;
    levels[band] = static_cast<int>(value);
  }
  return argc == 13;
}

int play(const char* path, const int* levels) {
  static const XAEngineOption option = {XA_ENGINEOPTION_THREADSAFE, XA_BOOLEAN_TRUE};
  omxal::EngineInterface* engine = nullptr;
  if (omxal::createEngine(&engine, 1, &option, 0, nullptr, nullptr) != XA_RESULT_SUCCESS ||
      engine->realize(XA_BOOLEAN_FALSE) != XA_RESULT_SUCCESS) {
    std::fprintf(stderr, "zelio-capture: no media engine\n");
    return 1;
  }
  XADataLocator_URI uri = {XA_DATALOCATOR_URI, reinterpret_cast<const XAchar*>(path)};
  XADataFormat_MIME mime = {XA_DATAFORMAT_MIME, reinterpret_cast<const XAchar*>("audio/ogg"), 15};
  XADataSource source = {&uri, &mime};
  XADataLocator_OutputMix mix = {XA_DATALOCATOR_OUTPUTMIX, nullptr};
  XADataSink sink = {&mix, nullptr};
  omxal::PlayerInterface* player = nullptr;
  End end;
  int status = 1;
  // The chain stops at the first failure and leaves status at 1. The callback and its mask are in
  // place before playback starts, so even a very short file's end is reported.
  if (engine->createMediaPlayer(&player, &source, nullptr, &sink, nullptr, nullptr, nullptr, 0,
                                nullptr, nullptr) == XA_RESULT_SUCCESS &&
      player->realize(XA_BOOLEAN_FALSE) == XA_RESULT_SUCCESS &&
      player->registerCallback(&onEvent, &end) == XA_RESULT_SUCCESS &&
      player->setCallbackEventsMask(XA_PLAYEVENT_HEADATEND) == XA_RESULT_SUCCESS) {
    if (levels != nullptr) {
      for (int band = 0; band < 10; ++band) player->setBandLevel(band, levels[band]);
      player->enableEqualizer(XA_BOOLEAN_TRUE);
    }
    if (player->setPlayState(XA_PLAYSTATE_PLAYING) == XA_RESULT_SUCCESS) {
      std::unique_lock<std::mutex> lock(end.mutex);
      end.reached.wait(lock, [&] { return end.done; });
      status = 0;
    }
  } else {
    std::fprintf(stderr, "zelio-capture: cannot play %s\n", path);
  }
  // The lock's scope has closed by now, so a late callback can still take the mutex. The player
  // goes before the engine that created it, and while end, which its callback points to, still
  // exists.
  if (player != nullptr) player->destroy();
  engine->destroy();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (zelio::tools::wantsHelp(argc, argv)) zelio::tools::printUsage(kUsage);
  if (argc != 3 && argc != 13) {
    zelio::tools::wrongUsage("zelio-capture", "FILE, OUT.wav and no or ten levels");
  }
  int levels[10] = {};
  if (argc == 13 && !parseLevels(argc, argv, levels)) {
    zelio::tools::wrongUsage("zelio-capture", "a level is not a whole number of -24 to 24 dB");
  }
  // Both variables must be set before play() creates the engine. OUT.wav given as a.wav becomes
  // "capture:a.wav", replacing any inherited value.
  setenv("ZELIO_AUDIO_SINK", (std::string("capture:") + argv[2]).c_str(), 1);
  setenv("ZELIO_AUDIO_SPEED", "unpaced", 1);
  // Null leaves the equaliser untouched, whereas ten zeros still enable it.
  return play(argv[1], argc == 13 ? levels : nullptr);
}
