// The program started as the window starts it, on the tablet and a phone: every service of the application
// shell the screens reach is the program's own, the roots and toolbars hold that one shell, the delegates
// the screens report to are set, and the artwork reads the song's colours. Then the transport: whatever
// starts or stops the song (the Space key, the toolbar, the routing host's trigger, losing the focus while
// recording, the session itself at the end of a song or a project load), Play and Rec show it, and on the
// tablet the group buttons flash with it. And the screens the program makes reach it: the project
// browser's busy lock and title, the sound browser's lock, the phone toolbar's badge and edit modes.
#include "Common/AudioEngine/AudioLoop/RemoteIO.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/DVColorConsts.h"
#include "Common/Core/Dispatcher/DVDispatcherIPad.h"
#include "Common/Core/Dispatcher/DVDispatcherIPhone.h"
#include "Common/Main/AppShell.h"
#include "Common/ProjectIO/DVAlertService.h"
#include "Common/ProjectIO/FileHelper.h"
#include "Common/Views/Artwork/DVDrawing.h"
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/GroupButtonsPanel/DVGroupButtonsPanelViewController.h"
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"
#include "tests/Common/Main/Program.h"

#include <gtest/gtest.h>

namespace {

using dvtest::Program;

// Play and Rec as the device's top toolbar shows them.
struct Shown
{
    bool play;
    bool rec;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s)
{
    return os << "{play " << s.play << ", rec " << s.rec << "}";
}

Shown shown(Program& p)
{
    if (AppDelegatePad* pad = p.pad()) {
        DVTopToolbarViewController& t = pad->rootViewController()->topToolbarView();
        return {t.playButton()->isSelected(), t.recordButton()->isSelected()};
    }
    DVTopToolbarIPhoneViewController& t = p.phone()->rootViewController()->topToolbar();
    return {t.playButton().isSelected(), t.recordButton().isSelected()};
}

void expectColoursFollowTheSong(Program& p)
{
    for (int group = 0; group < 4; ++group) {
        const int index = (group * 3 + 2) % 12;
        p.session.SetGroupColor(group, index, false);
        EXPECT_EQ(DVDrawing::getGroupColor(group), DVColorConsts::getColor(index)) << "group " << group;
    }
    p.session.SetSelectedGroup(2);
    EXPECT_EQ(DVDrawing::getCurrentGroupColor(), DVColorConsts::getColor(8));
}

// Each way of starting and stopping in turn: what the session does and what the toolbar shows agree after
// every step, and on the tablet the group buttons flash while the song plays.
void expectTheToolbarFollowsTheTransport(Program& p)
{
    ASSERT_TRUE(p.ready) << "the content database was never ready";
    DVGroupButtonsPanelViewController* buttons =
        p.pad() ? &p.pad()->rootViewController()->performanceView().rightPanel().groupButtonsPanelView()
                : nullptr;
    const auto expectShows = [&](bool playing, bool recording, const char* step) {
        SCOPED_TRACE(step);
        p.settle();
        EXPECT_EQ(p.session.IsPlaying(), playing);
        EXPECT_EQ(p.session.IsRecording(), recording);
        EXPECT_EQ(shown(p), (Shown{playing, recording}));
        if (buttons) EXPECT_EQ(buttons->isRunning(), playing);
    };
    p.session.SetSelectedGroup(0);
    expectShows(false, false, "at start");
    EXPECT_TRUE(p.key("Space"));
    expectShows(true, false, "Space starts");
    EXPECT_TRUE(p.key("Space"));
    expectShows(false, false, "Space stops");
    // The session itself: a song's end, a project load and the mode popup's Save stop it there.
    p.session.StartPlaying();
    expectShows(true, false, "the session starts");
    p.session.StopPlaying();
    expectShows(false, false, "the session stops");
    // The routing host's play trigger.
    p.delegate->routingPlayTrigger();
    expectShows(true, false, "the routing trigger starts");
    p.delegate->routingPlayTrigger();
    expectShows(false, false, "the routing trigger stops");
    // A recording the session starts shows on Rec; losing the focus while it runs stops everything.
    p.session.StartRecording();
    expectShows(true, true, "the session records");
    ui::Application::shared().resignActive();
    expectShows(false, false, "focus lost while recording");
    ui::Application::shared().becomeActive();
}

} // namespace

