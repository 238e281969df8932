// The waveform's busiest work: one 2,048-column frame of a one-hour song answered from its cache file
// (zoomed out) and from its WAV file (zoomed in), goal under 2 ms a frame; and the reduced copies built
// while a four-hour song imports, goal over 200 times real time.
#include "Common/Core/Waveform/CacheDataProvider.h"
#include "Common/Core/Waveform/CacheStorage.h"
#include "Common/Core/Waveform/FileDataProvider.h"
#include "Common/Core/Waveform/ITunesLoadDataProvider.h"
#include "Common/Core/Waveform/WaveformData.h"
#include "bench/BenchCounters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kHourFrames = kRate * 3600;
constexpr int kColumns = 2048;

std::string benchPath(const char* name)
{
    return (std::filesystem::temp_directory_path() /
            ("drumvale-bench-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

void put32(std::ofstream& out, std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    out.write(b, 4);
}

// An hour of stereo 16-bit audio: the header, then a sparse file of silence that costs no disk.
std::string writeHourWav()
{
    const std::string path = benchPath("hour.wav");
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(kHourFrames) * 4;
    {
        std::ofstream out(path, std::ios::binary);
        out.write("RIFF", 4);
        put32(out, 36 + dataBytes);
        out.write("WAVEfmt ", 8);
        put32(out, 16);
        out.write("\x01\x00\x02\x00", 4);
        put32(out, kRate);
        put32(out, kRate * 4);
        out.write("\x04\x00\x10\x00", 4);
        out.write("data", 4);
        put32(out, dataBytes);
    }
    std::filesystem::resize_file(path, 44 + std::uintmax_t{dataBytes});
    return path;
}

// The hour's cache file, one point per step.
std::string writeHourCache()
{
    const std::string path = benchPath("hour.wcd");
    int points = 0;
    CacheDataProvider::approximationStep(kHourFrames, &points);
    std::vector<std::int16_t> minima(static_cast<std::size_t>(points)), maxima(minima.size());
    for (std::size_t i = 0; i < minima.size(); ++i) {
        maxima[i] = static_cast<std::int16_t>(20000 * std::fabs(std::sin(static_cast<double>(i) * 0.001)));
        minima[i] = static_cast<std::int16_t>(-maxima[i]);
    }
    CacheStorage::saveData(path, minima.data(), maxima.data(), kHourFrames, points);
    return path;
}

void frameOfHourSong(benchmark::State& state, bool zoomedIn)
{
    const std::string wav = writeHourWav(), wcd = writeHourCache();
    CacheDataProvider cache;
    if (!cache.loadFromCache(wcd)) {
        state.SkipWithError("cache file not loaded");
        return;
    }
    FileDataProvider source(&cache, wav);
    WaveformData model(kColumns, 100);
    model.setData(&source);
    if (zoomedIn) {
        // Past the copy's resolution (about 190 frames a column), in the middle of the song.
        model.scaleTo(cache.getScaledPointsCount() * 4, kColumns / 2);
        model.setOffset(model.getScaledPointsCount() / 2);
    }
    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        model.renderCurrentView();
        benchmark::DoNotOptimize(model.getViewBuffer());
    });
    state.counters["msPerFrame"] = 1000.0 * cpu / static_cast<double>(state.iterations());
    std::filesystem::remove(wav);
    std::filesystem::remove(wcd);
}

void BM_WaveformFrameFromCache(benchmark::State& state)
{
    frameOfHourSong(state, false);
}
BENCHMARK(BM_WaveformFrameFromCache)->Unit(benchmark::kMillisecond);

void BM_WaveformFrameZoomedInFromWav(benchmark::State& state)
{
    frameOfHourSong(state, true);
}
BENCHMARK(BM_WaveformFrameZoomedInFromWav)->Unit(benchmark::kMillisecond);

// A four-hour stereo song in the importer's blocks through the import-progress source and the copy.
void BM_WaveformAppendFourHourImport(benchmark::State& state)
{
    constexpr int kBlock = 8192;
    constexpr std::int64_t kFrames = std::int64_t{kRate} * 3600 * 4;
    std::vector<std::int16_t> block(static_cast<std::size_t>(kBlock) * 2);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::int16_t>(16000 * std::sin(static_cast<double>(i / 2) * 0.02));
    const double cpu = dvbench::timedCpuSeconds(state, [&] {
        CacheDataProvider cache(static_cast<int>(kFrames));
        ITunesLoadDataProvider source(&cache, kColumns, static_cast<int>(kFrames), kRate);
        for (std::int64_t f = 0; f < kFrames; f += kBlock)
            source.appendData(block.data(), std::int64_t{kBlock} * 4, 2);
        benchmark::DoNotOptimize(cache.minima());
    });
    dvbench::setRealtimeCounters(state, cpu, 4.0 * 3600 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WaveformAppendFourHourImport)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
