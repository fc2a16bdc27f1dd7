#pragma once

// The compositing floor of the screen benchmarks: one full frame made of three full-screen
// textures (an opaque background and two translucent layers) composed by the surface engine.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SurfaceEngine.h"

namespace zelio::bench {

constexpr int kFrameWidth = SurfaceEngine::kScreenWidth;
constexpr int kFrameHeight = SurfaceEngine::kScreenHeight;
constexpr size_t kFramePixels = static_cast<size_t>(kFrameWidth) * kFrameHeight;
constexpr size_t kFloorTextures = 3;

struct FloorScene {
  SurfaceTexture layers[kFloorTextures];

  FloorScene() {
    std::vector<uint32_t> pixels(kFramePixels);
    for (size_t layer = 0; layer < kFloorTextures; ++layer) {
      for (size_t i = 0; i < kFramePixels; ++i) {
        const uint32_t alpha =
            layer == 0 ? 0xFF : static_cast<uint32_t>((i * 7 + layer * 50) & 0xFF);
        pixels[i] = (alpha << 24) | static_cast<uint32_t>(i * 2654435761u & 0x00FFFFFF);
      }
      layers[layer].create(kFrameWidth, kFrameHeight, pixels.data());
    }
  }
};

inline void composeFloorFrame(SurfaceEngine& engine, const FloorScene& scene) {
  engine.clear();
  for (const SurfaceTexture& layer : scene.layers) engine.drawTexture(layer, 0, 0, SE_MODE_BLEND);
  benchmark::DoNotOptimize(engine.getFrame());
}

}  // namespace zelio::bench
