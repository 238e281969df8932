// The tablet's performance right panel on the headless host with the application's session: its four
// pages by group mode, group switching through the real group buttons and pager on the manual clock, the
// mode-select popup and its choices, and the undo strip's answers and trail.
#include "ipad/Screens/DVPerformanceRightPanelViewController.h"

#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVLiveInput.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Dialogs/DVSelectFolderViewController.h"
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Input/Streaming/DVStreamingViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Label.h"
#include "tests/Common/Views/GroupButtonsPanel/PanelSession.h"
#include "tests/support/FixturePage.h"
#include "tests/support/TestAppShell.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace DVPerformanceRightPanelTesttest {

using namespace ui;

// The performance screen's part: selects the group in the engine and logs the calls in order.
struct Screen : DVPerformanceRightPanelDelegate
{
    // Set by the fixture before the delegate is connected; activating a group dereferences it.
    SessionMgr* session = nullptr;
    // Entries read "will 1", "did 1", "mode 1" and "mode done", so a single comparison covers the
    // calls, their arguments and their order.
    std::vector<std::string> log;
    void willActivateGroupIndex(int g) override { log.push_back("will " + std::to_string(g)); }
    void didActivateGroupIndex(int g) override
    {
        // This is where the engine's selection changes in these tests, so the selected group still
        // has its old value while "will" is being logged.
        session->SetSelectedGroup(g);
        log.push_back("did " + std::to_string(g));
    }
    void willChangeGroupMode(int m) override { log.push_back("mode " + std::to_string(m)); }
    void didChangeGroupMode() override { log.push_back("mode done"); }
    void loadPatternEditMenuWithHistorySubmenu() override { ++historyOpens; }
    int historyOpens = 0;
};

struct RightPanel : testing::Test
{
    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr& session = paneltest::startSession(defaults, "ipad-right-panel");
    test::HeadlessHost host{DeviceProfile::named("ipad")};
    Ref<ViewController> root = make<ViewController>();
    Ref<DVPerformanceRightPanelViewController> panel;
    // Destroyed before the panel member if left to the automatic order, which is why the
    // destructor releases the panel explicitly while its delegate still exists.
    Screen screen;
    dvtest::TestAppShell shell{session};
    // References into the shell: a test sets the screen in front through current and reads the
    // requested screen changes from moves.
    DVScreen& current = shell.screen;
    std::vector<DVScreen>& moves = shell.screenMoves;
    int& historyOpens = screen.historyOpens;

    RightPanel()
    {
        // Has to come before the delegate is connected, because an activation uses the session at
        // once.
        screen.session = &session;
        host.setRoot(root);
        shell.root = root.get();
        panel = make<DVPerformanceRightPanelViewController>(shell);
        panel->setDelegate(&screen);
        const Rect b = root->view().bounds();
        // Where the performance screen puts it: at the right, 576 points wide.
        const double w = DVPerformanceRightPanelViewController::kWidth;
        // The left edge is the root's width less the panel's: a root 1024 points wide would put it
        // at 1024 - 576 = 448.
        panel->view().setFrame({b.width() - w, 0, w, b.height()});
        root->addChild(panel);
        root->view().addSubview(panel->viewRef());
        host.runUntilIdle();
    }
    ~RightPanel() override
    {
        // The popup is closed while the panel is alive, then the views are released from the host
        // downwards, and the session they work on is stopped last.
        panel->removeModeSelectView();
        host.setRoot(nullptr);
        panel.reset();
        root.reset();
        paneltest::stopSession();
    }
    // Not part of the constructor, so a test can store group modes first and have the pages built
    // from them.
    void reload()
    {
        panel->reload();
        host.flushAnimations();
    }
    DVGroupButton& button(int g) { return *panel->groupButtonsPanelView().buttonAtIndex(g); }
    // Tells the mode from the page's concrete class: 0 for pads, 1 for keys, 2 for audio input,
    // the same numbers the first test stores. Anything else, a null page included, gives -1.
    int pageMode(int g) const
    {
        const auto* page = panel->inputViews().at(static_cast<std::size_t>(g)).get();
        if (dynamic_cast<const DVPadsViewController*>(page)) return 0;
        if (dynamic_cast<const DVKeysScrollViewController*>(page)) return 1;
        if (dynamic_cast<const DVStreamingViewController*>(page)) return 2;
        return -1;
    }
};

