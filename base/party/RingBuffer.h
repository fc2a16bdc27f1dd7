#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "party/Object.h"

namespace zelio {

// Single-producer single-consumer byte ring without a lock: mIn is written only by the
// producer, mOut only by the consumer. Both are free-running byte counters; positions are
// the counters modulo the size (use a power-of-two size so the counters may wrap).
class RingBuffer : public Object {
 public:
  // One contiguous piece of the storage.
  struct Piece {
    uint8_t* data = nullptr;
    uint32_t bytes = 0;
  };

  RingBuffer() = default;
  explicit RingBuffer(uint32_t size) { setBufferSize(size); }
  ~RingBuffer() override = default;
  RingBuffer(const RingBuffer&) = delete;
  RingBuffer& operator=(const RingBuffer&) = delete;

  // Replaces the storage by `size` fresh bytes and empties the ring. Not thread-safe.
  void setBufferSize(uint32_t size);
  uint32_t getSize() const { return mSize; }

  // Copies all `bytes` in, sleeping 1 ms at a time while the ring is full; returns bytes.
  uint32_t put(const void* data, uint32_t bytes);
  // Copies out up to `bytes` of what is there without blocking; returns the count.
  uint32_t get(void* data, uint32_t bytes);

  uint32_t getDataLen() const;
  uint32_t getFreeLen() const;

  // The one or two contiguous pieces of free space (producer) or of data (consumer);
  // returns how many pieces are non-empty.
  int getFreeBuffer(Piece pieces[2]) const;
  int getDataBuffer(Piece pieces[2]) const;
  // Advance after the caller filled free pieces / emptied data pieces.
  void put(uint32_t bytes);
  void get(uint32_t bytes);

 private:
  int pieces(uint32_t from, uint32_t length, Piece pieces[2]) const;

  uint32_t mSize = 0;
  std::atomic<uint32_t> mIn{0};
  std::atomic<uint32_t> mOut{0};
  std::unique_ptr<uint8_t[]> mBuffer;
};

}  // namespace zelio
