#include "Common/Core/Dispatcher/BaseDispatcher.h"
#include "Common/Core/Dispatcher/DVAudioRoute.h"
#include "tests/Common/Core/Dispatcher/DispatcherRig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RealtimeGuard.h"

#include <nlohmann/json.hpp>

#include <fstream>

using namespace dispatchertest;
using audio::PortKind;

namespace {

const audio::PortDescription kSpeaker{PortKind::BuiltInSpeaker, "Speaker"};
const audio::PortDescription kReceiver{PortKind::BuiltInReceiver, "Receiver"};
const audio::PortDescription kMic{PortKind::BuiltInMic, "Mic"};
const audio::PortDescription kHeadphones{PortKind::Headphones, "Anna's headphones"};
const audio::PortDescription kHeadsetMic{PortKind::HeadsetMic, "Anna's headset"};
const audio::PortDescription kA2dp{PortKind::BluetoothA2DP, "Anna's speaker"};

int count(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// Usage events written since `from` (byte offset of the sink's file).
std::vector<nlohmann::json> usageSince(std::streamoff from)
{
    std::vector<nlohmann::json> out;
    std::ifstream in(AnalyticsSink::eventsFilePath());
    in.seekg(from);
    std::string line;
    while (std::getline(in, line)) {
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.value("type", "") == "event") out.push_back(std::move(j));
    }
    return out;
}

std::streamoff usageMark()
{
    std::ifstream in(AnalyticsSink::eventsFilePath(), std::ios::ate);
    return in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

} // namespace

// The route's first output and input give the speaker and microphone states; the change from the previous
// states decides the rebuild of the session.
TEST(DVAudioRoute, ClassifiesTheRouteAndDecidesTheRestart)
{
    struct Case
    {
        const char* name;
        audio::RouteDescription route;
        std::int32_t oldMic;
        Audio::eSpeakerState oldSpeaker;
        bool armed;
        Audio::eSpeakerState speaker;
        std::int32_t mic;
        bool restart;
    };
    const auto B = Audio::kSpeakerBuiltIn, R = Audio::kSpeakerReceiver, E = Audio::kSpeakerExternal;
    for (const Case& c : std::vector<Case>{
             {"headset after speaker and mic", {{kHeadsetMic}, {kHeadphones}}, 2, B, false, E, 3, false},
             {"line in and out",
              {{{PortKind::LineIn, "l"}}, {{PortKind::LineOut, "l"}}},
              2,
              B,
              false,
              E,
              3,
              false},
             {"USB in and out",
              {{{PortKind::USBAudio, "u"}}, {{PortKind::USBAudio, "u"}}},
              3,
              E,
              false,
              E,
              3,
              false},
             {"Bluetooth speaker comes", {{kMic}, {kA2dp}}, 2, B, false, E, 4, true},
             {"Bluetooth LE", {{kMic}, {{PortKind::BluetoothLE, "b"}}}, 2, B, false, E, 4, true},
             {"Bluetooth hands-free out", {{}, {{PortKind::BluetoothHFP, "b"}}}, 2, B, false, E, 4, true},
             {"Bluetooth stays", {{kMic}, {kA2dp}}, 4, E, false, E, 4, false},
             {"Bluetooth goes, mic back", {{kMic}, {kSpeaker}}, 4, E, false, B, 2, true},
             {"hands-free input", {{{PortKind::BluetoothHFP, "b"}}, {kSpeaker}}, 2, B, false, B, 4, true},
             {"receiver reached", {{kMic}, {kReceiver}}, 2, B, false, R, 2, true},
             {"receiver again: no loop", {{kMic}, {kReceiver}}, 2, R, false, R, 2, false},
             {"network output counts as the speaker",
              {{kMic}, {{PortKind::NetworkOutput, "n"}}},
              2,
              B,
              false,
              B,
              2,
              false},
             {"HDMI", {{kMic}, {{PortKind::HDMI, "h"}}}, 2, B, false, E, 2, false},
             {"unknown output", {{kMic}, {{PortKind::Other, "o"}}}, 2, E, false, B, 2, false},
             {"no output", {{kMic}, {}}, 2, B, false, B, 2, false},
             {"no input", {{}, {kSpeaker}}, 2, B, false, B, 1, false},
             {"unknown input", {{{PortKind::Other, "o"}}, {kSpeaker}}, 2, B, false, B, 1, false},
             {"an input appears", {{kMic}, {kSpeaker}}, 1, B, false, B, 2, true},
             {"armed restart", {{kMic}, {kSpeaker}}, 2, B, true, B, 2, true},
             {"two outputs: the first counts",
              {{kMic}, {{PortKind::HDMI, "h"}, kSpeaker}},
              2,
              B,
              false,
              E,
              2,
              false},
         }) {
        SCOPED_TRACE(c.name);
        const dvroute::RouteState s = dvroute::classifyRoute(c.route);
        EXPECT_EQ(s.speaker, c.speaker);
        EXPECT_EQ(s.mic, c.mic);
        const bool bluetoothOut =
            !c.route.outputs.empty() && dvroute::isBluetoothOutput(c.route.outputs[0].kind);
        EXPECT_EQ(s.inputClassified, !bluetoothOut && !c.route.inputs.empty())
            << "the first input is read unless the output is Bluetooth";
        EXPECT_EQ(dvroute::shouldRestartSession({c.oldMic, s.mic, c.oldSpeaker, s.speaker, c.armed}),
                  c.restart);
    }
    EXPECT_TRUE(dvroute::classifyRoute({{kMic, kMic}, {kSpeaker, kSpeaker}}).multipleOutputs);
    EXPECT_TRUE(dvroute::classifyRoute({{kMic, kMic}, {kSpeaker}}).multipleInputs);
    EXPECT_FALSE(dvroute::classifyRoute({{kMic, kMic}, {kA2dp}}).multipleInputs) << "inputs unread";
}

using RouteUpdate = DispatcherRig;

// A Bluetooth speaker arrives: the live setup reads external output and a Bluetooth microphone state, the
// metronome hears of it, BaseDispatcher::kBluetoothConnected is posted, the session is rebuilt, and the usage
// report names port types only, without input parameters. The same route again rebuilds nothing.
TEST_F(RouteUpdate, BluetoothSpeakerRebuildsOnceAndReportsTypesOnly)
{
    AnalyticsSink::shared().startSession("ABCDEFGHIJ0123456789");
    auto& d = make<DVDispatcherIPad>();
    d.updateAudioRoute();
    ASSERT_EQ(ProjectInfo::get().getInputState(), 2);
    const std::streamoff mark = usageMark();
    setRoute({kMic}, {kA2dp});
    projects->SetOutputLatency(-1); // the update sets it again

    auto lines = dvtest::capturedLog([&] { d.updateAudioRoute(); });
    EXPECT_EQ(count(lines, "Restart AudioSession with micState = 4, speakerState = 2"), 1);
    EXPECT_EQ(count(lines, "Initialize audio session with 44100Hz"), 1) << "the session was rebuilt";
    EXPECT_EQ(ProjectInfo::get().getInputState(), 4);
    EXPECT_EQ(ProjectInfo::get().getSpeakerState(), Audio::kSpeakerExternal);
    EXPECT_FALSE(ProjectInfo::get().isMicrophoneAvailable());
    EXPECT_EQ(ProjectInfo::get().getMetronome().getSpeakerState(), Audio::kSpeakerExternal);
    EXPECT_EQ(postedCount(BaseDispatcher::kBluetoothConnected), 1);
    EXPECT_EQ(postedCount(BaseDispatcher::kExternalSpeakerUsed), 0) << "no recording was stopped";
    EXPECT_TRUE(rio->isSessionRunning());
    EXPECT_EQ(projects->GetOutputLatency(), session->outputLatency());

    const auto events = usageSince(mark);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value("name", ""), "AUDIOIO Route Changed");
    EXPECT_EQ(events[0]["params"], (nlohmann::json{{"output_type", "BluetoothA2DPOutput"}}));
    EXPECT_EQ(events[0].dump().find("Anna"), std::string::npos);

