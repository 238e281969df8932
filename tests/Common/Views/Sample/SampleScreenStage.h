#pragma once
// The sample screen's tests run against the application's live setup: a fresh user content root and
// content database with the user library, the session facade, and the audio unit on a stepped null
// device whose input the test feeds, so takes go through the real sampler. A headless window with a
// dialog stack shows the screen.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/AudioLoop/SamplerEngine.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/tStereo16bit.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Sample/DVSamplePanelChannel.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"
#include "tests/Common/Views/Dialogs/DialogStage.h"
#include "tests/support/TestAppShell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToneWav.h"
#include "tests/support/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace sampletest {

namespace fs = std::filesystem;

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

class SampleScreenStage : public testing::Test
{
protected:
    void SetUp() override
    {
        foundation::markMainThread();
        fs::remove_all(root());
        fs::create_directories(root());
        static int n = 0;
        ++n;
        context = dvtest::openUserLibraryStore("sample-" + std::to_string(n));
        ASSERT_TRUE(context);
        defaults = std::make_unique<foundation::UserDefaults>(
            dvtest::sandboxFile("sample-defaults-" + std::to_string(n) + ".plist"));
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        ProjectInfo::get().getMetronome().setMetronome(false);
        session = &createSessionMgr();
        session->Initialize();
        session->SetSelectedGroup(0);
        session->SetGroupMode(0, eGroupDataModePads);
        session->RefreshChannelSetup();
        shell = std::make_unique<dvtest::TestAppShell>(*session);
        token = foundation::NotificationCenter::defaultCenter().addObserver(
            "", [this](const foundation::Notification& note) { posted.push_back(note.name); }, this);
    }
    void TearDown() override
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
        closeScreen();
        rio.reset();
        audioSession.reset();
        shell.reset();
        SamplerEngine::get().setSamplingState(SamplerEngine::kStateIdle);
        SamplerEngine::get().setMode(SamplerEngine::kModeOff);
        destroySessionMgr();
        ProjectInfo::resetForTesting();
        context.reset();
        CoreDataManager::sharedInstance().shutDown();
        for (int turn = 0; turn < 100 && foundation::RunLoop::main().runOnce() > 0; ++turn) {}
    }
    // Subclasses drop their screen here, before the window goes.
    virtual void closeScreen() { stage.reset(); }

    void openStage(const char* profile)
    {
        stage = std::make_unique<DialogStage>(profile);
        shell->root = stage->root.get();
    }

    // The audio unit on a stepped null device, the application's engine and sampler behind it.
    void openInput()
    {
        audio::NullDeviceOptions o;
        o.mode = audio::NullDeviceOptions::Mode::Stepped;
        o.forcedPeriodFrames = kPeriod;
        auto d = std::make_unique<audio::NullAudioDevice>(o);
        inputDevice = d.get();
        audioSession = std::make_unique<audio::AudioSession>(std::move(d));
        rio = std::make_unique<RemoteIO>(*audioSession, AudioEngine::get(), SamplerEngine::get(), &liveHost);
        rio->setAudioControl(&session->GetAudioControl());
        ASSERT_TRUE(rio->startSession(true));
        rio->setCaptureInput(true);
        ASSERT_TRUE(ProjectInfo::get().isMicrophoneAvailable());
    }
    // Feeds the input `seconds` of a square wave of the amplitude (0 for silence), letting the main loop
    // run between periods as the device's clock would.
    void feed(double seconds, std::int16_t amplitude)
    {
        std::vector<tStereo16bit> in(kPeriod), out(kPeriod);
        const int periods = static_cast<int>(seconds * 44100 / kPeriod + 0.5);
        for (int p = 0; p < periods; ++p) {
            for (unsigned i = 0; i < kPeriod; ++i) {
                const std::int16_t v = (i / 50) % 2 ? amplitude : static_cast<std::int16_t>(-amplitude);
                in[i] = tStereo16bit{v, v};
            }
            ASSERT_TRUE(inputDevice->step(reinterpret_cast<const std::int16_t*>(in.data()),
                                          reinterpret_cast<std::int16_t*>(out.data())));
            stage->host.advance(double(kPeriod) / 44100);
        }
    }
    // A loud burst, then quiet until the sampler ends the take by itself.
    void burstThenSilence()
    {
        feed(0.2, 20000);
        feed(0.7, 0);
        stage->host.advance(0.05);
    }

    static fs::path root() { return ConstStrings::sharedString().userContentPath(); }
    static std::string unsavedRel(const std::string& name)
    {
        return ConstStrings::sharedString().unsavedRecordingsPath() + "/" + name + ".wav";
    }
    // A recording already in "Unsaved Recordings" with its row, as a loaded project leaves it.
    std::string registerTake(const std::string& name, int frames = 4410)
    {
        const std::string rel = unsavedRel(name);
        fs::create_directories((root() / rel).parent_path());
        std::ofstream(root() / rel, std::ios::binary)
            << dvtest::toneWavBytes(44100, 1, frames, -1, 12000, 220);
        CoreDataManager& data = CoreDataManager::sharedInstance();
        EXPECT_TRUE(context->store().saveWithBlockAndWait([&](data::Context& c) {
            auto* lib = CDExpansion::expansionByProductId("userlibrary", c);
            auto* folder = data.userUnsavedRecordingsNodeInContext(c);
            EXPECT_TRUE(lib && folder && data.createUserSample(name, rel, lib, folder, c));
        }));
        return rel;
    }
    static MidiChannel& channel() { return *dvsamplepanel::currentChannel(); }
    static SamplingHistory& history() { return channel().getSamplingHistory(); }
    static std::vector<std::string> unsavedFiles()
    {
        std::vector<std::string> names;
        const fs::path folder = root() / ConstStrings::sharedString().unsavedRecordingsPath();
        if (fs::exists(folder))
            for (const auto& e : fs::directory_iterator(folder))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    DVAlertView* shownAlert()
    {
        return stage ? DVAlertView::alertShowing(stage->manager->currentView()) : nullptr;
    }
    int postedCount(const std::string& name) const
    {
        return static_cast<int>(std::count(posted.begin(), posted.end(), name));
    }

    static constexpr unsigned kPeriod = 512;
    std::shared_ptr<data::Context> context;
    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr* session = nullptr;
    // The application shell the screens are handed, with its platform doubles.
    std::unique_ptr<dvtest::TestAppShell> shell;
    std::unique_ptr<DialogStage> stage;
    LiveSetupHost liveHost;
    audio::NullAudioDevice* inputDevice = nullptr;
    std::unique_ptr<audio::AudioSession> audioSession;
    std::unique_ptr<RemoteIO> rio;
    std::vector<std::string> posted;
    foundation::ObserverToken token = foundation::kInvalidObserverToken;
};

} // namespace sampletest