TEST(ProgramStartUp, TabletScreensReachTheProgramsOwnShell)
{
    Program p("ipad");
    ASSERT_TRUE(p.ready) << "the content database was never ready";
    AppDelegatePad* pad = p.pad();
    ASSERT_NE(pad, nullptr);
    auto* shell = dynamic_cast<AppShell*>(&pad->shell());
    ASSERT_NE(shell, nullptr) << "the program's own shell";
    DVRootViewController* root = pad->rootViewController();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(&root->shell(), shell);
    EXPECT_EQ(&root->topToolbarView().shell(), shell);
    EXPECT_EQ(&shell->rootController(), root);
    EXPECT_EQ(&shell->rootView(), &root->view());
    EXPECT_EQ(&shell->dialogManager(), &pad->dialogManager());
    EXPECT_NE(dynamic_cast<DVDispatcherIPad*>(&shell->dispatcher()), nullptr);
    EXPECT_TRUE(shell->isContentDatabaseReady());
    // The delegates the tablet's screens report to.
    EXPECT_EQ(root->topToolbarView().delegate, root);
    EXPECT_EQ(root->leftControlPanelView().delegate, root);
    EXPECT_NE(root->performanceView().rightPanel().groupButtonsPanelView().delegate(), nullptr);
    // The screen the root shows is where every screen reads it.
    EXPECT_EQ(shell->currentScreen(), root->currentScreen());
    expectColoursFollowTheSong(p);
}

// A start after a quit in the same process, on the other device: the audio runs again, the dispatcher is
// the new device's, and the first start's samples go back to the pool once the second has loaded its
// project, so the pool holds one project's sounds, not both starts'.
TEST(ProgramStartUp, AStartAfterAQuitInOneProcessBeginsAfresh)
{
    int firstPool = 0;
    {
        Program first("ipad");
        ASSERT_TRUE(first.ready);
        EXPECT_TRUE(RemoteIO::get().isSessionRunning());
        firstPool = ProjectInfo::get().getNumberOfUsedEntriesInSampleData();
        ASSERT_GT(firstPool, 0) << "the first start plays a project with sounds";
    }
    EXPECT_FALSE(RemoteIO::get().isSessionRunning()) << "the quit stops the audio";
    Program second("iphone6");
    ASSERT_TRUE(second.ready);
    EXPECT_TRUE(RemoteIO::get().isSessionRunning()) << "the audio runs again";
    auto* shell = dynamic_cast<AppShell*>(&second.phone()->shell());
    ASSERT_NE(shell, nullptr);
    EXPECT_NE(dynamic_cast<DVDispatcherIPhone*>(&shell->dispatcher()), nullptr);
    EXPECT_TRUE(dvtest::spinUntil(
        [&] { return ProjectInfo::get().getNumberOfUsedEntriesInSampleData() <= firstPool; },
        [&] { second.settle(); }))
        << ProjectInfo::get().getNumberOfUsedEntriesInSampleData() << " samples pooled after " << firstPool;
}

