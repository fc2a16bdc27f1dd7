// sim-testapp: a small program on the framework that shows what reaches it through the
// session: a square where each touch went (green down, blue move, red up), a coloured
// strip at the bottom for the last key, a log line for every input and device change.
// The play/pause key toggles the screen blank; the power key powers the device off the
// way the player does ("sync", then "reboot -p"); the next and previous keys switch the
// USB multiplexer to the XMOS host (2) and back to the port (1) as the device manager
// does, by writing the number and a zero byte into the codec's mode file.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "SurfaceEngine.h"
#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "party/Message.h"
#include "party/Party.h"
#include "party/Session.h"
#include "view/View.h"

namespace {

using zelio::Bitmap;
using zelio::Message;
using zelio::Party;
using zelio::View;

constexpr uint32_t kBackground = 0xFF202020;
constexpr uint32_t kDownColour = 0xFF00FF00;
constexpr uint32_t kMoveColour = 0xFF0000FF;
constexpr uint32_t kUpColour = 0xFFFF0000;
constexpr int kMarkHalf = 4;  // marks are 9 x 9 pixels
constexpr int kStripHeight = 40;

uint32_t keyColour(uint32_t code) {
  switch (code) {
    case 114:
      return 0xFFFFFF00;
    case 115:
      return 0xFF00FFFF;
    case 160:
      return 0xFFFF00FF;
    case 162:
      return 0xFFFF8000;
    default:
      return 0xFFFFFFFF;
  }
}

class MarkerView : public View {
 public:
  MarkerView() : View(L"testapp", nullptr, nullptr, zelio::VS_FULLSCREEN) {}

  int onTouchDown(int x, int y, uint32_t flags) override {
    return mark("down", x, y, flags, kDownColour);
  }
  int onTouchMove(int x, int y, uint32_t flags) override {
    return mark("move", x, y, flags, kMoveColour);
  }
  int onTouchUp(int x, int y, uint32_t flags) override {
    return mark("up", x, y, flags, kUpColour);
  }

  int onKey(uint32_t keyCode, uint32_t flags) override {
    ZLOGI("testapp: key %u flags %u", keyCode, flags);
    const bool press = flags == 1;
    const bool release = (flags & 1) == 0;
    if (keyCode == 161 && release) {
      const bool blank = !zelio::gSessionLocal.isScreenBlank();
      zelio::gSessionLocal.setScreenBlank(blank);
      ZLOGI("testapp: screen %s", blank ? "blank" : "on");
    } else if (keyCode == 116 && release) {
      ZLOGI("testapp: power off");
      Party::callShell("sync");
      Party::callShell("reboot -p");
    } else if ((keyCode == 160 || keyCode == 162) && release) {
      const int mode = keyCode == 162 ? 2 : 1;
      FILE* file = fopen(zelio::rootPath("/sys/class/codec/codec_mode").c_str(), "wt");
      if (file != nullptr) {
        fprintf(file, "%d", mode);
        fputc('\0', file);
        fclose(file);
      }
      ZLOGI("testapp: usb mux %d", mode);
    } else if (press) {
      mStripColour = keyColour(keyCode);
      invalidateRect(nullptr);
    }
    return 0;
  }

  int onDraw() override {
    Bitmap* bitmap = mSurfaceEngine->getDrawBitmap(width(), height());
    uint32_t* pixels = bitmap->getPixels();
    const int w = bitmap->getWidth();
    const int h = bitmap->getHeight();
    for (int i = 0; i < w * h; ++i) pixels[i] = kBackground;
    for (const Mark& mark : mMarks) {
      for (int y = mark.y - kMarkHalf; y <= mark.y + kMarkHalf; ++y) {
        for (int x = mark.x - kMarkHalf; x <= mark.x + kMarkHalf; ++x) {
          if (x >= 0 && x < w && y >= 0 && y < h) pixels[y * w + x] = mark.colour;
        }
      }
    }
    if (mStripColour != 0) {
      for (int y = h - kStripHeight; y < h; ++y) {
        for (int x = 0; x < w; ++x) pixels[y * w + x] = mStripColour;
      }
    }
    mTexture.create(*bitmap);
    ZLOGI("testapp: drawn %zu marks", mMarks.size());
    return 0;
  }

 private:
  struct Mark {
    int x;
    int y;
    uint32_t colour;
  };

  int mark(const char* what, int x, int y, uint32_t flags, uint32_t colour) {
    ZLOGI("testapp: touch %s %d %d flags 0x%x", what, x, y, flags);
    mMarks.push_back({x, y, colour});
    invalidateRect(nullptr);
    return 0;
  }

  std::vector<Mark> mMarks;
  uint32_t mStripColour = 0;
};

// Touches in the top strip and device changes come without a target view.
class TestApp : public Party {
 public:
  MarkerView* mView = nullptr;

  int defaultMessageProcess(Message& message) override {
    const int x = static_cast<int16_t>(message.mParameter1 & 0xFFFF);
    const int y = static_cast<int16_t>(message.mParameter1 >> 16);
    switch (message.mId) {
      case zelio::VM_TOUCHDOWN:
        return mView->onTouchDown(x, y, message.mParameter2);
      case zelio::VM_TOUCHMOVE:
        return mView->onTouchMove(x, y, message.mParameter2);
      case zelio::VM_TOUCHUP:
        return mView->onTouchUp(x, y, message.mParameter2);
      case zelio::VM_SYSDEVICECHANGE:
        ZLOGI("testapp: device change %u 0x%x", message.mParameter1, message.mParameter2);
        return 0;
      default:
        return -1;
    }
  }
};

}  // namespace

int main() {
  TestApp app;
  app.initialize();
  MarkerView view;
  app.mView = &view;
  view.setFocus();
  view.onCreate();
  ZLOGI("testapp: ready");
  return app.messageAndRenderLoop();
}
