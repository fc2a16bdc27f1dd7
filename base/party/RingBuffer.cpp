/*
 * Moves bytes from one producer thread to one consumer thread through a fixed block of memory. The
 * producer finds free space, copies into it and then advances mIn; the consumer finds data, copies
 * it out and then advances mOut. The difference of the two counters is the fill level, and
 * pieces() maps a counter range onto the storage, splitting it where it crosses the end.
 */
#include "party/RingBuffer.h"

#include <algorithm>
#include <cstring>

#include "party/Thread.h"

namespace zelio {

void RingBuffer::setBufferSize(uint32_t size) {
  mBuffer = size ? std::make_unique<uint8_t[]>(size) : nullptr;
  mSize = size;
  mIn.store(0, std::memory_order_relaxed);
  mOut.store(0, std::memory_order_relaxed);
}

uint32_t RingBuffer::getDataLen() const {
  // Unsigned subtraction stays right after mIn wraps: mIn 5 and mOut 4294967290 give 11.
  return mIn.load(std::memory_order_acquire) - mOut.load(std::memory_order_acquire);
}

uint32_t RingBuffer::getFreeLen() const { return mSize - getDataLen(); }

int RingBuffer::pieces(uint32_t from, uint32_t length, Piece out[2]) const {
  // Both entries are cleared because put and get loop over the two and stop at the first empty
  // one.
  out[0] = Piece{};
  out[1] = Piece{};
  if (length == 0 || mSize == 0) return 0;
  // With size 8, from 14 and length 5, the position is 6: the first piece has 2 bytes, the second
  // has 3 at the start of the storage.
  const uint32_t position = from % mSize;
  const uint32_t first = std::min(length, mSize - position);
  out[0] = Piece{mBuffer.get() + position, first};
  if (first == length) return 1;
  out[1] = Piece{mBuffer.get(), length - first};
  return 2;
}

// Each side reads its own counter relaxed and the other side's with acquire, so the
// bytes the other side published are visible before they are used.
int RingBuffer::getFreeBuffer(Piece result[2]) const {
  const uint32_t in = mIn.load(std::memory_order_relaxed);
  const uint32_t out = mOut.load(std::memory_order_acquire);
  return pieces(in, mSize - (in - out), result);
}

int RingBuffer::getDataBuffer(Piece result[2]) const {
  const uint32_t in = mIn.load(std::memory_order_acquire);
  const uint32_t out = mOut.load(std::memory_order_relaxed);
  return pieces(out, in - out, result);
}

void RingBuffer::put(uint32_t bytes) { mIn.fetch_add(bytes, std::memory_order_release); }

void RingBuffer::get(uint32_t bytes) { mOut.fetch_add(bytes, std::memory_order_release); }

uint32_t RingBuffer::put(const void* data, uint32_t bytes) {
  if (mSize == 0) return 0;  // no storage: nothing could ever be consumed
  const auto* source = static_cast<const uint8_t*>(data);
  uint32_t remaining = bytes;
  while (remaining > 0) {
    Piece free[2];
    if (getFreeBuffer(free) == 0) {
      Thread::sleep(1);  // full: wait for the consumer to make room
      continue;
    }
    uint32_t copied = 0;
    for (const Piece& piece : free) {
      const uint32_t chunk = std::min(piece.bytes, remaining - copied);
      if (chunk == 0) break;
      memcpy(piece.data, source + copied, chunk);
      copied += chunk;
    }
    // Advancing only after the copy is what makes the new bytes visible to the consumer in a
    // complete state.
    put(copied);
    source += copied;
    remaining -= copied;
  }
  return bytes;
}

uint32_t RingBuffer::get(void* data, uint32_t bytes) {
  auto* target = static_cast<uint8_t*>(data);
  Piece available[2];
  getDataBuffer(available);
  uint32_t copied = 0;
  for (const Piece& piece : available) {
    const uint32_t chunk = std::min(piece.bytes, bytes - copied);
    if (chunk == 0) break;
    memcpy(target + copied, piece.data, chunk);
    copied += chunk;
  }
  get(copied);
  return copied;
}

}  // namespace zelio
