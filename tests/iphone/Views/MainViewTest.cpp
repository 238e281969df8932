// The phone's performance view inside the phone root with the real session and dialog stack: its frames on
// the three phones, four pages and menus whatever the groups' modes, group switches that never stay
// blocked, the mode popup, the undo that brings a mode back, the count-in on a scripted music time, the
// note-repeat indicators, the short phone's timeline with its catchers, the real tool panels in their frames,
// and a walk from the sound browser (over a content database of its own) to the sample screen and play.
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogServices.h"
#include "Common/Views/Input/DVTouchForwardView.h"
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"
#include "Common/Views/Input/Pads/DVNoteRepeatWidgetHelper.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Input/Streaming/DVStreamingViewController.h"
#include "Common/Views/Input/Velocity/DVArpSettingsViewController.h"
#include "Common/Views/Input/Velocity/DVNoteRepeatWidget.h"
#include "Common/Views/Input/Velocity/DVVelocityComplexViewController.h"
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"
#include "Common/Views/Performance/DVTempoViewController.h"
#include "Common/Views/Sample/DVSampleEditRootViewController.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineViewController.h"
#include "Common/Views/SoundBrowser/DVPlainTableViewController.h"
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"
#include "Common/Views/Timeline/DVUndoRedoView.h"
#include "iphone/Views/RootViewController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/ScrollView.h"
#include "tests/Common/Views/Timeline/TimelineSession.h"
#include "tests/support/FixturePage.h"
#include "tests/support/TestAppShell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace MainViewTesttest {

namespace {

// The application delegate the test installs. Both pointers are borrowed: they stay null until
// Phone's constructor has built the window's host and the root, and Phone's destructor takes the
// delegate away before it releases the root.
struct PhoneApp : ui::ApplicationDelegate
{
    ui::Window* win = nullptr;
    RootViewController* root = nullptr;
    ui::Window* window() const override { return win; }
    // Answers null until a root is set, so a lookup made too early gets no view instead of reading
    // through a null pointer.
    ui::View* phoneRootView() const override { return root ? &root->rootView() : nullptr; }
};

// The phone root on one device profile, with a project's pads loaded in every group.
struct Phone
{
    // The member initialisers have already started the session and built the shell when this body
    // runs. The body then goes from the inside out: root, window, application delegate, dialog
    // stack, and last the project's pads, so that the root's load step finds everything in place.
    explicit Phone(const char* device) : host(ui::DeviceProfile::named(device))
    {
        root = ui::make<RootViewController>(session, shell, nullptr, [] { return true; });
        // Root and shell need each other. The root takes the shell in its constructor, so the
        // shell can get its pointer back only afterwards.
        shell.root = root.get();
        // A screen change asked of the shell goes to the real root, so tests see its effect on the
        // real views.
        shell.moveRoot = [this](DVScreen s, bool animated) { root->moveToScreen(s, animated); };
        // The root gets the size of the device's window before it is hosted; the frames the tests
        // compare come from this size.
        root->view().setFrame(host.window().bounds());
        host.setRoot(root);
        app.win = &host.window();
        app.root = root.get();
        ui::Application::shared().setDelegate(&app);
        DVDialogManager::Environment env;
        // The lambda reads the root at each call. The manager that keeps this environment is
        // therefore released before the root in the destructor.
        env.rootView = [this] { return &root->rootView(); };
        env.overlay = &overlay;
        env.isPad = false;
        manager = std::make_unique<DVDialogManager>(env);
        services = std::make_unique<DVDialogServices>(*manager);
        // Marks 4 x 16 = 64 channels as loaded before the root is told of the project, so the
        // pages that step shows start from loaded pads.
        for (int g = 0; g < 4; ++g)
            for (int pad = 0; pad < 16; ++pad)
                ProjectInfo::get().getGroup(g)->getMidiChannel(pad)->setLoadState(MidiChannel::kLoaded);
        root->processLoadingNewProject();
        host.flushAnimations();
        host.runUntilIdle();
    }
    // Takes things down in reverse order of need: popup and dialogs while the main view still
    // exists, then the delegate with its raw pointers, the services before the manager they refer
    // to, the root out of its host before its release, and the session last because root and shell
    // were built on it.
    ~Phone()
    {
        main().closeModeSelect();
        main().closeSaveDialogs();
        ui::Application::shared().setDelegate(nullptr);
        services.reset();
        manager.reset();
        host.setRoot(nullptr);
        root.reset();
        destroySessionMgr();
    }
    MainView& main() { return root->mainViewController(); }
    DVGroupButton& button(int g) { return *main().groupButtonsPanelView().buttonAtIndex(g); }
    // Returns null when the group's page is not a pads page, which the tests use as a check of its
    // kind. An index outside the list throws from at().
    DVPadsViewController* pads(int g)
    {
        return dynamic_cast<DVPadsViewController*>(main().inputViews().at(static_cast<std::size_t>(g)).get());
    }
    // A frame in the root's coordinates.
    ui::Rect inRoot(ui::View& v) { return v.convert(v.bounds(), &root->rootView()); }

    // Members are built in the order they stand here, and that order matters: startSession
    // receives defaults, the shell receives session, and the transport references below bind into
    // the shell. Moving one above what it uses would hand over an object that is not built yet.
    ui::test::HeadlessHost host;
    PhoneApp app;
    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr& session = timelinetest::startSession(defaults, "iphone-main-view", false);
    dvtest::TestAppShell shell{session};
    // The transport the shell reports, as the test scripts it.
    bool& countIn = shell.transport.countingIn;
    // Like its neighbours, this is a reference into the shell's transport, so a plain assignment
    // in a test changes what the shell reports from then on.
    std::int64_t& musicTime = shell.transport.musicTime;
    bool& linkPeers = shell.transport.linkConnected;
    ui::Ref<RootViewController> root;
    // The root is still empty when the overlay is built. The lambda looks it up only when called,
    // by which time the constructor's body has filled it in.
    DVDimmingOverlay overlay{[this] { return &root->rootView(); }};
    std::unique_ptr<DVDialogManager> manager;
    std::unique_ptr<DVDialogServices> services;
};

// Sends the signal that asks for a note-repeat indicator on a channel (show true) or lets it go
// (show false). The default point of 100, 100 is the one the indicator test works out its expected
// frame from.
void postShow(int channel, bool show, double x = 100, double y = 100)
{
    foundation::Dictionary info;
    info.set("Show", show);
    info.set("Channel", static_cast<std::int64_t>(channel));
    info.set("PosX", x);
    info.set("PosY", y);
    foundation::NotificationCenter::defaultCenter().post(std::string(kDVShowNoteRepeatWidgetNotification),
                                                         nullptr, {}, std::move(info));
}

} // namespace

