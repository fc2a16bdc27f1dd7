#pragma once

// Reading the screen the compositor presents: fb0 holds two 480 x 800 buffers of
// little-endian 0xAARRGGBB words, and fb0.state names the latest complete one and
// whether the screen is blanked.

#include <cstdint>
#include <string>
#include <vector>

namespace zelio::sim {

constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 800;
constexpr size_t kFramePixels = static_cast<size_t>(kScreenWidth) * kScreenHeight;

class FrameReader {
 public:
  explicit FrameReader(std::string root);

  // Reads the state file and, when a new frame was presented, the frame. Returns true
  // when what should be shown changed.
  bool poll();
  // What the screen shows: the latest frame, or black while blanked or before the first.
  const std::vector<uint32_t>& screen() const { return mBlank || !mHaveFrame ? mBlack : mFrame; }
  bool isBlank() const { return mBlank; }
  bool hasFrame() const { return mHaveFrame; }
  uint32_t frameNumber() const { return mFrameNumber; }

 private:
  std::string mStatePath;
  std::string mFramePath;
  std::vector<uint32_t> mFrame;
  std::vector<uint32_t> mBlack;
  uint32_t mFrameNumber = 0;
  bool mHaveFrame = false;
  bool mBlank = false;
};

// Writes 480 x 800 pixels (0xAARRGGBB) as an 8-bit RGB PNG.
bool writePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height,
              std::string& error);

}  // namespace zelio::sim
