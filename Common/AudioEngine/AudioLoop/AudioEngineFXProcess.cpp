// The two insert-effect slots and the output limiter of the voice engine over each buffer (render thread).
// Everything per frame is integer arithmetic except the reverb, which converts to float per buffer.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"

#include "Common/AudioEngine/AudioLoop/EffectKernels.h"
#include "Common/AudioEngine/AudioLoop/VoiceKernels.h"

#include "Common/AudioEngine/GeneralClasses/FixedPoint.h"
#include "dsp/GaloisReverb.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using enum engine::FadeState;
using fixed::kCrossfadeStep;
using fixed::kHalf32;
using fixed::kQ31Max;
using fixed::kWetScale;
using fixed::q31;
using fixed::round32;
using fixed::sat32;

// One frame of a ramp that subtracts delta each frame and stops on end: effects run whole buffers while
// their control ticks come with the voices', so a ramp may run past one control period before the next
// tick sets a new one.
inline std::int32_t rampTowards(std::int32_t value, std::int32_t delta, std::int32_t end) noexcept
{
    const std::int64_t next = std::int64_t{value} - delta;
    if (delta > 0) return static_cast<std::int32_t>(std::max<std::int64_t>(next, end));
    if (delta < 0) return static_cast<std::int32_t>(std::min<std::int64_t>(next, end));
    return value;
}

// rampTowards applied n times.
inline std::int32_t rampTowards(std::int32_t value, std::int32_t delta, std::int32_t end, int n) noexcept
{
    const std::int64_t next = std::int64_t{value} - std::int64_t{delta} * n;
    if (delta > 0 && n > 0) return static_cast<std::int32_t>(std::max<std::int64_t>(next, end));
    if (delta < 0 && n > 0) return static_cast<std::int32_t>(std::min<std::int64_t>(next, end));
    return value;
}

// The frames of the line an effect reads: all it can hear of the past. 0 for the effects without a line.
inline std::uint32_t lineSpan(std::int32_t fx) noexcept
{
    switch (fx) {
    case Audio::kFXDelay:
        return engine::kDelayLineFrames;
    case Audio::kFXChorus:
        return engine::kChorusLineFrames;
    case Audio::kFXFlanger:
        return engine::kFlangerLineFrames;
    default:
        return 0;
    }
}

template <typename Frames> inline bool isSilent(const Frames& frames, int n) noexcept
{
    std::int32_t any = 0;
    for (int i = 0; i < n; ++i) any |= frames[static_cast<std::size_t>(i)];
    return any == 0;
}

} // namespace

bool AudioEngine::runEffect(unsigned si, int n) noexcept
{
    FXSlot& s = m_slots[si];
    const auto& inL = m_bus[si == 0 ? kFx1L : kFx2L];
    const auto& inR = m_bus[si == 0 ? kFx1R : kFx2R];
    auto& out = m_fxOut;

    // A line effect whose line holds only zeros over all it reads, fed silence, gives silence and writes
    // zeros: only its position and its ramps move on, as the frames below would move them.
    const std::uint32_t span = lineSpan(s.fx);
    const bool silentIn = span != 0 && isSilent(inL, n) && isSilent(inR, n);
    if (silentIn && s.silentLineFrames >= span) {
        for (int side = 0; side < 2; ++side) std::fill(out[side].begin(), out[side].begin() + n, 0);
        if (s.fx == Audio::kFXDelay) {
            s.crossfadePos = static_cast<std::int32_t>(std::min<std::int64_t>(
                std::int64_t{s.crossfadePos} + std::int64_t{s.crossfadeStep} * n, INT32_MAX));
        } else {
            for (int side = 0; side < 2; ++side)
                s.modDelay[side] = rampTowards(s.modDelay[side], s.modDelta[side], s.modEnd[side], n);
        }
        s.writeIndex = (s.writeIndex + static_cast<std::uint32_t>(n)) & (span - 1);
        return false;
    }

    s.lineCleared = false; // whatever runs below may write its line
    switch (s.fx) {
    case Audio::kFXDelay:
        s.writeIndex = runDelay(s, inL, inR, n);
        break;
    case Audio::kFXChorus: {
        effect_kernels::Sweep sweep[2];
        for (int side = 0; side < 2; ++side)
            sweep[side] = {s.modDelay[side], s.modDelta[side], s.modEnd[side]};
        s.writeIndex = effect_kernels::chorus(s.line, s.writeIndex, sweep, inL.data(), inR.data(),
                                              out[0].data(), out[1].data(), n);
        for (int side = 0; side < 2; ++side) s.modDelay[side] = sweep[side].delay;
        break;
    }
    case Audio::kFXFlanger:
        s.writeIndex = runFlanger(s, inL, inR, n);
        break;
    case Audio::kFXLofi:
        runLofi(s, inL, inR, n);
        break;
    case Audio::kFXLowPass:
    case Audio::kFXBandPass:
    case Audio::kFXHighPass:
        runFilter(s, inL, inR, n);
        break;
    case Audio::kFXReverb:
        runReverb(si, inL, inR, n);
        break;
    default:
        for (int side = 0; side < 2; ++side) std::fill(out[side].begin(), out[side].begin() + n, 0);
        break;
    }
    // Silence in and out wrote zeros into the line (each line effect writes its input plus a share of
    // what it read, and reads nothing but zeros when its output is zero).
    if (span != 0)
        s.silentLineFrames = silentIn && isSilent(out[0], n) && isSilent(out[1], n)
                                 ? std::min(s.silentLineFrames + static_cast<std::uint32_t>(n),
                                            static_cast<std::uint32_t>(engine::kDelayLineFrames))
                                 : 0;
    return true;
}

