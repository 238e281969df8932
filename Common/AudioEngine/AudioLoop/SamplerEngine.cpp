/*
 * Runs captured input through one of two paths chosen by the mode: a triggered mono capture, or a
 * gate that rewrites the stereo frames in place. For a capture, the main thread arms the state,
 * the render thread moves it on to capturing and ended, and samplingEnded then trims, scales and
 * saves the same buffer. Atomics carry settings, state and meter peaks between the two threads,
 * while the capture array and several counters are plain memory. Main-thread code must therefore
 * take the state out of capturing and wait for the running buffer before it touches them.
 */
#include "Common/AudioEngine/AudioLoop/SamplerEngine.h"

#include "Common/AudioIO/AudioFileIO.h"
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

constexpr const char* kDidStartRecord = SamplerEngine::kDidStartRecordNotification;
constexpr const char* kRecordTimeout = SamplerEngine::kRecordTimeoutNotification;

// Takes 32 bits so that -32768 becomes 32768, which a 16-bit result could not hold.
std::uint32_t magnitude(std::int32_t v)
{
    return static_cast<std::uint32_t>(v < 0 ? -v : v);
}

} // namespace

SamplerEngine& SamplerEngine::get()
{
    static SamplerEngine instance;
    return instance;
}

SamplerEngine::SamplerEngine()
{
    // Without this the frame counts stay 0, and a capture would end at its first quiet sample.
    setSampleRate(44100.0f);
}

void SamplerEngine::setSampleRate(float rate)
{
    // Written as a negation so that NaN is rejected along with zero and negative rates.
    if (!(rate > 0.0f)) return;
    m_fSampleRate = rate;
    // At 44,100 Hz this gives 22050 release frames, 6615 each for tail and fade-out, and 220 for
    // the fade-in.
    m_uReleaseFrames = static_cast<std::uint32_t>(rate * 0.5f);
    m_uTailFrames = static_cast<std::uint32_t>(rate * 0.15f);
    m_uFadeOutFrames = static_cast<std::uint32_t>(rate * 0.15f);
    m_uFadeInFrames = static_cast<std::uint32_t>(rate * 0.005f);
    // One-pole smoothing factors: the envelope's distance to its input shrinks to 1/e in 2 ms when
    // rising and 20 ms when falling.
    m_fAttack = std::exp(-1.0f / (rate * 0.002f));
    m_fRelease = std::exp(-1.0f / (rate * 0.02f));
    m_fCloseStep.store(1.0f / (rate * 0.2f));
    m_fOpenStep = 1.0f / (rate * 0.001f);
    m_uHoldFrames = static_cast<std::uint32_t>(rate * 0.1f);
}

void SamplerEngine::setMode(eSamplerMode mode)
{
    if (mode == kModeRecorderGate) {
        // The envelope and gains belong to the render thread, so the reset is only requested here.
        // The request is stored before the mode, so a buffer that sees gate mode also sees it.
        m_bGateResetPending.store(true, std::memory_order_release);
        m_bGateClosed.store(false);
    }
    m_eMode.store(mode, std::memory_order_release);
}

void SamplerEngine::setSamplingState(eSamplingState state)
{
    if (state == kStateArmed) {
        // Not capturing any more: the render thread leaves the counters alone until it sees state 1.
        m_eState.store(kStateIdle, std::memory_order_release);
        waitForBufferInProgress();
        m_uCount.store(0, std::memory_order_relaxed);
        m_uCapturedMax = 0;
    }
    m_eState.store(state, std::memory_order_release);
}

void SamplerEngine::setSamplingThreshold(float p)
{
    // Exponential scale: p = 0 gives 327 (1% of full scale), 0.5 gives 3276 and 1 about 32767.
    m_uSamplingThreshold.store(static_cast<std::uint32_t>(std::pow(100.0f, p) * 327.67f));
}

void SamplerEngine::setRecordingThreshold(float p)
{
    // p = 0 gives 0, which keeps the gate open since the envelope is never below it; 0.5 gives
    // about 1481 and 1 about 9598.
    const float a = std::max(static_cast<float>(std::pow(30.0, static_cast<double>(p)) * 0.01) - 0.01f, 0.0f);
    m_uRecorderThreshold.store(static_cast<std::uint32_t>(a * 1.010101f * 32767.0f));
    // A full-scale close lasts 0.1 s at p = 0 and 0.35 s at p = 1. The step depends on the current
    // rate, and setSampleRate overwrites it, so set the rate first.
    m_fCloseStep.store(1.0f / ((0.25f * p + 0.1f) * m_fSampleRate));
}

