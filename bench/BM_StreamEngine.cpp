// Disk streaming of recorded audio: how many stereo streams the engine can play back and capture at once
// compared with real time (44,100 frames per second each).
#include "BenchCounters.h"
#include "Common/AudioIO/StreamEngine.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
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

// A 16-bit stereo WAV file of `frames` frames of a ramp (so no two blocks are alike).
bool writeWave(const std::string& path, std::uint32_t frames, int seed)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    auto u32 = [f](std::uint32_t v) {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [f](unsigned v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    const std::uint32_t bytes = frames * 4;
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    std::vector<std::int16_t> pcm(2 * 4096);
    for (std::uint32_t at = 0; at < frames; at += 4096) {
        const std::uint32_t n = std::min<std::uint32_t>(4096, frames - at);
        for (std::uint32_t i = 0; i < 2 * n; ++i)
            pcm[i] = static_cast<std::int16_t>((at * 2 + i) * static_cast<std::uint32_t>(seed + 3));
        std::fwrite(pcm.data(), 2, 2 * n, f);
    }
    return std::fclose(f) == 0;
}

// Recorded-audio playback as a full project has it: `streams` waves opened from files, each pulled 256
// frames per render cycle. The files together hold far more than the engine's buffers, so blocks are
// read from the files again and again. The engine's file work runs on this thread when a cycle crosses
// a block (or a pull finds its block missing), so the CPU time counts both sides. corePercent is the
// share of one core the streams take in real time; misses counts pulls that had to wait for a read;
// plainRatio compares with reading the same frames straight from the files.
void BM_StreamFiles(benchmark::State& state)
{
    const int streams = static_cast<int>(state.range(0));
    constexpr std::uint32_t kFileFrames = 44100 * 10;
    const std::string folder = benchFolder();
    std::vector<std::string> paths;
    for (int s = 0; s < streams; ++s) {
        paths.push_back(folder + "/stream" + std::to_string(s) + ".wav");
        if (!writeWave(paths.back(), kFileFrames, s)) {
            state.SkipWithError("could not write the stream files");
            return;
        }
    }
    StreamEngine engine;
    engine.Initialize(200, folder, false);
    for (int s = 0; s < streams; ++s) {
        engine.AddStreamingFileAbs(paths[static_cast<std::size_t>(s)], static_cast<unsigned>(s));
        engine.PrimeStream(static_cast<unsigned>(s), 0);
    }
    engine.RunPendingWork();
    std::vector<float> left(kCycleFrames), right(kCycleFrames);
    long long pos = 0;
    std::int64_t misses = 0;
    std::int64_t cycles = 0;
    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        for (int s = 0; s < streams; ++s) {
            if (!engine.PullSamples(static_cast<unsigned>(s), pos, kCycleFrames, left.data(), right.data())) {
                ++misses;
                engine.RunPendingWork();
                engine.PullSamples(static_cast<unsigned>(s), pos, kCycleFrames, left.data(), right.data());
            }
            benchmark::DoNotOptimize(left.data());
            benchmark::DoNotOptimize(right.data());
        }
        const long long next = (pos + kCycleFrames) % (kFileFrames - kCycleFrames);
        if (next / 4400 != pos / 4400 || next < pos) engine.RunPendingWork();
        pos = next;
        ++cycles;
    });
    dvbench::setRealtimeCounters(state, cpu, static_cast<double>(cycles) * kCycleFrames / 44100.0);
    state.counters["misses"] = static_cast<double>(misses);

    // The plain reference: the same cycles read straight from the open files with stdio and converted
    // to float, no blocks, no cache and no engine.
    std::vector<std::FILE*> files;
    for (const std::string& path : paths) files.push_back(std::fopen(path.c_str(), "rb"));
    std::vector<std::int16_t> pcm(2 * kCycleFrames);
    long long plainPos = 0;
    const double plainCpu = dvbench::referenceCpuSeconds(cycles, [&] {
        for (std::FILE* f : files) {
            if (f == nullptr) continue;
            std::fseek(f, 44 + plainPos * 4, SEEK_SET);
            const std::size_t got = std::fread(pcm.data(), 4, kCycleFrames, f);
            for (std::size_t i = 0; i < got; ++i) {
                left[i] = static_cast<float>(pcm[2 * i]) / 32768.0f;
                right[i] = static_cast<float>(pcm[2 * i + 1]) / 32768.0f;
            }
            benchmark::DoNotOptimize(left.data());
            benchmark::DoNotOptimize(right.data());
        }
        plainPos = (plainPos + kCycleFrames) % (kFileFrames - kCycleFrames);
    });
    for (std::FILE* f : files)
        if (f != nullptr) std::fclose(f);
    if (plainCpu > 0.0) state.counters["plainRatio"] = cpu / plainCpu;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StreamFiles)->ArgName("streams")->Arg(16);

} // namespace