// Builds a fresh phone for each device and compares the whole layout with a table, then draws it.
// SCOPED_TRACE puts the device's name into each failure of its round.
TEST(MainViewFrames, PagerGroupButtonsTimelineAndOverlaysOnEachPhone)
{
    // Here w and h are the main view's size, pager and groups are frames inside the main view, and
    // the last two rectangles are in the root's coordinates. On the iphone6 the main view is 667 -
    // 2 x 50 = 567 high, and overlayTop reaches from 47 to 47 + 620 = 667, the bottom of the
    // screen.
    struct Case
    {
        const char* device;
        double w, h;
        ui::Rect pager, groups, overlayTop, shortBottom;
    };
    // The main view is the screen between the two toolbars: 50 points each, 46 on the 480-point phone,
    // where the pads and the group buttons take all of the 388 points left.
    const Case cases[] = {
        {"iphone4s", 320, 388, {0, 24, 320, 320}, {0, 344, 320, 44}, {0, 43, 320, 437}, {0, 384, 320, 50}},
        {"iphone5", 320, 468, {0, 68, 320, 334}, {0, 416, 320, 44}, {0, 47, 320, 521}, {0, 453, 320, 62}},
        {"iphone6", 375, 567, {0, 68, 375, 433}, {0, 515, 375, 44}, {0, 47, 375, 620}, {0, 552, 375, 62}},
        {"iphone6plus", 414, 636, {0, 68, 414, 502}, {0, 584, 414, 44}, {0, 47, 414, 689}, {0, 621, 414, 62}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Phone p(c.device);
        MainView& main = p.main();
        EXPECT_EQ(main.view().frame(), (ui::Rect{0, 0, c.w, c.h}));
        EXPECT_EQ(main.inputNavigationView().view().frame(), c.pager);
        EXPECT_EQ(main.groupButtonsPanelView().view().frame(), c.groups);
        // The undo strip lies over the pager's lower band, ending at the group buttons.
        EXPECT_EQ(main.undoRedoView().frame(),
                  (ui::Rect{0, c.groups.y() - MainView::kUndoStripHeight, c.w, MainView::kUndoStripHeight}));
        EXPECT_EQ(p.root->rectExcludingTopToolbar(), c.overlayTop);
        EXPECT_EQ(p.root->rectShortBottomOverlay(), c.shortBottom);
        const ui::Rect timeline = main.sceneTimelineView().view().frame();
        // The limit of 400 parts the short phone (388) from the next one (468).
        const bool tall = c.h > 400;
        // A tall phone shows the whole timeline from the top. On the short phone it rests raised
        // by 60 percent of its height, rounded to a whole point away from the screen: a height of
        // 72 would give -43.2 and so a position of -44.
        EXPECT_EQ(timeline.y(), tall ? 0 : std::floor(-0.6 * timeline.height()));
        EXPECT_EQ(main.timelineInteraction4S() != nullptr, !tall) << "catchers on the short phone only";
        // Every page fits the pager's width, and each group's menu lies beneath its page.
        ASSERT_EQ(main.inputViews().size(), 4u);
        // Pages stand side by side in group order. At a width of 375 they start at 0, 375, 750 and
        // 1125, and a menu shares the left edge of its page.
        for (int g = 0; g < 4; ++g) {
            const ui::Rect page = main.inputViews()[static_cast<std::size_t>(g)]->view().frame();
            const ui::Rect menu = main.patternEditViews()[static_cast<std::size_t>(g)]->view().frame();
            EXPECT_EQ(page.x(), g * c.w);
            EXPECT_EQ(page.width(), c.w);
            EXPECT_EQ(menu.x(), page.x());
            // The menu may overlap the last point of the page, so one point of rounding between
            // the two does not fail the test.
            EXPECT_GE(menu.y(), page.maxY() - 1);
        }
        // Runs a frame before rendering, so the picture shows the current layout. An empty result
        // from the page writer counts as a failure.
        p.host.frame();
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("iphone-main-view-") + c.device + ".png",
                                               std::string("Performance view, ") + c.device,
                                               {{"pads", p.host.render()}}, 1, 1)
                         .empty());
    }
}

class MainViewTest : public testing::Test
{
protected:
    // Tests of this fixture run on the iphone6. The parameter lets a derived fixture pick another
    // device before the phone is built, which could not be changed afterwards.
    explicit MainViewTest(const char* device = "iphone6") : phone(device) {}
    Phone phone;
    MainView& main() { return phone.main(); }
};

