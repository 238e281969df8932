#pragma once
// A dispatcher on a fresh live setup, with the device audio on a stepped null device. The session
// facade's operations and the root screens' refreshes are recorded in one call list, in order; so are
// the content services. Notifications are recorded by name.
#include "Common/AudioEngine/AudioLoop/AudioControl.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/AudioLoop/SamplerEngine.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Core/Dispatcher/DVDispatcherIPad.h"
#include "Common/Core/Dispatcher/DVDispatcherIPhone.h"
#include "Common/Services/Analytics/AnalyticsSink.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The transport as the session facade answers it: stopping a recording leaves it playing.
struct RecordedEngine : IDispatcherEngine
{
    explicit RecordedEngine(Calls& log) : calls(log) {}
    Calls& calls;
    bool recording = false;
    bool playing = false;
    eGroupDataMode mode = eGroupDataModePads;
    int undoSteps = 0;
    int redoSteps = 0;
    double latency = -1;

    void StopPlaying() override { calls.push_back("StopPlaying"), playing = recording = false; }
    bool IsRecording() const override { return recording; }
    bool IsRecordingAudioStream() const override { return recording && mode == eGroupDataModeRecorder; }
    void StopRecording(bool discard) override
    {
        calls.push_back(discard ? "StopRecording(discard)" : "StopRecording");
        recording = false;
    }
    eGroupDataMode GetSelectedGroupMode() const override { return mode; }
    bool Undo() override { return step(undoSteps, sessionnote::kUndoPerformed); }
    bool Redo() override { return step(redoSteps, sessionnote::kRedoPerformed); }
    void ClearSelectedPattern() override
    {
        calls.push_back("ClearPattern");
        foundation::NotificationCenter::defaultCenter().post(sessionnote::kSequencerPatternLengthDidClear);
        foundation::NotificationCenter::defaultCenter().post(sessionnote::kSequencerPatternLengthDidChange);
    }
    void DoubleSelectedPattern() override { calls.push_back("DoublePattern"); }
    void ReloadEmptyProjectSounds() override { calls.push_back("ReloadEmptyProjectSounds"); }
    void SetOutputLatency(double seconds) override { latency = seconds; }
    void StopAllVoices() override { calls.push_back("StopAllVoices"); }

    bool step(int& left, const char* posted)
    {
        if (left == 0) return false;
        --left;
        foundation::NotificationCenter::defaultCenter().post(posted);
        return true;
    }
};

struct RecordedScreens : IDispatcherScreens
{
    explicit RecordedScreens(Calls& log) : calls(log) {}
    Calls& calls;
    bool active = true;
    bool isAppActive() const override { return active; }
    void processLoadingNewProject() override { calls.push_back("processLoadingNewProject"); }
    void processUnloadingProject() override { calls.push_back("processUnloadingProject"); }
    void refreshPerformanceLeftPanel() override { calls.push_back("refreshLeftPanel"); }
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
        token = foundation::NotificationCenter::defaultCenter().addObserver(
            "", [this](const foundation::Notification& note) { posted.push_back(note.name); }, this);
    }
    void TearDown() override
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
        dispatcher.reset();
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
        s.engine = &fakeEngine;
        s.remoteIO = rio.get();
        s.defaults = defaults.get();
        s.screens = &screens;
        s.isContentDatabaseReady = [this] { return databaseReady; };
        s.closeContentDatabase = [this] { calls.push_back("closeContentDatabase"); };
        s.startPackManager = [this] { calls.push_back("startPackManager"); };
        s.stopPackManager = [this] { calls.push_back("stopPackManager"); };
        s.rebuildProjectLists = [this] { calls.push_back("rebuildProjectLists"); };
        s.releaseFolderScanner = [this] { calls.push_back("releaseFolderScanner"); };
        return s;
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

    AudioEngine engine{32};
    std::unique_ptr<SamplerEngine> sampler = std::make_unique<SamplerEngine>();
    AudioControl control{engine};
    std::unique_ptr<foundation::UserDefaults> defaults;
    audio::NullAudioDevice* device = nullptr;
    std::unique_ptr<audio::AudioSession> session;
    LiveSetupHost host;
    std::unique_ptr<RemoteIO> rio;
    Calls calls;
    RecordedEngine fakeEngine{calls};
    RecordedScreens screens{calls};
    bool databaseReady = true;
    std::unique_ptr<DVDispatcher> dispatcher;
    Calls posted;
    foundation::ObserverToken token = foundation::kInvalidObserverToken;
};

} // namespace dispatchertest
