#pragma once
// The project screens' world: the application's session on the process-wide engine, rendered offline a
// tick at a time as the null device would (or not at all: a stopped device), a temporary user content root
// with the user library in the content store, the tablet dispatcher, and a headless window whose root view
// hosts the dialog stack. A shell stands in for the application delegate's transport and lock hooks by
// driving the session directly, as the delegate's toolbars do.
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/Dispatcher/DVDispatcherIPad.h"
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Projects/DVProjectBrowserViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/AudioEngine/Sequencer/SequencerRig.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/TestAppShell.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace projectstest {

namespace fs = std::filesystem;

struct Screens : IDispatcherScreens
{
    int loads = 0;
    int unloads = 0;
    bool isAppActive() const override { return true; }
    void processLoadingNewProject() override { ++loads; }
    void processUnloadingProject() override { ++unloads; }
    void refreshPerformanceLeftPanel() override {}
};

// The application shell of the stage: its dispatcher is the stage's, and it records the lock and the
// transport in the order the screens ask for them.
struct Shell : dvtest::TestAppShell
{
    using dvtest::TestAppShell::TestAppShell;
    std::vector<std::string> calls;
    bool locked = false;
    void startPlaying() override
    {
        calls.push_back("start");
        TestAppShell::startPlaying();
    }
    void stopPlaying() override
    {
        calls.push_back("stop");
        TestAppShell::stopPlaying();
    }
    void lockUI(bool lock) override
    {
        locked = lock;
        calls.push_back(lock ? "lock" : "unlock");
        TestAppShell::lockUI(lock);
    }
    void refreshProjectTitle() override
    {
        calls.push_back("title");
        TestAppShell::refreshProjectTitle();
    }
};

class ProjectsStage
{
public:
    explicit ProjectsStage(const char* device = "ipad") : host(ui::DeviceProfile::named(device))
    {
        foundation::markMainThread();
        static int n = 0;
        ++n;
        const std::string contentRoot = ConstStrings::sharedString().userContentPath();
        fs::remove_all(contentRoot);
        fs::create_directories(fs::path(contentRoot) / "User Library" / "Projects");
        fs::create_directories(fs::path(contentRoot) / "User Library" / "Audio Tracks");

        context = dvtest::openUserLibraryStore("projects-" + std::to_string(n));
        EXPECT_TRUE(context);

        defaults = std::make_unique<foundation::UserDefaults>(
            dvtest::sandboxFile("projects-defaults-" + std::to_string(n) + ".plist"));
        ProjectInfo::resetForTesting(&AudioEngine::get(), defaults.get());
        ProjectInfo::get().getMetronome().setMetronome(false);
        session = &createSessionMgr();
        session->Initialize();
        session->GetProjectData().GetSceneList().AddSceneAtEnd(SceneItem());
        const int scene = session->GetProjectData().GetSceneList().GetSceneIDForPos(0);
        session->SetSelectedScene(SelectedScene(scene), false);
        session->CaptureUndoPoint("Start", -1);
        session->SetCurrentProjectEdited(false);
        renderer = std::make_unique<OfflineRenderer>(session->m_audioControl);
        sessionTimer = foundation::RunLoop::main().scheduleTimer(
            0.01, true, [this] { session->RunLoop(); }, foundation::TimerMode::Common);

        DispatcherServices s;
        s.session = session;
        s.voices = &AudioEngine::get();
        s.defaults = defaults.get();
        s.screens = &screens;
        dispatcher = std::make_unique<DVDispatcherIPad>(s);
        shell = std::make_unique<Shell>(*session);
        shell->dispatcherDouble = dispatcher.get();
        shell->root = root.get();

        host.setRoot(root);
        DVDialogManager::Environment env;
        env.rootView = [this] { return &root->view(); };
        env.overlay = &overlay;
        env.isPad = host.profile().isPad();
        manager = std::make_unique<DVDialogManager>(env);
        shell->dialogs = manager.get();
        token = foundation::NotificationCenter::defaultCenter().addObserver(
            "", [this](const foundation::Notification& note) { posted.push_back(note.name); }, this);
    }
    ~ProjectsStage()
    {
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
        while (DVAlertView* alert = shownAlert()) host.tap(*alert->alertView()->okButton());
        foundation::RunLoop::main().invalidateTimer(sessionTimer);
        manager.reset();
        dispatcher.reset();
        renderer.reset();
        session->m_pSequencer->m_nTransportState = Sequencer::kStopped;
        AudioEngine::get().setChannelSample(0, nullptr);
        destroySessionMgr();
        ProjectInfo::resetForTesting();
        context.reset();
        CoreDataManager::sharedInstance().shutDown();
        for (int turn = 0; turn < 100 && foundation::RunLoop::main().runOnce() > 0; ++turn) {}
    }

    // One tick of the running device: its frames rendered, then 0.01 s of the main loop.
    void step()
    {
        std::vector<tStereo16bit> out(441);
        {
            dvtest::RealtimeScope renderThread;
            renderer->renderCycle(out.data(), 441);
        }
        host.advance(0.01);
    }
    void run(double seconds)
    {
        for (int i = static_cast<int>(seconds * 100.0 + 0.5); i > 0; --i) step();
    }

    // Saves the session as a user project with a pattern length of its own, so a load shows which one
    // came in; the project stays loaded.
    std::string saveUserProject(const std::string& name, int bars)
    {
        session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), bars);
        EXPECT_TRUE(dispatcher->saveProjectByName(name));
        session->SetCurrentProjectEdited(false);
        return "User Library/Projects/" + name + ".dvlprj";
    }
    // Pad 0 of group A sounds on every beat of the song; playing starts and runs until a voice sounds.
    // Channel 0 holds a long constant tone: a voice on it sounds until it is stopped.
    static void loadTheTone()
    {
        static std::vector<std::int16_t> level(400000, 600);
        static std::vector<AudioEngine::tSampleData> zones{seqtest::Rig::zone(level, 0, 127)};
        AudioEngine::get().setChannelSample(0, &zones);
        AudioEngine::get().setChannelOneshot(0, false);
    }
    // A key held down on channel 0 (as a MIDI keyboard plays it): it sounds until something stops it.
    void holdAVoice()
    {
        loadTheTone();
        {
            dvtest::RealtimeScope renderThread;
            AudioEngine::get().midiNoteOn(0, 60, 100, 1);
        }
        step();
    }
    void playTheSong()
    {
        loadTheTone();
        session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 1);
        for (int beat = 0; beat < 4; ++beat) {
            PatternEvent e(true);
            e.m_nChannel = 0;
            e.m_nNote = 60;
            e.m_nVelocity = 100;
            e.m_tStart = MixMusicTime(beat) * 1024 * 4;
            e.m_tLength = 1024 * 4;
            e.m_nLengthTicks = static_cast<std::int32_t>(engine::musicTimeToTick(e.m_tLength));
            session->GetProjectData().AddEventToPattern(
                SelectedPattern(0, 0), static_cast<int>(engine::musicTimeToTick(e.m_tStart)), e);
        }
        session->StartPlaying();
        for (int i = 0; i < 100 && AudioEngine::get().getNumVoicesActive(-1) == 0; ++i) step();
    }
    int loadedBars() { return session->GetProjectData().GetPatternLength(SelectedPattern(0, 0)); }

    // Turns the project browser to the factory's projects; the shown row with that title, or null.
    DVPlainCheckedCell* factoryRow(DVProjectBrowserViewController& browser, const std::string& title)
    {
        host.tap(browser.factoryButton());
        host.flushAnimations();
        DVPlainCheckedCell* row = nullptr;
        for (ui::TableViewCell* c : browser.tableView().visibleCells())
            if (auto* cell = dynamic_cast<DVPlainCheckedCell*>(c); cell && cell->titleLabel().text() == title)
                row = cell;
        return row;
    }
    // Taps a project's row and lets the load it starts run to the end.
    void loadRow(DVPlainCheckedCell& row)
    {
        host.tap(row);
        run(DVProjectBrowserViewController::kLoadTimeout + 0.5);
        host.flushAnimations();
    }
    static fs::path userFile(const std::string& rel)
    {
        return fs::path(ConstStrings::sharedString().userContentPath()) / rel;
    }

    // Makes the controller the window's root (it appears); the dialog stack moves over its view.
    void show(const ui::Ref<ui::ViewController>& controller)
    {
        root = controller;
        shell->root = root.get();
        host.setRoot(controller);
        host.runUntilIdle();
    }

    DVAlertView* shownAlert()
    {
        return manager ? DVAlertView::alertShowing(manager->currentView()) : nullptr;
    }

    ui::test::HeadlessHost host;
    ui::Ref<ui::ViewController> root = ui::make<ui::ViewController>();
    DVDimmingOverlay overlay{[this] { return &root->view(); }};
    std::unique_ptr<DVDialogManager> manager;
    std::shared_ptr<data::Context> context;
    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr* session = nullptr;
    std::unique_ptr<OfflineRenderer> renderer;
    foundation::TimerId sessionTimer = foundation::kInvalidTimerId;
    Screens screens;
    std::unique_ptr<DVDispatcherIPad> dispatcher;
    std::unique_ptr<Shell> shell;
    foundation::ObserverToken token = foundation::kInvalidObserverToken;
    std::vector<std::string> posted;
};

} // namespace projectstest