// Two taps, crossfaded while the delay time glides from one to the next.
std::uint32_t AudioEngine::runDelay(FXSlot& s, const BusFrames& inL, const BusFrames& inR, int n) noexcept
{
    auto& out = m_fxOut;
    std::int32_t* line = s.line; // interleaved: line[2 * frame + side]
    std::uint32_t w = s.writeIndex;
    constexpr std::uint32_t mask = engine::kDelayLineFrames - 1;
    if (s.delayCurrent == s.delayNext && s.delayCurrent >= n) {
        // Both taps read the same frame, so the crossfade adds nothing and the tap is the line's
        // value halved and doubled twice; no frame reads what this buffer writes. The same sums,
        // without the 128-bit product, frame after frame.
        effect_kernels::delayAtRest(line, w, static_cast<std::uint32_t>(s.delayCurrent), s.feedbackGain,
                                    inL.data(), inR.data(), out[0].data(), out[1].data(), n);
        s.crossfadePos = static_cast<std::int32_t>(std::min<std::int64_t>(
            std::int64_t{s.crossfadePos} + std::int64_t{s.crossfadeStep} * n, INT32_MAX));
        return (w + static_cast<std::uint32_t>(n)) & mask;
    }
    for (int i = 0; i < n; ++i) {
        const std::uint32_t r1 = (w - static_cast<std::uint32_t>(s.delayCurrent)) & mask;
        const std::uint32_t r2 = (w - static_cast<std::uint32_t>(s.delayNext)) & mask;
        for (int side = 0; side < 2; ++side) {
            const std::int64_t tap1 = line[2 * r1 + side];
            const std::int64_t tap2 = line[2 * r2 + side];
            const __int128 acc = (static_cast<__int128>(tap1 >> 1) << 32) + kHalf32 +
                                 fixed::mul128(s.crossfadePos, tap2 - tap1);
            const std::int64_t o = static_cast<std::int64_t>(acc >> 32) * 4;
            const std::int64_t input =
                side == 0 ? inL[static_cast<std::size_t>(i)] : inR[static_cast<std::size_t>(i)];
            line[2 * w + side] = sat32(input + round32(o * s.feedbackGain));
            out[side][static_cast<std::size_t>(i)] = sat32(o);
        }
        // Effects run whole buffers while their control ticks come with the voices', so more than
        // 1,323 frames may pass between two resets: the crossfade then holds at the new tap.
        s.crossfadePos = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::int64_t{s.crossfadePos} + s.crossfadeStep, INT32_MAX));
        w = (w + 1) & mask;
    }
    return w;
}

