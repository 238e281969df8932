#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/AudioLoop/SamplerEngine.h"
#include "Common/AudioEngine/ChannelClasses/MetronomeInfo.h"
#include "Common/Consts/DVAudioSettings.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/routing/RoutingController.h"
#include "tests/Common/AudioEngine/AudioLoop/EngineFixture.h"
#include "tests/support/JackServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace enginetest;

namespace {

// The session facade's side of the set-up, recorded.
struct Host : RemoteIOHost
{
    int micState = 2;
    bool micAvailable = false;
    int restartCleared = 0;
    int reapplied = 0;
    bool monitor = false;
    int getMicState() override { return micState; }
    void setMicState(int s) override { micState = s; }
    void setMicrophoneAvailable(bool a) override { micAvailable = a; }
    void setSessionRestartNeeded(bool needed) override { restartCleared += needed ? 0 : 1; }
    void reapplyEffectSlots() override { ++reapplied; }
    bool isMonitorOn() override { return monitor; }
};

// One engine behind RemoteIO on a stepped null device: each step() is one device period.
struct DeviceRig
{
    audio::NullAudioDevice* device = nullptr;
    std::unique_ptr<audio::AudioSession> session;
    AudioEngine engine{32};
    std::unique_ptr<SamplerEngine> sampler = std::make_unique<SamplerEngine>();
    AudioControl control{engine};
    Host host;
    std::unique_ptr<RemoteIO> rio;

    explicit DeviceRig(audio::NullDeviceOptions options = {}, bool start = true)
    {
        if (options.mode == audio::NullDeviceOptions::Mode::Clocked) options.startHostTime = 0;
        auto d = std::make_unique<audio::NullAudioDevice>(options);
        device = d.get();
        session = std::make_unique<audio::AudioSession>(std::move(d));
        rio = std::make_unique<RemoteIO>(*session, engine, *sampler, &host);
        rio->setAudioControl(&control);
        if (start) {
            EXPECT_TRUE(rio->startSession(true));
        }
    }

    // Runs whole periods until at least `frames` frames have come out; input (when given) repeats.
    std::vector<tStereo16bit> run(std::size_t frames, const std::vector<tStereo16bit>* input = nullptr)
    {
        const std::size_t period = device->periodFrames();
        std::vector<tStereo16bit> out((frames + period - 1) / period * period);
        std::vector<tStereo16bit> in(period);
        for (std::size_t done = 0; done < out.size(); done += period) {
            if (input != nullptr)
                for (std::size_t i = 0; i < period; ++i) in[i] = (*input)[(done + i) % input->size()];
            EXPECT_TRUE(device->step(reinterpret_cast<const std::int16_t*>(in.data()),
                                     reinterpret_cast<std::int16_t*>(out.data() + done)));
        }
        out.resize(frames);
        return out;
    }
};

audio::NullDeviceOptions withPeriod(unsigned frames)
{
    audio::NullDeviceOptions o;
    o.mode = audio::NullDeviceOptions::Mode::Stepped;
    o.forcedPeriodFrames = frames;
    return o;
}

AudioCntrlNoteOnParams noteAt(MixMusicTime time, int channel, int note, int id, MixMusicTime length)
{
    AudioCntrlNoteOnParams p;
    p.time = time;
    p.length = length;
    p.channel = channel;
    p.note = note;
    p.velocity = 110;
    p.noteId = id;
    return p;
}

void playSong(AudioControl& control)
{
    int id = 1;
    for (int k = 0; k < 24; ++k)
        control.SetNoteOn(noteAt(k * 700, k % 4, 48 + (k * 5) % 24, id++, 1500 + 200 * (k % 3)));
}

bool contains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

} // namespace