// Gives one group several modes, two of them outside the known range, and checks that the main
// view and the pager still hold one page and one menu for each group.
TEST_F(MainViewTest, FourPagesAndFourMenusWhateverTheModes)
{
    struct Case
    {
        int mode;
        int pageMode; // what the page and the menu show
    };
    // A mode from a damaged project file is played as pads rather than leaving a hole in the pager.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{7, 0}, Case{-3, 0}}) {
        SCOPED_TRACE(c.mode);
        // Writes the number straight into the project data and then reloads, the way an odd value
        // would arrive from a file. The values 7 and -3 must both come out as page mode 0.
        phone.session.GetProjectData().SetGroupMode(2, static_cast<eGroupDataMode>(c.mode));
        main().reload();
        phone.host.flushAnimations();
        ASSERT_EQ(main().inputViews().size(), 4u);
        ASSERT_EQ(main().patternEditViews().size(), 4u);
        // The pager keeps lists of its own beside those of the main view. Both are indexed by
        // group, so a missing entry in either would shift the groups after it.
        ASSERT_EQ(main().inputNavigationView().viewControllers().size(), 4u);
        ASSERT_EQ(main().inputNavigationView().patternEditControllers().size(), 4u);
        EXPECT_EQ(dvgrouppages::modeOfPage(main().inputViews()[2].get()), c.pageMode);
        EXPECT_EQ(main().patternEditViews()[2]->groupMode(), c.pageMode);
        EXPECT_EQ(main().patternEditViews()[2]->groupIndex(), 2);
    }
    // The last case leaves -3 in the project, so a valid mode is put back before the phone is
    // taken down.
    phone.session.GetProjectData().SetGroupMode(2, eGroupDataModePads);
}

// Follows the switching state through a normal slide, a refused request, a call for the group
// already shown and a slide that is cut short. In each case the state has to end, or later group
// taps would be refused.
TEST_F(MainViewTest, GroupSwitchIsRefusedOnlyWhileThePagerSlides)
{
    ASSERT_EQ(main().inputNavigationView().activeViewIndex(), 0);
    phone.host.tap(phone.button(1));
    EXPECT_TRUE(main().isSwitchingInputView());
    // The session selects the new group at the tap, while the pager is still on its way.
    EXPECT_EQ(phone.session.GetSelectedGroup(), 1);
    // A second request during the slide is refused and the buttons keep the pending selection (the panel
    // is still moving, so the tap goes to the button's place).
    phone.host.tap(phone.button(2), true);
    EXPECT_EQ(phone.session.GetSelectedGroup(), 1);
    phone.host.flushAnimations();
    EXPECT_FALSE(main().isSwitchingInputView());
    // Page 1 is shown, not 2: the refused request was dropped and not kept for after the slide.
    EXPECT_EQ(main().inputNavigationView().activeViewIndex(), 1);

    // The group already shown: the pager does not move, and nothing is left waiting for it. (The erase
    // mode's overlay covers the buttons, so the panel's call comes directly.)
    DVPatternEditState::shared().setEraseMode(true);
    // The call succeeds although there is nothing to slide. A switch begun here would have no
    // slide to end it, which is why the state is checked again just below.
    EXPECT_TRUE(main().groupViewTryToCallGroup(main().groupButtonsPanelView(), 1, 1));
    EXPECT_FALSE(DVPatternEditState::shared().eraseMode()) << "a group switch ends the erase mode";
    EXPECT_FALSE(main().isSwitchingInputView());

    // A slide cut short by another one still ends the switch.
    phone.host.tap(phone.button(3));
    EXPECT_TRUE(main().isSwitchingInputView());
    // Jumps to page 0 without animation while the slide to page 3 is under way, so that slide does
    // not reach its own end.
    main().inputNavigationView().navigateToViewAtIndex(0, false);
    phone.host.flushAnimations();
    EXPECT_FALSE(main().isSwitchingInputView());
    // A fresh tap proves that the pager is free again. With the switch still open it would be
    // refused and the selection would not become 2.
    phone.host.tap(phone.button(2));
    phone.host.flushAnimations();
    EXPECT_EQ(phone.session.GetSelectedGroup(), 2);
}

// Tries the long press on both sides of the moment when the popup is fully in, then picks a mode
// from it and closes it. Recognition at 0.1 s plus a fade of 0.3 s puts that moment at 0.4 s, so
// 0.25 s is too short and 0.6 s is enough.
TEST_F(MainViewTest, ModePopupFromALongPress)
{
    // Released before its 0.3 s fade-in ends (the press is recognised after 0.1 s): no popup.
    phone.host.longPress(phone.button(0), 0.25);
    EXPECT_EQ(main().modeSelectView(), nullptr);
    EXPECT_FALSE(main().isModeSelectShown());
    // Lets what is left of the broken-off fade run out, to show that it does not bring the popup
    // back later.
    phone.host.flushAnimations();
    EXPECT_EQ(main().modeSelectView(), nullptr);

    // Held through the fade-in: it stays, over the screen below the top toolbar.
    phone.host.longPress(phone.button(0), 0.6);
    phone.host.flushAnimations();
    ASSERT_TRUE(main().isModeSelectShown());
    EXPECT_EQ(main().modeSelectView()->view().frame(), phone.root->rectExcludingTopToolbar());
    phone.host.frame();
    EXPECT_FALSE(uiprobe::writeFixturePage("iphone-main-view-popup.png", "Mode select on group A",
                                           {{"popup", phone.host.render()}}, 1, 1)
                     .empty());
    // Choosing a mode replaces both the page and the menu of the group. The popup stays open
    // meanwhile, since the tap on the group button further down is what closes it.
    phone.host.tap(*main().modeSelectView()->keysButton());
    phone.host.flushAnimations();
    EXPECT_EQ(phone.session.GetGroupMode(0), eGroupDataModeKeys);
    EXPECT_NE(dynamic_cast<DVKeysScrollViewController*>(main().inputViews()[0].get()), nullptr);
    EXPECT_EQ(main().patternEditViews()[0]->groupMode(), eGroupDataModeKeys);
    // The pager must hold the very same new menu object as the main view, not the one made for the
    // old mode.
    EXPECT_EQ(main().inputNavigationView().patternEditControllers()[0], main().patternEditViews()[0]);
    // A tap on the same group closes it.
    phone.host.tap(phone.button(0));
    EXPECT_EQ(main().modeSelectView(), nullptr);
}

