#include "platform/audio/AudioSession.h"
#include "platform/audio/IOUnit.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/RtAudioDevice.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <memory>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace audio;

namespace {

// What the unit's callbacks saw, recorded without allocating (the arrays are sized up front).
struct Trace
{
    struct Call
    {
        std::uint32_t bus = 0, frames = 0;
        std::uint64_t hostTime = 0;
        double sampleTime = 0.0;
    };
    IOUnit* unit = nullptr;
    std::array<Call, 64> calls{};
    int count = 0;
    std::array<std::int16_t, 2 * 1024> slice{};

    static Status input(void* ctx, RenderActionFlags*, const AudioTimeStamp& ts, std::uint32_t bus,
                        std::uint32_t frames, AudioBufferList*) noexcept
    {
        auto* t = static_cast<Trace*>(ctx);
        t->calls[static_cast<std::size_t>(t->count++)] = {bus, frames, ts.mHostTime, ts.mSampleTime};
        AudioBufferList list;
        list.mNumberBuffers = 1;
        list.mBuffers[0] = {2, frames * 4, t->slice.data()};
        return t->unit->renderInput(ts, frames, &list);
    }

    // Plays the input of the same slice back: the output shows which input the slice fetched.
    static Status render(void* ctx, RenderActionFlags*, const AudioTimeStamp& ts, std::uint32_t bus,
                         std::uint32_t frames, AudioBufferList* data) noexcept
    {
        auto* t = static_cast<Trace*>(ctx);
        t->calls[static_cast<std::size_t>(t->count++)] = {bus, frames, ts.mHostTime, ts.mSampleTime};
        std::copy_n(t->slice.data(), frames * 2, static_cast<std::int16_t*>(data->mBuffers[0].mData));
        return kNoErr;
    }
};

NullAudioDevice* addStepped(std::unique_ptr<AudioSession>& session, NullDeviceOptions options = {})
{
    options.mode = NullDeviceOptions::Mode::Stepped;
    auto device = std::make_unique<NullAudioDevice>(options);
    NullAudioDevice* raw = device.get();
    session = std::make_unique<AudioSession>(std::move(device));
    return raw;
}

} // namespace

// Every device period becomes slices of at most 1,024 frames; in each slice the input callback runs
// first and fetches exactly that slice's input, then the render callback, both with the slice's own
// time stamp. Nothing on that path allocates or locks.
TEST(IOUnit, SplitsPeriodsInputFirstWithSliceTimeStamps)
{
    struct Case
    {
        unsigned period;
        std::vector<unsigned> slices;
    };
    for (const Case& c :
         {Case{256, {256}}, Case{1024, {1024}}, Case{1025, {1024, 1}}, Case{3000, {1024, 1024, 952}}}) {
        SCOPED_TRACE(c.period);
        std::unique_ptr<AudioSession> session;
        NullDeviceOptions options;
        options.forcedPeriodFrames = c.period;
        NullAudioDevice* device = addStepped(session, options);
        IOUnit unit(*session);
        Trace trace;
        trace.unit = &unit;
        ASSERT_EQ(unit.setInputEnabled(true), kNoErr);
        ASSERT_EQ(unit.setInputCallback(&Trace::input, &trace), kNoErr);
        ASSERT_EQ(unit.setRenderCallback(&Trace::render, &trace), kNoErr);
        ASSERT_EQ(unit.initialize(), kNoErr);
        ASSERT_EQ(unit.start(), kNoErr);
        ASSERT_EQ(device->periodFrames(), c.period);

        std::vector<std::int16_t> in(c.period * 2), out(c.period * 2, 7);
        for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::int16_t>(i % 30000);
        ASSERT_TRUE(device->step(in.data(), out.data())); // first period: stamps start at the device's count
        trace.count = 0;
        dvtest::resetRealtimeViolations();
        {
            dvtest::RealtimeScope scope;
            ASSERT_TRUE(device->step(in.data(), out.data()));
        }
        EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);
        EXPECT_EQ(out, in);

        ASSERT_EQ(trace.count, static_cast<int>(2 * c.slices.size()));
        unsigned offset = 0;
        const std::uint64_t periodHost = trace.calls[0].hostTime;
        for (std::size_t s = 0; s < c.slices.size(); ++s) {
            const Trace::Call& inCall = trace.calls[2 * s];
            const Trace::Call& outCall = trace.calls[2 * s + 1];
            EXPECT_EQ(inCall.bus, 1u);
            EXPECT_EQ(outCall.bus, 0u);
            EXPECT_EQ(inCall.frames, c.slices[s]);
            EXPECT_EQ(outCall.frames, c.slices[s]);
            EXPECT_EQ(inCall.sampleTime, static_cast<double>(c.period + offset));
            EXPECT_EQ(outCall.hostTime, inCall.hostTime);
            EXPECT_EQ(inCall.hostTime - periodHost, static_cast<std::uint64_t>(offset * (1.0e9 / 44100.0)));
            offset += c.slices[s];
        }
        EXPECT_NEAR(static_cast<double>(periodHost - options.startHostTime), c.period * 1.0e9 / 44100.0, 1.0);
    }
}

