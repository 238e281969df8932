// Shared helpers of the benchmark programs: the CPU time of the calling thread (a loaded machine inflates
// wall time, not this) and the counters every real-time figure is printed with.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>

namespace dvbench {

inline double threadCpuSeconds() noexcept
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// corePercent: share of one core that processing audioSeconds of sound in real time takes, from the CPU
// seconds it took here; xRealtime: how many times faster than real time that is.
inline void setRealtimeCounters(benchmark::State& state, double cpuSeconds, double audioSeconds)
{
    if (cpuSeconds <= 0.0 || audioSeconds <= 0.0) return;
    state.counters["corePercent"] = 100.0 * cpuSeconds / audioSeconds;
    state.counters["xRealtime"] = audioSeconds / cpuSeconds;
}

// Runs body once per timed iteration and returns the thread CPU seconds it took.
template <typename Body> double timedCpuSeconds(benchmark::State& state, Body&& body)
{
    const double started = threadCpuSeconds();
    for (auto _ : state) body();
    return threadCpuSeconds() - started;
}

// The CPU seconds of `iterations` runs of body outside the timed loop: the plain reference loop a
// benchmark compares itself with.
template <typename Body> double referenceCpuSeconds(long iterations, Body&& body)
{
    const double started = threadCpuSeconds();
    for (long i = 0; i < iterations; ++i) body();
    return threadCpuSeconds() - started;
}

} // namespace dvbench
