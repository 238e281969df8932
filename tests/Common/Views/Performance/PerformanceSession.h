#pragma once
// The session the performance panels' tests share: the application's session on the process-wide engine,
// one scene with pattern 0 of group A selected, pads 0..11 of group A loaded, the pattern-edit modes off,
// and the headless host of a device profile with a plain root screen. Main thread.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/support/OneSceneSession.h"
#include "tests/support/TestAppShell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace perftest {

class PerformanceSession : public testing::Test
{
protected:
    void SetUp() override { start("ipad"); }
    void TearDown() override { stop(); }

    void start(const std::string& profile)
    {
        dvtest::resetLiveSetup(defaults, "performance");
        ProjectInfo::get().getMetronome().setMetronome(false);
        DVPatternEditState::shared().reset();
        session = &dvtest::createSessionWithOneScene();
        session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 1);
        session->SetSelectedPattern(SelectedPattern(0, 0), false);
        ProjectInfo::get().getGroup(0)->setChannelGroupMode(eGroupDataModePads);
        for (int pad = 0; pad < 12; ++pad)
            ProjectInfo::get().getGroup(0)->getMidiChannel(pad)->setLoadState(MidiChannel::kLoaded);
        host = std::make_unique<ui::test::HeadlessHost>(ui::DeviceProfile::named(profile));
        // As the application does at launch: the undo texts take their short forms on narrow screens.
        session->SetScreenWidth(static_cast<float>(host->profile().screen.width));
        screen = std::make_shared<ui::ViewController>();
        host->setRoot(screen);
        appShell = std::make_unique<dvtest::TestAppShell>(*session);
        appShell->root = screen.get();
    }
    void stop()
    {
        screen.reset();
        appShell.reset();
        host.reset();
        DVPatternEditState::shared().reset();
        destroySessionMgr();
        session = nullptr;
        ProjectInfo::resetForTesting();
    }
    // A note on pad `pad` of pattern 0 at the tick.
    void addNote(int pad, int tick)
    {
        PatternEvent e(true);
        e.m_nChannel = pad;
        e.m_nNote = 60;
        e.m_nVelocity = 100;
        e.m_nLengthTicks = 120;
        session->GetProjectData().AddEventToPattern(SelectedPattern(0, 0), tick, e);
    }
    std::string lastUndo() const { return session->GetUndoText(session->GetUndoCount() - 1); }
    void restart(const std::string& profile)
    {
        stop();
        start(profile);
    }

    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr* session = nullptr;
    // The application shell the panels are handed, over the session.
    std::unique_ptr<dvtest::TestAppShell> appShell;
    std::unique_ptr<ui::test::HeadlessHost> host;
    std::shared_ptr<ui::ViewController> screen;
};

} // namespace perftest
