#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

// Pixel rows the scaler reads or writes. Its SIMD paths store with alignment hints (NEON
// `vst4.8 [r :128]`, AVX2 aligned moves), which fault on ARM when a row does not start on
// such a boundary, so every buffer handed to it starts on a 64-byte one, the widest any of
// its paths asks for; ordinary heap storage is only 8 or 16-byte aligned.
namespace zelio::image {

constexpr size_t kScaleAlignment = 64;

class ScaleBuffer {
 public:
  // Zero-filled, as the scaler's paths do not all write every byte of a padded row.
  explicit ScaleBuffer(size_t bytes)
      : mBytes(bytes), mData(static_cast<uint8_t*>(::operator new(
                           bytes == 0 ? 1 : bytes, std::align_val_t{kScaleAlignment}))) {
    std::memset(mData.get(), 0, bytes);
  }

  uint8_t* data() { return mData.get(); }
  const uint8_t* data() const { return mData.get(); }
  size_t size() const { return mBytes; }

 private:
  struct Free {
    void operator()(uint8_t* p) const { ::operator delete(p, std::align_val_t{kScaleAlignment}); }
  };
  size_t mBytes;
  std::unique_ptr<uint8_t, Free> mData;
};

}  // namespace zelio::image
