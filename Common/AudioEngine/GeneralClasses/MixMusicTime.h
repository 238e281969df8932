#pragma once

#include "Common/AudioEngine/GeneralClasses/EngineLimits.h"

#include <cstdint>

class MixSamplePos;

// Musical time: signed 64-bit count of 1/4096 beat. 0 is the start of the song timeline; negative values
// lie before it (the count-in). A plain value, copied freely between threads; every operation is pure
// arithmetic and safe on the render thread.
class MixMusicTime
{
public:
    constexpr MixMusicTime() noexcept = default;
    constexpr MixMusicTime(std::int64_t units) noexcept : m_time(units) {}
    constexpr operator std::int64_t() const noexcept { return m_time; }
    constexpr std::int64_t Get() const noexcept { return m_time; }

    // Nearest multiple of the grid; a value exactly halfway goes up (toward +infinity). Grid 0 returns
    // the value unchanged. Any thread.
    MixMusicTime Quantize(MixMusicTime grid) const noexcept;
    // Frames that this span lasts at the tempo and rate (double precision, truncated toward zero).
    MixSamplePos ConvertToSamPos(float bpm, float rate) const noexcept;
    // Moves the time inside its grid cell: the first half of the cell is stretched onto [0, p], the
    // second half squeezed onto [p, 1], p = 0.5 for amount 0 and 0.95 for amount 1. Single precision.
    MixMusicTime Swing(MixMusicTime grid, float amount) const noexcept;
    // Maps a played (swung) time back onto the straight grid; used when recording live notes.
    MixMusicTime UnSwing(MixMusicTime grid, float amount) const noexcept;
    // Smallest time at or after this one on a grid that restarts at every beat, so grids that do not
    // divide a beat (triplets) stay anchored to the beat.
    MixMusicTime QuantizeUpTriplet(MixMusicTime grid) const noexcept;

private:
    std::int64_t m_time = 0;
};

// Sample position: signed 64-bit count of frames at the engine rate.
class MixSamplePos
{
public:
    constexpr MixSamplePos() noexcept = default;
    constexpr MixSamplePos(std::int64_t frames) noexcept : m_pos(frames) {}
    constexpr operator std::int64_t() const noexcept { return m_pos; }
    constexpr std::int64_t Get() const noexcept { return m_pos; }

    // Music time that this span of frames lasts at the tempo and rate (double precision, truncated).
    MixMusicTime ConvertToMusicTime(float bpm, float rate) const noexcept;

private:
    std::int64_t m_pos = 0;
};

namespace engine {

// Pattern ticks (960 per beat) to music time and back, truncated toward zero.
MixMusicTime tickToMusicTime(std::int64_t tick) noexcept;
std::int64_t musicTimeToTick(MixMusicTime time) noexcept;
constexpr MixMusicTime barsToMusicTime(std::int64_t bars) noexcept
{
    return bars * kMusicTimePerBar;
}
constexpr std::int64_t barsToTicks(std::int64_t bars) noexcept
{
    return bars * kTicksPerBar;
}

} // namespace engine
