/*
 * Fills in and serialises the header of 16-bit PCM WAV files, and converts slider positions to
 * volume and pitch and back. constructWavHeader sets the fields as host values, and toBytes then
 * turns them into the bytes to be written.
 */
#include "Common/AudioIO/AudioHelper.h"

#include <cmath>
#include <cstring>

namespace {

// Shifting puts the low byte first whatever the host's byte order: 44100, which is 0xAC44, becomes
// 44 AC 00 00.
void put32(std::uint8_t* p, std::uint32_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

void put16(std::uint8_t* p, std::uint16_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

} // namespace

// The offsets are fixed by the format, with samples following at byte 44.
void tWaveHeader::toBytes(std::uint8_t (&out)[kSize]) const noexcept
{
    std::memcpy(out + 0, riffTag, 4);
    put32(out + 4, riffSize);
    std::memcpy(out + 8, waveTag, 4);
    std::memcpy(out + 12, fmtTag, 4);
    put32(out + 16, fmtSize);
    put16(out + 20, formatTag);
    put16(out + 22, channels);
    put32(out + 24, sampleRate);
    put32(out + 28, bytesPerSecond);
    put16(out + 32, bytesPerFrame);
    put16(out + 34, bitsPerSample);
    std::memcpy(out + 36, dataTag, 4);
    put32(out + 40, dataSize);
}

void AudioHelper::constructWavHeader(tWaveHeader& header, std::uint16_t channels,
                                     std::uint32_t frames) noexcept
{
    constructWavHeader(header, channels, frames, kHeaderSampleRate);
}

void AudioHelper::constructWavHeader(tWaveHeader& header, std::uint16_t channels, std::uint32_t frames,
                                     std::uint32_t sampleRate) noexcept
{
    // For 1000 stereo frames at 44100 Hz: 4 bytes a frame, dataSize 4000, riffSize 4036 (it leaves
    // out the first 8 bytes) and 176400 bytes per second.
    const std::uint32_t bytesPerFrame = static_cast<std::uint32_t>(channels) * 2u;
    const std::uint32_t dataSize = frames * bytesPerFrame; // wraps like the 32-bit field it fills
    std::memcpy(header.riffTag, "RIFF", 4);
    header.riffSize = 36u + dataSize;
    std::memcpy(header.waveTag, "WAVE", 4);
    std::memcpy(header.fmtTag, "fmt ", 4);
    header.fmtSize = 16;
    header.formatTag = 1;
    header.channels = channels;
    header.sampleRate = sampleRate;
    header.bytesPerSecond = sampleRate * bytesPerFrame;
    header.bytesPerFrame = static_cast<std::uint16_t>(bytesPerFrame);
    header.bitsPerSample = 16;
    std::memcpy(header.dataTag, "data", 4);
    header.dataSize = dataSize;
}

// The middle of the slider, 0.5, gives (0.316 - 0.1) * 1.111, about 0.24.
float AudioHelper::convertSliderToVolume(float x) noexcept
{
    return (std::pow(10.0f, (20.0f * x - 20.0f) / 20.0f) - 0.1f) * 1.1111112f;
}

float AudioHelper::convertVolumeToSlider(float v) noexcept
{
    return static_cast<float>(std::log10(0.9 * static_cast<double>(v) + 0.1) + 1.0);
}

// 0.5 gives 0, no shift; the ends give -12 and +12.
float AudioHelper::convertSliderToPitch(float x) noexcept
{
    return 24.0f * x - 12.0f;
}

float AudioHelper::convertPitchToSlider(float p) noexcept
{
    return (p + 12.0f) / 24.0f;
}