std::uint32_t AudioEngine::runFlanger(FXSlot& s, const BusFrames& inL, const BusFrames& inR, int n) noexcept
{
    auto& out = m_fxOut;
    std::int32_t* line = s.line; // interleaved: line[2 * frame + side]
    std::uint32_t w = s.writeIndex;
    constexpr std::uint32_t mask = engine::kFlangerLineFrames - 1;
    for (int i = 0; i < n; ++i) {
        std::int64_t h[2];
        for (int side = 0; side < 2; ++side) {
            s.modDelay[side] = rampTowards(s.modDelay[side], s.modDelta[side], s.modEnd[side]);
            const std::uint32_t d = static_cast<std::uint32_t>(s.modDelay[side]);
            const std::uint32_t k = d >> 18;
            const std::int64_t f = d & 0x3FFFF;
            const std::int64_t a = line[2 * ((w - k) & mask) + side];
            const std::int64_t b = line[2 * ((w - k - 1) & mask) + side];
            h[side] = (a * (std::int64_t{1} << 18) + (b - a) * f + (std::int64_t{1} << 18)) >> 19;
            out[side][static_cast<std::size_t>(i)] = sat32(2 * h[side]);
        }
        w = (w + 1) & mask;
        line[2 * w] = sat32(inL[static_cast<std::size_t>(i)] + h[0]);
        line[2 * w + 1] = sat32(inR[static_cast<std::size_t>(i)] + h[1]);
    }
    return w;
}

// Sample and hold at the reduced rate, each held value requantised to fewer bits.
void AudioEngine::runLofi(FXSlot& s, const BusFrames& inL, const BusFrames& inR, int n) noexcept
{
    auto& out = m_fxOut;
    for (int i = 0; i < n; ++i) {
        for (int side = 0; side < 2; ++side) {
            std::int64_t phase = std::int64_t{s.lofiPhase[side]} - s.lofiStep;
            if (phase < 0) {
                phase += kQ31Max;
                const std::int64_t input =
                    side == 0 ? inL[static_cast<std::size_t>(i)] : inR[static_cast<std::size_t>(i)];
                const std::int64_t q = (std::int64_t{s.lofiQ} * input) / (std::int64_t{1} << 32);
                s.lofiHeld[side] = static_cast<std::int32_t>(static_cast<std::uint32_t>(q) *
                                                             static_cast<std::uint32_t>(s.lofiM));
            }
            s.lofiPhase[side] = static_cast<std::int32_t>(phase);
            out[side][static_cast<std::size_t>(i)] = s.lofiHeld[side];
        }
    }
}

// The state-variable filter; the slot's type picks which of its outputs is heard.
void AudioEngine::runFilter(FXSlot& s, const BusFrames& inL, const BusFrames& inR, int n) noexcept
{
    auto& out = m_fxOut;
    const std::int64_t F = s.filterF, Q = s.filterQ;
    for (int i = 0; i < n; ++i) {
        for (int side = 0; side < 2; ++side) {
            const std::int64_t input =
                side == 0 ? inL[static_cast<std::size_t>(i)] : inR[static_cast<std::size_t>(i)];
            const std::int64_t damp = round32(Q * s.band[side]);
            const std::int64_t h =
                sat32((s.fx == Audio::kFXBandPass ? input : 2 * input) - s.low[side] - damp);
            // round(4 h F / 2^32), computed without overflowing 64 bits
            s.band[side] = sat32(s.band[side] + ((h * F + (std::int64_t{1} << 29)) >> 30));
            s.low[side] = sat32(s.low[side] + round32(F * s.band[side]));
            const std::int64_t o = s.fx == Audio::kFXLowPass    ? s.low[side]
                                   : s.fx == Audio::kFXHighPass ? h
                                                                : s.band[side];
            out[side][static_cast<std::size_t>(i)] = static_cast<std::int32_t>(o);
        }
    }
}

