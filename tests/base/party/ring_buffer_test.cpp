/*
 * Checks RingBuffer as a byte queue between a producer and a consumer. put waits while the ring is
 * full, but get returns at once with whatever is there, so the consumers that run beside a
 * producer poll. Data can also be written and read in place through pieces, two of them when the
 * region crosses the end of the storage, and is then committed or dropped by count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "party/RingBuffer.h"

namespace zelio {
namespace {

// The vector is returned by value; used as bytes(...).data() in a call, it lives until that call
// has finished.
std::vector<uint8_t> bytes(uint8_t first, size_t count) {
  std::vector<uint8_t> data(count);
  std::iota(data.begin(), data.end(), first);
  return data;
}

TEST(RingBuffer, WrapsAroundTheEndOfTheStorage) {
  RingBuffer ring(8);
  std::vector<uint8_t> out(8);
  ASSERT_EQ(ring.put(bytes(0, 6).data(), 6), 6u);
  ASSERT_EQ(ring.get(out.data(), 6), 6u);
  // Writing 6 more starts at position 6: two bytes at the end, four at the start.
  ASSERT_EQ(ring.put(bytes(10, 6).data(), 6), 6u);
  EXPECT_EQ(ring.getDataLen(), 6u);
  EXPECT_EQ(ring.getFreeLen(), 2u);
  // The return value is the number of pieces filled in. Data occupies 6 to 7 and 0 to 3, hence
  // two; the free space, 4 to 5, is a single run.
  RingBuffer::Piece pieces[2];
  ASSERT_EQ(ring.getDataBuffer(pieces), 2);
  EXPECT_EQ(pieces[0].bytes, 2u);
  EXPECT_EQ(pieces[1].bytes, 4u);
  ASSERT_EQ(ring.getFreeBuffer(pieces), 1);
  EXPECT_EQ(pieces[0].bytes, 2u);
  out.assign(8, 0);
  ASSERT_EQ(ring.get(out.data(), 8), 6u);  // only what is there, never blocks
  out.resize(6);
  EXPECT_EQ(out, bytes(10, 6));
  EXPECT_EQ(ring.get(out.data(), 4), 0u);
}

TEST(RingBuffer, PiecesCanBeFilledAndEmptiedInPlace) {
  RingBuffer ring(8);
  std::vector<uint8_t> out(8);
  ring.put(bytes(0, 5).data(), 5);
  ring.get(out.data(), 5);
  RingBuffer::Piece free[2];
  ASSERT_EQ(ring.getFreeBuffer(free), 2);  // 3 at the end, 5 at the start
  EXPECT_EQ(free[0].bytes, 3u);
  EXPECT_EQ(free[1].bytes, 5u);
  for (uint8_t i = 0; i < 3; ++i) free[0].data[i] = 100 + i;
  free[1].data[0] = 103;
  // put with only a count commits bytes already written into the free pieces; until then they are
  // not part of the data.
  ring.put(4u);
  EXPECT_EQ(ring.getDataLen(), 4u);
  RingBuffer::Piece data[2];
  ASSERT_EQ(ring.getDataBuffer(data), 2);
  EXPECT_EQ(data[0].data[0], 100);
  EXPECT_EQ(data[1].data[0], 103);
  // get with only a count drops bytes without copying them: 100 to 102 go, 103 remains.
  ring.get(3u);
  ASSERT_EQ(ring.get(out.data(), 8), 1u);
  EXPECT_EQ(out[0], 103);
}

TEST(RingBuffer, SetBufferSizeEmptiesTheRing) {
  RingBuffer ring(4);
  ring.put(bytes(0, 3).data(), 3);
  ring.setBufferSize(16);
  EXPECT_EQ(ring.getSize(), 16u);
  EXPECT_EQ(ring.getDataLen(), 0u);
  EXPECT_EQ(ring.getFreeLen(), 16u);
}

TEST(RingBuffer, PutWithoutStorageReturnsAtOnce) {
  RingBuffer ring;
  uint8_t byte = 1;
  // With no storage there can never be room, so waiting for it as on a full ring would hang.
  EXPECT_EQ(ring.put(&byte, 1), 0u);
  EXPECT_EQ(ring.get(&byte, 1), 0u);
}

TEST(RingBuffer, FullRingMakesTheProducerWaitForTheConsumer) {
  RingBuffer ring(8);
  // All 8 bytes are usable, so a full ring must be told apart from an empty one even though both
  // positions coincide.
  ASSERT_EQ(ring.put(bytes(0, 8).data(), 8), 8u);
  std::atomic<bool> done{false};
  std::thread producer([&] {
    ring.put(bytes(8, 4).data(), 4);
    done = true;
  });
  // Gives the producer time to reach its wait. The length must still be 8 afterwards.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(done.load());
  EXPECT_EQ(ring.getDataLen(), 8u);
  std::vector<uint8_t> out(12);
  ASSERT_EQ(ring.get(out.data(), 4), 4u);  // room for the waiting word
  producer.join();
  EXPECT_TRUE(done.load());
  ASSERT_EQ(ring.get(out.data() + 4, 8), 8u);
  EXPECT_EQ(out, bytes(0, 12));
}

TEST(RingBuffer, OneProducerOneConsumerKeepEveryWordInOrder) {
  RingBuffer ring(128);  // the key task's size: 32 words
  // 20000 words are 80000 bytes, 625 times the ring's size, so the positions wrap many times.
  constexpr uint32_t kWords = 20000;
  std::thread producer([&] {
    for (uint32_t i = 0; i < kWords; ++i) ring.put(&i, sizeof i);
  });
  uint32_t expected = 0;
  while (expected < kWords) {
    // get may return fewer bytes than asked for, so a whole word has to be present before it is
    // read.
    if (ring.getDataLen() < sizeof(uint32_t)) {
      std::this_thread::yield();
      continue;
    }
    uint32_t word = 0;
    ASSERT_EQ(ring.get(&word, sizeof word), sizeof word);
    ASSERT_EQ(word, expected);
    ++expected;
  }
  producer.join();
  EXPECT_EQ(ring.getDataLen(), 0u);
}

TEST(RingBuffer, PutLargerThanTheRingArrivesWhole) {
  RingBuffer ring(8);
  const std::vector<uint8_t> data = bytes(0, 50);
  std::thread producer([&] { ring.put(data.data(), static_cast<uint32_t>(data.size())); });
  std::vector<uint8_t> out;
  while (out.size() < data.size()) {
    // Reading in threes from a ring of 8 makes the chunks cross the end of the storage at varying
    // places. put has to deliver its 50 bytes in parts as room appears.
    uint8_t chunk[3];
    const uint32_t got = ring.get(chunk, sizeof chunk);
    out.insert(out.end(), chunk, chunk + got);
    if (got == 0) std::this_thread::yield();
  }
  producer.join();
  EXPECT_EQ(out, data);
}

}  // namespace
}  // namespace zelio
