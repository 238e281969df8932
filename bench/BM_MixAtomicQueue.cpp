#include "Common/AudioEngine/GeneralClasses/AudioCommand.h"
#include "Common/AudioEngine/GeneralClasses/MixAtomicQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

// Cost of one push plus one pull of each ring record on one thread: the render callback drains up to a
// full ring per buffer, so this bounds the time the drain can take.
template <typename T> static void BM_RingPushPull(benchmark::State& state)
{
    auto ring = std::make_unique<MixAtomicQueue<T>>();
    T in{};
    T out{};
    for (auto _ : state) {
        ring->PushItem(in);
        ring->PullItem(out);
        benchmark::DoNotOptimize(out);
    }
    state.counters["recordsPerSecond"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_TEMPLATE(BM_RingPushPull, AudioCommand);
BENCHMARK_TEMPLATE(BM_RingPushPull, AudioControlUIEvent);

// The ring between two threads, as the main and render threads use it: a producer thread pushes records
// (waiting while the ring is full) and the benchmark thread drains them, 4,096 per timed iteration.
// nsPerRecord is the consumer's wall time per record, counter traffic between the cores included.
template <typename T> static void BM_RingTwoThreads(benchmark::State& state)
{
    constexpr int kBatch = 4096;
    auto ring = std::make_unique<MixAtomicQueue<T>>();
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        T in{};
        while (!stop.load(std::memory_order_relaxed))
            if (!ring->PushItem(in)) std::this_thread::yield();
    });
    T out{};
    std::int64_t pulled = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int got = 0; got < kBatch;) {
            if (ring->PullItem(out))
                ++got;
            else
                std::this_thread::yield();
        }
        benchmark::DoNotOptimize(out);
        pulled += kBatch;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    stop.store(true);
    while (ring->PullItem(out)) {}
    producer.join();
    state.counters["recordsPerSecond"] =
        benchmark::Counter(static_cast<double>(pulled), benchmark::Counter::kIsRate);
    if (pulled > 0) state.counters["nsPerRecord"] = 1e9 * seconds / static_cast<double>(pulled);
    state.counters["recordBytes"] = static_cast<double>(sizeof(T));
}
BENCHMARK_TEMPLATE(BM_RingTwoThreads, AudioCommand)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RingTwoThreads, AudioControlUIEvent)->UseRealTime();