// Maps the top 40 dB to 0..1: a peak of 3277 reads about 0.5. Each read also halves the stored
// peak, dropping the next reading by about 0.15 unless louder input arrives, so the polling rate
// sets how fast a meter falls.
float SamplerEngine::meterLevel(std::atomic<std::uint32_t>& peak)
{
    const std::uint32_t p = peak.load(std::memory_order_relaxed);
    const float level = std::max(0.0f, std::log10(static_cast<float>(p) / 327.67f) / 2.0f);
    peak.store(std::max<std::uint32_t>(p / 2, 1), std::memory_order_relaxed);
    return level;
}

float SamplerEngine::getSamplingInputLevel()
{
    return meterLevel(m_uSamplingPeak);
}

float SamplerEngine::getRecordingInputLevel()
{
    return meterLevel(m_uRecordingPeak);
}

bool SamplerEngine::samplerProcess(tStereo16bit* frames, unsigned count) noexcept
{
    if (frames == nullptr) return false;
    m_uProcessSequence.fetch_add(1, std::memory_order_acq_rel);
    bool open = false;
    switch (m_eMode.load(std::memory_order_acquire)) {
    case kModeThreshold:
        processThreshold(frames, count);
        break;
    case kModeRecorderGate:
        open = processGate(frames, count);
        break;
    default:
        break;
    }
    m_uProcessSequence.fetch_add(1, std::memory_order_release);
    return open;
}

// The state is read once per buffer, so arming takes effect at the next buffer. The peak is
// updated before the state is checked, which keeps the meter moving while nothing is captured.
void SamplerEngine::processThreshold(const tStereo16bit* frames, unsigned count) noexcept
{
    eSamplingState state = m_eState.load(std::memory_order_acquire);
    const std::uint32_t threshold = m_uSamplingThreshold.load(std::memory_order_relaxed);
    std::uint32_t peak = m_uSamplingPeak.load(std::memory_order_relaxed);
    std::uint32_t n = m_uCount.load(std::memory_order_relaxed);
    for (unsigned i = 0; i < count; ++i) {
        const std::int16_t left = frames[i].left;
        const std::uint32_t m = magnitude(left);
        peak = std::max(peak, m);
        // The sample that crosses the threshold falls through and becomes the first one stored.
        if (state == kStateArmed && m > threshold) {
            m_uQuietRun = 0;
            n = 0;
            m_uCapturedMax = 0;
            state = kStateCapturing;
            m_eState.store(state, std::memory_order_release);
            m_bPendingStart.store(true, std::memory_order_release);
        }
        if (state != kStateCapturing) continue;
        m_capture[n++] = left;
        m_uCapturedMax = std::max(m_uCapturedMax, m);
        m_uQuietRun = m > threshold ? 0 : m_uQuietRun + 1;
        // Checked after each write, so the index stays inside the array: the capture ends on
        // storing sample 176400, or at 44,100 Hz on the 22051st quiet sample in a row.
        if (m_uQuietRun > m_uReleaseFrames || n >= kCaptureSamples) {
            // The main thread may have ended the capture meanwhile; only a capture still running ends here.
            eSamplingState expected = kStateCapturing;
            if (m_eState.compare_exchange_strong(expected, kStateEnded, std::memory_order_acq_rel))
                m_bPendingTimeout.store(true, std::memory_order_release);
            break;
        }
    }
    // The release store publishes the samples written above to whoever reads the count with
    // acquire.
    m_uCount.store(n, std::memory_order_release);
    m_uSamplingPeak.store(peak, std::memory_order_relaxed);
}

