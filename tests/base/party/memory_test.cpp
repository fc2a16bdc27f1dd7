// What a burst of work on other threads freed goes back to the system: a scan's threads
// must not leave their peak in their malloc arenas for the life of the player.
#include "party/Memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELIO_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZELIO_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace zelio {
namespace {

// The process's resident anonymous memory, kB.
long rssAnonKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("RssAnon:", 0) == 0) return std::strtol(line.c_str() + 8, nullptr, 10);
  }
  return -1;
}

// Allocates `count` blocks of `bytes`, touches every byte and frees them again.
void burst(int count, size_t bytes) {
  std::vector<void*> blocks;
  for (int i = 0; i < count; ++i) {
    void* block = std::malloc(bytes);
    ASSERT_NE(block, nullptr);
    std::memset(block, i + 1, bytes);
    blocks.push_back(block);
  }
  for (void* block : blocks) std::free(block);
}

TEST(MemoryTest, WhatThreadsFreedIsGivenBackOnceTheyEnd) {
#ifdef ZELIO_SANITIZER_ALLOCATOR
  GTEST_SKIP() << "the sanitizer's own allocator keeps freed blocks in its quarantine";
#endif
  tuneAllocator();
  // A large block, mapped and freed: left to itself glibc would now keep up to twice its
  // size in each arena.
  burst(1, 24u << 20);
  const long before = rssAnonKb();
  ASSERT_GT(before, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back([] { burst(150, 100u << 10); });
  for (std::thread& thread : threads) thread.join();
  releaseFreedMemory();
  // 4 x 15 MB were resident at the peak; a few pages per arena may stay.
  EXPECT_LT(rssAnonKb() - before, 6 * 1024);
}

}  // namespace
}  // namespace zelio