TEST_F(RightPanel, everyGroupGetsThePageOfItsModeAndAnUnknownModePlaysPads)
{
    struct Case
    {
        int stored, page;
    };
    // The position in the table is the group. The stored value 7 matches no mode, and group 3 must
    // then fall back to the pads page.
    const std::vector<Case> cases{{0, 0}, {1, 1}, {2, 2}, {7, 0}};
    for (std::size_t g = 0; g < cases.size(); ++g)
        session.GetProjectData().SetGroupMode(static_cast<int>(g),
                                              static_cast<eGroupDataMode>(cases[g].stored));
    reload();
    ASSERT_EQ(panel->inputViews().size(), 4u);
    ASSERT_EQ(panel->numberOfScreensForInputNavigation(), 4);
    for (std::size_t g = 0; g < cases.size(); ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(pageMode(static_cast<int>(g)), cases[g].page);
        EXPECT_EQ(panel->inputViews()[g]->groupIndex(), static_cast<std::int64_t>(g));
        // The pager has to be given the very page the panel holds; a second instance would leave
        // the two out of step.
        EXPECT_EQ(panel->controllerForInputNavigationAtIndex(static_cast<int>(g)), panel->inputViews()[g]);
    }
    EXPECT_EQ(panel->patternEditViewForInputNavAtIndex(0), nullptr);
    EXPECT_EQ(panel->inputNavigationView().activeViewIndex(), 0);
    EXPECT_FALSE(panel->isSwitchingInputView());
}

TEST_F(RightPanel, aSecondTapDuringTheSlideIsRefusedAndASwitchLeavesTheEditModes)
{
    reload();
    // The edit modes live in one shared object and not in the panel, so the test can switch them
    // on here and see the panel switch them off.
    auto& modes = DVPatternEditState::shared();
    modes.setEraseMode(true);
    modes.setMuteMode(true);
    screen.log.clear();
    host.tap(button(1));
    // The slide has only begun, yet the edit modes are already off and both delegate calls made: a
    // switch takes effect at the tap and not at the end of the animation.
    EXPECT_TRUE(panel->isSwitchingInputView());
    EXPECT_FALSE(modes.eraseMode());
    EXPECT_FALSE(modes.muteMode());
    EXPECT_FALSE(modes.stepMode());
    EXPECT_EQ(screen.log, (std::vector<std::string>{"will 1", "did 1"}));
    // A short step on the manual clock keeps the slide under way, so the next tap arrives in the
    // middle of it.
    host.advance(0.1);
    host.tap(button(2));
    // The refused tap must leave both the highlighted button and the engine on group 1; a change
    // in only one of them would split the two.
    EXPECT_EQ(panel->groupButtonsPanelView().activeGroupIndex(), 1);
    EXPECT_EQ(session.GetSelectedGroup(), 1);
    host.flushAnimations();
    EXPECT_FALSE(panel->isSwitchingInputView());
    EXPECT_EQ(panel->inputNavigationView().activeViewIndex(), 1);
    // The same tap once more, now after the slide has ended. It passes, so the refusal was tied to
    // the animation alone.
    host.tap(button(2));
    host.flushAnimations();
    EXPECT_EQ(panel->groupButtonsPanelView().activeGroupIndex(), 2);
    EXPECT_EQ(session.GetSelectedGroup(), 2);
}

TEST_F(RightPanel, aSwitchLeavesWhicheverEditModeWasOn)
{
    reload();
    auto& modes = DVPatternEditState::shared();
    struct Case
    {
        const char* name;
        // Each mode is switched on by itself through its setter, so a mode the switch forgot to
        // clear can't hide behind another.
        void (DVPatternEditState::*set)(bool);
    };
    const std::vector<Case> cases{{"erase", &DVPatternEditState::setEraseMode},
                                  {"mute", &DVPatternEditState::setMuteMode},
                                  {"step", &DVPatternEditState::setStepMode}};
    int to = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (modes.*c.set)(true);
        ASSERT_TRUE(
            panel->groupViewTryToCallGroup(panel->groupButtonsPanelView(), to, session.GetSelectedGroup()));
        host.flushAnimations();
        EXPECT_EQ(session.GetSelectedGroup(), to);
        EXPECT_FALSE(modes.eraseMode());
        EXPECT_FALSE(modes.muteMode());
        EXPECT_FALSE(modes.stepMode());
        // The target moves from 1 to 2 to 3, so each case leaves the group it is on and makes a
        // real switch. The remainder would wrap to 0 if more cases were added.
        to = (to + 1) % 4;
    }
}