// The device calls the same render entry points the offline renderer does, in the same order, so what the
// offline tests prove holds on the device: the same notes give the same frames, bit for bit, whatever the
// device period (periods above 1,024 frames come in slices).
TEST(RemoteIO, DeviceOutputEqualsTheOfflineRender)
{
    Sample saw =
        makeSample(50000, [](std::size_t i) { return static_cast<std::int16_t>((i * 41) % 9000 - 4500); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(saw)};
    struct Case
    {
        unsigned period;
        std::vector<int> slices;
    };
    for (const Case& c : {Case{256, {256}}, Case{441, {441}}, Case{3000, {1024, 1024, 952}}}) {
        SCOPED_TRACE(c.period);
        DeviceRig rig(withPeriod(c.period));
        AudioEngine engine(32);
        AudioControl control(engine);
        OfflineRenderer offline(control);
        for (int ch = 0; ch < 4; ++ch) {
            rig.engine.setChannelSample(ch, &zones);
            engine.setChannelSample(ch, &zones);
        }
        playSong(rig.control);
        playSong(control);

        const std::size_t frames = 3 * 44100 / c.period * c.period;
        const std::vector<tStereo16bit> device = rig.run(frames);
        std::vector<tStereo16bit> reference(frames);
        for (std::size_t done = 0; done < frames;)
            for (int n : c.slices) {
                offline.renderCycle(reference.data() + done, n);
                done += static_cast<std::size_t>(n);
            }
        EXPECT_NE(fnv1a(device), fnv1a(std::vector<tStereo16bit>(frames)));
        EXPECT_EQ(fnv1a(device), fnv1a(reference));
    }
}

// The whole device path, the input callback with the sampler and stream capture included, neither
// allocates nor locks on the render thread.
TEST(RemoteIO, DevicePathNeverAllocatesOrLocks)
{
    DeviceRig rig(withPeriod(256));
    Sample saw =
        makeSample(50000, [](std::size_t i) { return static_cast<std::int16_t>((i * 41) % 9000 - 4500); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(saw)};
    for (int ch = 0; ch < 8; ++ch) rig.engine.setChannelSample(ch, &zones);
    rig.rio->m_bCaptureInput = true;
    std::vector<tStereo16bit> input(256, tStereo16bit{12000, 12000});
    std::vector<std::int16_t> out(512);
    rig.device->step(reinterpret_cast<const std::int16_t*>(input.data()), out.data()); // warm-up
    dvtest::resetRealtimeViolations();
    for (int cycle = 0; cycle < 400; ++cycle) {
        if (cycle % 50 == 0) {
            playSong(rig.control);
            rig.sampler->setMode(cycle % 100 == 0 ? SamplerEngine::kModeRecorderGate
                                                  : SamplerEngine::kModeThreshold);
            rig.sampler->setSamplingState(SamplerEngine::kStateArmed);
        }
        dvtest::RealtimeScope scope;
        ASSERT_TRUE(rig.device->step(reinterpret_cast<const std::int16_t*>(input.data()), out.data()));
    }
    EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);
}

// A resting main loop stays asleep while the engine renders silence, and the first period that sounds
// wakes it (its polls of meters and reports start again) without the render thread locking or allocating.
TEST(RemoteIO, SoundingPeriodsWakeTheRestingMainLoopSilentOnesDoNot)
{
    DeviceRig rig(withPeriod(256));
    Sample saw =
        makeSample(50000, [](std::size_t i) { return static_cast<std::int16_t>((i * 41) % 9000 - 4500); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(saw)};
    for (int ch = 0; ch < 4; ++ch) rig.engine.setChannelSample(ch, &zones);
    std::vector<std::int16_t> out(512);
    auto& loop = foundation::RunLoop::main();
    loop.setRestAfter(0.001);
    const auto rest = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        loop.runOnce();
        return loop.isResting();
    };
    // Tasks the set-up posted are activity: the loop rests once they have run.
    bool resting = rest();
    for (int i = 0; i < 10 && !resting; ++i) resting = rest();
    ASSERT_TRUE(resting);
    for (int cycle = 0; cycle < 50; ++cycle) ASSERT_TRUE(rig.device->step(nullptr, out.data()));
    EXPECT_TRUE(rest()) << "silent periods woke the loop";

    playSong(rig.control);
    dvtest::resetRealtimeViolations();
    for (int cycle = 0; cycle < 50; ++cycle) {
        dvtest::RealtimeScope scope;
        ASSERT_TRUE(rig.device->step(nullptr, out.data()));
    }
    EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);
    loop.runOnce();
    EXPECT_FALSE(loop.isResting()) << "sounding periods left the loop resting";
    loop.setRestAfter(0);
}