TEST(IOUnit, RefusesOtherFormatsAndChangesWhileInitialised)
{
    std::unique_ptr<AudioSession> session;
    addStepped(session);
    IOUnit unit(*session);
    struct Case
    {
        StreamFormat format;
        Status want;
    };
    StreamFormat mono;
    mono.mChannelsPerFrame = 1;
    mono.mBytesPerFrame = mono.mBytesPerPacket = 2;
    StreamFormat wide;
    wide.mBitsPerChannel = 24;
    StreamFormat floats;
    floats.mFormatFlags = 1; // float
    for (const Case& c :
         {Case{StreamFormat{}, kNoErr}, Case{StreamFormat{48000.0}, kNoErr}, Case{mono, kErrFormat},
          Case{wide, kErrFormat}, Case{floats, kErrFormat}, Case{StreamFormat{0.0}, kErrFormat}})
        EXPECT_EQ(unit.setStreamFormat(c.format), c.want);
    ASSERT_EQ(unit.setStreamFormat(StreamFormat{}), kNoErr);
    ASSERT_EQ(unit.initialize(), kNoErr);
    EXPECT_NE(unit.setInputEnabled(true), kNoErr);
    EXPECT_NE(unit.setStreamFormat(StreamFormat{}), kNoErr);
    EXPECT_EQ(unit.uninitialize(), kNoErr);
    EXPECT_EQ(unit.setInputEnabled(true), kNoErr);
    EXPECT_NE(unit.setShouldAllocateBuffer(true), kNoErr);
}

TEST(AudioSession, PreferencesAreCheckedAndGiveThePeriod)
{
    std::unique_ptr<AudioSession> session;
    addStepped(session);
    struct Case
    {
        double rate, duration;
        bool rateOk, durationOk;
        unsigned frames; // of the accepted values
    };
    for (const Case& c : {Case{44100.0, 256.0 / 44100.0, true, true, 256},
                          Case{48000.0, 0.01, true, true, 480}, Case{0.0, 0.01, false, true, 441},
                          Case{44100.0, 0.0, true, false, 441}, Case{1e6, 2.0, false, false, 441}}) {
        ASSERT_TRUE(session->setPreferredSampleRate(44100.0));
        ASSERT_TRUE(session->setPreferredIOBufferDuration(0.01));
        std::string error;
        EXPECT_EQ(session->setPreferredSampleRate(c.rate, &error), c.rateOk);
        EXPECT_EQ(error.empty(), c.rateOk);
        EXPECT_EQ(session->setPreferredIOBufferDuration(c.duration), c.durationOk);
        EXPECT_EQ(session->preferredPeriodFrames(), c.frames);
    }
    EXPECT_TRUE(
        session->setCategory(SessionCategory::PlayAndRecord, kOptionMixWithOthers | kOptionDefaultToSpeaker));
    EXPECT_FALSE(session->setCategory(SessionCategory::Playback, kOptionDefaultToSpeaker));
    EXPECT_EQ(session->category(), SessionCategory::PlayAndRecord);
    EXPECT_TRUE(session->recordPermissionGranted());
}

