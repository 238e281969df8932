#pragma once

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/Common/AudioEngine/Sequencer/SequencerRig.h"
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace sessiontest {

constexpr int kFramesPerTick = 441;

// The application's session on the process-wide engine, rendered offline, its tick run by a stepped run
// loop (every 0.01 s of the loop renders exactly 441 frames). Pad 0 of group A plays a constant level, so
// each note start shows as a rise in the output. Every notification the session posts is recorded.
class SessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        foundation::markMainThread();
        static int n = 0;
        const char* root = std::getenv("DRUMVALE_ROOT");
        defaults =
            std::make_unique<foundation::UserDefaults>(std::string(root != nullptr ? root : "/tmp") +
                                                       "/session-defaults-" + std::to_string(++n) + ".plist");
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        ProjectInfo::get().getMetronome().setMetronome(false);
        static std::vector<std::int16_t> level(200000, 600);
        static std::vector<AudioEngine::tSampleData> zones;
        if (zones.empty()) zones.push_back(seqtest::Rig::zone(level, 0, 127));
        AudioEngine::get().setChannelSample(0, &zones);
        AudioEngine::get().setChannelOneshot(0, false);

        session = &createSessionMgr();
        renderer = std::make_unique<OfflineRenderer>(session->m_audioControl);
        token = foundation::NotificationCenter::defaultCenter().addObserver(
            "", [this](const foundation::Notification& note) { posted.push_back(note.name); }, this);
        loop.scheduleTimer(
            0.01, true, [this] { session->RunLoop(); }, foundation::TimerMode::Common);
        out.reserve(44100 * 8);
    }
    void TearDown() override
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
        renderer.reset();
        destroySessionMgr();
        AudioEngine::get().setChannelSample(0, nullptr);
    }

    // Replaces the session by a fresh one (table tests run each case on its own session).
    void restartSession()
    {
        destroySessionMgr();
        renderer.reset();
        session = &createSessionMgr();
        renderer = std::make_unique<OfflineRenderer>(session->m_audioControl);
    }
    // A session after start-up with one scene playing pattern 0 of every group.
    int startWithOneScene()
    {
        session->Initialize();
        SceneItem scene;
        session->GetProjectData().GetSceneList().AddSceneAtEnd(scene);
        const int id = session->GetProjectData().GetSceneList().GetSceneIDForPos(0);
        session->SetSelectedScene(SelectedScene(id), false);
        session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 1);
        posted.clear();
        return id;
    }
    void addNote(MixMusicTime at)
    {
        PatternEvent e(true);
        e.m_nChannel = 0;
        e.m_nNote = 60;
        e.m_nVelocity = 100;
        e.m_tStart = at;
        e.m_tLength = 1024;
        e.m_nLengthTicks = static_cast<std::int32_t>(engine::musicTimeToTick(1024));
        session->GetProjectData().AddEventToPattern(SelectedPattern(0, 0),
                                                    static_cast<int>(engine::musicTimeToTick(at)), e);
    }
    void step()
    {
        const std::size_t at = out.size();
        out.resize(at + kFramesPerTick);
        {
            dvtest::RealtimeScope renderThread;
            renderer->renderCycle(out.data() + at, kFramesPerTick);
        }
        loop.runFor(0.01);
    }
    void run(double seconds)
    {
        for (int i = static_cast<int>(seconds * 100.0 + 0.5); i > 0; --i) step();
    }
    // Music times of the frames where a note started (the output rises).
    std::vector<MixMusicTime> onsets() const
    {
        std::vector<MixMusicTime> v;
        const MixBeatMap& map = session->m_audioControl.GetBeatMap();
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i].left - (i > 0 ? out[i - 1].left : 0) > 30)
                v.push_back(map.ConvertPosToMusicTime(static_cast<std::int64_t>(i) + 1));
        return v;
    }

    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr* session = nullptr;
    std::unique_ptr<OfflineRenderer> renderer;
    std::shared_ptr<foundation::ManualClock> clock = std::make_shared<foundation::ManualClock>(0.0);
    foundation::RunLoop loop{clock};
    foundation::ObserverToken token = foundation::kInvalidObserverToken;
    std::vector<std::string> posted;
    std::vector<tStereo16bit> out;
};

} // namespace sessiontest