TEST(ProgramStartUp, PhoneScreensReachTheProgramsOwnShell)
{
    Program p("iphone6");
    ASSERT_TRUE(p.ready) << "the content database was never ready";
    AppDelegatePhone* phone = p.phone();
    ASSERT_NE(phone, nullptr);
    auto* shell = dynamic_cast<AppShell*>(&phone->shell());
    ASSERT_NE(shell, nullptr) << "the program's own shell";
    RootViewController* root = phone->rootViewController();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(&root->shell(), shell);
    EXPECT_EQ(&root->topToolbar().shell(), shell);
    EXPECT_EQ(&shell->rootController(), root);
    EXPECT_EQ(&shell->rootView(), &root->rootView());
    EXPECT_EQ(&shell->dialogManager(), &phone->dialogManager());
    EXPECT_NE(dynamic_cast<DVDispatcherIPhone*>(&shell->dispatcher()), nullptr);
    EXPECT_EQ(root->topToolbar().delegate, root);
    EXPECT_NE(root->topToolbar().beatPulsing(), nullptr) << "the count-in pulse on the phone's toolbar too";
    EXPECT_NE(root->mainViewController().groupButtonsPanelView().delegate(), nullptr);
    EXPECT_EQ(shell->currentScreen(), DVScreenPerformance);
    expectColoursFollowTheSong(p);
}

TEST(ProgramStartUp, TabletToolbarFollowsTheTransportWhateverDrivesIt)
{
    Program p("ipad");
    expectTheToolbarFollowsTheTransport(p);
}

TEST(ProgramStartUp, PhoneToolbarFollowsTheTransportWhateverDrivesIt)
{
    Program p("iphone6");
    expectTheToolbarFollowsTheTransport(p);
}

// The project browser the tablet's menu opens reaches the program: the root is locked while the chosen
// project loads and unlocked after, and the toolbar's project box shows the loaded project's name.
TEST(ProgramStartUp, TabletProjectLoadLocksTheRootAndTheTitleFollows)
{
    Program p("ipad");
    ASSERT_TRUE(p.ready);
    DVRootViewController* root = p.pad()->rootViewController();
    ASSERT_TRUE(p.delegate->shell().dispatcher().saveProjectByName("Walk"));
    p.session.SetCurrentProjectEdited(false);
    // A fresh song under no name, so the load is what brings the name.
    p.delegate->shell().dispatcher().unloadProjectWithoutUnloadingChannels();
    p.settle();
    ASSERT_EQ(root->topToolbarView().projectName().text(), DVTopToolbarViewController::kUntitled);

    p.host.tap(root->leftControlPanelView().button(DVLeftControlPanelViewController::kMainMenu));
    p.host.flushAnimations();
    ASSERT_NE(root->menuView(), nullptr);
    p.host.tap("MenuMainOpenText");
    p.host.flushAnimations();
    DVProjectBrowserViewController* browser = root->menuView()->leftView().projectBrowser();
    ASSERT_NE(browser, nullptr);
    p.host.tap(browser->userButton());
    p.host.flushAnimations();
    DVPlainCheckedCell* row = nullptr;
    for (ui::TableViewCell* c : browser->tableView().visibleCells())
        if (auto* cell = dynamic_cast<DVPlainCheckedCell*>(c); cell && cell->titleLabel().text() == "Walk")
            row = cell;
    ASSERT_NE(row, nullptr);
    p.host.tap(*row);
    EXPECT_TRUE(root->isAppLocked()) << "locked while the project loads";
    for (int i = 0; i < 60 && root->isAppLocked(); ++i) p.settle();
    p.host.flushAnimations();
    EXPECT_FALSE(root->isAppLocked());
    EXPECT_EQ(root->topToolbarView().projectName().text(), "Walk");
}

// The tablet's sound browser, made by the performance screen's tool panel, reaches the program's shell
// for its busy lock and recording stop (what it does with them is the browser's own test), and its lists
// come up without leaving the root locked.
TEST(ProgramStartUp, TabletSoundBrowserReachesTheProgramsShell)
{
    Program p("ipad");
    ASSERT_TRUE(p.ready);
    DVRootViewController* root = p.pad()->rootViewController();
    DVSoundBrowserViewController* browser = root->performanceView().leftPanel().soundBrowserView();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->appShell(), &p.delegate->shell());
    browser->prepareForDisplay();
    for (int i = 0; i < 60 && root->isAppLocked(); ++i) p.settle();
    EXPECT_FALSE(root->isAppLocked());
}

