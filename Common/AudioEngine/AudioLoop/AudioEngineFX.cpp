// The two insert-effect slots and the output limiter of the voice engine. Everything per frame is integer
// arithmetic except the reverb, which converts to float per buffer.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"

#include "Common/AudioEngine/AudioLoop/EffectKernels.h"
#include "Common/AudioEngine/AudioLoop/VoiceKernels.h"

#include "Common/AudioEngine/GeneralClasses/FixedPoint.h"
#include "dsp/GaloisReverb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using enum engine::FadeState;
using fixed::kCrossfadeStep;
using fixed::kHalf32;
using fixed::kQ31Max;
using fixed::kWetScale;
using fixed::q31;
using fixed::round32;
using fixed::sat32;
constexpr float kFlangerMinTime = 0.00010045747f; // shortest flanger delay, seconds

// The chorus amplitude for depth d frames, keeping the sign the amplitude carries (the sweep's half).
inline std::int32_t chorusAmplitude(std::int32_t current, double d) noexcept
{
    const auto a = static_cast<std::int32_t>(d * 1048576.0);
    return current < 0 ? -a : a;
}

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

inline bool waitsForRefill(std::int32_t fadeState) noexcept
{
    return fadeState >= kFadeWait;
}

} // namespace

void AudioEngine::initEffects()
{
    for (int s = 0; s < 2; ++s) {
        m_reverb[s].reset(new KV::DSP::GaloisReverb(true));
        KV::DSP::GaloisReverb& r = *m_reverb[s];
        r.onInit();
        r.onSetSampleRate(44100.0f, 128);
        using R = KV::DSP::GaloisReverb;
        r.setParameter(R::ParamDecay, 0.4f);
        r.setParameter(R::ParamSize, 0.1f);
        r.setParameter(R::ParamHfDamping, 0.5f);
        r.setParameter(R::ParamModulation, 0.4f);
        r.setParameter(R::ParamDiffusion, 0.9f);
        r.setParameter(R::ParamPredelay, 0.0f);
        r.setParameter(R::ParamHighCut, 0.0f);
        r.setParameter(R::ParamLowCut, 0.0f);
        r.setParameter(R::ParamMix, 1.0f); // the slot's wet gain does the mixing
    }
}

void AudioEngine::teardownEffects()
{
    for (auto& r : m_reverb) {
        if (r) r->onDeInit();
        r.reset();
    }
}

void AudioEngine::clearFxBuffers() noexcept
{
    for (auto& s : m_slots) {
        if (s.line != nullptr) std::memset(s.line, 0, sizeof(std::int32_t) * 2 * engine::kDelayLineFrames);
        s.silentLineFrames = s.line != nullptr ? engine::kDelayLineFrames : 0;
        s.band[0] = s.band[1] = s.low[0] = s.low[1] = 0;
    }
}

void AudioEngine::resetForMixdown() noexcept
{
    allSoundOff();
    clearFxBuffers();
    for (unsigned si = 0; si < 2; ++si) {
        FXSlot& s = m_slots[si];
        // A change or a stop on its way completes now, as a moment of silence would have let it.
        if (s.fadeState == kFadeOutForChange || s.fadeState == kFadeApplyThenIn) applySnapshot(si);
        if (s.fadeState == kFadeOutForStop || s.fadeState == kFadeStopped) s.active = false;
        s.fadeState = kFadeSteady;
        s.wet = s.active ? s.targetWet : 0;
        s.wetDelta = 0;
        // The free-running parts start where a fresh engine's would: the sweep at its start on its
        // first half, the lines written from their first frame, no crossfade between delay times.
        s.writeIndex = 0;
        s.modDelay[0] = s.modDelay[1] = 0;
        s.modDelta[0] = s.modDelta[1] = 0;
        s.lfoPhase = 0;
        s.lfoAmplitude = 0;
        s.lofiPhase[0] = 0;
        s.lofiPhase[1] = (1 << 30) - 1;
        s.lofiHeld[0] = s.lofiHeld[1] = 0;
        applyFXValueX(s.x, si);
        applyFXValueY(s.y, si);
        s.delayCurrent = s.delayNext = s.delayTarget;
        s.crossfadePos = 0;
        s.crossfadeStep = 0;
        recomputeFeedback(s);
        m_reverb[si]->restart();
    }
    for (GroupStream& g : m_groups)
        for (int k = 0; k < 6; ++k) {
            g.current[k] = g.target[k];
            g.delta[k] = 0;
        }
    m_iLimiterLeft = m_iLimiterRight = 0;
    for (auto& published : m_aPublishedLimiter) published.store(0, std::memory_order_relaxed);
    m_iControlCountdown = 0;
}

