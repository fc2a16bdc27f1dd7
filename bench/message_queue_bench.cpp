// Throughput of the message queue: producers posting, the consumer taking.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "party/MessageQueue.h"

namespace zelio {
namespace {

// Four producer threads post state.range(0) messages each while this thread takes them
// all with the blocking get, as the input, timer and hotplug threads feed the main loop.
void BM_PostAndGetFourProducers(benchmark::State& state) {
  constexpr uint32_t kProducers = 4;
  const auto perProducer = static_cast<uint32_t>(state.range(0));
  MessageQueue queue;
  int64_t messages = 0;
  for (auto _ : state) {
    std::vector<std::thread> producers;
    for (uint32_t p = 0; p < kProducers; ++p)
      producers.emplace_back([&queue, p, perProducer] {
        for (uint32_t i = 0; i < perProducer; ++i) queue.post(nullptr, VM_NOTIFY, p, i);
      });
    Message message;
    for (uint32_t i = 0; i < kProducers * perProducer; ++i) queue.get(message);
    for (auto& producer : producers) producer.join();
    messages += kProducers * perProducer;
  }
  state.counters["messages"] =
      benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PostAndGetFourProducers)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// One thread posting and polling: the cost of one message without contention.
void BM_PostAndPeekOneThread(benchmark::State& state) {
  MessageQueue queue;
  Message message;
  int64_t messages = 0;
  for (auto _ : state) {
    queue.post(nullptr, VM_TIMER, 1, 2);
    queue.peek(message, true);
    ++messages;
  }
  state.counters["messages"] =
      benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PostAndPeekOneThread);

// Touch-move coalescing before every posted move, with the consumer lagging behind.
void BM_TouchMoveCoalescing(benchmark::State& state) {
  MessageQueue queue;
  Message message;
  uint32_t i = 0;
  for (auto _ : state) {
    queue.deleteMoreTouchMove();
    queue.post(nullptr, VM_TOUCHMOVE, i, 0);
    if (++i % 8 == 0) queue.peek(message, true);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TouchMoveCoalescing);

}  // namespace
}  // namespace zelio
