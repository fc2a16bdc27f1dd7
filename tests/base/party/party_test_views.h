#pragma once

// Views and an application object shared by the application-loop tests.

#include <cstdint>
#include <vector>

#include "party/Message.h"
#include "party/MessageQueue.h"
#include "party/Party.h"
#include "view/View.h"

namespace zelio {

// A full screen of one colour.
class ColorScreen : public View {
 public:
  explicit ColorScreen(uint32_t color, uint32_t style = VS_FULLSCREEN)
      : View(nullptr, nullptr, nullptr, style), mColor(color) {
    onCreate();  // as its owner would
  }
  int onDraw() override {
    std::vector<uint32_t> pixels(static_cast<size_t>(width()) * height(), mColor);
    mTexture.create(width(), height(), pixels.data());
    return 0;
  }
  int onActivate() override {
    ++mActivations;
    return 0;
  }
  int onInactivate() override {
    ++mInactivations;
    return 0;
  }
  uint32_t mColor;
  int mActivations = 0;
  int mInactivations = 0;
};

class TestParty : public Party {
 public:
  int defaultMessageProcess(Message& message) override {
    mDefault.push_back(message);
    return -1;
  }
  int defaultKeyProcess(uint32_t key, uint32_t flags, int result) override {
    mKeys.push_back({static_cast<int>(key), static_cast<int>(flags), result});
    return -1;
  }
  View* getDropDownView() override { return mDropDown; }

  std::vector<Message> mDefault;
  std::vector<std::vector<int>> mKeys;
  View* mDropDown = nullptr;
};

// An invisible view that ends the running loop once everything queued before its request
// was handled (and a frame rendered).
class QuitView : public View {
 public:
  QuitView() : View(nullptr, nullptr, &kNoArea, 0) {}
  void post(int result) {
    mResult = result;
    gMessageQueue.post(this, VM_NOTIFY, 0, 0);
  }
  int onNotify(View*, uint32_t, uint32_t) override {
    gMessageQueue.post(nullptr, VM_QUIT, static_cast<uint32_t>(mResult), 0);
    return 0;
  }

 private:
  static inline const Rect kNoArea{0, 0, 0, 0};
  int mResult = 0;
};

}  // namespace zelio