TEST_F(RightPanel, undoAndRedoAreOfferedOnlyWhereTheHistoryHasAStepToGo)
{
    reload();
    session.SetGroupColor(0, 3, true);
    session.SetGroupColor(0, 4, true);
    // Made signed to match the position it is compared with. Positions count from 0, so with three
    // entries the newest one is 2.
    const auto count = static_cast<std::int64_t>(session.GetUndoCount());
    ASSERT_GE(count, 3);
    // At the newest entry only undo is on offer; the loop below then walks back one entry at a
    // time until undo is no longer offered.
    EXPECT_TRUE(panel->isActiveUndo());
    EXPECT_FALSE(panel->isActiveRedo()) << "at the newest step";
    while (panel->isActiveUndo()) panel->performUndo();
    EXPECT_EQ(session.GetCurrentUndoPos(), 0);
    EXPECT_TRUE(panel->isActiveRedo());
    // Called although undo is not offered: the position must stay at 0 and not run below it.
    panel->performUndo();
    EXPECT_EQ(session.GetCurrentUndoPos(), 0) << "nothing left to undo";
    while (panel->isActiveRedo()) panel->performRedo();
    EXPECT_EQ(session.GetCurrentUndoPos() + 1, count);
    panel->performRedo();
    EXPECT_EQ(session.GetCurrentUndoPos() + 1, count) << "nothing left to redo";
    // Redoing everything ends on the second colour, 4, which shows that the steps were replayed in
    // order and none was dropped.
    EXPECT_EQ(session.GetGroupColor(0), 4);
}

TEST_F(RightPanel, aSwitchThePagerNeedNotMakeLeavesNoFlagBehind)
{
    reload();
    // The pager already shows group 0: it reports no slide, and the next switch must still pass.
    EXPECT_TRUE(panel->groupViewTryToCallGroup(panel->groupButtonsPanelView(), 0, 1));
    // With the flag still up, the next call would be refused like a tap in the middle of a slide,
    // and no slide is running whose end could clear it.
    EXPECT_FALSE(panel->isSwitchingInputView());
    EXPECT_TRUE(panel->groupViewTryToCallGroup(panel->groupButtonsPanelView(), 3, 0));
}

TEST_F(RightPanel, aGroupTapOnTheMixerSwitchesAndBringsThePerformanceScreenBack)
{
    reload();
    current = DVScreenMixer;
    host.tap(button(3));
    host.flushAnimations();
    EXPECT_EQ(session.GetSelectedGroup(), 3);
    // Comparing the whole list asks for exactly one screen change, so a repeated request would
    // fail as well.
    EXPECT_EQ(moves, std::vector<DVScreen>{DVScreenPerformance});
}

