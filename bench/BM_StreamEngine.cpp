// Disk streaming of recorded audio: how many stereo streams the engine can play back and capture at once
// compared with real time (44,100 frames per second each).
#include "Common/AudioIO/StreamEngine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCycleFrames = 256;

std::string benchFolder()
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("dv-bench-streams-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

// One capture of a whole block per iteration, saved to disk by an engine pass.
void BM_StreamCapture(benchmark::State& state)
{
    const std::string folder = benchFolder();
    StreamEngine engine;
    engine.Initialize(200, folder, false);
    engine.CreateCaptureFile("bench.wav", 0, 2);
    engine.RunPendingWork();
    std::vector<short> frames(2 * kCycleFrames, 1234);
    std::int64_t pos = 0;
    for (auto _ : state) {
        for (int i = 0; i < 4400 / kCycleFrames; ++i, pos += kCycleFrames)
            benchmark::DoNotOptimize(engine.PushImportSamples(0, pos, frames.data(), kCycleFrames));
        engine.RunPendingWork();
    }
    const double seconds = static_cast<double>(pos) / 44100.0;
    state.counters["xRealtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    engine.FinalizeWave(0, pos, 0);
    engine.RunPendingWork();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StreamCapture)->Unit(benchmark::kMicrosecond);

// Playback pulls of the render thread over a loaded file, priming as playback moves on.
void BM_StreamPlayback(benchmark::State& state)
{
    const std::string folder = benchFolder();
    StreamEngine engine;
    engine.Initialize(200, folder, false);
    engine.CreateCaptureFile("play.wav", 0, 2);
    engine.RunPendingWork();
    std::vector<short> frames(2 * 4400, 99);
    const std::int64_t total = 4400 * 100;
    for (std::int64_t pos = 0; pos < total; pos += 4400) {
        engine.PushImportSamples(0, pos, frames.data(), 4400);
        engine.RunPendingWork();
    }
    engine.FinalizeWave(0, total, 0);
    engine.RunPendingWork();
    std::vector<float> left(kCycleFrames), right(kCycleFrames);
    std::int64_t pos = 0;
    std::int64_t played = 0;
    for (auto _ : state) {
        if (!engine.PullSamples(0, pos, kCycleFrames, left.data(), right.data())) engine.RunPendingWork();
        benchmark::DoNotOptimize(left.data());
        pos = (pos + kCycleFrames) % total;
        played += kCycleFrames;
        if (pos % 4400 < kCycleFrames) engine.RunPendingWork(); // the engine thread's share of the work
    }
    state.counters["xRealtime"] =
        benchmark::Counter(static_cast<double>(played) / 44100.0, benchmark::Counter::kIsRate);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StreamPlayback);

} // namespace