// What a save from the popup opens depends on the group's mode: pads give the kit dialog and keys
// the instrument dialog, and either one replaces the popup. The recorder mode has nothing to save
// here, so the popup stays.
TEST_F(MainViewTest, SaveFromThePopupByMode)
{
    struct Case
    {
        eGroupDataMode mode;
        bool kit, instrument, popupStays;
    };
    for (const Case c :
         {Case{eGroupDataModePads, true, false, false}, Case{eGroupDataModeKeys, false, true, false},
          Case{eGroupDataModeRecorder, false, false, true}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        phone.session.SetGroupMode(0, c.mode);
        // Opens the popup by the direct call, so the test does not depend on the timing of a long
        // press.
        main().groupStartModeSelectAnimation(0);
        phone.host.flushAnimations();
        ASSERT_TRUE(main().isModeSelectShown());
        main().modeSelectDidSelectSave(*main().modeSelectView());
        EXPECT_EQ(main().saveKitDialog() != nullptr, c.kit);
        EXPECT_EQ(main().saveInstrumentDialog() != nullptr, c.instrument);
        EXPECT_EQ(main().modeSelectView() != nullptr, c.popupStays);
        // Clears both the dialog and the popup, because the recorder row leaves the popup open and
        // the next round must start from a bare screen.
        main().closeSaveDialogs();
        main().closeModeSelect();
        phone.host.flushAnimations();
    }
}

// Asks for the recorder mode twice from one popup: first with the input state at 1, where the
// request is turned down with an alert, then at 0, where it goes through.
TEST_F(MainViewTest, AudioInputWithoutAMicrophoneAlertsAndKeepsTheMode)
{
    ProjectInfo::get().setInputState(1);
    main().groupStartModeSelectAnimation(0);
    phone.host.flushAnimations();
    main().modeSelectDidSelectStream(*main().modeSelectView());
    EXPECT_EQ(phone.session.GetGroupMode(0), eGroupDataModePads);
    EXPECT_NE(dynamic_cast<DVPadsViewController*>(main().inputViews()[0].get()), nullptr);
    phone.host.flushAnimations();
    // Looks for the alert in whatever the dialog manager shows now, so this also proves that the
    // message went through the real dialog stack.
    const DVAlertView* alert = DVAlertView::alertShowing(phone.manager->currentView());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Info");
    EXPECT_EQ(alert->message(), MainView::kNoMicrophoneMessage);
    phone.host.tap("Dismiss");
    phone.host.flushAnimations();
    ProjectInfo::get().setInputState(0);
    // Uses the popup again without reopening it: the refused request and the alert have to leave
    // it open.
    main().modeSelectDidSelectStream(*main().modeSelectView());
    EXPECT_EQ(phone.session.GetGroupMode(0), eGroupDataModeRecorder);
    EXPECT_NE(dynamic_cast<DVStreamingViewController*>(main().inputViews()[0].get()), nullptr);
    // The button belongs to the root's toolbar and not to the main view, so its state shows that
    // the mode change travelled further than the page.
    EXPECT_FALSE(phone.root->bottomToolbar().noteRepeatButton().isEnabled()) << "the root heard the change";
}

// Undo and redo of a mode change, with the views compared by identity: only group 1 may get new
// objects, while the other three pages and menus must be the same ones as before.
TEST_F(MainViewTest, UndoThatBringsAModeBackRebuildsOnlyThatPage)
{
    phone.session.SetGroupMode(1, eGroupDataModeKeys);
    // The session's mode change alone leaves the page as it was. This call makes the views follow,
    // so that the undo starts from a real keys page.
    main().updateInputModeView();
    // This is a copy of the list and not a reference, so it still names the old pages after the
    // undo has put a new one in.
    const auto before = main().inputViews();
    const auto menus = main().patternEditViews();
    ASSERT_TRUE(main().isActiveUndo());
    EXPECT_FALSE(main().isActiveRedo());
    main().performUndo();
    phone.host.runUntilIdle();
    EXPECT_EQ(phone.session.GetGroupMode(1), eGroupDataModePads);
    EXPECT_TRUE(main().isActiveRedo());
    for (std::size_t g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        // The comparison must be true for groups 0, 2 and 3 and false for group 1.
        EXPECT_EQ(main().inputViews()[g] == before[g], g != 1);
        EXPECT_EQ(main().patternEditViews()[g] == menus[g], g != 1);
    }
    EXPECT_NE(phone.pads(1), nullptr);
    // The new page has to reach the pager's list as well, or the old page would stay on screen.
    EXPECT_EQ(main().inputNavigationView().viewControllers()[1], main().inputViews()[1]);
    main().performRedo();
    phone.host.runUntilIdle();
    EXPECT_EQ(phone.session.GetGroupMode(1), eGroupDataModeKeys);
    EXPECT_NE(dynamic_cast<DVKeysScrollViewController*>(main().inputViews()[1].get()), nullptr);
}

// Sets the transport by hand and looks at the count-in image after each short step of time.
// Without peers the current beat is shown at once, even when the count-in is joined in mid-beat;
// with peers a beat already begun is skipped and the next one is the first shown.
TEST_F(MainViewTest, CountInShowsEachBeatAndWaitsForTheNextBeatWithLinkPeers)
{
    // Music time units in one beat. The bar before 0 starts at -4 x 4096 = -16384, and beat 2
    // starts at -12288.
    constexpr std::int64_t kBeat = 4096;
    struct Case
    {
        bool link;
        std::int64_t start;      // music time at the first tick
        // The beat expected at the start, or a value below zero when the image should still be
        // hidden. With peers, a start at -16384 is exactly on beat 1 and shows it; at -16284 the
        // beat is already 100 units old and is passed over.
        std::int64_t firstShown; // -1: nothing on the first tick
    };
    // The count-in runs on negative music time, one bar before 0.
    for (const Case c : {Case{false, -4 * kBeat, 1}, Case{false, -4 * kBeat + 100, 1},
                         Case{true, -4 * kBeat, 1}, Case{true, -4 * kBeat + 100, -1}}) {
        SCOPED_TRACE(testing::Message() << "link " << c.link << " start " << c.start);
        phone.linkPeers = c.link;
        phone.musicTime = c.start;
        phone.countIn = true;
        // The test counts on 0.011 s being long enough for the view to look at the transport once
        // more.
        phone.host.advance(0.011);
        EXPECT_EQ(main().countInImage().isHidden(), c.firstShown < 0);
        // This is -12278, ten units into beat 2. A new beat has begun, so the image shows in each
        // case, with or without peers.
        phone.musicTime = -3 * kBeat + 10;
        phone.host.advance(0.011);
        EXPECT_FALSE(main().countInImage().isHidden());
        EXPECT_EQ(main().countInPos(), 2);
        ASSERT_NE(main().countInImage().image(), nullptr);
        // The end of the count-in hides the image and sets the position back to -1, so the next
        // case starts clean.
        phone.countIn = false;
        phone.host.advance(0.011);
        EXPECT_TRUE(main().countInImage().isHidden());
        EXPECT_EQ(main().countInPos(), -1);
    }
}

// Follows two indicators through showing, updating, fading and being taken again. The list grows
// only when a channel without an indicator asks and no free one is left.
TEST_F(MainViewTest, OneNoteRepeatIndicatorPerChannelReusedAfterItFades)
{
    postShow(3, true);
    postShow(3, true);
    ASSERT_EQ(main().noteRepeatWidgets().size(), 1u) << "a second signal for the channel adds none";
    postShow(5, true);
    EXPECT_EQ(main().noteRepeatWidgets().size(), 2u);
    phone.host.flushAnimations();
    // The reference is used up to the end of the test: a freed indicator is given a new channel in
    // place and is not replaced by another object.
    const DVNoteRepeatWidget& first = *main().noteRepeatWidgets()[0];
    EXPECT_EQ(first.alpha(), 1);
    // Centred on the finger and raised above it by its own height.
    EXPECT_EQ(first.frame(), (ui::Rect{100 - 31, 100 + 157 - 2 * 63, 62, 63}));

    // An update carries its channel, and only the indicator of that channel may change: the one
    // for channel 5 goes to 16 while the one for channel 3 keeps its 4.
    foundation::Dictionary beat;
    beat.set("Channel", static_cast<std::int64_t>(5));
    beat.set("Beat", static_cast<std::int64_t>(16));
    beat.set("LAlpha", 0.5);
    beat.set("RAlpha", 0.25);
    foundation::NotificationCenter::defaultCenter().post(std::string(kDVUpdateNoteRepeatWidgetNotification),
                                                         nullptr, {}, std::move(beat));
    EXPECT_EQ(main().noteRepeatWidgets()[1]->shownRate(), 16);
    EXPECT_EQ(first.shownRate(), 4);

    postShow(3, false);
    // The channel is given up as soon as the signal comes, but the indicator counts as in use
    // until its fade has ended. Only then can another channel take it.
    EXPECT_EQ(first.channel(), -1);
    phone.host.flushAnimations();
    EXPECT_FALSE(first.inUse());
    postShow(7, true);
    EXPECT_EQ(main().noteRepeatWidgets().size(), 2u) << "the freed indicator is taken again";
    EXPECT_EQ(first.channel(), 7);
}

// Starts with group D on keys, so that the quick action has to do all of its work: select the
// group, change the mode, replace the page, move the pager, choose the first pad and open the
// sample panel.
TEST_F(MainViewTest, SampleQuickActionPlaysGroupDAsPadsFromItsFirstPad)
{
    phone.session.SetGroupMode(3, eGroupDataModeKeys);
    main().updateInputModeView();
    ASSERT_EQ(phone.pads(3), nullptr);
    phone.root->pleaseOpenSampleRecord();
    phone.host.flushAnimations();
    EXPECT_EQ(phone.session.GetSelectedGroup(), 3);
    EXPECT_EQ(phone.session.GetGroupMode(3), eGroupDataModePads);
    ASSERT_NE(phone.pads(3), nullptr);
    EXPECT_EQ(main().inputNavigationView().activeViewIndex(), 3);
    EXPECT_EQ(main().groupButtonsPanelView().activeGroupIndex(), 3);
    EXPECT_EQ(ProjectInfo::get().getGroup(3)->getCurrentChannel(), 0);
    // currentPanel reports through its result whether a panel is open and writes which one into
    // this variable, so the value is read only after the result has been checked.
    DVPhonePanel shown{};
    ASSERT_TRUE(phone.root->currentPanel(shown));
    EXPECT_EQ(shown, DVPhonePanel::SampleEdit);
}

// The same fixture on the 480-point phone, the only one in the frame table with the raised
// timeline and the views that catch touches for it.
class ShortPhoneTest : public MainViewTest
{
protected:
    ShortPhoneTest() : MainViewTest("iphone4s") {}
    double timelineY() { return main().sceneTimelineView().view().frame().y(); }
    // Brings the timeline down the way a finger does. The raised timeline lies mostly above the
    // main view's top edge, so the press aims five points above the lower edge of its catcher. The
    // point is in root coordinates, and the returned finger number is needed to lift the same
    // touch.
    void longPressTimeline()
    {
        const ui::Rect t = phone.inRoot(*main().timelineInteraction4S());
        const int finger = phone.host.touchDown({t.midX(), t.maxY() - 5});
        phone.host.advance(0.05);
        phone.host.up(finger);
        phone.host.flushAnimations();
    }
};

// With the timeline down, the catcher on it is off and those over the pads and the group buttons
// report touches. They must not swallow them: the same touch raises the timeline and also does
// what it was meant for.
TEST_F(ShortPhoneTest, TimelineDropsOnALongPressAndTheFirstPadTouchRaisesItAndPlays)
{
    // The timeline must be up at the start, or the long press would prove nothing.
    ASSERT_LT(timelineY(), 0);
    longPressTimeline();
    EXPECT_EQ(timelineY(), 0);
    // The catcher steps aside while the timeline is down and comes back once it is raised, as the
    // check after the pad touch shows.
    EXPECT_FALSE(main().timelineInteraction4S()->isUserInteractionEnabled());
    EXPECT_TRUE(main().inputNavigationInteraction4S()->shouldNotify());
    EXPECT_TRUE(main().groupInteraction4S()->shouldNotify());
    phone.host.frame();
    EXPECT_FALSE(uiprobe::writeFixturePage("iphone-main-view-timeline-down.png", "Short phone, timeline down",
                                           {{"timeline down", phone.host.render()}}, 1, 1)
                     .empty());

    DVPadsViewController* pads = phone.pads(0);
    ASSERT_NE(pads, nullptr);
    phone.host.tap(*pads->padButtonForIndex(5), true);
    phone.host.flushAnimations();
    EXPECT_LT(timelineY(), 0) << "the touch raised the timeline";
    EXPECT_TRUE(main().timelineInteraction4S()->isUserInteractionEnabled());
    // Pad 5 becomes the group's current channel, which shows that the touch reached the pad
    // although a catcher lay over it.
    EXPECT_EQ(ProjectInfo::get().getGroup(0)->getCurrentChannel(), 5) << "and played the pad";

    // Down again; a tap on the group buttons raises it too, and still switches the group.
    longPressTimeline();
    phone.host.tap(phone.button(1));
    phone.host.flushAnimations();
    EXPECT_LT(timelineY(), 0);
    EXPECT_EQ(phone.session.GetSelectedGroup(), 1);
}

// Opening the pattern edit lowers the timeline and remembers where it was; closing it puts the
// timeline back there, except that a running recording sends it up in any case.
TEST_F(ShortPhoneTest, PatternEditHoldsTheTimelineDownAndRecordingKeepsItUp)
{
    struct Case
    {
        bool downBefore, recording, downAfter;
    };
    // Three cases: it was up and goes back up; it was down and stays down; it was down, but the
    // recording raises it.
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << "down " << c.downBefore << " recording " << c.recording);
        if (c.downBefore) longPressTimeline();
        main().openPatternEdit(true, false);
        phone.host.flushAnimations();
        EXPECT_EQ(timelineY(), 0);
        EXPECT_EQ(main().timelineWasDown(), c.downBefore);
        EXPECT_FALSE(main().timelineInteraction4S()->isUserInteractionEnabled());
        // During the edit both catchers are off, so a touch on the pads cannot raise the timeline.
        EXPECT_FALSE(main().inputNavigationInteraction4S()->isUserInteractionEnabled());
        // The recording starts after the edit has opened and runs until it has closed, because the
        // closing is the step that has to take notice of it.
        if (c.recording) phone.session.StartRecording();
        main().openPatternEdit(false, false);
        phone.host.flushAnimations();
        if (c.recording) phone.session.StopRecording(false);
        // After closing, the two catchers are opposites again: the timeline's is on when it is up,
        // the pager's when it is down.
        EXPECT_EQ(timelineY() == 0, c.downAfter);
        EXPECT_EQ(main().timelineInteraction4S()->isUserInteractionEnabled(), !c.downAfter);
        EXPECT_EQ(main().inputNavigationInteraction4S()->isUserInteractionEnabled(), c.downAfter);
        // Raises the timeline left down by the second case. The next case brings it down with a
        // long press, which needs the catcher that is on only while the timeline is up.
        if (c.downAfter) main().padsTapped();
        phone.host.flushAnimations();
    }
}