TEST_F(RightPanel, thePopupAppearsOnlyOnceItsFadeInEnded)
{
    reload();
    struct Case
    {
        const char* name;
        DVScreen screen;
        // Length of the press on the manual clock: 0.15 ends within the fade-in, 0.6 after it.
        double hold;
        bool stays;
    };
    const std::vector<Case> cases{{"released during the fade-in", DVScreenPerformance, 0.15, false},
                                  {"held past the fade-in", DVScreenPerformance, 0.6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current = c.screen;
        host.longPress(button(0), c.hold);
        host.flushAnimations();
        // Both answers are checked, because a press released early has to leave neither a popup
        // view nor the shown state behind.
        EXPECT_EQ(panel->modeSelectView() != nullptr, c.stays);
        EXPECT_EQ(panel->isModeSelectShown(), c.stays);
        // Also runs after the case that left no popup, so removing one that isn't there has to do
        // nothing.
        panel->removeModeSelectView();
    }
    // The long press's tap brings the performance screen back first; asked on the mixer it stays shut.
    current = DVScreenMixer;
    panel->showModeSelectView(0);
    EXPECT_EQ(panel->modeSelectView(), nullptr);
}

TEST_F(RightPanel, popupChoicesChangeTheGroupAndRebuildOnlyItsPage)
{
    reload();
    // A copy of the list and not a reference, so it still names the old pages after the panel has
    // put a new one in its place.
    const auto before = panel->inputViews();
    panel->showModeSelectView(0);
    host.flushAnimations();
    ASSERT_TRUE(panel->isModeSelectShown());
    screen.log.clear();
    // The current mode changes nothing in the engine.
    const auto undoCount = session.GetUndoCount();
    // Group 0 is already on pads, so this choice must neither add an undo entry nor tell the
    // delegate about a change.
    panel->modeSelectDidSelectPads(*panel->modeSelectView());
    EXPECT_EQ(session.GetUndoCount(), undoCount);
    EXPECT_TRUE(screen.log.empty());
    panel->modeSelectDidSelectKeys(*panel->modeSelectView());
    // The delegate hears of the new mode before the change and again once it is done, which lets
    // the screen prepare its tools in between.
    EXPECT_EQ(screen.log, (std::vector<std::string>{"mode 1", "mode done"}));
    EXPECT_EQ(session.GetGroupMode(0), eGroupDataModeKeys);
    EXPECT_EQ(pageMode(0), 1);
    // Only the changed group's page may be rebuilt; the other three have to be the same objects as
    // before.
    for (std::size_t g = 1; g < 4; ++g) EXPECT_EQ(panel->inputViews()[g], before[g]);
    EXPECT_NE(panel->modeSelectView(), nullptr);

    // Undone from the strip, the group's earlier mode comes back with its page.
    ASSERT_TRUE(panel->isActiveUndo());
    // The undo goes through the panel, which has to notice the group's changed mode and replace
    // the keys page by a pads page.
    panel->performUndo();
    EXPECT_EQ(session.GetGroupMode(0), eGroupDataModePads);
    EXPECT_EQ(pageMode(0), 0);
    EXPECT_TRUE(panel->isActiveRedo());

    // Unlike a mode, a colour closes the popup. No group is passed along; the choice applies to
    // group 0, for which the popup was opened.
    panel->modeSelectDidSelectColorIndex(5);
    EXPECT_EQ(session.GetGroupColor(0), 5);
    EXPECT_EQ(panel->modeSelectView(), nullptr);
    EXPECT_FALSE(panel->isModeSelectShown());
}

TEST_F(RightPanel, aRedoThatChangesOneGroupsModeRebuildsThatPageAndStartsItOnlyOnScreen)
{
    reload();
    struct Case
    {
        const char* name;
        int group;
        bool onScreen;
    };
    // An audio-input page starts the input's recorder gate when it is activated.
    const std::vector<Case> cases{{"a group off screen", 2, false}, {"the group on screen", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The change is made in the session and undone at once, which leaves group c.group on pads
        // with one step to redo.
        session.SetGroupMode(c.group, eGroupDataModeRecorder);
        panel->performUndo();
        ASSERT_EQ(pageMode(c.group), 0);
        const auto before = panel->inputViews();
        // Switched off just before the redo, so if the recorder gate is on afterwards, the newly
        // built page has turned it on.
        dvliveinput::setSamplerMode(dvliveinput::kSamplerOff);
        panel->performRedo();
        EXPECT_EQ(pageMode(c.group), 2);
        for (std::size_t g = 0; g < 4; ++g) {
            if (static_cast<int>(g) == c.group) continue;
            EXPECT_EQ(panel->inputViews()[g], before[g]) << g;
        }
        // Compares two conditions: the gate must be on for the group on screen and must not be on
        // for the one off screen, where the page is built but not activated.
        EXPECT_EQ(dvliveinput::samplerMode() == dvliveinput::kSamplerRecorderGate, c.onScreen);
        panel->performUndo();
        EXPECT_EQ(pageMode(c.group), 0);
        // The sampler mode and the input capture are not part of the panel, so they are reset here
        // and don't carry over into the next case.
        dvliveinput::setSamplerMode(dvliveinput::kSamplerOff);
        dvliveinput::setInputCapture(false);
    }
}

TEST_F(RightPanel, audioInputWithoutAnyInputIsRefusedWithTheInfoAlert)
{
    reload();
    // Declared before the manager, which is given its address through the environment, so it is
    // also destroyed after it.
    DVDimmingOverlay overlay{[this] { return &root->view(); }};
    DVDialogManager::Environment env;
    env.rootView = [this] { return &root->view(); };
    env.overlay = &overlay;
    // The panel is not handed this manager, so it has to exist before the choice that raises the
    // alert.
    DVDialogManager manager(env);
    // With input state 1 the panel refuses the audio-input choice; the tool panel's test sets 0 to
    // let it through.
    ProjectInfo::get().setInputState(1);
    panel->showModeSelectView(0);
    host.flushAnimations();
    panel->modeSelectDidSelectStream(*panel->modeSelectView());
    // A refusal leaves everything as it was: the group stays on pads and the popup stays open for
    // another choice.
    EXPECT_EQ(session.GetGroupMode(0), eGroupDataModePads);
    EXPECT_NE(panel->modeSelectView(), nullptr);
    host.flushAnimations();
    const DVAlertView* alert = DVAlertView::alertShowing(manager.currentView());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), DVPerformanceRightPanelViewController::kNoMicrophoneTitle);
    EXPECT_EQ(alert->message(), DVPerformanceRightPanelViewController::kNoMicrophoneMessage);
    host.tap("Dismiss");
    host.flushAnimations();
}

