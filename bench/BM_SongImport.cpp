// Converting a 5-minute 48 kHz stereo song to 44.1 kHz 16-bit, block by block, as the music-library import
// does. Reports how many times faster than real time it runs (goal: over 100) and the peak resident size,
// which must not grow with the song's length.
#include "platform/media/AudioConverter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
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
    const std::string path = (std::filesystem::temp_directory_path() / "drumvale-bench-song.wav").string();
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

void BM_SongImport5Minutes48k(benchmark::State& state)
{
    const std::string path = writeSong();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        media::AudioConverter converter;
        if (!converter.open(path)) {
            state.SkipWithError("cannot open the song");
            break;
        }
        std::vector<std::int16_t> block;
        while (converter.readBlock(block) == media::AudioConverter::Status::Block)
            benchmark::DoNotOptimize(block.data());
        frames = converter.framesConverted();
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

} // namespace