    lines = dvtest::capturedLog([&] { d.updateAudioRoute(); });
    EXPECT_EQ(
        count(lines,
              "Skip Audio Session Restart with micState = 4, speakerState = 2 due to unnecessary change"),
        1);
    AnalyticsSink::shared().startSession("");
}

// A Bluetooth device arriving while the application is in the background arms one more rebuild, which the
// next update runs; a route through the receiver rebuilds when it is reached, not on every update.
TEST_F(RouteUpdate, ArmedRestartsRunOnceAndTheReceiverDoesNotLoop)
{
    auto& d = make<DVDispatcherIPhone>();
    d.updateAudioRoute();
    screens.active = false;
    setRoute({kMic}, {kA2dp});
    auto lines = dvtest::capturedLog([&] { d.updateAudioRoute(); });
    EXPECT_EQ(count(lines, "Restart AudioSession"), 1);
    EXPECT_TRUE(ProjectInfo::get().isSessionRestartNeeded());
    lines = dvtest::capturedLog([&] { d.updateAudioRoute(); });
    EXPECT_EQ(count(lines, "Restart AudioSession"), 1);
    EXPECT_FALSE(ProjectInfo::get().isSessionRestartNeeded()) << "the rebuild cleared it";
    lines = dvtest::capturedLog([&] { d.updateAudioRoute(); });
    EXPECT_EQ(count(lines, "Skip Audio Session Restart"), 1);

    screens.active = true;
    setRoute({kMic}, {kReceiver, kSpeaker});
    lines = dvtest::capturedLog([&] {
        d.updateAudioRoute();
        d.updateAudioRoute();
    });
    EXPECT_EQ(count(lines, "Restart AudioSession with micState = 2, speakerState = 1"), 1);
    EXPECT_EQ(count(lines, "Skip Audio Session Restart with micState = 2, speakerState = 1"), 1);
    EXPECT_EQ(count(lines, "MULTIPLE OUTPUTS!!!!!!"), 2) << "once per update";
}