// A content database holding the user library with its default folders, which the save dialogs list.
struct UserLibrary
{
    UserLibrary()
    {
        // Gives each instance a store file of its own, such as right-panel-save-1.sqlite, so it
        // doesn't open one made earlier in the same run.
        static int n = 0;
        CoreDataManager& data = CoreDataManager::sharedInstance();
        // An expectation and not an assertion, because gtest's fatal assertions return from the
        // function and can't be used in a constructor.
        EXPECT_TRUE(data.setupCoreDataStackWithStoreURL(
            dvtest::sandboxFile("right-panel-save-" + std::to_string(++n) + ".sqlite")));
        context = data.getManagedContext();
        // Waits until the block has been saved, so the user library is in the store before the
        // default folders are created.
        EXPECT_TRUE(context->store().saveWithBlockAndWait([](data::Context& c) {
            auto* e = c.insertNewObject<CDExpansion>();
            e->setName(DVUserLibrarySaveDialog::kUserLibraryProductId);
            e->setProduct_id(DVUserLibrarySaveDialog::kUserLibraryProductId);
            e->setRel_path("User Library");
            e->setExpansionSourceType(DVExpansionSourceUser);
            e->setUser_created(true);
            e->setInstalled(true);
        }));
        data.createDefaultUserLibraryNodes();
    }
    ~UserLibrary()
    {
        // The context is let go before the data manager that supplied it shuts down.
        context.reset();
        CoreDataManager::sharedInstance().shutDown();
    }
    std::shared_ptr<data::Context> context;
};

bool showsText(const View& v, const std::string& text)
{
    // Searches the view and then its subviews in depth. The text has to match exactly, and a
    // hidden label counts too, since visibility isn't asked.
    if (const auto* label = dynamic_cast<const Label*>(&v); label != nullptr && label->text() == text)
        return true;
    for (const auto& sub : v.subviews())
        if (showsText(*sub, text)) return true;
    return false;
}