// The reverb works in float: the bus is converted per buffer on the way in and out.
void AudioEngine::runReverb(unsigned slot, const BusFrames& inL, const BusFrames& inR, int n) noexcept
{
    auto& out = m_fxOut;
    constexpr float kToFloat = 1.0f / 16777216.0f;
    for (int i = 0; i < n; ++i) {
        m_reverbIn[0][static_cast<std::size_t>(i)] =
            static_cast<float>(inL[static_cast<std::size_t>(i)]) * kToFloat;
        m_reverbIn[1][static_cast<std::size_t>(i)] =
            static_cast<float>(inR[static_cast<std::size_t>(i)]) * kToFloat;
    }
    const float* ins[2] = {m_reverbIn[0].data(), m_reverbIn[1].data()};
    float* outs[2] = {m_reverbOut[0].data(), m_reverbOut[1].data()};
    m_reverb[slot]->processAudio(ins, outs, static_cast<unsigned>(n), nullptr, 0);
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < n; ++i) {
            const double v = static_cast<double>(m_reverbOut[side][static_cast<std::size_t>(i)]) * 16777216.0;
            out[side][static_cast<std::size_t>(i)] =
                std::isfinite(v) ? sat32(static_cast<std::int64_t>(v)) : 0;
        }
}

void AudioEngine::processEffects(int n) noexcept
{
    auto& dryL = m_bus[kDryL];
    auto& dryR = m_bus[kDryR];
    for (unsigned si = 0; si < 2; ++si) {
        FXSlot& s = m_slots[si];
        auto step = [&s]() { s.wet = rampTowards(s.wet, s.wetDelta, s.wetEnd); };
        if (s.fx != Audio::kFXReverb) step();
        if (!s.active) continue;
        const bool sounded = runEffect(si, n);
        if (s.wetDelta == 0) {
            if (!sounded) continue; // adds round32(0) = 0
            // No ramp: every frame of the buffer takes the same wet gain, as a voice's held gains do.
            voice_kernels::mixHeld(dryL.data(), dryR.data(), m_fxOut[0].data(), m_fxOut[1].data(), s.wet,
                                   s.wet, n);
            continue;
        }
        for (int i = 0; i < n; ++i) {
            step();
            const auto ui = static_cast<std::size_t>(i);
            fixed::busAdd(dryL[ui], round32(std::int64_t{m_fxOut[0][ui]} * s.wet));
            fixed::busAdd(dryR[ui], round32(std::int64_t{m_fxOut[1][ui]} * s.wet));
        }
    }
}

void AudioEngine::processLimiter(tStereo16bit* output, int n) noexcept
{
    const std::int64_t r =
        static_cast<std::int64_t>(10.0 / static_cast<double>(m_fSampleRate) * 4294967296.0);
    constexpr float kFullScale = 32767.0f * 549755813888.0f; // 32,767 x 2^39
    auto limit = [r](std::int32_t bus, std::int32_t& g) -> std::int16_t {
        std::int64_t y = round32(((std::int64_t{kQ31Max} - g) / 128) * std::int64_t{bus});
        g = static_cast<std::int32_t>(g - round32(std::int64_t{g} * r));
        if (y >= 32768) {
            g = static_cast<std::int32_t>(kQ31Max -
                                          static_cast<std::int64_t>(kFullScale / static_cast<float>(bus)));
            y = 32767;
        } else if (y < -32767) {
            g = static_cast<std::int32_t>(static_cast<std::int64_t>(kFullScale / static_cast<float>(bus)) +
                                          kQ31Max);
            y = -32767;
        }
        return static_cast<std::int16_t>(y);
    };
    // Each side on its own. Once the gain reduction is too small for its decay to round to anything, it
    // holds, and frames go through one constant factor until one of them overshoots again.
    auto side = [&](const std::int32_t* bus, std::int16_t tStereo16bit::*to, std::int32_t& g) {
        for (int i = 0; i < n;) {
            if (round32(std::int64_t{g} * r) == 0) {
                const std::int64_t factor = (std::int64_t{kQ31Max} - g) / 128;
                i = effect_kernels::limiterHeld(bus, output, to == &tStereo16bit::right, factor, i, n);
                if (i == n) break;
            }
            output[i].*to = limit(bus[i], g);
            ++i;
        }
    };
    side(m_bus[kDryL].data(), &tStereo16bit::left, m_iLimiterLeft);
    side(m_bus[kDryR].data(), &tStereo16bit::right, m_iLimiterRight);
    m_aPublishedLimiter[0].store(m_iLimiterLeft, std::memory_order_relaxed);
    m_aPublishedLimiter[1].store(m_iLimiterRight, std::memory_order_relaxed);
}
