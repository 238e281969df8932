// The two insert-effect slots and the output limiter of the voice engine: their set-up and their
// parameters, applied at control rate. AudioEngineFXProcess.cpp runs them over each buffer.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"

#include "Common/AudioEngine/GeneralClasses/FixedPoint.h"
#include "dsp/GaloisReverb.h"

#include <algorithm>
#include <cmath>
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
constexpr float kFlangerMinTime = 0.00010045747f; // shortest flanger delay, seconds

// The chorus amplitude for depth d frames, keeping the sign the amplitude carries (the sweep's half).
inline std::int32_t chorusAmplitude(std::int32_t current, double d) noexcept
{
    const auto a = static_cast<std::int32_t>(d * 1048576.0);
    return current < 0 ? -a : a;
}

inline bool waitsForRefill(std::int32_t fadeState) noexcept
{
    return fadeState >= kFadeWait;
}

} // namespace

// Creates one reverb per slot. Decay, size, predelay, damping and the cuts are starting values
// that applyFXValueX and applyFXValueY overwrite once the slot plays reverb; modulation, diffusion
// and mix keep what is set here.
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

// Skips a slot without a reverb, so a second call does nothing. processEffectsControlRate uses
// both reverbs without a null check, so it must not run after this until initEffects has been
// called again.
void AudioEngine::teardownEffects()
{
    for (auto& r : m_reverb) {
        if (r) r->onDeInit();
        r.reset();
    }
}