// Ten seconds at 120 BPM with the metronome on: the clicks the main thread plans for every beat come out
// 22,050 frames apart, each on its beat's frame, whether the period divides a beat or not.
TEST(RemoteIO, MetronomeClicksComeOutOneBeatApart)
{
    foundation::UserDefaults defaults(dvtest::sandboxFile("metronome-defaults.plist"));
    MetronomeInfo metronome(&defaults);
    metronome.setMetronome(true);
    ASSERT_TRUE(metronome.shouldPlanClicks());
    Sample click = makeSample(200, [](std::size_t) { return static_cast<std::int16_t>(12000); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(click)};
    for (unsigned period : {441u, 256u}) {
        SCOPED_TRACE(period);
        DeviceRig rig(withPeriod(period));
        rig.engine.setChannelSample(engine::kMetronomeChannel, &zones);
        rig.control.SetBPM(120.0f, false);

        // The main thread plans each click about half a second ahead, between device periods.
        std::vector<tStereo16bit> out;
        out.reserve(441000 + period);
        int planned = 0;
        while (out.size() < 441000) {
            const MixMusicTime ahead = rig.control.GetCurrMusicTime() + 2048;
            while (planned < 20 && planned * engine::kMusicTimePerBeat <= ahead) {
                if (metronome.shouldPlanClicks())
                    rig.control.SetNoteOn(noteAt(planned * engine::kMusicTimePerBeat,
                                                 engine::kMetronomeChannel, 60, 1000 + planned, 0));
                ++planned;
            }
            const auto chunk = rig.run(period);
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
        std::vector<std::int64_t> onsets;
        for (std::size_t i = 0; i < 441000; ++i)
            if (out[i].left != 0 && (i == 0 || out[i - 1].left == 0))
                onsets.push_back(static_cast<std::int64_t>(i));
        ASSERT_EQ(onsets.size(), 20u);
        for (std::size_t b = 0; b < onsets.size(); ++b)
            EXPECT_EQ(onsets[b], static_cast<std::int64_t>(b) * 22050) << b;
    }
    metronome.setMetronome(false);
}

// The set-up reports its own result: a device that does not open, or a rate the session refuses, gives
// false with the failure's log line; the start then fails after a bounded wait instead of hanging.
TEST(RemoteIO, FailedSetUpReportsFailure)
{
    audio::NullDeviceOptions broken = withPeriod(256);
    broken.openStatus = audio::kErrNoDevice;
    std::unique_ptr<DeviceRig> rig;
    auto lines = dvtest::capturedLog([&] { rig = std::make_unique<DeviceRig>(broken, false); });
    EXPECT_FALSE(rig->rio->isInitialized());
    EXPECT_TRUE(contains(lines, "Cannot create audio component instance"));
    lines = dvtest::capturedLog([&] {
        EXPECT_FALSE(rig->rio->startSession(true));
        EXPECT_FALSE(rig->rio->resetSession(true));
    });
    EXPECT_FALSE(rig->rio->isSessionRunning());

    DeviceRig good(withPeriod(256), false);
    EXPECT_TRUE(good.rio->isInitialized());
    good.rio->uninitializeSession(true);
    lines = dvtest::capturedLog([&] { EXPECT_FALSE(good.rio->initializeSessionWithSampleRate(0.0)); });
    EXPECT_TRUE(contains(lines, "Cannot set audio frequency - "));
    lines = dvtest::capturedLog([&] { EXPECT_TRUE(good.rio->initializeSessionWithSampleRate(44100.0)); });
    EXPECT_TRUE(contains(lines, "Initialize audio session with 44100Hz"));
}

// The route decides the input and the buffer size: a Bluetooth output sets the session up without an
// input and with the Bluetooth buffer size; the render callback then begins each cycle itself, so notes
// still play.
TEST(RemoteIO, RouteDecidesInputCategoryAndBufferSize)
{
    using audio::PortKind;
    struct Case
    {
        const char* name;
        std::vector<audio::PortDescription> inputs, outputs;
        bool hasInput;
        int micState;
        int frames;
        audio::SessionCategory category;
    };
    const int normal = DVAudioSettings::getBufferSize(),
              bluetooth = DVAudioSettings::getBluetoothBufferSize();
    for (const Case& c : {
             Case{"speaker and mic",
                  {{PortKind::BuiltInMic, "m"}},
                  {{PortKind::BuiltInSpeaker, "s"}},
                  true,
                  2,
                  normal,
                  audio::SessionCategory::PlayAndRecord},
             Case{"bluetooth",
                  {{PortKind::BuiltInMic, "m"}},
                  {{PortKind::BluetoothA2DP, "bt"}},
                  false,
                  4,
                  bluetooth,
                  audio::SessionCategory::Playback},
             Case{"bluetooth hands-free",
                  {},
                  {{PortKind::BluetoothHFP, "bt"}},
                  false,
                  4,
                  bluetooth,
                  audio::SessionCategory::Playback},
             Case{"speaker only",
                  {},
                  {{PortKind::Headphones, "h"}},
                  false,
                  1,
                  normal,
                  audio::SessionCategory::Playback},
         }) {
        SCOPED_TRACE(c.name);
        audio::NullDeviceOptions o;
        o.mode = audio::NullDeviceOptions::Mode::Stepped;
        o.description.route = {c.inputs, c.outputs};
        o.description.hasInput = !c.inputs.empty();
        DeviceRig rig(o);
        EXPECT_EQ(rig.rio->hasInput(), c.hasInput);
        EXPECT_EQ(rig.host.micAvailable, c.hasInput);
        EXPECT_EQ(rig.host.micState, c.micState);
        EXPECT_EQ(rig.rio->getPreferredFrames(), c.frames);
        EXPECT_EQ(rig.device->periodFrames(), static_cast<unsigned>(c.frames));
        EXPECT_EQ(rig.session->category(), c.category);
        EXPECT_EQ(rig.host.restartCleared, 1);
        EXPECT_EQ(rig.host.reapplied, 1);
        Sample dc = makeSample(20000, [](std::size_t) { return static_cast<std::int16_t>(3000); });
        std::vector<AudioEngine::tSampleData> zones{zoneOf(dc)};
        rig.engine.setChannelSample(0, &zones);
        rig.control.SetNoteOn(noteAt(0, 0, 60, 1, 0));
        const auto out = rig.run(4096);
        EXPECT_NE(out[10].left, 0);
    }
}

// Periods longer than asked make the render callback raise a request; the main loop asks the session
// again, at most 40 times in the life of the process.
TEST(RemoteIO, LongerPeriodsAskAgainForTheBufferDurationAtMost40Times)
{
    RemoteIO::bufferLengthChangeTriesCount = 0;
    DeviceRig rig(withPeriod(2048));
    for (int i = 0; i < 60; ++i) {
        rig.run(2048);
        rig.rio->serviceMainThread();
        EXPECT_EQ(RemoteIO::bufferLengthChangeTriesCount, std::min(i + 1, 40));
    }
    EXPECT_NEAR(rig.session->preferredIOBufferDuration(), rig.rio->getPreferredFrames() / 44100.0, 1e-6);
}

// Resets from several threads at once, with the clocked device running its render thread throughout,
// neither deadlock nor leave the session stopped; the main thread's start and stop go on meanwhile.
TEST(RemoteIO, ConcurrentResetsUnderTheMutexDoNotDeadlock)
{
    audio::NullDeviceOptions clocked;
    clocked.mode = audio::NullDeviceOptions::Mode::Clocked;
    DeviceRig rig(clocked);
    playSong(rig.control);
    std::vector<std::future<int>> resets;
    for (int t = 0; t < 3; ++t)
        resets.push_back(std::async(std::launch::async, [&rig] {
            int ok = 0;
            for (int i = 0; i < 4; ++i) ok += rig.rio->resetSession(i % 2 == 0) ? 1 : 0;
            return ok;
        }));
    for (auto& f : resets) {
        ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "a reset deadlocked";
        EXPECT_EQ(f.get(), 4);
    }
    EXPECT_TRUE(rig.rio->isSessionRunning());
    auto& device = static_cast<audio::NullAudioDevice&>(rig.session->device());
    const auto before = device.periodsRun();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device.periodsRun() < before + 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(device.periodsRun(), before + 3);
    rig.rio->stopSession(true);
    EXPECT_FALSE(device.isRunning());
}

// Input crossing the threshold starts a capture from the input callback; the main loop posts the notice.
TEST(RemoteIO, CapturedInputReachesTheSampler)
{
    DeviceRig rig(withPeriod(256));
    int started = 0;
    auto& centre = foundation::NotificationCenter::defaultCenter();
    centre.addObserver(
        SamplerEngine::kDidStartRecordNotification, [&](const foundation::Notification&) { ++started; },
        &started);
    rig.sampler->setMode(SamplerEngine::kModeThreshold);
    rig.sampler->setSamplingState(SamplerEngine::kStateArmed);
    std::vector<tStereo16bit> loud(256, tStereo16bit{20000, 20000});
    rig.run(1024, &loud);
    EXPECT_EQ(rig.sampler->getSamplingState(), SamplerEngine::kStateArmed); // capture is off
    rig.rio->m_bCaptureInput = true;
    rig.run(1024, &loud);
    EXPECT_EQ(rig.sampler->getSamplingState(), SamplerEngine::kStateCapturing);
    EXPECT_EQ(rig.sampler->getCapturedCount(), 1024u);
    EXPECT_EQ(started, 0);
    rig.rio->serviceMainThread();
    EXPECT_EQ(started, 1);
    centre.removeObserver(&started);
}

// While a program reads the routing port, the device output is silent and the engine keeps running; the
// reader gets the frames. Runs on a private JACK server.
TEST(RemoteIO, MutedRoutingPortSilencesTheDevice)
{
    dvtest::JackServer server;
    if (server.couldNotStart()) GTEST_SKIP() << "no JACK server can start here: " << server.error();
    ASSERT_TRUE(server.running()) << server.error();
    routing::Controller controller({"drumvale-test", server.name(), true});
    ASSERT_TRUE(controller.start());

    DeviceRig rig(withPeriod(256));
    rig.rio->setSenderPort(&controller.senderPort());
    Sample dc = makeSample(200000, [](std::size_t) { return static_cast<std::int16_t>(3000); });
    std::vector<AudioEngine::tSampleData> zones{zoneOf(dc)};
    rig.engine.setChannelSample(0, &zones);
    rig.control.SetNoteOn(noteAt(0, 0, 60, 1, 0));
    EXPECT_NE(rig.run(1024)[600].left, 0);

    jack_client_t* peer = nullptr;
    {
        jack_status_t st{};
        peer = jack_client_open("peer", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &st,
                                server.name().c_str());
        ASSERT_NE(peer, nullptr);
        ASSERT_EQ(jack_connect(peer, controller.portName(0).c_str(), "system:playback_1"), 0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!controller.isConnected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(controller.senderPort().isMuted());
    const std::uint32_t framesBefore = rig.engine.getFrameCounter();
    const auto muted = rig.run(4096);
    EXPECT_EQ(fnv1a(muted), fnv1a(std::vector<tStereo16bit>(4096)));
    EXPECT_GT(rig.engine.getFrameCounter(), framesBefore);

    jack_disconnect(peer, controller.portName(0).c_str(), "system:playback_1");
    jack_client_close(peer);
    while (controller.isConnected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(rig.run(1024)[100].left, 0);
    rig.rio->setSenderPort(nullptr);
}

TEST(RemoteIO, InterAppHostCallsAnswerNoHost)
{
    DeviceRig rig(withPeriod(256), false);
    EXPECT_EQ(rig.rio->toggleInterAppPlay(), audio::kErrNoHost);
    EXPECT_EQ(rig.rio->toggleInterAppRecord(), audio::kErrNoHost);
    EXPECT_EQ(rig.rio->toggleInterAppRewind(), audio::kErrNoHost);
    EXPECT_EQ(rig.rio->launchInterAppHost(), audio::kErrNoHost);
    EXPECT_EQ(rig.rio->interAppHostIcon(), nullptr);
    const audio::StreamFormat f = RemoteIO::audioFormat();
    EXPECT_EQ(f.mSampleRate, 44100.0);
    EXPECT_EQ(f.mChannelsPerFrame, 2u);
    EXPECT_EQ(f.mBitsPerChannel, 16u);
    EXPECT_EQ(f.mBytesPerFrame, 4u);
}
