#include "Common/AudioEngine/GeneralClasses/AudioCommand.h"
#include "Common/AudioEngine/GeneralClasses/MixAtomicQueue.h"

#include <benchmark/benchmark.h>
#include <memory>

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
