#include "platform/audio/NullAudioDevice.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>

namespace audio {

DeviceDescription NullDeviceOptions::defaultDescription()
{
    DeviceDescription d;
    d.name = "Null device";
    d.route.inputs = {{PortKind::BuiltInMic, "Null input"}};
    d.route.outputs = {{PortKind::BuiltInSpeaker, "Null output"}};
    d.hasInput = true;
    return d;
}

NullAudioDevice::NullAudioDevice(NullDeviceOptions options)
    : m_options(std::move(options)), m_uHostTime(m_options.startHostTime)
{}

NullAudioDevice::~NullAudioDevice()
{
    close();
}

DeviceDescription NullAudioDevice::probe()
{
    if (m_bGone.load()) return DeviceDescription{m_options.description.name, {}, false};
    return m_options.description;
}

Status NullAudioDevice::open(const DeviceConfig& config, DeviceCallback& callback)
{
    if (m_bOpen.load()) return kErrParam;
    if (m_bGone.load()) return kErrNoDevice;
    if (m_options.openStatus != kNoErr) return m_options.openStatus;
    if (config.sampleRate <= 0.0 || config.periodFrames == 0) return kErrParam;
    m_running = m_options.description;
    m_running.hasInput = config.input && m_options.description.hasInput;
    m_running.sampleRate = config.sampleRate;
    m_running.periodFrames =
        m_options.forcedPeriodFrames != 0 ? m_options.forcedPeriodFrames : config.periodFrames;
    m_silence.assign(static_cast<std::size_t>(m_running.periodFrames) * kChannels, 0);
    m_discard.assign(m_silence.size(), 0);
    m_bursts.assign(m_options.inputBursts ? m_silence.size() : 0, 0);
    m_pCallback = &callback;
    m_bOpen.store(true);
    return kNoErr;
}

Status NullAudioDevice::start()
{
    if (!m_bOpen.load()) return kErrUninitialized;
    if (m_bRunning.load()) return kNoErr;
    m_bRunning.store(true);
    if (m_options.mode == NullDeviceOptions::Mode::Clocked) {
        m_bStopThread.store(false);
        // Asked for here, on the main thread: the first to ask for the main loop becomes the main thread.
        m_pRestingLoop = m_options.restingPeriodsPerWake > 0 ? &foundation::RunLoop::main() : nullptr;
        m_thread = std::thread([this] { clockThread(); });
        // Named for the per-thread figures of top, ps and scripts/window-cost.
        pthread_setname_np(m_thread.native_handle(), "dv-null-audio");
    }
    return kNoErr;
}

Status NullAudioDevice::stop()
{
    m_bRunning.store(false);
    m_bStopThread.store(true);
    if (m_thread.joinable()) m_thread.join();
    return kNoErr;
}

void NullAudioDevice::close()
{
    stop();
    m_bOpen.store(false);
    m_pCallback = nullptr;
}

bool NullAudioDevice::step(const std::int16_t* input, std::int16_t* output) noexcept
{
    if (!m_bRunning.load(std::memory_order_acquire) || m_options.mode != NullDeviceOptions::Mode::Stepped)
        return false;
    const std::uint64_t host = m_uHostTime;
    runPeriod(input, output, host);
    const double ticks =
        static_cast<double>(m_running.periodFrames) / m_running.sampleRate * hosttime::ticksPerSecond() +
        m_dHostRemainder;
    const auto whole = static_cast<std::uint64_t>(ticks);
    m_dHostRemainder = ticks - static_cast<double>(whole);
    m_uHostTime += whole;
    return true;
}

void NullAudioDevice::runPeriod(const std::int16_t* input, std::int16_t* output,
                                std::uint64_t hostTime) noexcept
{
    AudioTimeStamp ts;
    ts.mHostTime = hostTime;
    ts.mSampleTime = static_cast<double>(m_uFramesRun.load(std::memory_order_relaxed));
    const std::int16_t* in = m_running.hasInput ? (input != nullptr ? input : m_silence.data()) : nullptr;
    m_pCallback->devicePeriod(ts, in, output != nullptr ? output : m_discard.data(), m_running.periodFrames);
    m_uFramesRun.fetch_add(m_running.periodFrames, std::memory_order_relaxed);
    m_uPeriodsRun.fetch_add(1, std::memory_order_release);
}

void NullAudioDevice::clockThread()
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(m_running.periodFrames) / m_running.sampleRate));
    const std::uint64_t batch = std::max(1u, m_options.periodsPerWake);
    const double periodTicks = std::chrono::duration<double>(period).count() * hosttime::ticksPerSecond();
    // Period k is due k periods after the start: the thread sleeps until the last period of a batch is
    // due, and each period carries the host time it was due at (never later than the host clock reads).
    const std::uint64_t resting = m_pRestingLoop != nullptr ? m_options.restingPeriodsPerWake : 0;
    std::uint64_t hostStart = hosttime::now();
    auto start = Clock::now();
    std::uint64_t k = 0;
    m_bOutputSilent = false;
    for (;;) {
        const bool deepWait = resting > batch && m_bOutputSilent && m_pRestingLoop->isResting();
        if (deepWait) {
            const foundation::RunLoop& loop = *m_pRestingLoop;
            // Nothing is waiting on these periods: they run when a deeper batch is due, or at once when
            // the program stops resting (a touch, a message), each still with its own host time.
            const auto deep = start + static_cast<Clock::rep>(k + resting - 1) * period;
            for (auto now = Clock::now();
                 now < deep && loop.isResting() && !m_bStopThread.load(std::memory_order_acquire);
                 now = Clock::now())
                loop.waitWhileResting(std::chrono::duration<double>(deep - now).count());
        }
        // At least one batch, never a period before its time (no wait when that time has passed).
        std::this_thread::sleep_until(start + static_cast<Clock::rep>(k + batch - 1) * period);
        if (m_bStopThread.load(std::memory_order_acquire)) break;
        // After a deep wait, every period due by now (no more than the deep batch); else one batch.
        std::uint64_t run = batch;
        if (deepWait) {
            const auto due = static_cast<std::uint64_t>((Clock::now() - start) / period) + 1;
            run = std::clamp(due > k ? due - k : 0, batch, resting);
        }
        const std::uint64_t host = hosttime::now();
        bool silent = true;
        for (std::uint64_t i = 0; i < run; ++i, ++k) {
            const auto due = hostStart + static_cast<std::uint64_t>(static_cast<double>(k) * periodTicks);
            runPeriod(m_bursts.empty() ? nullptr : nextBursts(), nullptr, std::min(due, host));
            silent = silent &&
                     std::all_of(m_discard.begin(), m_discard.end(), [](std::int16_t s) { return s == 0; });
        }
        m_bOutputSilent = silent;
        const auto now = Clock::now();
        if (start + static_cast<Clock::rep>(k + batch - 1) * period < now - 8 * period) {
            // After a long stall, do not race to catch up: the schedule starts again.
            hostStart = hosttime::now();
            start = now;
            k = 0;
        }
    }
}

const std::int16_t* NullAudioDevice::nextBursts() noexcept
{
    const auto every =
        static_cast<std::uint64_t>(NullDeviceOptions::kBurstEverySeconds * m_running.sampleRate);
    const auto length = static_cast<std::uint64_t>(NullDeviceOptions::kBurstSeconds * m_running.sampleRate);
    std::uint64_t frame = m_uFramesRun.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < m_bursts.size(); i += kChannels, ++frame) {
        constexpr std::int16_t kLevel = 20000;
        const bool loud = frame % every < length;
        const std::int16_t v = !loud ? 0 : (frame / 50) % 2 ? kLevel : static_cast<std::int16_t>(-kLevel);
        for (std::size_t c = 0; c < kChannels; ++c) m_bursts[i + c] = v;
    }
    return m_bursts.data();
}

void NullAudioDevice::simulateLoss()
{
    m_bGone.store(true);
    const bool wasRunning = m_bRunning.load();
    stop();
    if (wasRunning && m_pCallback != nullptr) m_pCallback->deviceLost();
}

void NullAudioDevice::simulateReturn()
{
    m_bGone.store(false);
}

void NullAudioDevice::setDescription(const DeviceDescription& description)
{
    m_options.description = description;
}

} // namespace audio
