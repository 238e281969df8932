// Converting a 5-minute 48 kHz stereo song to 44.1 kHz 16-bit, block by block, as the music-library import
// does. Reports how many times faster than real time it runs (goal: over 100) and the peak resident size,
// which must not grow with the song's length.
#include "platform/media/AudioConverter.h"
#include "tests/support/EncodedTone.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kSeconds = 300;

void put32(std::ofstream& out, std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    out.write(b, 4);
}
void put16(std::ofstream& out, std::uint16_t v)
{
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

std::string writeSong()
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("drumvale-bench-song-" + std::to_string(::getpid()) + ".wav"))
                                 .string();
    std::ofstream out(path, std::ios::binary);
    const std::uint32_t dataBytes = kRate * kSeconds * 4;
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, 2);
    put32(out, kRate);
    put32(out, kRate * 4);
    put16(out, 4);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    std::vector<std::int16_t> second(static_cast<std::size_t>(kRate) * 2);
    for (int i = 0; i < kRate; ++i)
        second[2 * i] = second[2 * i + 1] =
            static_cast<std::int16_t>(9000.0 * std::sin(2 * M_PI * 440.0 * i / kRate));
    for (int s = 0; s < kSeconds; ++s)
        out.write(reinterpret_cast<const char*>(second.data()),
                  static_cast<std::streamsize>(second.size() * 2));
    return path;
}

// Converts the whole song block by block; the frames converted (0 when it does not open).
std::uint64_t convertWhole(const std::string& path)
{
    media::AudioConverter converter;
    if (!converter.open(path)) return 0;
    std::vector<std::int16_t> block;
    while (converter.readBlock(block) == media::AudioConverter::Status::Block)
        benchmark::DoNotOptimize(block.data());
    return converter.framesConverted();
}

void BM_SongImport5Minutes48k(benchmark::State& state)
{
    const std::string path = writeSong();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        frames = convertWhole(path);
        if (frames == 0) {
            state.SkipWithError("cannot open the song");
            break;
        }
    }
    std::filesystem::remove(path);
    state.counters["xRealTime"] = benchmark::Counter(
        static_cast<double>(kSeconds) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames"] = static_cast<double>(frames);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakRssMB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_SongImport5Minutes48k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same from a compressed (FLAC) song of 1 and of 5 minutes: the peak resident size of the 5-minute run
// (which comes second) stays that of the 1-minute run.
void BM_SongImportCompressed48k(benchmark::State& state)
{
    const int minutes = static_cast<int>(state.range(0));
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("drumvale-bench-song-" + std::to_string(::getpid()) + ".flac"))
                                 .string();
    const std::string error =
        dvtest::writeEncodedTone(path, "flac", kRate, 2, std::int64_t{kRate} * 60 * minutes);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        if (convertWhole(path) == 0) {
            state.SkipWithError("cannot open the song");
            break;
        }
    }
    std::filesystem::remove(path);
    state.counters["xRealTime"] = benchmark::Counter(60.0 * minutes * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakRssMB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_SongImportCompressed48k)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
