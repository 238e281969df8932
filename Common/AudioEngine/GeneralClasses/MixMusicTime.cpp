#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"

#include <cmath>
#include <limits>

namespace {

// trunc() of a double into int64 without undefined behaviour on NaN or out-of-range values.
std::int64_t truncToInt64(double v) noexcept
{
    if (!(v == v)) return 0;
    constexpr double kMax = 9.2233720368547748e18; // 2^63
    if (v >= kMax) return std::numeric_limits<std::int64_t>::max();
    if (v <= -kMax) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

std::int64_t truncToInt64(float v) noexcept
{
    return truncToInt64(static_cast<double>(v));
}

// Largest multiple of g (g > 0) not above a.
std::int64_t floorToMultiple(std::int64_t a, std::int64_t g) noexcept
{
    std::int64_t q = a / g;
    if (a % g != 0 && a < 0) --q;
    return q * g;
}

// The swung position of a cell's midpoint, as a fraction of the cell: 0.5 (no swing) to 0.95. Swing
// forms the polynomial in double and rounds it once to float before scaling; un-swinging works in
// single precision throughout. The two differ by at most one float step, far below one unit of time.
float swingPoint(float amount) noexcept
{
    const double s = static_cast<double>(amount);
    return static_cast<float>(0.5 * s + 0.5 * s * s) * 0.45f + 0.5f;
}

float unSwingPoint(float amount) noexcept
{
    return (0.5f * amount + 0.5f * amount * amount) * 0.45f + 0.5f;
}

} // namespace

MixMusicTime MixMusicTime::Quantize(MixMusicTime grid) const noexcept
{
    std::int64_t g = grid.m_time;
    if (g == 0) return *this;
    if (g < 0) g = -g; // the multiples of -g are those of g
    const std::int64_t lower = floorToMultiple(m_time, g);
    const std::int64_t upper = lower + g;
    return (m_time - lower < upper - m_time) ? lower : upper;
}

MixSamplePos MixMusicTime::ConvertToSamPos(float bpm, float rate) const noexcept
{
    if (bpm == 0.0f) return 0;
    const double t = static_cast<double>(m_time);
    return truncToInt64(static_cast<double>(rate) * (t / static_cast<double>(engine::kMusicTimePerBeat) *
                                                     60.0 / static_cast<double>(bpm)));
}

MixMusicTime MixMusicTime::Swing(MixMusicTime grid, float amount) const noexcept
{
    const std::int64_t g = grid.m_time;
    if (g <= 0) return *this;
    const float p = swingPoint(amount);
    std::int64_t c0 = Quantize(g).m_time;
    if (c0 > m_time) c0 -= g;
    const float x = static_cast<float>(static_cast<double>(m_time - c0) / static_cast<double>(g));
    float y;
    if (x > 0.5f)
        y = p + (2.0f * (1.0f - p)) * (x - 0.5f);
    else
        y = 2.0f * p * x;
    return c0 + truncToInt64(y * static_cast<float>(g));
}

MixMusicTime MixMusicTime::UnSwing(MixMusicTime grid, float amount) const noexcept
{
    const std::int64_t g = grid.m_time;
    if (g <= 0) return *this;
    const float f = unSwingPoint(amount);
    const std::int64_t base = floorToMultiple(m_time, g);
    float c = static_cast<float>(m_time - base) / static_cast<float>(g);
    if (c > f)
        c = (c - f) / (2.0f * (1.0f - f)) + 0.5f;
    else
        c = c / (2.0f * f);
    return base + truncToInt64(c * static_cast<float>(g));
}

MixMusicTime MixMusicTime::QuantizeUpTriplet(MixMusicTime grid) const noexcept
{
    std::int64_t b = Quantize(engine::kMusicTimePerBeat).m_time;
    if (b > m_time) b -= engine::kMusicTimePerBeat;
    const std::int64_t inBeat = m_time - b;
    std::int64_t q = MixMusicTime(inBeat).Quantize(grid).m_time;
    if (q < inBeat) q += (grid.m_time < 0 ? -grid.m_time : grid.m_time);
    return b + q;
}

MixMusicTime MixSamplePos::ConvertToMusicTime(float bpm, float rate) const noexcept
{
    if (rate == 0.0f) return 0;
    const double p = static_cast<double>(m_pos);
    return truncToInt64(static_cast<double>(bpm) * (p / static_cast<double>(rate)) / 60.0 *
                        static_cast<double>(engine::kMusicTimePerBeat));
}

namespace engine {

MixMusicTime tickToMusicTime(std::int64_t tick) noexcept
{
    return truncToInt64(static_cast<double>(tick) / 960.0 * static_cast<double>(engine::kMusicTimePerBeat));
}

std::int64_t musicTimeToTick(MixMusicTime time) noexcept
{
    return truncToInt64(static_cast<double>(time.Get()) / static_cast<double>(engine::kMusicTimePerBeat) *
                        960.0);
}

} // namespace engine