// Each panel is the application's screen, in its place on each phone; the tempo panel takes the layout of
// the phone's height, and note-repeat settings made for pads give way to new ones on a keys group.
TEST(PhonePanels, TheRealScreensInTheirFramesOnEachPhone)
{
    struct Case
    {
        const char* device;
        // Added to the panel's base layout name: nothing on the shortest phone, "5" on the
        // iphone5, and "6" on both of the larger phones.
        const char* tempoVariant; // after the tempo panel's layout name
    };
    for (const Case c :
         {Case{"iphone4s", ""}, Case{"iphone5", "5"}, Case{"iphone6", "6"}, Case{"iphone6plus", "6"}}) {
        SCOPED_TRACE(c.device);
        Phone phone(c.device);
        RootViewController& root = *phone.root;
        // Checks that a panel is the current one, that the overlay has the expected frame and that
        // the panel's view sits inside it, then returns the panel so that the caller can check its
        // type.
        const auto shows = [&](DVPhonePanel p, const ui::Rect& frame) {
            DVPhonePanel shown{};
            EXPECT_TRUE(root.currentPanel(shown) && shown == p);
            EXPECT_EQ(root.overlayView().frame(), frame);
            EXPECT_EQ(root.panel(p).view().superview(), &root.overlayView());
            return &root.panel(p);
        };
        root.didOpenBPM();
        ui::ViewController* tempo = shows(DVPhonePanel::Tempo, root.rectExcludingTopToolbar());
        ASSERT_NE(dynamic_cast<DVTempoViewController*>(tempo), nullptr);
        EXPECT_EQ(tempo->layoutName(), std::string(DVTempoViewController::kLayoutName) + c.tempoVariant);
        // The tempo panel is still open here. Each panel is opened over the one before without
        // closing it first, and the opening itself has to make the change.
        root.didOpenVelocity();
        EXPECT_NE(dynamic_cast<DVVelocityComplexViewController*>(
                      shows(DVPhonePanel::Velocity, root.rectExcludingBothToolbarsAndHiddenTimeline())),
                  nullptr);
        root.didOpenNoteRepeat();
        auto* settings = dynamic_cast<DVArpSettingsViewController*>(
            shows(DVPhonePanel::NoteRepeat, root.rectShortBottomOverlay()));
        ASSERT_NE(settings, nullptr);
        EXPECT_FALSE(settings->configuredForKeys());
        root.didOpenSampleEdit();
        EXPECT_NE(dynamic_cast<DVSampleEditRootViewController*>(
                      shows(DVPhonePanel::SampleEdit, root.rectExcludingBottomToolbar())),
                  nullptr);
        root.didOpenMenu();
        EXPECT_NE(dynamic_cast<MenuView*>(shows(DVPhonePanel::Menu, root.rectExcludingBothToolbars())),
                  nullptr);
        root.hideCurrentOverlayViewController();

        // Changes the group's mode while no panel is open, so it is the next opening that must
        // notice that the settings were made for pads.
        phone.session.SetGroupMode(0, eGroupDataModeKeys);
        phone.main().updateInputModeView();
        root.didOpenNoteRepeat();
        auto* keys = dynamic_cast<DVArpSettingsViewController*>(&root.panel(DVPhonePanel::NoteRepeat));
        ASSERT_NE(keys, nullptr);
        EXPECT_TRUE(keys->configuredForKeys());
        EXPECT_NE(keys, settings) << "made anew for the keys group";
        root.hideCurrentOverlayViewController();
        phone.session.SetGroupMode(0, eGroupDataModePads);
    }
}

