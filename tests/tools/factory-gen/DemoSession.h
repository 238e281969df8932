#pragma once

#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/ProjectIO/FileRW/ImporterDV2.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "tools/factory-gen/FactoryLibrary.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The demo song as the program plays it, for the tests and the benchmark: the factory library written into
// the bundle folder and indexed by the content database's start-up, the song read by the document reader
// into the application's session and live sound setup, played through the scene list on the offline
// renderer while a stepped run loop runs the session's 0.01 s tick.
namespace demosession {

// Writes the library into the bundle folder (ConstStrings must already name it) and runs the content
// database's start-up on a store of its own until the rebuild is complete. Main thread.
inline bool prepareFactoryContent(const std::filesystem::path& storeURL, std::string* error)
{
    factorygen::FactoryLibrary library(ConstStrings::sharedString().factoryContentPath());
    if (!library.write(error)) return false;
    CoreDataManager& manager = CoreDataManager::sharedInstance();
    manager.startUp(storeURL);
    for (int i = 0; i < 6000 && !manager.isReady(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        foundation::RunLoop::main().runFor(0.0);
    }
    foundation::RunLoop::main().runFor(0.0);
    if (!manager.isReady()) *error = "the content database did not finish its rebuild";
    return manager.isReady();
}

class DemoSession
{
public:
    static constexpr int kFramesPerTick = 441; // one 0.01 s tick of the session at 44.1 kHz

    explicit DemoSession(const std::string& defaultsPath)
        : m_defaults(std::make_unique<foundation::UserDefaults>(defaultsPath))
    {
        foundation::markMainThread();
        ProjectInfo& info = ProjectInfo::resetForTesting(&AudioEngine::get(), m_defaults.get());
        info.getMetronome().setMetronome(false);
        info.bindEngineChannels();
        m_session = &createSessionMgr();
        m_session->Initialize();
        m_renderer = std::make_unique<OfflineRenderer>(m_session->m_audioControl);
        m_loop.scheduleTimer(
            0.01, true, [this] { m_session->RunLoop(); }, foundation::TimerMode::Common);
    }
    ~DemoSession()
    {
        // The process-wide engine outlives this live setup: every channel gives its samples back through
        // the engine, which returns them once silent, before the sample pool goes.
        m_session->StopPlaying();
        ProjectInfo& info = ProjectInfo::get();
        for (int g = 0; g < ProjectInfo::kGroupCount; ++g)
            for (int i = 0; i <= GroupInfo::kKeysIndex; ++i)
                info.getGroup(g)->getMidiChannel(i)->clearChannel(false);
        info.getMetronomeChannel().clearChannel(false);
        for (int c = 0; c < engine::kChannelCount; ++c) AudioEngine::get().setChannelSample(c, nullptr);
        for (int i = 0; i < 8; ++i) settle();
        info.deleteUnusedSamples();
        m_renderer.reset();
        destroySessionMgr();
        ProjectInfo::resetForTesting();
    }
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    // Reads the demo project as loading a project does: song, keys settings, live setup, group modes,
    // tempo and swing. Answers the reader's result; the packs the reader found missing are kept.
    bool load()
    {
        ImporterDV2 reader(&m_session->GetProjectData(), &m_session->GetRunTimeData());
        const bool loaded = reader.importProjectFromFile(factorygen::kDemoProjectPath);
        m_missing = reader.recorder().missingIds();
        m_missing.insert(reader.recorder().missingTitles().begin(), reader.recorder().missingTitles().end());
        for (int g = 0; g < ProjectInfo::kGroupCount; ++g)
            ProjectInfo::get().getGroup(g)->setChannelGroupMode(m_session->GetProjectData().GetGroupMode(g));
        m_session->SetBpm(m_session->GetProjectData().GetBpm(), false);
        m_session->GetSequencer()->setSwing(m_session->GetRunTimeData().m_fSwing);
        return loaded;
    }
    const std::set<std::string>& missingPacks() const { return m_missing; }

    // Lets the engine take what the main thread sent (as the render thread would between two loads) and
    // hands back what it returned, without keeping the audio.
    void settle()
    {
        std::vector<tStereo16bit> scratch(kFramesPerTick);
        for (int i = 0; i < 4; ++i) {
            m_renderer->renderCycle(scratch.data(), kFramesPerTick);
            m_loop.runFor(0.01);
        }
        AudioEngine::get().collectReturnedObjects();
    }

    // Plays the song from its first scene through the scene list.
    void play()
    {
        m_session->SetPlayMode(SeqPlayModeSceneList);
        SceneList& scenes = m_session->GetProjectData().GetSceneList();
        m_session->SetSelectedScene(SelectedScene(scenes.GetSceneIDForPos(0)), false);
        m_session->StartPlaying();
    }

    // One 0.01 s step of the running program: the render thread's cycle of 441 frames into out, then the
    // main loop's tick. Callers that check the render thread wrap renderCycle in their guard.
    void renderCycle(tStereo16bit* out) noexcept { m_renderer->renderCycle(out, kFramesPerTick); }
    void runTick() { m_loop.runFor(0.01); }

    // Seconds of the whole song: every scene runs as long as its longest pattern.
    double songSeconds() const
    {
        ProjectData& song = m_session->GetProjectData();
        int bars = 0;
        SceneList& scenes = song.GetSceneList();
        for (int pos = 0; pos < scenes.GetNumberOfScenes(); ++pos) {
            SceneItem scene;
            if (!scenes.GetScene(scenes.GetSceneIDForPos(pos), scene)) continue;
            int longest = 0;
            for (int g = 0; g < ProjectInfo::kGroupCount; ++g)
                longest = std::max(longest, song.GetPatternLength(SelectedPattern(
                                                g, scene.m_aPatterns[static_cast<std::size_t>(g)])));
            bars += longest;
        }
        return bars * 4.0 * 60.0 / static_cast<double>(song.GetBpm());
    }

    SessionMgr& session() { return *m_session; }

private:
    std::unique_ptr<foundation::UserDefaults> m_defaults;
    SessionMgr* m_session = nullptr;
    std::unique_ptr<OfflineRenderer> m_renderer;
    std::shared_ptr<foundation::ManualClock> m_clock = std::make_shared<foundation::ManualClock>(0.0);
    foundation::RunLoop m_loop{m_clock};
    std::set<std::string> m_missing;
};

} // namespace demosession