// A device that does not open leaves the program on the clocked null device, with one log line, and the
// periods keep coming from its own thread.
TEST(AudioSession, FallsBackToTheClockedNullDevice)
{
    NullDeviceOptions broken;
    broken.mode = NullDeviceOptions::Mode::Stepped;
    broken.openStatus = kErrNoDevice;
    AudioSession session(std::make_unique<NullAudioDevice>(broken), true);
    IOUnit unit(session);
    Trace trace;
    trace.unit = &unit;
    ASSERT_EQ(unit.setRenderCallback(&Trace::render, &trace), kNoErr);
    Status status = kNoErr;
    const std::vector<std::string> lines = dvtest::capturedLog([&] { status = unit.initialize(); });
    ASSERT_EQ(status, kNoErr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("null device"), std::string::npos);
    ASSERT_TRUE(session.device().isNull());
    ASSERT_EQ(unit.start(), kNoErr);
    auto& device = static_cast<NullAudioDevice&>(session.device());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device.periodsRun() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(device.periodsRun(), 3u);
    EXPECT_EQ(unit.stop(), kNoErr);
    const auto periods = device.periodsRun();
    EXPECT_EQ(device.periodsRun(), periods); // stopped means no more periods
}

// The clocked device keeps to its clock: a period never starts before its time (period k at least k
// periods after the first, and never before the host time it carries), and between periods the thread
// sleeps rather than spins. Run two at a wake-up, the periods come in pairs that run when the second is
// due, stamped one period apart.
TEST(NullAudioDevice, ClockedPeriodsKeepToTheClockAndSleepBetween)
{
    constexpr std::size_t kKept = 64;
    struct Pace final : DeviceCallback
    {
        std::atomic<std::uint64_t> periods{0};
        std::uint64_t firstHost = 0, lastHost = 0;
        std::int64_t firstCpuNs = 0, lastCpuNs = 0;
        std::array<std::uint64_t, kKept> stamp{}, ranAt{};
        void devicePeriod(const AudioTimeStamp& ts, const std::int16_t*, std::int16_t*,
                          unsigned) noexcept override
        {
            timespec cpu{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
            const std::int64_t cpuNs = std::int64_t{cpu.tv_sec} * 1'000'000'000 + cpu.tv_nsec;
            const std::uint64_t k = periods.load(std::memory_order_relaxed);
            if (k == 0) {
                firstHost = ts.mHostTime;
                firstCpuNs = cpuNs;
            }
            if (k < kKept) {
                stamp[k] = ts.mHostTime;
                ranAt[k] = hosttime::now();
            }
            lastHost = ts.mHostTime;
            lastCpuNs = cpuNs;
            periods.fetch_add(1, std::memory_order_release);
        }
        void deviceLost() noexcept override {}
    };
    for (const unsigned perWake : {1u, 2u}) {
        SCOPED_TRACE(testing::Message() << perWake << " period(s) a wake-up");
        Pace pace;
        NullDeviceOptions options; // clocked
        options.periodsPerWake = perWake;
        NullAudioDevice device(options);
        DeviceConfig config;
        config.sampleRate = 48000.0;
        config.periodFrames = 480; // 10 ms
        ASSERT_EQ(device.open(config, pace), kNoErr);
        ASSERT_EQ(device.start(), kNoErr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pace.periods.load(std::memory_order_acquire) < 30 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(device.stop(), kNoErr); // joins the thread: what it recorded is complete
        const std::uint64_t periods = pace.periods.load();
        ASSERT_GE(periods, 30u) << "the clocked device ran only " << periods << " periods in 20 s";
        EXPECT_EQ(device.framesRun(), periods * 480);
        const double wall = static_cast<double>(pace.lastHost - pace.firstHost) / hosttime::ticksPerSecond();
        const double periodSeconds = 480.0 / 48000.0;
        EXPECT_GE(wall, static_cast<double>(periods - 1) * periodSeconds - 1e-4)
            << "periods ran ahead of the clock";
        const double periodTicks = periodSeconds * hosttime::ticksPerSecond();
        const std::size_t kept = std::min<std::size_t>(periods, kKept);
        for (std::size_t k = 0; k < kept; ++k) {
            EXPECT_GE(pace.ranAt[k], pace.stamp[k]) << "period " << k << " ran before its time";
            if (perWake == 2 && k % 2 == 1 && k > 0) {
                // Within what the host clock may drift from the steady clock the sleeps keep to.
                EXPECT_NEAR(static_cast<double>(pace.stamp[k] - pace.stamp[k - 1]), periodTicks,
                            0.01 * periodTicks)
                    << "period " << k;
                EXPECT_GE(pace.ranAt[k - 1], pace.stamp[k]) << "period " << k - 1 << " ran before its batch";
            }
        }
        const double cpu = static_cast<double>(pace.lastCpuNs - pace.firstCpuNs) / 1e9;
        EXPECT_LT(cpu, 0.5 * wall) << "the clock thread used " << cpu << " s of CPU over " << wall << " s";
    }
}

// With the test signal on, the clocked device's input is a loud square wave for the first 0.2 s of every
// 2 s and silent otherwise, sample for sample on the frames run; without it the input stays silent.
TEST(NullAudioDevice, ClockedInputCarriesTheTestSignalWhenAsked)
{
    struct Listen final : DeviceCallback
    {
        std::atomic<std::uint64_t> frames{0};
        std::atomic<int> wrong{0}, loud{0};
        bool bursts = false;
        void devicePeriod(const AudioTimeStamp&, const std::int16_t* in, std::int16_t*,
                          unsigned count) noexcept override
        {
            std::uint64_t f = frames.load(std::memory_order_relaxed);
            for (unsigned i = 0; i < count; ++i, ++f) {
                const bool inBurst = bursts && f % 88200 < 8820;
                const int want = !inBurst ? 0 : (f / 50) % 2 ? 20000 : -20000;
                if (in == nullptr || in[2 * i] != want || in[2 * i + 1] != want) wrong.fetch_add(1);
                if (in != nullptr && in[2 * i] != 0) loud.fetch_add(1);
            }
            frames.store(f, std::memory_order_release);
        }
        void deviceLost() noexcept override {}
    };
    for (const bool bursts : {true, false}) {
        SCOPED_TRACE(bursts ? "test signal" : "silence");
        Listen listen;
        listen.bursts = bursts;
        NullDeviceOptions options; // clocked
        options.inputBursts = bursts;
        NullAudioDevice device(options);
        DeviceConfig config;
        config.sampleRate = 44100.0;
        config.periodFrames = 441;
        config.input = true;
        ASSERT_EQ(device.open(config, listen), kNoErr);
        ASSERT_EQ(device.start(), kNoErr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (listen.frames.load(std::memory_order_acquire) < 13230 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(device.stop(), kNoErr);
        ASSERT_GE(listen.frames.load(), 13230u) << "0.3 s of input";
        EXPECT_EQ(listen.wrong.load(), 0);
        EXPECT_EQ(listen.loud.load() > 0, bursts);
    }
}

// While the main run loop rests and the engine renders silence, the clocked device wakes only when a
// deep batch of periods is due, and still runs every period with the host time it was due at, none before
// its time. When the loop stops resting the waiting periods run at once, not at the end of the batch.
TEST(NullAudioDevice, ClockedPeriodsWaitInDeepBatchesWhileTheProgramRests)
{
    constexpr std::size_t kKept = 512;
    struct Silent final : DeviceCallback
    {
        std::atomic<std::uint64_t> periods{0};
        std::array<std::uint64_t, kKept> stamp{}, ranAt{};
        void devicePeriod(const AudioTimeStamp& ts, const std::int16_t*, std::int16_t* output,
                          unsigned frames) noexcept override
        {
            std::fill(output, output + frames * kChannels, std::int16_t{0});
            const std::uint64_t k = periods.load(std::memory_order_relaxed);
            if (k < kKept) {
                stamp[k] = ts.mHostTime;
                ranAt[k] = hosttime::now();
            }
            periods.store(k + 1, std::memory_order_release);
        }
        void deviceLost() noexcept override {}
    };
    auto& loop = foundation::RunLoop::main();
    // A turn first takes the activity earlier tests left marked (a lost device marks the loop active).
    loop.runOnce();
    loop.setRestAfter(0.001);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    loop.runOnce();
    ASSERT_TRUE(loop.isResting());

    constexpr unsigned kDeep = 100; // 1 s of 10 ms periods
    Silent pace;
    NullDeviceOptions options; // clocked
    options.periodsPerWake = 1;
    options.restingPeriodsPerWake = kDeep;
    NullAudioDevice device(options);
    DeviceConfig config;
    config.sampleRate = 48000.0;
    config.periodFrames = 480;
    ASSERT_EQ(device.open(config, pace), kNoErr);
    ASSERT_EQ(device.start(), kNoErr);
    const auto waitFor = [&](std::uint64_t n) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pace.periods.load(std::memory_order_acquire) < n &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return pace.periods.load(std::memory_order_acquire) >= n;
    };
    ASSERT_TRUE(waitFor(2 * kDeep + 1));
    const std::uint64_t restingPeriods = pace.periods.load(std::memory_order_acquire);

    // The rest ends: the periods due by now run within a fraction of the deep batch.
    const std::uint64_t endedAt = hosttime::now();
    loop.markActive();
    loop.runOnce();
    ASSERT_FALSE(loop.isResting());
    const auto afterEnd = restingPeriods + static_cast<std::uint64_t>(0.1 * kDeep);
    ASSERT_TRUE(waitFor(afterEnd));
    ASSERT_EQ(device.stop(), kNoErr);
    loop.setRestAfter(0);
    ASSERT_LT(afterEnd, kKept);

    const double periodTicks = 0.01 * hosttime::ticksPerSecond();
    std::size_t wakeUps = 1;
    for (std::size_t k = 1; k < restingPeriods; ++k) {
        // One period apart, within what the host clock may drift from the steady clock.
        EXPECT_NEAR(static_cast<double>(pace.stamp[k] - pace.stamp[k - 1]), periodTicks, 0.01 * periodTicks)
            << "period " << k;
        EXPECT_GE(pace.ranAt[k], pace.stamp[k]) << "period " << k << " ran before its time";
        if (static_cast<double>(pace.ranAt[k] - pace.ranAt[k - 1]) > 0.5 * periodTicks) ++wakeUps;
    }
    EXPECT_LE(wakeUps, 2 * restingPeriods / kDeep + 2)
        << "the device woke " << wakeUps << " times for " << restingPeriods << " silent periods";
    // The first period run after the rest ended came well before the deep batch would have been due.
    std::size_t first = restingPeriods;
    while (first < afterEnd && pace.ranAt[first] < endedAt) ++first;
    ASSERT_LT(first, afterEnd);
    EXPECT_LT(static_cast<double>(pace.ranAt[first] - endedAt), 0.5 * kDeep * periodTicks);
}

// Losing the device is an interruption that begins; its return ends it and, the old stream being gone for
// good, resets the media services. A new route is a route change.
TEST(AudioSession, DeviceLossAndReturnAndRouteChangesReachObservers)
{
    std::unique_ptr<AudioSession> session;
    NullAudioDevice* device = addStepped(session);
    IOUnit unit(*session);
    ASSERT_EQ(unit.initialize(), kNoErr);
    ASSERT_EQ(unit.start(), kNoErr);
    ASSERT_TRUE(session->setActive(true));
    std::vector<std::pair<std::string, std::int64_t>> seen;
    auto& centre = foundation::NotificationCenter::defaultCenter();
    int owner = 0;
    for (const char* name :
         {kInterruptionNotification, kRouteChangeNotification, kMediaServicesResetNotification})
        centre.addObserver(
            name,
            [&seen](const foundation::Notification& n) {
                const auto key =
                    n.name == kInterruptionNotification ? kInterruptionTypeKey : kRouteChangeReasonKey;
                seen.emplace_back(n.name, n.userInfo.getInteger(key).value_or(-1));
            },
            &owner, session.get());

    EXPECT_FALSE(session->poll());
    device->simulateLoss();
    EXPECT_FALSE(device->step(nullptr, nullptr));
    EXPECT_TRUE(session->poll());
    EXPECT_TRUE(session->isInterrupted());
    EXPECT_FALSE(session->isActive());
    EXPECT_FALSE(session->setActive(true));
    EXPECT_FALSE(session->poll()); // still gone
    device->simulateReturn();
    EXPECT_TRUE(session->poll());
    EXPECT_FALSE(session->isInterrupted());

    EXPECT_FALSE(session->checkRoute());
    DeviceDescription bt = NullDeviceOptions::defaultDescription();
    bt.route.outputs = {{PortKind::BluetoothA2DP, "Speaker"}};
    bt.route.inputs.clear();
    bt.hasInput = false;
    device->setDescription(bt);
    EXPECT_TRUE(session->checkRoute());
    EXPECT_FALSE(session->checkRoute());
    centre.removeObserver(&owner);

    const std::vector<std::pair<std::string, std::int64_t>> want = {{kInterruptionNotification, 1},
                                                                    {kInterruptionNotification, 0},
                                                                    {kMediaServicesResetNotification, -1},
                                                                    {kRouteChangeNotification, 2}};
    EXPECT_EQ(seen, want);
}

// The sound system names its devices; the port kinds the route reports come from those names.
TEST(RtAudioDevice, PortKindsFollowTheDeviceNames)
{
    struct Case
    {
        const char* name;
        PortKind output, input;
    };
    for (const Case& c : {
             Case{"bluez_output.00_11_22.a2dp-sink", PortKind::BluetoothA2DP, PortKind::BluetoothHFP},
             Case{"Bluetooth Headset (HFP)", PortKind::BluetoothA2DP, PortKind::BluetoothHFP},
             Case{"USB Audio CODEC", PortKind::USBAudio, PortKind::USBAudio},
             Case{"HDA Intel PCH: HDMI 0", PortKind::HDMI, PortKind::BuiltInMic},
             Case{"Headphones", PortKind::Headphones, PortKind::BuiltInMic},
             Case{"Headset Microphone", PortKind::Headphones, PortKind::HeadsetMic},
             Case{"Line Out", PortKind::LineOut, PortKind::LineIn},
             Case{"PulseAudio", PortKind::BuiltInSpeaker, PortKind::BuiltInMic},
             Case{"raop_output.living-room", PortKind::NetworkOutput, PortKind::BuiltInMic},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RtAudioDevice::outputKindFromName(c.name), c.output);
        EXPECT_EQ(RtAudioDevice::inputKindFromName(c.name), c.input);
    }
}

// RtAudio and the sound systems behind it come with the device's module, loaded on the first probe or open:
// a program that makes no real device, or makes one and never uses it, never maps them.
TEST(RtAudioDevice, LoadsTheSoundSystemOnlyWhenAsked)
{
    const auto mapped = [] {
        std::ifstream maps("/proc/self/maps");
        const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
        return text.find("librtaudio") != std::string::npos;
    };
    ASSERT_FALSE(mapped()) << "the test program links RtAudio itself";
    RtAudioDevice device;
    EXPECT_FALSE(device.isOpen());
    EXPECT_FALSE(device.isRunning());
    EXPECT_FALSE(mapped());
    ASSERT_TRUE(RtAudioDevice::loadModule());
    EXPECT_TRUE(mapped());
}

// The module comes only from where the program itself is. A program copied out of its build tree, even to
// a folder whose name starts like the tree's, finds no module where the tree put one.
TEST(RtAudioDevice, LooksForTheModuleOnlyFromTheProgramsOwnPlace)
{
    namespace fs = std::filesystem;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::vector<std::string> here = RtAudioDevice::modulePathsFor(self);
    ASSERT_EQ(here.size(), 1u) << "a program in its build tree loads that tree's module";
    EXPECT_TRUE(fs::is_regular_file(here.front())) << here.front();
    // <tree>/platform/audio/<module>
    const fs::path tree = fs::path(here.front()).parent_path().parent_path().parent_path();
    for (const std::string& moved : {tree.string() + "-copy/app/drumvale", std::string("/tmp/app/drumvale"),
                                     tree.parent_path().string() + "/drumvale"}) {
        SCOPED_TRACE(moved);
        EXPECT_EQ(RtAudioDevice::modulePathsFor(moved), std::vector<std::string>{});
    }
    EXPECT_EQ(RtAudioDevice::modulePathsFor("app/drumvale"), std::vector<std::string>{}) << "not absolute";
}

namespace {

// The group lookups the install cases give: one for a group that holds another account besides the owner,
// one for a group of the user's own (as many desktops give every user, with umask 002).
bool groupHoldsOthers(gid_t, uid_t)
{
    return false;
}
bool groupHoldsOnlyThisUser(gid_t, uid_t owner)
{
    return owner == ::geteuid();
}

} // namespace

// The module beside an installed program is loaded only when no one but root and this user can change it or
// a folder it is found through: a copy of the program in a folder others may write (unpacked in the system's
// temporary folder, say) would otherwise run whatever library another user put in that folder's lib/drumvale.
// Each case changes one thing in a fresh install (PREFIX/bin/drumvale, PREFIX/LIBDIR/drumvale/<module>, all
// the user's, none writable by others) and names the folder or file the refusal must name. A group may
// write only when it holds no one but the owner: every case's group holds another account unless it says not.
TEST(RtAudioDevice, LoadsTheInstalledModuleOnlyWhenNoOneElseCanChangeIt)
{
    namespace fs = std::filesystem;
    const fs::path libdir(DV_INSTALL_LIBDIR);
    ASSERT_TRUE(libdir.is_relative()) << libdir;
    const fs::path top = dvtest::sandboxRoot() / "installs";
    const fs::path prefix = top / "prefix";
    const fs::path modules = prefix / libdir / "drumvale";
    const fs::path module = modules / "libdrumvale-rtaudio.so";
    const fs::path lib = prefix / *libdir.begin();
    constexpr uid_t kSomeoneElse = 65534; // nobody
    const bool root = ::geteuid() == 0;

    struct Case
    {
        const char* what;
        std::function<void()> change;
        fs::path blamed;   // the path the refusal names; empty when the module is loaded
        bool asRoot;       // needs root to give a file to another user
        std::string why{}; // what the refusal says, past the path, when it is not the owner or the mode
        RtAudioDevice::GroupHoldsOnly holdsOnly = &groupHoldsOthers;
    };
    const auto chmodOf = [](const fs::path& path, mode_t mode) {
        return [path, mode] { ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path; };
    };
    const auto chownOf = [](const fs::path& path) {
        return [path] { ASSERT_EQ(::lchown(path.c_str(), kSomeoneElse, kSomeoneElse), 0) << path; };
    };
    // What `cmake --install` leaves under umask 002: every folder from the prefix down and the module
    // writable by their group.
    const auto groupWritable = [&] {
        for (fs::path at = modules; at != top; at = at.parent_path()) fs::permissions(at, fs::perms(0775));
        fs::permissions(module, fs::perms(0664));
    };
    const auto then = [](std::function<void()> first, std::function<void()> second) {
        return [first, second] {
            first();
            second();
        };
    };
    const auto linkInstead = [](const fs::path& path) {
        return [path] {
            const fs::path real = path.parent_path() / ("real-" + path.filename().string());
            fs::rename(path, real);
            fs::create_symlink(real.filename(), path);
        };
    };
    const std::vector<Case> cases = {
        {"as installed", [] {}, {}, false},
        {"the folder above the prefix writable by anyone", chmodOf(top, 0777), {}, false},
        {"the module's group another, unable to write",
         [&] { ASSERT_EQ(::lchown(module.c_str(), static_cast<uid_t>(-1), kSomeoneElse), 0); },
         {},
         true},
        {"the module writable by its group", chmodOf(module, 0664), module, false},
        {"the module writable by anyone", chmodOf(module, 0646), module, false,
         " may be written by anyone: removing others' write bit (chmod o-w " + module.string() +
             ") lets the module load"},
        {"the module writable by its group and anyone", chmodOf(module, 0666), module, false,
         " may be written by anyone: removing its group's and others' write bits (chmod go-w " +
             module.string() + ") lets the module load"},
        {"installed under umask 002, the group holding only the owner",
         groupWritable,
         {},
         false,
         "",
         &groupHoldsOnlyThisUser},
        {"installed under umask 002, the group holding another account", groupWritable, prefix, false,
         " may be written by its group, which may hold other accounts than its owner: removing the group's "
         "write bit (chmod g-w " +
             prefix.string() + ") lets the module load"},
        {"installed under umask 002, the group holding only the owner, the module's folder writable by "
         "anyone",
         then(groupWritable, chmodOf(modules, 0777)), modules, false,
         " may be written by anyone: removing others' write bit (chmod o-w " + modules.string() +
             ") lets the module load",
         &groupHoldsOnlyThisUser},
        {"the module's folder writable by anyone, sticky", chmodOf(modules, 01777), modules, false},
        {"the first folder of the library folder writable by its group", chmodOf(lib, 0775), lib, false},
        {"the prefix writable by anyone, sticky", chmodOf(prefix, 01777), prefix, false},
        {"the module another user's", chownOf(module), module, true},
        {"the module's folder another user's", chownOf(modules), modules, true},
        {"the prefix another user's", chownOf(prefix), prefix, true},
        {"the module a link to a file of the user's", linkInstead(module), module, false,
         " is a symbolic link"},
        {"the module's folder a link to a folder of the user's", linkInstead(modules), modules, false,
         " is a symbolic link"},
        {"the module a folder",
         [&] {
             fs::remove(module);
             fs::create_directory(module);
         },
         module, false, " is not a plain file"},
    };
    const auto freshInstall = [&] {
        std::error_code ec;
        fs::permissions(top, fs::perms::owner_all, ec);
        fs::remove_all(top, ec);
        fs::create_directories(modules);
        fs::create_directory(prefix / "bin");
        std::ofstream(module) << "a library";
        for (fs::path at = modules; at != top; at = at.parent_path()) fs::permissions(at, fs::perms(0755));
        fs::permissions(module, fs::perms(0644));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && !root) continue; // only root can give a file to another user
        freshInstall();
        c.change();
        const std::string program = (prefix / "bin" / "drumvale").string();
        const std::vector<std::string> paths = RtAudioDevice::modulePathsFor(program, c.holdsOnly);
        const std::string refusal = RtAudioDevice::installedModuleRefusal(program, c.holdsOnly);
        if (c.blamed.empty()) {
            EXPECT_EQ(paths, std::vector<std::string>{module.string()});
            EXPECT_EQ(refusal, "");
            continue;
        }
        EXPECT_EQ(paths, std::vector<std::string>{});
        const std::string says = c.blamed.string() + (c.why.empty() ? "" : c.why);
        EXPECT_EQ(refusal.rfind(says, 0), 0u) << refusal;
    }
    // A program beside such a module but not in a folder named bin is no installed program.
    freshInstall();
    const std::string elsewhere = (prefix / "x" / "drumvale").string();
    EXPECT_EQ(RtAudioDevice::modulePathsFor(elsewhere), std::vector<std::string>{});
    EXPECT_EQ(RtAudioDevice::installedModuleRefusal(elsewhere),
              "the program at " + elsewhere + " is not in a folder named bin");
    EXPECT_EQ(RtAudioDevice::installedModuleRefusal((top / "bin" / "drumvale").string()), "")
        << "no module there: nothing to refuse";
    std::error_code ec;
    fs::remove_all(top, ec);
}

// The system's lookup: a group with no entry, one that is another account's primary group (user nobody's
// nogroup, say, for root) or one whose member list names another account does not hold only its owner.
TEST(RtAudioDevice, GroupsOfOtherAccountsAreNotTheOwnersOwn)
{
    gid_t unknown = 0x7ffffff0;
    while (::getgrgid(unknown) != nullptr) --unknown;
    EXPECT_FALSE(RtAudioDevice::groupHoldsOnly(unknown, ::geteuid())) << unknown;
    std::optional<gid_t> primary; // another account's primary group, which exists
    ::setpwent();
    while (const passwd* account = ::getpwent())
        if (account->pw_uid != 0 && ::getgrgid(account->pw_gid) != nullptr) {
            primary = account->pw_gid;
            break;
        }
    ::endpwent();
    ASSERT_TRUE(primary) << "no account but root";
    EXPECT_FALSE(RtAudioDevice::groupHoldsOnly(*primary, 0)) << *primary;
    ::setgrent();
    while (const group* entry = ::getgrent())
        if (entry->gr_mem[0] != nullptr && std::string(entry->gr_mem[0]) != "root") {
            EXPECT_FALSE(RtAudioDevice::groupHoldsOnly(entry->gr_gid, 0)) << entry->gr_name;
            break;
        }
    ::endgrent();
}
