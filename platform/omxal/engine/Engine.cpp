// The engine object and createEngine.
#include <android/log.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "Player.h"
#include "omxal/OMXAL.h"

namespace omxal {
namespace {

constexpr const char* kTag = "OMXAL";

const XAInterfaceID_ kNull = {"null"};
const XAInterfaceID_ kSeek = {"seek"};

// FFmpeg's own messages go to the log, errors only.
void ffmpegLog(void*, int level, const char* format, va_list args) {
  // FFmpeg's level numbers rise as messages become less severe, so this drops warnings and
  // everything below them.
  if (level > AV_LOG_ERROR) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  const size_t n = std::strlen(text);
  // The log ends lines itself, so the message's own newline is taken off.
  if (n > 0 && text[n - 1] == '\n') text[n - 1] = '\0';
  __android_log_print(ANDROID_LOG_WARN, kTag, "ffmpeg: %s", text);
}

// Lives on the heap and ends through destroy(); the private destructor stops other code from
// deleting it or placing it on the stack. Players can be created only after realize(), which
// succeeds once.
class Engine : public EngineInterface {
 public:
  void destroy() override { delete this; }

  XAresult realize(XAboolean) override {
    if (mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
    mRealized = true;
    return XA_RESULT_SUCCESS;
  }

  XAresult getInterface(XAInterfaceID, void*) override { return XA_RESULT_FEATURE_UNSUPPORTED; }

  XAresult createMediaPlayer(PlayerInterface** pPlayer, const XADataSource* pDataSrc,
                             const XADataSource*, const XADataSink* pAudioSnk, const XADataSink*,
                             const XADataSink*, const XADataSink*, XAuint32, const XAInterfaceID*,
                             const XAboolean*) override {
    if (!pPlayer) return XA_RESULT_PARAMETER_INVALID;
    *pPlayer = nullptr;
    // The caller's pointer is already null here, so this and the later refusals leave no stale
    // player behind.
    if (!mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
    if (!pDataSrc || !pDataSrc->pLocator) return XA_RESULT_PARAMETER_INVALID;
    const auto* uri = static_cast<const XADataLocator_URI*>(pDataSrc->pLocator);
    // The type is tested first because pLocator may point to another kind of locator, which need
    // not have a URI field.
    if (uri->locatorType != XA_DATALOCATOR_URI || !uri->URI || !uri->URI[0]) {
      __android_log_print(ANDROID_LOG_ERROR, kTag, "createMediaPlayer: no file to play");
      return XA_RESULT_PARAMETER_INVALID;
    }
    // A missing audio sink is accepted; one that names something other than an output mix is
    // refused.
    if (pAudioSnk && pAudioSnk->pLocator &&
        static_cast<const XADataLocator_OutputMix*>(pAudioSnk->pLocator)->locatorType !=
            XA_DATALOCATOR_OUTPUTMIX) {
      return XA_RESULT_FEATURE_UNSUPPORTED;
    }
    *pPlayer = new Player(reinterpret_cast<const char*>(uri->URI));
    // The engine keeps no record of the player, so destroy() on the engine does not end it.
    return XA_RESULT_SUCCESS;
  }

 private:
  ~Engine() override = default;
  bool mRealized = false;
};

}  // namespace

const XAInterfaceID XA_IID_NULL = &kNull;
const XAInterfaceID XA_IID_SEEK = &kSeek;

XAresult createEngine(EngineInterface** pEngine, XAuint32 numOptions,
                      const XAEngineOption* pEngineOptions, XAuint32, const XAInterfaceID*,
                      const XAboolean*) {
  if (!pEngine) return XA_RESULT_PARAMETER_INVALID;
  *pEngine = nullptr;
  if (numOptions > 0 && !pEngineOptions) return XA_RESULT_PARAMETER_INVALID;
  static std::once_flag logOnce;
  // FFmpeg has one callback for the whole process, so it is installed with the first engine and
  // not again.
  std::call_once(logOnce, [] { av_log_set_callback(ffmpegLog); });
  *pEngine = new Engine();
  return XA_RESULT_SUCCESS;
}

}  // namespace omxal
