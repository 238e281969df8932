// Feeds arbitrary bytes to the WAV chunk walker and the WAV reader: neither may crash, read out of
// bounds or report more frames than the bytes present.
#include "Common/AudioIO/CWaveFile.h"
#include "Common/AudioIO/WaveParser.h"
#include "fuzz/InputFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const dvfuzz::InputFile file("fuzz-wav");
    const std::string path = file.write(data, size);
    if (path.empty()) return 0;

    WaveParser parser;
    if (parser.openWavFile(path)) {
        if (parser.dataBytesPresent() > size) std::abort();
        if (static_cast<std::uint64_t>(parser.m_frameCount) * 2 > parser.dataBytesPresent())
            std::abort(); // a 16-bit frame takes at least two bytes
    }

    CWaveFile wave;
    if (wave.OpenLoadFile(path)) {
        const unsigned channels = wave.GetNumChannels();
        if (channels < 1 || channels > 2) std::abort();
        if (wave.GetNumSamples() < 0 || static_cast<std::uint64_t>(wave.GetNumSamples()) > size) std::abort();
        std::vector<short> buffer(2 * 1024);
        for (int reads = 0; reads < 64; ++reads) {
            const MixSamplePos got = wave.PullSamples(buffer.data(), 1024);
            if (got < 0 || got > 1024) std::abort();
            if (got == 0) break;
        }
        wave.SetSamplePos(wave.GetNumSamples() / 2);
        wave.PullSamples(buffer.data(), 1024);
    }
    return 0;
}
