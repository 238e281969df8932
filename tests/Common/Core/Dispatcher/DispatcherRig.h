#pragma once
// A dispatcher over the application's session on a fresh live setup, with the device audio on a stepped
// null device and a voice engine of its own that sounds one voice. The root screens' refreshes and the
// content services are recorded in one call list, in order; before each, what the dispatcher did to the
// session and the voices since the last look is noted there too (noteEngine). Notifications are recorded
// by name.
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/AudioLoop/SamplerEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Core/Dispatcher/DVDispatcherIPad.h"
#include "Common/Core/Dispatcher/DVDispatcherIPhone.h"
#include "Common/Services/Analytics/AnalyticsSink.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/Common/AudioEngine/AudioLoop/EngineFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dispatchertest {

using Calls = std::vector<std::string>;

inline int countOf(const Calls& calls, const std::string& name)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

// RemoteIO's side of the live setup, as the session facade gives it.
struct LiveSetupHost : RemoteIOHost
{
    int getMicState() override { return ProjectInfo::get().getInputState(); }
    void setMicState(int state) override { ProjectInfo::get().setInputState(state); }
    void setMicrophoneAvailable(bool available) override
    {
        ProjectInfo::get().setMicrophoneAvailable(available);
    }
    void setSessionRestartNeeded(bool needed) override { ProjectInfo::get().setSessionRestartNeeded(needed); }
    void reapplyEffectSlots() override {}
    bool isMonitorOn() override { return false; }
};

struct RecordedScreens : IDispatcherScreens
{
    RecordedScreens(Calls& log, std::function<void()> look) : calls(log), lookFirst(std::move(look)) {}
    Calls& calls;
    std::function<void()> lookFirst;
    bool active = true;
    bool isAppActive() const override { return active; }
    void processLoadingNewProject() override { record("processLoadingNewProject"); }
    void processUnloadingProject() override { record("processUnloadingProject"); }
    void refreshPerformanceLeftPanel() override { record("refreshLeftPanel"); }
    void record(const char* name)
    {
        lookFirst();
        calls.push_back(name);
    }
};