// A session set up below 44,100 Hz arms a rebuild on the update that sees it; the next update rebuilds it
// at 44,100 Hz, after which nothing is armed.
TEST_F(RouteUpdate, ASessionBelowTheMinimumRateIsRebuiltAtTheSessionRate)
{
    auto& d = make<DVDispatcherIPad>();
    d.updateAudioRoute();
    rio->stopSession(true);
    rio->uninitializeSession(true);
    ASSERT_TRUE(rio->initializeSessionWithSampleRate(22050.0));
    EXPECT_TRUE(rio->isInitialized()) << "a set-up at another rate counts as a set-up";
    ASSERT_TRUE(rio->startSession(true));
    ASSERT_LT(session->sampleRate(), BaseDispatcher::kMinimumSessionRate);

    auto lines = dvtest::capturedLog([&] { d.updateAudioRoute(); });
    EXPECT_EQ(count(lines, "Skip Audio Session Restart"), 1) << "the route itself did not change";
    EXPECT_TRUE(ProjectInfo::get().isSessionRestartNeeded());

    lines = dvtest::capturedLog([&] { d.updateAudioRoute(); });
    EXPECT_EQ(count(lines, "Restart AudioSession"), 1);
    EXPECT_EQ(count(lines, "Initialize audio session with 44100Hz"), 1);
    EXPECT_EQ(session->sampleRate(), BaseDispatcher::kMinimumSessionRate);
    EXPECT_TRUE(rio->isSessionRunning());
    EXPECT_FALSE(ProjectInfo::get().isSessionRestartNeeded());
}