void AudioEngine::setBPM(float bpm) noexcept
{
    if (!(bpm > 0.0f)) return;
    m_fFramesPer32nd = m_fSampleRate * 7.5f / bpm;
    for (auto& s : m_slots) {
        const float t = std::min(s.delayMultiplier * m_fFramesPer32nd, 65536.0f);
        s.delayTarget = static_cast<std::int32_t>(t);
    }
}

void AudioEngine::recomputeFeedback(FXSlot& s) noexcept
{
    if (waitsForRefill(s.fadeState)) {
        s.feedbackGain = 0;
        return;
    }
    const float e = static_cast<float>(s.delayCurrent) * s.feedbackExponent;
    const double g = static_cast<double>(std::pow(1.12202f, e)) * 2147483647.0;
    s.feedbackGain = g >= 2147483647.0 ? kQ31Max : static_cast<std::int32_t>(std::max(0.0, g));
}

void AudioEngine::applyFX(unsigned slot, std::int32_t fx) noexcept
{
    if (!Audio::isValidFX(fx)) fx = Audio::kFXNone;
    // Each effect walks the line with its own span: what one wrote is not counted for another.
    if (m_slots[slot].fx != fx) m_slots[slot].silentLineFrames = 0;
    m_slots[slot].fx = fx;
}

void AudioEngine::applyFXValueX(float x, unsigned slot) noexcept
{
    x = std::clamp(x, 0.0f, 1.0f);
    FXSlot& s = m_slots[slot];
    s.x = x;
    const double rate = m_fSampleRate;
    switch (s.fx) {
    case Audio::kFXDelay: {
        const int n = static_cast<int>(x * 8.999f);
        s.delayMultiplier = n == 0 ? 1.0f : 2.0f * static_cast<float>(n);
        const float t = std::min(s.delayMultiplier * m_fFramesPer32nd, 65536.0f);
        s.delayTarget = static_cast<std::int32_t>(t);
        break;
    }
    case Audio::kFXChorus: {
        const double e = x * 0.878 * 8.0;
        const double hz = 0.06390149891376495 * std::exp2(e);
        s.lfoIncrement = static_cast<std::int32_t>(std::min(1323.0 / rate * hz * 4294967296.0, 1073741824.0));
        s.chorusDepthFactor = static_cast<float>(std::clamp(std::exp2(3.0 - e), 0.0625, 2.0));
        break;
    }
    case Audio::kFXFlanger: {
        const double v = 10.0 * x;
        const double p = v <= 5.5551 ? std::exp2(-v) * 256.0 : 11.0 - v;
        const double hz = 1.0 / (0.125 * p);
        s.lfoIncrement = static_cast<std::int32_t>(std::min(1323.0 / rate * hz * 4294967296.0, 1073741824.0));
        break;
    }
    case Audio::kFXLofi:
        s.lofiStep = q31(std::min(std::exp2(-8.791667 * x) * 44100.0 / rate, 1.0));
        break;
    case Audio::kFXLowPass:
    case Audio::kFXBandPass:
    case Audio::kFXHighPass: {
        const double a = 0.531 * x + 0.2;
        const double fc = 8.177419662475586 * std::pow(1.05946, 139.0 * a * (2.0 - a) - 12.0);
        s.filterF = q31(std::min(fc * 6.2831855 / rate, 1.0));
        break;
    }
    case Audio::kFXReverb: {
        using R = KV::DSP::GaloisReverb;
        R& r = *m_reverb[slot];
        r.setParameter(R::ParamDecay, 0.05f + 0.7f * x);
        r.setParameter(R::ParamSize, x);
        r.setParameter(R::ParamPredelay, 0.33f * x);
        break;
    }
    default:
        break;
    }
    if (s.fx == Audio::kFXChorus) {
        const double d = std::min(static_cast<double>(s.chorusBaseTime) * s.chorusDepthFactor * rate, 2047.0);
        s.lfoCentre = static_cast<std::int32_t>(d * 65536.0);
        s.lfoAmplitude = chorusAmplitude(s.lfoAmplitude, d);
    }
}