// The Link settings slide over the whole root from the right; Back slides them out to the right with the
// tempo panel still open, Done closes the tempo panel and slides them down; the one host is reused.
TEST(PhonePanels, LinkSettingsSlideOverTheRootAndBackOrDown)
{
    Phone phone("iphone6");
    RootViewController& root = *phone.root;
    // The three resting places follow from this size: on screen at 0, 0, out to the right at x =
    // width, and out at the bottom at y = height.
    const ui::Rect b = root.rootView().bounds();
    root.didOpenBPM();
    auto* tempo = dynamic_cast<DVTempoViewController*>(&root.panel(DVPhonePanel::Tempo));
    ASSERT_NE(tempo, nullptr);
    tempo->clickAbletonLink();
    DVAbletonLinkViewController* link = root.abletonLinkViewController();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->view().superview(), &root.rootView());
    phone.host.flushAnimations();
    EXPECT_EQ(link->view().frame(), (ui::Rect{0, 0, b.width(), b.height()}));

    link->backPressed();
    phone.host.flushAnimations();
    EXPECT_EQ(link->view().frame(), (ui::Rect{b.width(), 0, b.width(), b.height()}));
    DVPhonePanel shown{};
    // Back leaves only the Link settings. The && reads the panel's name only when one is open.
    EXPECT_TRUE(root.currentPanel(shown) && shown == DVPhonePanel::Tempo) << "the tempo panel stays open";

    tempo->clickAbletonLink();
    // The second opening must bring back the same controller, which after Back was still waiting
    // beyond the right edge.
    EXPECT_EQ(root.abletonLinkViewController(), link);
    phone.host.flushAnimations();
    EXPECT_EQ(link->view().frame(), (ui::Rect{0, 0, b.width(), b.height()}));
    link->donePressed();
    phone.host.flushAnimations();
    EXPECT_FALSE(root.currentPanel(shown)) << "done closes the tempo panel";
    EXPECT_EQ(link->view().frame(), (ui::Rect{0, b.height(), b.width(), b.height()}));
    EXPECT_EQ(link->view().superview(), &root.rootView()) << "kept off screen for the next opening";
}