class DispatcherRig : public testing::Test
{
protected:
    void SetUp() override
    {
        foundation::markMainThread();
        static int n = 0;
        defaults = std::make_unique<foundation::UserDefaults>(
            dvtest::sandboxFile("dispatcher-" + std::to_string(++n) + ".plist"));
        ProjectInfo::resetForTesting(&engine, defaults.get());
        openDevice(audio::NullDeviceOptions::defaultDescription());
        // The application's session after start-up, one scene selected, the history at its start.
        projects = &createSessionMgr();
        projects->Initialize();
        projects->GetProjectData().GetSceneList().AddSceneAtEnd(SceneItem());
        projects->SetSelectedScene(
            SelectedScene(projects->GetProjectData().GetSceneList().GetSceneIDForPos(0)), false);
        projects->RefreshChannelSetup();
        projects->CaptureUndoPoint("Start", -1);
        voices.setChannelVolume(0, 1.0f);
        voices.setChannelVolumeGroup(0, 1.0f);
        voices.setChannelSample(0, &voiceZones);
        soundVoice();
        drainMainQueue();
        token = foundation::NotificationCenter::defaultCenter().addObserver(
            "", [this](const foundation::Notification& note) { posted.push_back(note.name); }, this);
    }
    void TearDown() override
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
        dispatcher.reset();
        projects->m_pSequencer->m_nTransportState = Sequencer::kStopped;
        destroySessionMgr();
        rio.reset();
        drainMainQueue();
        ProjectInfo::resetForTesting(); // let go of this test's engine before it is destroyed
    }

    // The live setup as RemoteIO leaves it after setting up on this route.
    void openDevice(const audio::DeviceDescription& description)
    {
        rio.reset();
        audio::NullDeviceOptions o;
        o.mode = audio::NullDeviceOptions::Mode::Stepped;
        o.description = description;
        auto d = std::make_unique<audio::NullAudioDevice>(o);
        device = d.get();
        session = std::make_unique<audio::AudioSession>(std::move(d));
        rio = std::make_unique<RemoteIO>(*session, engine, *sampler, &host);
        rio->setAudioControl(&control);
        ASSERT_TRUE(rio->startSession(true));
    }
    void setRoute(std::vector<audio::PortDescription> inputs, std::vector<audio::PortDescription> outputs)
    {
        audio::DeviceDescription d = audio::NullDeviceOptions::defaultDescription();
        d.route = {std::move(inputs), std::move(outputs)};
        d.hasInput = !d.route.inputs.empty();
        device->setDescription(d);
    }

    DispatcherServices services()
    {
        DispatcherServices s;
        s.session = projects;
        s.voices = &voices;
        s.remoteIO = rio.get();
        s.defaults = defaults.get();
        s.screens = &screens;
        s.isContentDatabaseReady = [this] { return databaseReady; };
        s.closeContentDatabase = [this] { record("closeContentDatabase"); };
        s.startPackManager = [this] { record("startPackManager"); };
        s.stopPackManager = [this] { record("stopPackManager"); };
        s.rebuildProjectLists = [this] { record("rebuildProjectLists"); };
        s.releaseFolderScanner = [this] { record("releaseFolderScanner"); };
        return s;
    }
    void record(const char* name)
    {
        noteEngine();
        calls.push_back(name);
    }

    // Sets the session's transport as the test needs it; noteEngine reports changes from here.
    void setTransport(bool playing, bool recording)
    {
        projects->m_pSequencer->m_nTransportState = recording ? Sequencer::kRecordingPunchIn
                                                    : playing ? Sequencer::kPlaying
                                                              : Sequencer::kStopped;
        wasPlaying = playing || recording;
        wasRecording = recording;
    }
    // Notes in the call list what the dispatcher did since the last look: "StopPlaying" when the session's
    // transport stopped, "StopRecording" when its recording ended and playback goes on, "StopAllVoices"
    // when the next buffers find the voice engine silent (a new voice then sounds).
    void noteEngine()
    {
        const bool playing = projects->IsPlaying();
        const bool recording = projects->IsRecording();
        if (wasPlaying && !playing)
            calls.push_back("StopPlaying");
        else if (wasRecording && !recording)
            calls.push_back("StopRecording");
        wasPlaying = playing;
        wasRecording = recording;
        enginetest::run(voices, {}, kLookFrames);
        if (voices.getNumVoicesActive(-1) == 0) {
            calls.push_back("StopAllVoices");
            soundVoice();
        }
    }
    void soundVoice()
    {
        enginetest::run(voices, {enginetest::noteEvent(0, true, 0, 60)}, kLookFrames);
        ASSERT_EQ(voices.getNumVoicesActive(-1), 1) << "the voice sounds";
    }
    template <typename Device> Device& make()
    {
        auto d = std::make_unique<Device>(services());
        Device& ref = *d;
        dispatcher = std::move(d);
        return ref;
    }

    static void drainMainQueue()
    {
        for (int turn = 0; turn < 100 && foundation::RunLoop::main().runOnce() > 0; ++turn) {}
    }
    int postedCount(const std::string& name) const { return countOf(posted, name); }

    // Long enough for a stopped voice to fade and leave.
    static constexpr int kLookFrames = 4096;

    AudioEngine engine{32};
    std::unique_ptr<SamplerEngine> sampler = std::make_unique<SamplerEngine>();
    AudioControl control{engine};
    std::unique_ptr<foundation::UserDefaults> defaults;
    audio::NullAudioDevice* device = nullptr;
    std::unique_ptr<audio::AudioSession> session;
    LiveSetupHost host;
    std::unique_ptr<RemoteIO> rio;
    SessionMgr* projects = nullptr;
    // Ten seconds of sound: the voice outlasts every look of a test.
    enginetest::Sample voiceSample =
        enginetest::makeSample(441000, [](std::size_t) -> std::int16_t { return 1000; });
    std::vector<AudioEngine::tSampleData> voiceZones{enginetest::zoneOf(voiceSample)};
    AudioEngine voices{8};
    bool wasPlaying = false;
    bool wasRecording = false;
    Calls calls;
    RecordedScreens screens{calls, [this] { noteEngine(); }};
    bool databaseReady = true;
    std::unique_ptr<DVDispatcher> dispatcher;
    Calls posted;
    foundation::ObserverToken token = foundation::kInvalidObserverToken;
};

} // namespace dispatchertest