void AudioEngine::applyFXValueY(float y, unsigned slot) noexcept
{
    y = std::clamp(y, 0.0f, 1.0f);
    FXSlot& s = m_slots[slot];
    s.y = y;
    const double rate = m_fSampleRate;
    switch (s.fx) {
    case Audio::kFXDelay:
        s.feedbackExponent =
            std::pow(1.12202f, -((0.6f * y + 0.2f) * 53.0f - 25.0f)) * (-60.0f / static_cast<float>(rate));
        recomputeFeedback(s);
        break;
    case Audio::kFXChorus: {
        s.chorusBaseTime = y * y * 0.025f;
        const double d = std::min(static_cast<double>(s.chorusBaseTime) * s.chorusDepthFactor * rate, 2047.0);
        s.lfoCentre = static_cast<std::int32_t>(d * 65536.0);
        s.lfoAmplitude = chorusAmplitude(s.lfoAmplitude, d);
        break;
    }
    case Audio::kFXFlanger: {
        const double shape = (y + y * (0.33 * y - 0.33)) * 113.0 + 10.0;
        const double t = 0.12228796631097794 * std::pow(1.05946, -shape);
        const double m = (kFlangerMinTime - t) * 0.8;
        // Set outright (m is negative): unlike the chorus depth, this does not keep the sweep's half.
        s.lfoAmplitude = static_cast<std::int32_t>(rate * m * 262144.0);
        s.lfoCentre = static_cast<std::int32_t>(rate * (t + m / 2.0) * 131072.0);
        break;
    }
    case Audio::kFXLofi: {
        const double q = std::trunc(std::exp2(20.0 - 11.0 * y));
        s.lofiQ = static_cast<std::int32_t>(q);
        s.lofiM = static_cast<std::int32_t>(std::min(2.0 * (1.0 - y) + 0.23, 1.0) * 4294967296.0 / q);
        break;
    }
    case Audio::kFXLowPass:
    case Audio::kFXBandPass:
    case Audio::kFXHighPass: {
        const double a = 0.5 * y + 0.3;
        s.filterQ = q31(std::min(2.0 - 1.992 * a * (2.0 - a), 1.0));
        break;
    }
    case Audio::kFXReverb: {
        using R = KV::DSP::GaloisReverb;
        R& r = *m_reverb[slot];
        r.setParameter(R::ParamHfDamping, 1.0f - y);
        r.setParameter(R::ParamHighCut, 1.0f - y);
        r.setParameter(R::ParamLowCut, 1.0f - y);
        break;
    }
    default:
        break;
    }
}

void AudioEngine::perEffectWait(FXSlot& s) noexcept
{
    bool set = false;
    if (s.fx == Audio::kFXDelay) {
        const std::int32_t longest = std::max({s.delayCurrent, s.delayNext, s.delayTarget});
        if (longest >= engine::kControlTickFrames) {
            s.fadeState = kFadeWait + longest / engine::kControlTickFrames;
            set = true;
        }
    } else if (s.fx == Audio::kFXChorus) {
        s.fadeState = kFadeWait + 1; // the chorus line refills in one period
        set = true;
    } else if (s.fx == Audio::kFXFlanger) {
        s.fadeState = kFadeWait + 6; // the flanger line in six
        set = true;
    }
    if (set) {
        s.wet = 0;
        s.wetDelta = 0;
        s.feedbackGain = 0; // the line refills with fresh input only
    }
}

void AudioEngine::applyFXValueS(float sv, unsigned slot) noexcept
{
    sv = std::clamp(sv, 0.0f, 1.0f);
    FXSlot& s = m_slots[slot];
    m_fFXS[slot] = sv;
    s.s = sv;
    s.targetWet = static_cast<GainQ31>(static_cast<double>(sv) * kWetScale);
    if (sv == 0.0f || s.fx == Audio::kFXNone) {
        s.fadeState = kFadeOutForStop;
    } else if (!s.active) {
        s.active = true;
        s.wet = 0;
        s.wetDelta = 0;
        s.fadeState = kFadeIn;
        perEffectWait(s);
    } else if (s.fadeState == kFadeApplyThenIn || s.fadeState == kFadeIn) {
        perEffectWait(s);
    } else if (s.fadeState < kFadeIn) {
        s.fadeState = kFadeToLevel;
    }
    updateAllChannelVolumes();
}