// The content database of the walk: one kit of the user library, at the top of its kits, whose file the
// session wrote from group A's pads.
struct WalkContent
{
    // Sets up the database, fills it inside one save, and writes the kit's file afterwards, since
    // its path is only known once the objects exist. The constructor reports failure through
    // ready, which the test checks first.
    explicit WalkContent(SessionMgr& session)
    {
        // Counts across instances, so each phone of the walk gets a database file of its own and
        // finds nothing left from the one before.
        static int n = 0;
        CoreDataManager& cd = CoreDataManager::sharedInstance();
        ready = cd.setupCoreDataStackWithStoreURL(
            dvtest::sandboxFile("iphone-walk-" + std::to_string(++n) + ".sqlite"));
        if (!ready) return;
        // Makes the default folders of the user library. The query for the kits folder below
        // relies on them, so this must come before the save.
        cd.createDefaultUserLibraryNodes();
        store = cd.store();
        const ConstStrings& strings = ConstStrings::sharedString();
        std::string file;
        // The call waits for the block to finish, so the block may fill the local path and the
        // members by reference.
        ready = store->saveWithBlockAndWait([&](data::Context& c) {
            // The factory library the browser opens on, empty here.
            auto* factory = c.insertNewObject<CDExpansion>();
            factory->setProduct_id("factorylibrary");
            factory->setName("Drumvale 2 Library");
            factory->setRel_path("Drumvale 2 Library");
            factory->setExpansionSourceType(DVExpansionSourceFactory);
            factory->setSort_rank(2);
            factory->setIs_system(true);
            factory->setInstalled(true);
            auto* library = c.insertNewObject<CDExpansion>();
            library->setProduct_id("userlibrary");
            library->setName("User Library");
            library->setRel_path("User Library");
            library->setExpansionSourceType(DVExpansionSourceUser);
            library->setUser_created(true);
            library->setSort_rank(2);
            library->setIs_system(true);
            library->setInstalled(true);
            // Finds the top-level folder by name: a node without a parent that is marked as a
            // folder.
            auto* folder = c.fetchFirst<CDUserPathNode>(
                "SELECT id FROM cduserpathnode WHERE name = ?1 AND parent IS NULL AND is_folder = 1 LIMIT 1",
                strings.kitFolderName());
            auto* kit = c.insertNewObject<CDKit>();
            kit->setName(kKitName);
            // Builds the path from the library's own path, the kits folder, and the kit's name
            // with its extension, beginning "User Library/". The file is written under the same
            // path further down, so the record and the file on disk agree.
            kit->setRel_path(library->rel_path() + "/" + strings.kitFolderName() + "/" + kKitName + "." +
                             strings.kitPathExtV2());
            kit->setCdexpansion(library);
            // The kit record alone gives the browser no row in its folder. This node places it
            // there, under the same title the walk later taps.
            auto* node = c.insertNewObject<CDUserPathNode>();
            node->setName(kKitName);
            node->setIs_folder(false);
            node->setParent(folder);
            node->setAsset(kit);
            CoreDataManager::sharedInstance().tagUserLibraryBranch(folder, library, c);
            file = *library->absoluteRootPath() + "/" + kit->rel_path();
            // Kept for the walk, which compares it with the kit that group A reports after
            // loading.
            kitURI = kit->uriRepresentation();
        });
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
        // The file is written from the session's pads only if the database save worked. Trouble
        // with making the folders is not checked by itself; the result that counts is that of this
        // save.
        ready = ready && session.SaveKitV2(file);
    }
    // Waits for the workers first, since one of them could still be reading the database, then
    // lets go of the store before the manager shuts down. The main loop is turned while waiting
    // because a worker may itself wait for the main queue.
    ~WalkContent()
    {
        foundation::dispatch::waitUntilIdleTurningMainLoop(foundation::dispatch::globalQueue());
        store.reset();
        CoreDataManager::sharedInstance().shutDown();
    }
    static constexpr const char* kKitName = "Walk Kit";
    bool ready = false;
    std::string kitURI;
    std::shared_ptr<data::Store> store;
};