bool SamplerEngine::processGate(tStereo16bit* frames, unsigned count) noexcept
{
    if (m_bGateResetPending.exchange(false, std::memory_order_acq_rel)) {
        m_fEnvelope = 0.0f;
        m_fClosingGain = 0.0f;
        m_fGateGain = 0.0f;
        m_uHoldCounter = 0;
        m_bGateClosed.store(false, std::memory_order_relaxed);
    }
    const float threshold = static_cast<float>(m_uRecorderThreshold.load(std::memory_order_relaxed));
    const float closeStep = m_fCloseStep.load(std::memory_order_relaxed);
    std::uint32_t peak = m_uRecordingPeak.load(std::memory_order_relaxed);
    bool closed = m_bGateClosed.load(std::memory_order_relaxed);
    for (unsigned i = 0; i < count; ++i) {
        tStereo16bit& f = frames[i];
        // Summed in 32 bits because two loud channels would overflow 16.
        const std::uint32_t v = magnitude((std::int32_t{f.left} + std::int32_t{f.right}) / 2);
        const float x = static_cast<float>(v) / 32768.0f;
        const float c = x > m_fEnvelope ? m_fAttack : m_fRelease;
        m_fEnvelope = x + (m_fEnvelope - x) * c;
        peak = std::max(peak, v);
        float gain;
        // Opening ramps up by one step per frame from the present gain, about 45 frames to full at
        // 44,100 Hz. The closing gain follows it, so a close starts from the level actually
        // reached.
        if (threshold <= m_fEnvelope * 32767.0f) {
            closed = false;
            gain = m_fGateGain;
            m_fGateGain = std::min(m_fGateGain + m_fOpenStep, 1.0f);
            m_uHoldCounter = m_uHoldFrames;
            m_fClosingGain = m_fGateGain;
        } else if (m_uHoldCounter > 0) {
            gain = m_fGateGain;
            --m_uHoldCounter;
        } else {
            closed = true;
            gain = m_fClosingGain;
            // After a reset the closing gain is 0, already under the floor, so the input stays
            // silent until the gate first opens. Later closes stop around the floor.
            if (m_fClosingGain > kGateFloor) m_fClosingGain -= closeStep;
            m_fGateGain = m_fClosingGain;
        }
        f.left = static_cast<std::int16_t>(static_cast<float>(f.left) * gain);
        f.right = static_cast<std::int16_t>(static_cast<float>(f.right) * gain);
    }
    m_uRecordingPeak.store(peak, std::memory_order_relaxed);
    m_bGateClosed.store(closed, std::memory_order_relaxed);
    return !closed;
}

void SamplerEngine::waitForBufferInProgress() const
{
    // A buffer the render thread began before the state changed may still write the capture; it takes
    // microseconds. The wait is bounded so a stalled render thread cannot hang the main thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while ((m_uProcessSequence.load(std::memory_order_acquire) & 1u) != 0u &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

bool SamplerEngine::samplingEnded(const std::string& path)
{
    if (m_eState.load(std::memory_order_acquire) < kStateCapturing) return false;
    m_eState.store(kStateEnded, std::memory_order_release);
    waitForBufferInProgress();

    std::int64_t count = m_uCount.load(std::memory_order_acquire);
    // Signed, as a short quiet run makes it negative and then nothing is trimmed. A run of 22051
    // at 44,100 Hz drops 8821 frames, leaving 13230 quiet ones for tail and fade-out.
    const std::int64_t excess = std::int64_t{m_uQuietRun} - m_uFadeOutFrames - m_uTailFrames;
    if (excess > 0) count = std::max<std::int64_t>(count - excess, 0);
    if (count > 0) {
        // Gain in 16.16 fixed point that lifts the loudest sample to full scale: a maximum of
        // 16384 gives 131071, and 16384 * 131071 >> 16 is 32767. No stored sample exceeds the
        // maximum, so the result fits 16 bits.
        const std::int64_t full = m_uCapturedMax == 0 ? 0 : std::int64_t{2147483647} / m_uCapturedMax;
        const std::int64_t inStep = m_uFadeInFrames == 0 ? 0 : full / m_uFadeInFrames;
        const std::int64_t outStep = m_uFadeOutFrames == 0 ? 0 : full / m_uFadeOutFrames;
        // Negative when the capture is shorter than the fade-out; the fade-in branches below are
        // tested first and still win.
        const std::int64_t fadeOutStart = count - m_uFadeOutFrames;
        std::int64_t g = 0;
        for (std::int64_t i = 0; i < count; ++i) {
            auto& s = m_capture[static_cast<std::size_t>(i)];
            s = static_cast<std::int16_t>((std::int64_t{s} * g) >> 16);
            // The fade-in ends on full gain: its truncated steps alone would stop a little short of it,
            // and the loudest sample would miss full scale.
            if (i + 1 == m_uFadeInFrames)
                g = full;
            else if (i < m_uFadeInFrames)
                g = std::min(g + inStep, full);
            else if (i > fadeOutStart)
                g = std::max<std::int64_t>(g - outStep, 0);
        }
    }
    m_uCount.store(static_cast<std::uint32_t>(count), std::memory_order_release);
    if (count <= 0) return false;
    AudioFileIO io;
    return io.writeFile(path, m_capture.data(), static_cast<int>(count), 1);
}

bool SamplerEngine::postPendingNotifications()
{
    bool posted = false;
    auto& centre = foundation::NotificationCenter::defaultCenter();
    // The exchange clears the flag, so one raise is posted once. Start goes first, keeping the
    // order right when a capture began and ended between two calls.
    if (m_bPendingStart.exchange(false, std::memory_order_acq_rel)) {
        centre.post(kDidStartRecord);
        posted = true;
    }
    if (m_bPendingTimeout.exchange(false, std::memory_order_acq_rel)) {
        centre.post(kRecordTimeout);
        posted = true;
    }
    return posted;
}