void AudioEngine::applySnapshot(unsigned slot) noexcept
{
    FXSlot& s = m_slots[slot];
    const FXSnapshot snap = s.snapshot;
    applyFX(slot, snap.fx);
    applyFXValueX(snap.x, slot);
    applyFXValueY(snap.y, slot);
    applyFXValueS(snap.mix, slot);
    s.appliedGeneration.store(snap.generation, std::memory_order_release);
}

void AudioEngine::applyStopCurrentFX(unsigned slot) noexcept
{
    FXSlot& s = m_slots[slot];
    if (s.active)
        s.fadeState = kFadeOutForChange;
    else
        applySnapshot(slot);
}

void AudioEngine::processEffectsControlRate() noexcept
{
    for (unsigned si = 0; si < 2; ++si) {
        FXSlot& s = m_slots[si];
        switch (s.fadeState) {
        case kFadeOutForChange:
            s.wetEnd = 0; // fade out to silence
            s.wetDelta = fixed::rampDeltaSaturating(s.wet, s.wetEnd);
            s.fadeState = kFadeApplyThenIn;
            break;
        case kFadeApplyThenIn:
            applySnapshot(si);
            if (s.fadeState == kFadeApplyThenIn) {
                s.wetEnd = s.targetWet;
                s.wetDelta = fixed::rampDeltaSaturating(s.wet, s.wetEnd);
                s.fadeState = kFadeEnd;
            }
            break;
        case kFadeEnd:
            s.wet = s.targetWet;
            s.wetDelta = 0;
            s.fadeState = kFadeSteady;
            break;
        case kFadeOutForStop:
            s.wetEnd = 0; // fade out to silence
            s.wetDelta = fixed::rampDeltaSaturating(s.wet, s.wetEnd);
            s.fadeState = kFadeStopped;
            break;
        case kFadeStopped:
            s.active = false;
            s.wet = 0;
            s.wetDelta = 0;
            break;
        case kFadeToLevel:
        case kFadeIn:
            s.wetEnd = s.targetWet;
            s.wetDelta = fixed::rampDeltaSaturating(s.wet, s.wetEnd);
            s.fadeState = kFadeEnd;
            recomputeFeedback(s);
            break;
        case kFadeCountDown:
        case kFadeCountDown + 1:
            --s.fadeState;
            break;
        default:
            if (s.fadeState >= kFadeWait) --s.fadeState;
            break;
        }

        if (s.fx == Audio::kFXChorus || s.fx == Audio::kFXFlanger) {
            const std::int64_t phase = s.lfoPhase;
            std::int64_t target[2];
            if (s.fx == Audio::kFXChorus) {
                const std::int64_t p =
                    round32((std::int64_t{1} << 60) - phase * phase) * std::int64_t{s.lfoAmplitude};
                const std::int64_t base = (std::int64_t{s.lfoCentre} << 32) + kHalf32;
                target[0] = ((base + p) >> 32) << 3;
                target[1] = ((base - p) >> 32) << 3;
            } else {
                const std::int64_t p = std::int64_t{s.lfoAmplitude} * phase;
                const std::int64_t base = (std::int64_t{s.lfoCentre} << 32) + kHalf32;
                target[0] = ((base + p) >> 32) << 1;
                target[1] = ((base - p) >> 32) << 1;
            }
            for (int side = 0; side < 2; ++side) {
                s.modDelta[side] = fixed::rampDeltaSaturating(s.modDelay[side], target[side]);
                s.modEnd[side] = static_cast<std::int32_t>(target[side]);
            }
            std::int64_t next = phase + s.lfoIncrement;
            if (next > (std::int64_t{1} << 30) - 1) {
                next -= std::int64_t{1} << 31;
                s.lfoAmplitude = -s.lfoAmplitude;
            }
            s.lfoPhase = static_cast<std::int32_t>(next);
        }

        if (s.delayCurrent != s.delayNext) {
            s.delayCurrent = s.delayNext;
            recomputeFeedback(s);
        }
        s.crossfadePos = 0;
        if (s.delayTarget != s.delayNext) {
            s.delayNext = s.delayTarget;
            s.crossfadeStep = kCrossfadeStep;
        } else {
            s.crossfadeStep = 0;
        }
        m_reverb[si]->processControlRate();
    }
}