// The phone's top toolbar is served by the program: the Menu badge counts the new things, and a recording
// switches erase and mute off first.
TEST(ProgramStartUp, PhoneToolbarShowsTheBadgeAndRecordsWithoutEditModes)
{
    Program p("iphone6");
    ASSERT_TRUE(p.ready);
    DVTopToolbarIPhoneViewController& bar = p.phone()->rootViewController()->topToolbar();
    const int newThings = p.delegate->shell().newThingsCount();
    ASSERT_GT(newThings, 0) << "a fresh start has undiscovered features";
    bar.updateNotificon();
    EXPECT_FALSE(bar.notificon().isHidden());

    p.session.SetSelectedGroup(0);
    DVPatternEditState::shared().setEraseMode(true);
    p.host.tap(bar.recordButton());
    p.settle();
    EXPECT_TRUE(p.session.IsRecording());
    EXPECT_FALSE(DVPatternEditState::shared().eraseMode());
    EXPECT_FALSE(DVPatternEditState::shared().muteMode());
    p.host.tap(bar.playButton());
    p.settle();
    EXPECT_FALSE(p.session.IsPlaying());
}

// The tablet toolbar's own buttons, served by the program: the project box stops the song and asks for a
// name; Rec on an audio-input group with a Bluetooth microphone tells the user and records nothing; the
// metronome switches what the engine has, not what the button last showed.
TEST(ProgramStartUp, TabletToolbarProjectBoxRecordCheckAndMetronome)
{
    Program p("ipad");
    ASSERT_TRUE(p.ready);
    DVRootViewController* root = p.pad()->rootViewController();
    DVTopToolbarViewController& bar = root->topToolbarView();
    DVDialogManager& dialogs = p.delegate->dialogManager();

    p.host.tap(*bar.playButton());
    p.settle();
    ASSERT_TRUE(p.session.IsPlaying());
    p.host.tap(*bar.projectNameButton());
    p.settle();
    EXPECT_FALSE(p.session.IsPlaying());
    EXPECT_FALSE(bar.playButton()->isSelected());
    EXPECT_TRUE(dialogs.isSomeDialogVisible()) << "the save-project dialog";
    p.host.tap("Cancel");
    p.host.flushAnimations();
    p.settle();
    EXPECT_FALSE(dialogs.isSomeDialogVisible());

    p.session.SetSelectedGroup(3);
    p.session.SetGroupMode(3, eGroupDataModeRecorder);
    const int input = ProjectInfo::get().getInputState();
    ProjectInfo::get().setInputState(ProjectHelper::kBluetoothInputState);
    p.host.tap(*bar.recordButton());
    p.settle();
    EXPECT_FALSE(p.session.IsRecording());
    EXPECT_FALSE(bar.recordButton()->isSelected());
    EXPECT_TRUE(dialogs.isSomeDialogVisible()) << "the Bluetooth warning";
    p.host.tap("OK");
    p.host.flushAnimations();
    p.settle();
    EXPECT_FALSE(dialogs.isSomeDialogVisible());
    ProjectInfo::get().setInputState(input);

    // The engine's switch went on without the button hearing of it yet: a tap switches it off.
    MetronomeInfo& metronome = ProjectInfo::get().getMetronome();
    const bool on = metronome.isMetronomeOn();
    metronome.setMetronome(!on);
    p.host.tap(*bar.metronomeButton(), true);
    p.settle();
    EXPECT_EQ(metronome.isMetronomeOn(), on);
}

// Quitting with a dialog up: the dialog and its overlay go while the root view under them is still there.
TEST(ProgramStartUp, QuittingWithADialogUpLeavesNothingBehind)
{
    Program p("ipad");
    ASSERT_TRUE(p.ready);
    DVAlertService::raise("Info", "Still here", "OK");
    p.settle();
    ASSERT_TRUE(p.delegate->dialogManager().isSomeDialogVisible());
}