TEST_F(RightPanel, saveOpensTheKitOrInstrumentSaveOfTheGroupsMode)
{
    // Set up before the dialog manager and therefore destroyed after it, so the folders outlast
    // the dialogs that list them.
    UserLibrary library;
    reload();
    DVDimmingOverlay overlay{[this] { return &root->view(); }};
    DVDialogManager::Environment env;
    env.rootView = [this] { return &root->view(); };
    env.overlay = &overlay;
    env.isPad = true;
    DVDialogManager manager(env);
    struct Case
    {
        const char* name;
        eGroupDataMode mode;
        const char* header; // none: no dialog, and the popup stays
    };
    const std::vector<Case> cases{{"pads save the kit", eGroupDataModePads, "Save Kit"},
                                  {"keys save the instrument", eGroupDataModeKeys, "Save Instrument"},
                                  {"audio input saves nothing", eGroupDataModeRecorder, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written straight to the project data with no reload after it, so the save has to go by
        // the mode the group has at the moment of the choice.
        session.GetProjectData().SetGroupMode(0, c.mode);
        panel->showModeSelectView(0);
        host.flushAnimations();
        panel->modeSelectDidSelectSave(*panel->modeSelectView());
        host.flushAnimations();
        // The dialog's controller is found as the next responder of its view. The result is null
        // both when no dialog is open and when a different one is.
        auto* folders =
            manager.currentView() != nullptr
                ? dynamic_cast<DVSelectFolderViewController*>(manager.currentView()->nextResponder())
                : nullptr;
        if (c.header == nullptr) {
            EXPECT_EQ(folders, nullptr);
            EXPECT_NE(panel->modeSelectView(), nullptr);
            // With nothing to save the popup stays, so it is closed here before the next case or
            // the end of the test.
            panel->removeModeSelectView();
            continue;
        }
        // A save that does open its dialog closes the popup, so the two don't lie on top of each
        // other.
        EXPECT_EQ(panel->modeSelectView(), nullptr);
        ASSERT_NE(folders, nullptr);
        EXPECT_TRUE(showsText(folders->view(), c.header));
        folders->clickCancel();
        host.flushAnimations();
        // Cancelling has to remove the dialog completely; otherwise the next case could find this
        // one and take it for its own.
        EXPECT_EQ(manager.dialogCount(), 0u);
    }
}

TEST_F(RightPanel, aGroupColourClosesThePopupAndReportsItsFeature)
{
    reload();
    DVFeatureManager& features = DVFeatureManager::instance();
    // The feature manager is a single shared instance, so steps completed by other tests are
    // cleared first. The last line of the test does the same for those that follow.
    features.resetDiscoveredFeatures();
    // The pointer is fetched once and read again after the colour was chosen, so the step must be
    // marked in this same object.
    const DVFeature* feature =
        features.featureForID(DVPerformanceRightPanelViewController::kGroupColorFeature);
    ASSERT_NE(feature, nullptr);
    ASSERT_FALSE(feature->stepsComplete().at(0));
    panel->showModeSelectView(0);
    host.flushAnimations();
    panel->modeSelectDidSelectColorIndex(7);
    EXPECT_EQ(session.GetGroupColor(0), 7);
    EXPECT_EQ(panel->modeSelectView(), nullptr);
    EXPECT_TRUE(feature->stepsComplete().at(0)) << "feature 8, step 0";
    features.resetDiscoveredFeatures();
}

TEST_F(RightPanel, theUndoStripAnswersFollowTheHistory)
{
    reload();
    // The strip's distances in points. The maximum equals the first action zone, so dragging
    // beyond 180 leads into no further zone.
    EXPECT_EQ(panel->inactiveZoneLenght(), 40);
    EXPECT_EQ(panel->firstActionZoneLenght(), 180);
    EXPECT_EQ(panel->maxZoneLenght(), 180);
    for (const auto& image : {panel->undoImage(), panel->undoDisableImage(), panel->redoImage(),
                              panel->redoDisableImage(), panel->clearImage(), panel->historyImage()})
        EXPECT_NE(image, nullptr);
    panel->performShowHistory();
    // The panel doesn't open the history itself; it passes the request to its delegate, which
    // counts it.
    EXPECT_EQ(historyOpens, 1);
}

TEST_F(RightPanel, theUndoTrailFollowsTheDragAndGoesPastZero)
{
    reload();
    // A negative offset is a drag to the left. At -100 the background covers the opened stretch
    // from -100 to 0, and the image ends where the background begins.
    panel->performOffset(-100);
    ASSERT_NE(panel->leftImageView(), nullptr);
    ASSERT_NE(panel->leftBkgImageView(), nullptr);
    EXPECT_DOUBLE_EQ(panel->leftBkgImageView()->frame().x(), -100);
    EXPECT_DOUBLE_EQ(panel->leftBkgImageView()->frame().maxX(), 0);
    EXPECT_DOUBLE_EQ(panel->leftImageView()->frame().maxX(), -100);
    EXPECT_DOUBLE_EQ(panel->undoImageViewHelper()->alpha(), 1);
    // Dragging part of the way back moves the trail along with the finger, so its end goes from
    // -100 to -60.
    panel->performOffset(-60);
    EXPECT_DOUBLE_EQ(panel->leftImageView()->frame().maxX(), -60);
    // Once the drag crosses zero, the undo trail is removed altogether and not just moved to the
    // other side, and its icon fades to 0.
    panel->performOffset(12);
    EXPECT_EQ(panel->leftImageView(), nullptr);
    EXPECT_EQ(panel->leftBkgImageView(), nullptr);
    EXPECT_DOUBLE_EQ(panel->undoImageViewHelper()->alpha(), 0);
    // After the strip finished, a late offset finds no trail to move.
    panel->finalizeEditing();
    // The strip can still send offsets after it has finished; neither of these two may bring an
    // undo trail back.
    panel->performOffset(30);
    panel->performOffset(0);
    EXPECT_EQ(panel->leftImageView(), nullptr);
}

TEST_F(RightPanel, fixturePages)
{
    reload();
    host.flushAnimations();
    EXPECT_FALSE(uiprobe::writeFixturePage("ipad-performance-right-panel.png", "Performance right panel",
                                           {{"pads page", host.render()}}, 1, 1)
                     .empty());
    // Asked for directly for group 1 with no press on its button, so the picture shows the popup
    // without a group switch before it.
    panel->showModeSelectView(1);
    host.flushAnimations();
    EXPECT_FALSE(uiprobe::writeFixturePage("ipad-performance-right-panel-popup.png",
                                           "Mode select over the right panel", {{"popup", host.render()}}, 1,
                                           1)
                     .empty());
}

} // namespace DVPerformanceRightPanelTesttest
