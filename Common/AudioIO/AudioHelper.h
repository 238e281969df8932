#pragma once

#include <cstddef>
#include <cstdint>

class GroupInfo;
class MidiChannel;

// The canonical 44-byte header of a 16-bit PCM WAV file, in file order. The fields hold host values;
// toBytes() lays them out little-endian as they appear on disk.
struct tWaveHeader
{
    char riffTag[4];
    std::uint32_t riffSize;
    char waveTag[4];
    char fmtTag[4];
    std::uint32_t fmtSize;
    std::uint16_t formatTag;
    std::uint16_t channels;
    std::uint32_t sampleRate;
    std::uint32_t bytesPerSecond;
    std::uint16_t bytesPerFrame;
    std::uint16_t bitsPerSample;
    char dataTag[4];
    std::uint32_t dataSize;

    static constexpr std::size_t kSize = 44;
    void toBytes(std::uint8_t (&out)[kSize]) const noexcept;
};
static_assert(sizeof(tWaveHeader) == tWaveHeader::kSize);

// WAV header construction and the level curves that map a fader's 0..1 position to gain and pitch.
class AudioHelper
{
public:
    static constexpr std::uint32_t kHeaderSampleRate = 44100;

    // Any thread. Sizes are computed in 32 bits, as stored in the file.
    static void constructWavHeader(tWaveHeader& header, std::uint16_t channels,
                                   std::uint32_t frames) noexcept;
    static void constructWavHeader(tWaveHeader& header, std::uint16_t channels, std::uint32_t frames,
                                   std::uint32_t sampleRate) noexcept;

    // (10^(x-1) - 0.1) / 0.9: 0 -> 0, 1 -> 1.
    static float convertSliderToVolume(float x) noexcept;
    // log10(0.9 v + 0.1) + 1, computed in double precision.
    static float convertVolumeToSlider(float v) noexcept;
    // 24 x - 12 semitones.
    static float convertSliderToPitch(float x) noexcept;
    static float convertPitchToSlider(float p) noexcept;

    // The gain of a file preview of a channel's sound: group volume x channel volume x velocity / 127,
    // at least 0.1, with a 3 dB boost. Either argument may be null. Defined with the live sound setup
    // (library engine_channel), which owns both classes. Main thread.
    static float getAvPlayerPreviewVolumeForChannel(const MidiChannel* channel, const GroupInfo* group);
};