bool AudioEngine::runEffect(unsigned si, int n) noexcept
{
    FXSlot& s = m_slots[si];
    const auto& inL = m_bus[si == 0 ? kFx1L : kFx2L];
    const auto& inR = m_bus[si == 0 ? kFx1R : kFx2R];
    auto& out = m_fxOut;
    std::int32_t* line = s.line; // interleaved: line[2 * frame + side]
    std::uint32_t w = s.writeIndex;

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
        s.writeIndex = (w + static_cast<std::uint32_t>(n)) & (span - 1);
        return false;
    }

    switch (s.fx) {
    case Audio::kFXDelay: {
        constexpr std::uint32_t mask = engine::kDelayLineFrames - 1;
        if (s.delayCurrent == s.delayNext && s.delayCurrent >= n) {
            // Both taps read the same frame, so the crossfade adds nothing and the tap is the line's
            // value halved and doubled twice; no frame reads what this buffer writes. The same sums,
            // without the 128-bit product, frame after frame.
            effect_kernels::delayAtRest(line, w, static_cast<std::uint32_t>(s.delayCurrent), s.feedbackGain,
                                        inL.data(), inR.data(), out[0].data(), out[1].data(), n);
            s.crossfadePos = static_cast<std::int32_t>(std::min<std::int64_t>(
                std::int64_t{s.crossfadePos} + std::int64_t{s.crossfadeStep} * n, INT32_MAX));
            w = (w + static_cast<std::uint32_t>(n)) & mask;
            break;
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
        break;
    }
    case Audio::kFXChorus: {
        effect_kernels::Sweep sweep[2];
        for (int side = 0; side < 2; ++side)
            sweep[side] = {s.modDelay[side], s.modDelta[side], s.modEnd[side]};
        w = effect_kernels::chorus(line, w, sweep, inL.data(), inR.data(), out[0].data(), out[1].data(), n);
        for (int side = 0; side < 2; ++side) s.modDelay[side] = sweep[side].delay;
        break;
    }
    case Audio::kFXFlanger: {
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
        break;
    }
    case Audio::kFXLofi: {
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
        break;
    }
    case Audio::kFXLowPass:
    case Audio::kFXBandPass:
    case Audio::kFXHighPass: {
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
        break;
    }
    case Audio::kFXReverb: {
        constexpr float kToFloat = 1.0f / 16777216.0f;
        for (int i = 0; i < n; ++i) {
            m_reverbIn[0][static_cast<std::size_t>(i)] =
                static_cast<float>(inL[static_cast<std::size_t>(i)]) * kToFloat;
            m_reverbIn[1][static_cast<std::size_t>(i)] =
                static_cast<float>(inR[static_cast<std::size_t>(i)]) * kToFloat;
        }
        const float* ins[2] = {m_reverbIn[0].data(), m_reverbIn[1].data()};
        float* outs[2] = {m_reverbOut[0].data(), m_reverbOut[1].data()};
        m_reverb[si]->processAudio(ins, outs, static_cast<unsigned>(n), nullptr, 0);
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < n; ++i) {
                const double v =
                    static_cast<double>(m_reverbOut[side][static_cast<std::size_t>(i)]) * 16777216.0;
                out[side][static_cast<std::size_t>(i)] =
                    std::isfinite(v) ? sat32(static_cast<std::int64_t>(v)) : 0;
            }
        break;
    }
    default:
        for (int side = 0; side < 2; ++side) std::fill(out[side].begin(), out[side].begin() + n, 0);
        break;
    }
    s.writeIndex = w;
    // Silence in and out wrote zeros into the line (each line effect writes its input plus a share of
    // what it read, and reads nothing but zeros when its output is zero).
    if (span != 0)
        s.silentLineFrames = silentIn && isSilent(out[0], n) && isSilent(out[1], n)
                                 ? std::min(s.silentLineFrames + static_cast<std::uint32_t>(n),
                                            static_cast<std::uint32_t>(engine::kDelayLineFrames))
                                 : 0;
    return true;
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
