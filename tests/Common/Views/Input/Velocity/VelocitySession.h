#pragma once
// The session the velocity tests share: the application's session on the process-wide engine, group A in
// pads mode with its pads loaded, on the headless host of a device profile. Main thread.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/OneSceneSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velocitytest {

class VelocitySession : public testing::Test
{
protected:
    void SetUp() override { start("ipad"); }
    void TearDown() override { stop(); }

    void start(const std::string& profile)
    {
        dvtest::resetLiveSetup(defaults, "velocity");
        ProjectInfo::get().bindEngineChannels(); // as a loaded project has them
        DVPatternEditState::shared().reset();
        session = &dvtest::createSessionWithOneScene();
        session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 1);
        ProjectInfo::get().getGroup(0)->setChannelGroupMode(eGroupDataModePads);
        for (int index = 0; index <= GroupInfo::kKeysIndex; ++index)
            channel(0, index).setLoadState(MidiChannel::kLoaded);
        renderer = std::make_unique<OfflineRenderer>(session->m_audioControl);
        host = std::make_unique<ui::test::HeadlessHost>(ui::DeviceProfile::named(profile));
        screen = std::make_shared<ui::ViewController>();
        host->setRoot(screen);
        host->runUntilIdle();
    }
    void stop()
    {
        host.reset();
        screen.reset();
        renderer.reset();
        DVPatternEditState::shared().reset();
        destroySessionMgr();
    }

    MidiChannel& channel(int group, int index)
    {
        return *ProjectInfo::get().getGroup(group)->getMidiChannel(index);
    }
    int repeatVelocity(int group = 0) { return session->GetSequencer()->GetArpPlayer(group).GetVelocity(); }
    // The engine as the application runs it: 10 ms of sound, the session's tick, the main run loop.
    void pump(double seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 100 + 0.5); ++i) {
            renderer->renderCycle(out.data(), 441);
            session->RunLoop();
            host->advance(0.01);
        }
    }

    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr* session = nullptr;
    std::unique_ptr<OfflineRenderer> renderer;
    std::vector<tStereo16bit> out = std::vector<tStereo16bit>(441);
    std::unique_ptr<ui::test::HeadlessHost> host;
    std::shared_ptr<ui::ViewController> screen;
};

} // namespace velocitytest
