#pragma once
// A device without sound hardware. Stepped: the test runs each period itself with step(), on its own
// thread, with input and output buffers it owns, and the host time advances by exactly the frames run.
// Clocked: a thread of its own runs the periods at the real-time rate with silent input, reading the raw
// monotonic clock; the program falls back to it when no sound device opens.
#include "platform/audio/AudioDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace foundation {
class RunLoop;
}

namespace audio {

struct NullDeviceOptions
{
    enum class Mode { Stepped, Clocked };
    Mode mode = Mode::Clocked;
    // The route the device claims: a built-in microphone and speaker by default.
    DeviceDescription description = defaultDescription();
    // When not 0: the period the device insists on, whatever was asked (larger periods are split).
    unsigned forcedPeriodFrames = 0;
    // Clocked: the periods run this many at a time, back to back, when the last of them is due; each
    // carries the host time it was due at (one period after the one before), so the engine sees the same
    // periods and time stamps with fewer wake-ups (no period runs before its time; the earlier ones of a
    // batch run late).
    unsigned periodsPerWake = 1;
    // Clocked: when not 0, while the engine renders silence and the main run loop rests (nothing to
    // show, nothing asked of the engine) the periods wait until this many are due, or until the loop
    // stops resting, and then run back to back, each with the host time it was due at: the thread wakes
    // only as often as this while idle.
    unsigned restingPeriodsPerWake = 0;
    // Clocked: the input carries a test signal instead of silence, a burst of a loud square wave for the
    // first kBurstSeconds of every kBurstEverySeconds (recording without a microphone: demos and walks).
    bool inputBursts = false;
    static constexpr double kBurstSeconds = 0.2;
    static constexpr double kBurstEverySeconds = 2.0;
    // When not kNoErr: open() fails with it (a set-up failure).
    Status openStatus = kNoErr;
    std::uint64_t startHostTime = 1'000'000'000ull; // stepped host time of the first period

    static DeviceDescription defaultDescription();
};

class NullAudioDevice final : public AudioDevice
{
public:
    explicit NullAudioDevice(NullDeviceOptions options = {});
    ~NullAudioDevice() override;
    NullAudioDevice(const NullAudioDevice&) = delete;
    NullAudioDevice& operator=(const NullAudioDevice&) = delete;

    DeviceDescription probe() override;
    Status open(const DeviceConfig& config, DeviceCallback& callback) override;
    Status start() override;
    Status stop() override;
    void close() override;
    bool isOpen() const override { return m_bOpen.load(); }
    bool isRunning() const override { return m_bRunning.load(); }
    DeviceDescription description() const override { return m_running; }
    bool isNull() const override { return true; }

    // Stepped mode: runs one period of periodFrames() frames. `input` holds that many frames (null for
    // silence), `output` receives them (null to discard). False, and nothing runs, unless started.
    // The test's thread becomes the render thread for the call.
    bool step(const std::int16_t* input, std::int16_t* output) noexcept;
    unsigned periodFrames() const { return m_running.periodFrames; }
    std::uint64_t framesRun() const { return m_uFramesRun.load(); }
    std::uint64_t periodsRun() const { return m_uPeriodsRun.load(); }

    // The device disappears (the stream stops and the callback hears deviceLost) or comes back; while
    // gone, probe() reports no ports and open() fails. Main thread.
    void simulateLoss();
    void simulateReturn();
    // Route the device reports from now on (a headset plugged in, a Bluetooth speaker). Main thread.
    void setDescription(const DeviceDescription& description);

private:
    void runPeriod(const std::int16_t* input, std::int16_t* output, std::uint64_t hostTime) noexcept;
    // The next period of the test signal, from the frames run so far (clock thread).
    const std::int16_t* nextBursts() noexcept;
    void clockThread();

    NullDeviceOptions m_options;
    DeviceDescription m_running;
    DeviceCallback* m_pCallback = nullptr;
    std::atomic<bool> m_bOpen{false};
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bGone{false};
    std::atomic<std::uint64_t> m_uFramesRun{0};
    std::atomic<std::uint64_t> m_uPeriodsRun{0};
    std::uint64_t m_uHostTime = 0;
    double m_dHostRemainder = 0.0;
    std::vector<std::int16_t> m_silence; // one period of input for the clocked thread and null input
    std::vector<std::int16_t> m_bursts;  // one period of the test signal (inputBursts)
    std::vector<std::int16_t> m_discard; // one period of output nobody reads
    std::thread m_thread;
    std::atomic<bool> m_bStopThread{false};
    const foundation::RunLoop* m_pRestingLoop = nullptr; // set by start() when the device rests with it
    bool m_bOutputSilent = false; // clocked thread: every period of the last wake-up rendered silence
};

} // namespace audio