// The browser builds its lists and loads a kit on a worker, which waits on the main queue too.
void settle(Phone& phone)
{
    for (int turn = 0; turn < 4; ++turn) {
        foundation::dispatch::waitUntilIdleTurningMainLoop(foundation::dispatch::globalQueue());
        phone.host.runUntilIdle();
        phone.host.flushAnimations();
    }
}

// Taps the row of that title on the browser's top list where it shows.
void tapRow(Phone& phone, DVPlainTableViewController& table, const std::string& title)
{
    ASSERT_TRUE(table.data());
    const DVNodePtr& level = table.data();
    DVNodePtr row = level->nodeByTitle(title);
    if (!row && level->section())
        for (const DVNodePtr& section : *level->section())
            for (const DVNodePtr& n : *section->nodes())
                if (n->title() == title) row = n;
    ASSERT_TRUE(row) << title;
    const auto path = table.data()->nodeIndexPath(*row);
    ASSERT_TRUE(path) << title;
    ui::TableView& list = *table.tableView();
    // The list gives the row's place in its own coordinates, while touches are in those of the
    // root.
    const ui::Rect r = list.convert(
        list.rectForRow(ui::IndexPath{static_cast<int>(path->section), static_cast<int>(path->row)}),
        &phone.root->rootView());
    phone.host.up(phone.host.touchDown({r.midX(), r.midY()}));
}

// Browse, a kit, sampling, play: the way a first kit gets onto the pads and into the song, on each phone.
TEST(PhoneWalk, BrowseAKitThenSampleThenPlay)
{
    for (const char* device : {"iphone6", "iphone4s", "iphone6plus"}) {
        SCOPED_TRACE(device);
        Phone phone(device);
        WalkContent content(phone.session);
        ASSERT_TRUE(content.ready);
        std::vector<uiprobe::PageCell> steps;
        // Draws a frame and keeps the picture under the step's name; the pictures are written out
        // as one page at the end of the round.
        const auto shot = [&](const char* step) {
            phone.host.frame();
            steps.push_back({step, phone.host.render()});
        };
        DVBottomToolbarIPhoneViewController& bar = phone.root->bottomToolbar();
        DVPhonePanel shown{};

        phone.host.tap(bar.browseButton());
        settle(phone);
        ASSERT_TRUE(phone.root->currentPanel(shown));
        ASSERT_EQ(shown, DVPhonePanel::SoundBrowser);
        // The cast proves that the real browser is behind the panel, and the pointer is used again
        // later to see that its view has left the overlay.
        auto* browser = dynamic_cast<DVSoundBrowserViewController*>(&phone.root->panel(shown));
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->view().superview(), &phone.root->overlayView());
        EXPECT_EQ(phone.root->overlayView().frame(), phone.root->rectExcludingBottomToolbar());
        EXPECT_TRUE(bar.browseButton().isSelected());
        shot("browse");

        // The user library's kits.
        phone.host.tap(*browser->userButton());
        settle(phone);
        phone.host.tap(*browser->kitsButton());
        settle(phone);
        ASSERT_EQ(browser->activeSoundType(), DVBrowserItemTypeUserLibrary);
        ASSERT_EQ(browser->activeSoundCategory(), DVBrowserItemCategoryKit);
        ASSERT_NE(browser->topTable(), nullptr);
        tapRow(phone, *browser->topTable(), WalkContent::kKitName);
        settle(phone);
        GroupInfo& group = *ProjectInfo::get().getGroup(0);
        // The address was noted when the kit was stored, so this shows that the tapped row loaded
        // that very kit and did not just change the pads.
        EXPECT_EQ(group.getKitURI(), content.kitURI) << "group A holds the kit";
        shot("kit");

        phone.host.tap(bar.samplingButton());
        settle(phone);
        ASSERT_TRUE(phone.root->currentPanel(shown));
        EXPECT_EQ(shown, DVPhonePanel::SampleEdit);
        EXPECT_NE(dynamic_cast<DVSampleEditRootViewController*>(&phone.root->panel(shown)), nullptr);
        // Opening the sample screen takes the browser's view out of the overlay, so the two panels
        // do not lie on top of each other.
        EXPECT_EQ(browser->view().superview(), nullptr) << "the browser closed";
        EXPECT_EQ(phone.root->overlayView().frame(), phone.root->rectExcludingBottomToolbar());
        EXPECT_TRUE(bar.samplingButton().isSelected());
        EXPECT_FALSE(bar.browseButton().isSelected());
        shot("sampling");

        // The sample screen covers the top toolbar; closing it brings the transport back in reach.
        phone.host.tap(bar.samplingButton());
        settle(phone);
        EXPECT_FALSE(phone.root->currentPanel(shown));
        phone.host.tap(phone.root->topToolbar().playButton());
        settle(phone);
        EXPECT_TRUE(phone.session.IsPlaying());
        EXPECT_TRUE(phone.main().groupButtonsPanelView().isStarted());
        shot("play");
        // Stops the transport before the phone and its session are taken down at the end of the
        // round.
        phone.session.StopPlaying();
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("iphone-walk-") + device + ".png",
                                               std::string("Browse, kit, sampling, play on ") + device, steps,
                                               4, 1)
                         .empty());
    }
}

} // namespace MainViewTesttest
