#pragma once
// The bytes of a 16-bit PCM WAV file of a sine tone, every channel alike. announcedFrames lets the header
// claim more (or fewer) frames than are written, as a cut-off file does.
#include <cmath>
#include <cstdint>
#include <string>

namespace dvtest {

inline std::string toneWavBytes(int rate, int channels, int frames, int announcedFrames = -1,
                                double amplitude = 12000.0, double hz = 440.0)
{
    const auto put16 = [](std::string& s, std::uint16_t v) {
        s += static_cast<char>(v & 0xff);
        s += static_cast<char>(v >> 8);
    };
    const auto put32 = [&](std::string& s, std::uint32_t v) {
        put16(s, static_cast<std::uint16_t>(v & 0xffff));
        put16(s, static_cast<std::uint16_t>(v >> 16));
    };
    if (announcedFrames < 0) announcedFrames = frames;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(announcedFrames * channels * 2);
    std::string s = "RIFF";
    put32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, static_cast<std::uint16_t>(channels));
    put32(s, static_cast<std::uint32_t>(rate));
    put32(s, static_cast<std::uint32_t>(rate * channels * 2));
    put16(s, static_cast<std::uint16_t>(channels * 2));
    put16(s, 16);
    s += "data";
    put32(s, dataBytes);
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c) put16(s, static_cast<std::uint16_t>(v));
    }
    return s;
}

} // namespace dvtest