// A route change stops an audio-stream recording and names the speaker in use; the Bluetooth record-sync
// stop and the session rebuild follow the states. Rows: recording, playing, Bluetooth arrives, the
// selected group records audio.
TEST_F(RouteUpdate, StopRuleTruthTable)
{
    struct CountingDispatcher : DVDispatcherIPad
    {
        using DVDispatcherIPad::DVDispatcherIPad;
        int recordSyncStops = 0;
        void stopRecordSync() override { ++recordSyncStops; }
    };
    for (int row = 0; row < 16; ++row) {
        const bool recording = row & 1, playing = row & 2, bluetooth = row & 4, audioGroup = row & 8;
        SCOPED_TRACE(testing::Message() << "recording " << recording << " playing " << playing
                                        << " bluetooth " << bluetooth << " audio group " << audioGroup);
        setRoute({kMic}, {kSpeaker});
        ProjectInfo::get().setInputState(2);
        ProjectInfo::get().setSpeakerState(Audio::kSpeakerBuiltIn);
        CountingDispatcher d(services());
        projects->SetGroupMode(projects->GetSelectedGroup(),
                               audioGroup ? eGroupDataModeRecorder : eGroupDataModePads);
        setTransport(playing || recording, recording);
        if (bluetooth) setRoute({kMic}, {kA2dp});
        calls.clear();
        posted.clear();
        const auto lines = dvtest::capturedLog([&] { d.updateAudioRoute(); });
        noteEngine();

        const bool streamStops = recording && audioGroup;
        EXPECT_EQ(countOf(calls, "StopRecording"), streamStops ? 1 : 0);
        EXPECT_EQ(postedCount(BaseDispatcher::kExternalSpeakerUsed), streamStops && bluetooth ? 1 : 0);
        EXPECT_EQ(postedCount(BaseDispatcher::kInternalSpeakerUsed), streamStops && !bluetooth ? 1 : 0);
        // The stream's stop ends the recording before the record-sync rule looks at it.
        EXPECT_EQ(d.recordSyncStops, 0);
        EXPECT_EQ(count(lines, "Restart AudioSession"), bluetooth ? 1 : 0);
        EXPECT_EQ(postedCount(BaseDispatcher::kBluetoothConnected), bluetooth ? 1 : 0);
        EXPECT_EQ(countOf(calls, "StopPlaying"), 0) << "playback goes on";
        EXPECT_EQ(projects->IsPlaying(), playing || recording);
        EXPECT_EQ(projects->IsRecording(), recording && !streamStops);
    }
}

// The device session delivers route changes on the main loop; a change delivered from another thread is
// handled there too, not on the delivering thread.
TEST_F(RouteUpdate, RouteChangesFromAnotherThreadRunOnTheMainLoop)
{
    make<DVDispatcherIPad>();
    setRoute({kHeadsetMic}, {kHeadphones});
    std::thread([] {
        foundation::NotificationCenter::defaultCenter().post(audio::kRouteChangeNotification);
    }).join();
    EXPECT_EQ(ProjectInfo::get().getSpeakerState(), Audio::kSpeakerBuiltIn) << "not on the delivering thread";
    drainMainQueue();
    EXPECT_EQ(ProjectInfo::get().getSpeakerState(), Audio::kSpeakerExternal);
    EXPECT_EQ(ProjectInfo::get().getInputState(), 3);
}

// Playing through the null device, the headphones come and go and a Bluetooth speaker arrives: the session
// notices, the dispatcher rebuilds the session where it must, and the render thread goes on rendering
// without allocating, freeing or locking.
TEST_F(RouteUpdate, RouteChangeDuringPlaybackKeepsTheRenderThreadRealtimeSafe)
{
    make<DVDispatcherIPad>();
    dispatcher->updateAudioRoute();
    session->checkRoute(); // the session learns the route it starts from
    int id = 1;
    for (int k = 0; k < 16; ++k) {
        AudioCntrlNoteOnParams p;
        p.time = k * 700;
        p.length = 1500;
        p.channel = k % 4;
        p.note = 48 + k;
        p.velocity = 110;
        p.noteId = id++;
        control.SetNoteOn(p);
    }
    const std::vector<std::vector<audio::PortDescription>> outputs{
        {kHeadphones}, {kSpeaker}, {kA2dp}, {kSpeaker}};
    std::vector<std::int16_t> out;
    dvtest::resetRealtimeViolations();
    dvtest::capturedLog([&] {
        for (const auto& o : outputs) {
            setRoute({kMic}, o);
            session->checkRoute(); // posts the route change on this (main) thread
            ASSERT_TRUE(rio->isSessionRunning());
            out.assign(device->periodFrames() * 2, 0);
            for (int period = 0; period < 8; ++period) {
                dvtest::RealtimeScope renderThread;
                ASSERT_TRUE(device->step(nullptr, out.data())) << "the device stopped";
            }
        }
    });
    EXPECT_EQ(dvtest::realtimeViolations().total(), 0u);
    EXPECT_EQ(ProjectInfo::get().getInputState(), 2);
    EXPECT_EQ(ProjectInfo::get().getSpeakerState(), Audio::kSpeakerBuiltIn);
    EXPECT_EQ(postedCount(BaseDispatcher::kBluetoothConnected), 1);
}