// Zeroes the delay lines and the filter memory. A line already known to be zero is not written
// again; the filter state is small and has no such flag, so it is reset on each call.
void AudioEngine::clearFxBuffers() noexcept
{
    for (auto& s : m_slots) {
        if (s.line != nullptr && !s.lineCleared)
            std::memset(s.line, 0, sizeof(std::int32_t) * 2 * engine::kDelayLineFrames);
        s.lineCleared = s.line != nullptr;
        // A cleared line counts as fully silent at once; starting from 0 would make the slot run
        // over zeros until enough silent frames had been counted.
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
        // Tested after the snapshot, because applySnapshot itself asks for a stop when the new mix
        // is 0 or the effect is none.
        if (s.fadeState == kFadeOutForStop || s.fadeState == kFadeStopped) s.active = false;
        // Also ends a refill wait: the lines were just emptied, and recomputeFeedback below would
        // otherwise return a gain of 0.
        s.fadeState = kFadeSteady;
        s.wet = s.active ? s.targetWet : 0;
        s.wetDelta = 0;
        // The free-running parts start where a fresh engine's would: the sweep at its start on its
        // first half, the lines written from their first frame, no crossfade between delay times.
        s.writeIndex = 0;
        s.modDelay[0] = s.modDelay[1] = 0;
        s.modDelta[0] = s.modDelta[1] = 0;
        s.lfoPhase = 0;
        // Zero is not negative, so when applyFXValueX below rebuilds the chorus amplitude it comes
        // out positive, which is the first half of the sweep.
        s.lfoAmplitude = 0;
        s.lofiPhase[0] = 0;
        s.lofiPhase[1] = (1 << 30) - 1;
        s.lofiHeld[0] = s.lofiHeld[1] = 0;
        applyFXValueX(s.x, si);
        applyFXValueY(s.y, si);
        // Must follow applyFXValueX, which may set a new target, and precede recomputeFeedback,
        // which reads delayCurrent.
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
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // tempos.
    if (!(bpm > 0.0f)) return;
    // A 32nd note lasts 60 / bpm / 8 = 7.5 / bpm seconds: at 120 BPM and 44,100 Hz that is
    // 2,756.25 frames. Only the delay targets change here; the next control tick starts the
    // crossfade towards them.
    m_fFramesPer32nd = m_fSampleRate * 7.5f / bpm;
    for (auto& s : m_slots) {
        const float t = std::min(s.delayMultiplier * m_fFramesPer32nd, 65536.0f);
        s.delayTarget = static_cast<std::int32_t>(t);
    }
}

// The base 1.12202 is one decibel as an amplitude ratio, so the exponent is decibels per frame
// times the delay in frames. The gain therefore depends on delayCurrent and has to be computed
// again whenever that or the exponent changes.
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
        // Gives n from 0 to 8 and so 1, 2, 4, 6 up to 16 32nd notes. For x = 0.5, n is 4 and the
        // delay is 8 of them, 22,050 frames at 120 BPM and 44,100 Hz.
        const int n = static_cast<int>(x * 8.999f);
        s.delayMultiplier = n == 0 ? 1.0f : 2.0f * static_cast<float>(n);
        const float t = std::min(s.delayMultiplier * m_fFramesPer32nd, 65536.0f);
        s.delayTarget = static_cast<std::int32_t>(t);
        break;
    }
    case Audio::kFXChorus: {
        const double e = x * 0.878 * 8.0;
        const double hz = 0.06390149891376495 * std::exp2(e);
        // A full cycle is two passes over a phase range of 2^31, hence the 2^32 per cycle,
        // advanced once per 1,323-frame tick. The cap of 2^30 ensures that one subtraction is
        // enough when the phase wraps.
        s.lfoIncrement = static_cast<std::int32_t>(std::min(1323.0 / rate * hz * 4294967296.0, 1073741824.0));
        // Faster sweeps get less depth: the factor is 2 at x = 0 and falls to 0.0625 at x = 1.
        s.chorusDepthFactor = static_cast<float>(std::clamp(std::exp2(3.0 - e), 0.0625, 2.0));
        break;
    }
    case Audio::kFXFlanger: {
        const double v = 10.0 * x;
        // The exponential and the straight part meet at v = 5.5551, where both give about 5.445,
        // so the rate does not jump. It runs from 1/32 Hz at x = 0 to 8 Hz at x = 1.
        const double p = v <= 5.5551 ? std::exp2(-v) * 256.0 : 11.0 - v;
        const double hz = 1.0 / (0.125 * p);
        s.lfoIncrement = static_cast<std::int32_t>(std::min(1323.0 / rate * hz * 4294967296.0, 1073741824.0));
        break;
    }
    case Audio::kFXLofi:
        // A full step at x = 0 and about 1/443 of it at x = 1. The factor 44100 / rate keeps the
        // steps per second the same at higher sample rates; at lower ones the cap of 1 can take
        // over.
        s.lofiStep = q31(std::min(std::exp2(-8.791667 * x) * 44100.0 / rate, 1.0));
        break;
    case Audio::kFXLowPass:
    case Audio::kFXBandPass:
    case Audio::kFXHighPass: {
        const double a = 0.531 * x + 0.2;
        // The exponent counts semitones, so x moves the cutoff along a curved pitch scale, from
        // about 74 Hz to about 7 kHz.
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
    // Chorus depth is the product of a time set by y and a factor set by x, so both setters
    // recompute it. At y = 1, x = 0 and 44,100 Hz it would be 2,205 frames and is capped at 2,047.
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
        // The first power is the inverse of a decay time in seconds, and the exponent spreads a 60
        // dB loss over that time: about 0.19 s at y = 0 and 7.4 s at y = 1.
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
        // Together with the amplitude this makes the sweep run between t and t + m seconds: at y =
        // 0, between about 68.6 ms and 13.8 ms.
        s.lfoCentre = static_cast<std::int32_t>(rate * (t + m / 2.0) * 131072.0);
        break;
    }
    case Audio::kFXLofi: {
        const double q = std::trunc(std::exp2(20.0 - 11.0 * y));
        s.lofiQ = static_cast<std::int32_t>(q);
        // The reciprocal of lofiQ scaled by 2^32, times a level factor that stays at 1 up to y =
        // 0.615 and then drops to 0.23 at y = 1.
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

// Holds a line effect silent until its line contains its own input. It overwrites fadeState only
// when a wait is needed, and callers rely on that: other effects keep the state they had and fade
// in directly.
void AudioEngine::perEffectWait(FXSlot& s) noexcept
{
    bool set = false;
    if (s.fx == Audio::kFXDelay) {
        const std::int32_t longest = std::max({s.delayCurrent, s.delayNext, s.delayTarget});
        if (longest >= engine::kControlTickFrames) {
            // The state counts down one per tick until it reaches kFadeIn. For 22,050 frames it
            // starts at 10 + 16, and the 17 ticks to kFadeIn cover 22,491 frames, so the
            // division's remainder is covered too.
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
        // The slot is already silent or about to fade in, so a line effect can still be sent into
        // its refill wait without a jump in level.
        perEffectWait(s);
    } else if (s.fadeState < kFadeIn) {
        s.fadeState = kFadeToLevel;
    }
    updateAllChannelVolumes();
}

// The order matters: the x and y setters choose their formulas by the effect, and the mix setter
// comes last because its refill wait reads the delay target set by x. The generation is stored at
// the end, so it is not reported before the settings are in place.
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
            // applySnapshot may have moved the state on, to a stop for a zero mix or to a refill
            // wait for a line effect. The fade in starts here only if it did neither.
            if (s.fadeState == kFadeApplyThenIn) {
                s.wetEnd = s.targetWet;
                s.wetDelta = fixed::rampDeltaSaturating(s.wet, s.wetEnd);
                s.fadeState = kFadeEnd;
            }
            break;
        case kFadeEnd:
            // Landing on the exact target removes whatever rounding the per-frame ramp left.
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
                // The chorus sweep is a parabola that is 0 at both ends of the phase range, so
                // flipping the amplitude's sign at the wrap joins the two halves smoothly. The two
                // sides move in opposite directions around the centre.
                const std::int64_t p =
                    round32((std::int64_t{1} << 60) - phase * phase) * std::int64_t{s.lfoAmplitude};
                const std::int64_t base = (std::int64_t{s.lfoCentre} << 32) + kHalf32;
                target[0] = ((base + p) >> 32) << 3;
                target[1] = ((base - p) >> 32) << 3;
            } else {
                // The flanger sweep is a straight line through the phase range. At the wrap both
                // phase and amplitude change sign, so the product carries on from the same value
                // and the result is a triangle.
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

        // The crossfade begun at the previous tick is over, so its destination becomes the current
        // delay and the feedback is matched to it. This comes before the target is examined, so a
        // change made during a crossfade waits for this tick, and only the latest target is used.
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
