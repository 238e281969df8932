// The tablet root with its real toolbar and left panel on the manual clock: screen switches and their
// announcement, the sliding menu and its release (also when a move is replaced before it ends), the
// content-database splash, the project refresh order, the transport as the toolbar shows it, and the left
// panel's buttons per screen and group mode.
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/Dispatcher/BaseDispatcher.h"
#include "Common/Services/SoundPacks/StoreKitInterface.h"
#include "Common/Views/Performance/DVTempoViewController.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "ipad/Screens/DVRootViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/Timeline/TimelineSession.h"
#include "tests/support/TestAppShell.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A snapshot taken inside the notification handler, pairing the screen the root still reports with
// the one it announces.
struct Posted
{
    DVScreen storedAtPost;
    // Becomes -1 when the notification carries no integer under the key, so a missing value cannot
    // pass for a screen.
    std::int64_t newScreen;
};

// The constructor does not build the root. Each test calls load() itself, which lets it first set
// what the shell will answer, such as databaseReady or newThings.
class DVRootScreensTest : public testing::Test
{
protected:
    explicit DVRootScreensTest(const char* profile = "ipad") : host(ui::DeviceProfile::named(profile))
    {
        foundation::markMainThread();
        DVTempoViewController::registerLayout();
    }
    ~DVRootScreensTest() override
    {
        // The observer writes into this fixture, so it goes first and a post during the teardown
        // cannot reach it. The root holds on to the session and is therefore released before the
        // session is destroyed.
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
        host.setRoot(nullptr);
        root.reset();
        destroySessionMgr();
    }

    // Builds the root, puts it into the window and runs it until idle. A test may call it again
    // once the old root and its observer are gone.
    void load()
    {
        // Starts the shell on a screen other than the one the root opens with, so a later value of
        // DVScreenPerformance proves that loading reported it.
        shell.screen = DVScreenMenu;
        root = ui::make<DVRootViewController>(session, shell, nullptr);
        shell.root = root.get();
        root->view().setFrame(host.window().bounds());
        host.setRoot(root);
        host.runUntilIdle();
        // Added only after loading has settled, so posted holds moves made by the test and nothing
        // from the start-up.
        foundation::NotificationCenter::defaultCenter().addObserver(
            kDVScreenWillChange,
            [this](const foundation::Notification& n) {
                // The root is asked for its screen during the post; read any later, it would
                // already give the new one.
                posted.push_back({root->currentScreen(), n.userInfo.get(kDVNewScreenKey).integerOr(-1)});
            },
            this);
    }

    DVLeftControlPanelViewController& panel() { return root->leftControlPanelView(); }
    DVTopToolbarViewController& toolbar() { return root->topToolbarView(); }

    ui::test::HeadlessHost host;
    std::unique_ptr<foundation::UserDefaults> defaults;
    // Declared after defaults, which it takes, and before the shell and the root, which take the
    // session.
    SessionMgr& session = timelinetest::startSession(defaults, "ipad-root", false);
    dvtest::TestAppShell shell{session};
    ui::Ref<DVRootViewController> root;
    // This and the following references lead into the shell. Tests write some of them to script
    // its answers and read others to count the calls it received.
    std::string& name = shell.name;
    bool& databaseReady = shell.contentReady;
    bool& dialogVisible = shell.dialogVisible;
    int& recentLoads = shell.loads;
    int& permissionRequests = shell.permissionQuestions;
    int& routingToggles = shell.routingToggles;
    int& peakVoices = shell.peakVoices;
    int& newThings = shell.newThings;
    DVScreen& delegateScreen = shell.screen;
    std::vector<Posted> posted;
};

} // namespace

TEST_F(DVRootScreensTest, MovesAnnounceTheNewScreenWhileTheOldIsStored)
{
    load();
    EXPECT_EQ(delegateScreen, DVScreenPerformance);
    struct Case
    {
        DVScreen to;
        bool posts;
    };
    // The rows form one walk, each starting on the screen where the last one ended. A row that
    // names the current screen must post nothing.
    const Case cases[] = {{DVScreenPerformance, false}, {DVScreenMixer, true},       {DVScreenMixer, false},
                          {DVScreenMenu, true},         {DVScreenPerformance, true}, {DVScreenMenu, true},
                          {DVScreenMixer, true}};
    for (const Case& c : cases) {
        const DVScreen before = root->currentScreen();
        posted.clear();
        root->moveToScreen(c.to);
        host.flushAnimations();
        SCOPED_TRACE(testing::Message() << before << " -> " << c.to);
        ASSERT_EQ(posted.size(), c.posts ? 1u : 0u);
        if (c.posts) {
            EXPECT_EQ(posted[0].storedAtPost, before);
            EXPECT_EQ(posted[0].newScreen, c.to);
        }
        EXPECT_EQ(root->currentScreen(), c.to);
        EXPECT_EQ(delegateScreen, c.to);
        // The mixer lies one performance view height further down in the scroll view. No offset is
        // expected for the menu, which is laid over the screens instead of being scrolled to.
        const double offset = root->rootScrollView().contentOffset().y;
        if (c.to == DVScreenMixer) {
            EXPECT_EQ(offset, root->performanceView().view().bounds().height());
        }
        if (c.to == DVScreenPerformance) {
            EXPECT_EQ(offset, 0);
        }
        // Checked after the animations, since a menu that is sliding out still exists until its
        // slide ends.
        EXPECT_EQ(root->menuView() != nullptr, c.to == DVScreenMenu);
    }
}

TEST_F(DVRootScreensTest, TheMenuIsMadeSlidInSlidOutAndReleased)
{
    load();
    // Loading the root does not create the menu; the first press on its button does.
    EXPECT_FALSE(root->menuHasBeenLoaded());
    panel().clickMainMenu();
    DVMenuViewController* menu = root->menuView();
    ASSERT_NE(menu, nullptr);
    // A count of shows still in progress: 1 during the slide and 0 once it has ended.
    EXPECT_EQ(menu->isBeingShown, 1);
    const double t = toolbar().view().frame().height();
    const double l = panel().view().frame().width();
    EXPECT_EQ(menu->view().frame().y(), t) << "the model value is the end of the slide";
    // Just below the toolbar, over the screens.
    const auto& subviews = root->view().subviews();
    // Finds a view by its address among the subviews. Later entries are drawn on top, so the menu
    // directly before the toolbar slides beneath it.
    const auto at = [&](const ui::View& v) {
        return std::find_if(subviews.begin(), subviews.end(), [&](const auto& s) { return s.get() == &v; });
    };
    EXPECT_EQ(at(menu->view()) + 1, at(toolbar().view()));
    host.flushAnimations();
    EXPECT_EQ(menu->isBeingShown, 0);
    // The menu fills what the toolbar at the top and the panel at the left leave of the 1024 by
    // 768 window.
    EXPECT_EQ(menu->view().frame(), (ui::Rect{l, t, 1024 - l, 768 - t}));
    EXPECT_TRUE(panel().button(0).isSelected());

    panel().clickMainMenu(); // a second press goes back
    // The screen changes at the press, not at the end of the slide, so the new screen and the old
    // menu exist side by side for a while.
    EXPECT_EQ(root->currentScreen(), DVScreenPerformance);
    EXPECT_NE(root->menuView(), nullptr) << "kept while it slides out";
    host.flushAnimations();
    EXPECT_EQ(root->menuView(), nullptr);
    // This flag records that a menu was made at some time and stays true after the view is
    // released.
    EXPECT_TRUE(root->menuHasBeenLoaded());
}

TEST_F(DVRootScreensTest, QuickBackAndForthMoves)
{
    load();
    // Menu, then back before the slide ends: the replaced show completes unfinished, so its count stays
    // up and the hide keeps the menu (off screen) for the next show, which reuses it.
    root->moveToScreen(DVScreenMenu);
    DVMenuViewController* menu = root->menuView();
    // Short enough to leave the slide unfinished, so the next move replaces it halfway.
    host.advance(0.1);
    root->moveToScreen(DVScreenPerformance);
    host.flushAnimations();
    ASSERT_EQ(root->menuView(), menu);
    EXPECT_EQ(menu->isBeingShown, 1);
    // The hidden menu rests above the top edge: its bottom lies at about 0, with less than 1
    // allowed for rounding.
    EXPECT_LT(menu->view().frame().maxY(), 1);
    root->moveToScreen(DVScreenMenu);
    EXPECT_EQ(root->menuView(), menu);
    host.flushAnimations();
    // This 1 is left over from the first, interrupted show. The second show ran to its end and
    // leaves the count as it found it.
    EXPECT_EQ(menu->isBeingShown, 1);

    // Mixer, performance, mixer in quick turns: the last move ends with the group buttons on the mixer.
    root->moveToScreen(DVScreenPerformance);
    host.flushAnimations();
    root->moveToScreen(DVScreenMixer);
    host.advance(0.05);
    root->moveToScreen(DVScreenPerformance);
    host.advance(0.05);
    root->moveToScreen(DVScreenMixer);
    host.flushAnimations();
    EXPECT_EQ(root->rootScrollView().contentOffset().y, root->performanceView().view().bounds().height());
    // The group buttons are one panel that moves between the two screens, so its superview tells
    // where it ended up. The end of an interrupted move must not carry it back to the performance
    // screen.
    EXPECT_TRUE(root->groupButtonsPanel().superview()->isDescendantOf(root->mixerView().view()));
    root->moveToScreen(DVScreenPerformance);
    host.flushAnimations();
    EXPECT_TRUE(root->groupButtonsPanel().superview()->isDescendantOf(root->performanceView().view()));
    EXPECT_FALSE(root->mixerView().isActive());
}

TEST_F(DVRootScreensTest, SplashStaysAtLeastItsMinimumTime)
{
    struct Case
    {
        double completeAt;
        double hiddenAt;
    };
    // With the content ready after 1 second the splash still stays until 3.5; ready after 5
    // seconds, past the minimum, it goes at once.
    for (const Case c : {Case{1, 3.5}, Case{5, 5}}) {
        SCOPED_TRACE(c.completeAt);
        // Has to be false before load(), or the new root would find its content ready. The old
        // root is released first so that two never listen at the same time.
        databaseReady = false;
        recentLoads = 0;
        host.setRoot(nullptr);
        root.reset();
        load();
        const double start = host.now();
        ASSERT_TRUE(root->isSplashShown());
        EXPECT_EQ(recentLoads, 0);
        // A full report in the first half second shows only the elapsed share.
        host.advance(0.5);
        foundation::Dictionary info;
        info.set("progress", 1.0);
        foundation::NotificationCenter::defaultCenter().post(CoreDataManager::kInitProgress, nullptr, {},
                                                             info);
        // The report says 1.0, but only 0.5 of the 3.5 seconds have passed, so the bar may show no
        // more than about 0.143.
        EXPECT_NEAR(root->splashProgress(), 0.5 / 3.5, 1e-6);
        host.advance(c.completeAt - 0.5);
        // Set before the post, so the root finds the content ready if it asks while handling the
        // notification.
        databaseReady = true;
        foundation::NotificationCenter::defaultCenter().post(CoreDataManager::kInitComplete);
        host.runUntilIdle();
        // The recent projects are loaded when the content is ready, even while the splash is still
        // up.
        EXPECT_EQ(recentLoads, 1);
        if (c.hiddenAt > c.completeAt) {
            // Stops 0.01 short of the limit: in the first case 3.5 - 1 - 0.01 = 2.49 more seconds.
            // The next 0.02 carries the clock just past it.
            host.advance(c.hiddenAt - (host.now() - start) - 0.01);
            EXPECT_TRUE(root->isSplashShown());
            host.advance(0.02);
        }
        EXPECT_FALSE(root->isSplashShown());
        // load() adds an observer in each turn, so this one is removed before the next turn adds
        // its own.
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
    }
}

TEST_F(DVRootScreensTest, ProjectRefreshOrder)
{
    load();
    name = "Groove";
    // -1 means that the handler has not run; a real count cannot be negative.
    int performanceReloads = -1, mixerReloads = -1;
    std::string titleAtPost;
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        kDVReloadProjectDidFinish, [&](const foundation::Notification&) {
            performanceReloads = root->performanceView().reloadCount();
            mixerReloads = root->mixerView().reloadCount();
            titleAtPost = root->projectTitle();
        });
    root->processLoadingNewProject();
    // The handler stored these during the post, so a 1 shows that both screens had reloaded before
    // the end was announced.
    EXPECT_EQ(performanceReloads, 1);
    EXPECT_EQ(mixerReloads, 1);
    EXPECT_EQ(titleAtPost, "Groove");
    root->processUnloadingProject();
    EXPECT_EQ(performanceReloads, 1) << "the unload posts before the screens reload";
    EXPECT_EQ(root->projectTitle(), "Untitled") << "whatever the engine's name";
    // The handler writes to local variables by reference and must not outlive them.
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(DVRootScreensTest, ToolbarMirrorsTheTransport)
{
    load();
    ui::Button& play = *toolbar().playButton();
    ui::Button& record = *toolbar().recordButton();
    host.tap(play);
    EXPECT_TRUE(session.IsPlaying());
    EXPECT_TRUE(play.isSelected());
    // Starting playback toggles the routing once. The count serves below to show that a repeated
    // report is ignored: acting on it would make it 2.
    EXPECT_EQ(routingToggles, 1);

    // The host reports playing while playing: nothing changes.
    foundation::Dictionary info;
    info.set(BaseDispatcher::kInterAppPlayingKey, true);
    foundation::NotificationCenter::defaultCenter().post(BaseDispatcher::kInterAppTransportChanged, nullptr,
                                                         {}, info);
    host.runUntilIdle();
    EXPECT_EQ(routingToggles, 1);

    host.tap(record); // a pads group: no microphone question
    EXPECT_EQ(permissionRequests, 1) << "only the one asked at load";
    EXPECT_TRUE(session.IsRecording());
    EXPECT_TRUE(record.isSelected());
    // Stopping playback ends the recording as well, and both buttons go dark without a separate
    // call to stop recording.
    toolbar().stopPlaying();
    EXPECT_FALSE(play.isSelected());
    EXPECT_FALSE(record.isSelected());
    EXPECT_FALSE(session.IsPlaying());

    // The label shows whole beats per minute, rounded and not cut off: 119.6 reads 120.
    session.SetBpm(119.6f);
    host.runUntilIdle();
    EXPECT_EQ(toolbar().tempoLabel().text(), "120");
    peakVoices = 7;
    toolbar().updateVoiceStats();
    EXPECT_EQ(toolbar().voiceNumLabel().text(), "7 voices");
    // The position of the project box on the 1024 wide tablet, from which the place on wider ones
    // is worked out.
    EXPECT_EQ(toolbar().projectWindow()->frame().x(), 323);
}

TEST_F(DVRootScreensTest, LeftPanelButtonsPerScreenAndMode)
{
    load();
    struct Case
    {
        DVScreen screen;
        eGroupDataMode mode;
        bool toolsShown;
        bool browserEnabled;
        int selected;
        const char* backIcon;
    };
    // browserEnabled is compared only in rows that show the tools, and backIcon only in rows that
    // hide them, which is why the performance rows leave it empty.
    const Case cases[] = {
        {DVScreenPerformance, eGroupDataModePads, true, true, DVLeftToolViewPatternEdit, ""},
        {DVScreenPerformance, eGroupDataModeRecorder, true, false, DVLeftToolViewPatternEdit, ""},
        {DVScreenMixer, eGroupDataModeKeys, false, true, DVLeftControlPanelViewController::kMixer,
         "MenuLeftKeys"},
        {DVScreenMenu, eGroupDataModeRecorder, false, false, DVLeftControlPanelViewController::kMainMenu,
         "MenuLeftMic"},
        {DVScreenMenu, eGroupDataModePads, false, true, DVLeftControlPanelViewController::kMainMenu,
         "MenuLeftPads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen << " mode " << c.mode);
        session.SetGroupMode(session.GetSelectedGroup(), c.mode);
        // Every row sets out from the performance screen. Without this the last row would press
        // the menu button while the menu is open, and a second press closes it.
        if (root->currentScreen() != DVScreenPerformance) panel().clickBack();
        host.flushAnimations();
        // Tells the panel about the group again, so that it takes up the mode set above.
        panel().groupChanged(session.GetSelectedGroup());
        if (c.screen == DVScreenMenu) panel().clickMainMenu();
        if (c.screen == DVScreenMixer) panel().clickMixer();
        host.flushAnimations();
        EXPECT_EQ(root->currentScreen(), c.screen);
        for (int i = DVLeftToolViewSoundBrowser; i <= DVLeftToolViewPatternEdit; ++i)
            EXPECT_EQ(panel().button(i).isHidden(), !c.toolsShown) << i;
        EXPECT_EQ(panel().backButton().isHidden(), c.toolsShown);
        if (c.toolsShown) {
            EXPECT_EQ(panel().button(DVLeftToolViewSoundBrowser).isEnabled(), c.browserEnabled);
            // The velocity tool follows the same rule as the sound browser: both are off for a
            // recorder group.
            EXPECT_EQ(panel().button(DVLeftToolViewVelocity).isEnabled(), c.browserEnabled);
        } else {
            EXPECT_EQ(panel().backIcon(), c.backIcon);
        }
        // Exactly one button may be selected, so all the others are checked as well as the
        // expected one.
        for (int i = 0; i <= DVLeftControlPanelViewController::kMixer; ++i)
            EXPECT_EQ(panel().button(i).isSelected(), i == c.selected) << i;
        EXPECT_EQ(panel().mainMenuShadowed(), c.screen == DVScreenMixer);
    }
}

TEST_F(DVRootScreensTest, BackUnderADialogAndTheBadge)
{
    // Set before load(), because the badge already takes its first state from this number while
    // loading.
    newThings = 0;
    load();
    EXPECT_TRUE(panel().mainMenuNotificon().isHidden());
    newThings = 3;
    // Changing the number alone does not reach the badge; this notification makes the panel read
    // it again.
    foundation::NotificationCenter::defaultCenter().post(kDVNewContentChanged);
    EXPECT_FALSE(panel().mainMenuNotificon().isHidden());

    panel().clickMixer();
    host.flushAnimations();
    dialogVisible = true;
    panel().clickBack();
    // An open dialog blocks the back button. No animations are flushed here, since a move that was
    // let through would change currentScreen at once.
    EXPECT_EQ(root->currentScreen(), DVScreenMixer);
    dialogVisible = false;
    panel().clickBack();
    EXPECT_EQ(root->currentScreen(), DVScreenPerformance);
}

TEST_F(DVRootScreensTest, PressingTheMenuWhileRecordingStopsTheRecordingFirst)
{
    load();
    toolbar().startPlaying();
    toolbar().startRecordingWithPermissionCheck();
    ASSERT_TRUE(session.IsRecording());
    // Starts as true, so the check below also fails if the announcement never arrives.
    bool recordingAtPost = true;
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        kDVScreenWillChange,
        [&](const foundation::Notification&) { recordingAtPost = session.IsRecording(); });
    panel().clickMainMenu();
    // The recording has to be over by the time the move is announced, so that listeners do not
    // find it still running.
    EXPECT_FALSE(recordingAtPost);
    EXPECT_FALSE(toolbar().recordButton()->isSelected());
    EXPECT_EQ(root->currentScreen(), DVScreenMenu);
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(DVRootScreensTest, EndToEndOnTheTablet)
{
    databaseReady = false;
    load();
    // One second is well within the 3.5 second minimum, so the picture below shows the splash.
    host.advance(1);
    host.frame();
    ASSERT_TRUE(host.renderPNG(uiprobe::fixturePath("ipad-root-splash.png")));
    databaseReady = true;
    foundation::NotificationCenter::defaultCenter().post(CoreDataManager::kInitComplete);
    // Brings the total to 4 seconds, past the minimum, so the splash has gone before the first
    // tap.
    host.advance(3);
    ASSERT_FALSE(root->isSplashShown());

    host.tap(*toolbar().playButton());
    EXPECT_TRUE(session.IsPlaying());
    host.tap(*toolbar().tempoButton());
    ASSERT_NE(toolbar().tempoView(), nullptr);
    // Hands the value to the tempo view as its picker would, without turning the picker itself.
    toolbar().tempoView()->bpmPickerDidChangeValue(toolbar().tempoView()->bpmPicker(), 100);
    host.runUntilIdle();
    EXPECT_EQ(toolbar().tempoLabel().text(), "100");
    toolbar().tempoShouldClose();
    host.tap(*toolbar().recordButton());
    EXPECT_TRUE(session.IsRecording());
    // Opening the menu ends the recording here too, this time through a real tap on the button.
    host.tap(panel().button(DVLeftControlPanelViewController::kMainMenu));
    EXPECT_FALSE(session.IsRecording());
    host.flushAnimations();
    EXPECT_EQ(root->currentScreen(), DVScreenMenu);
    root->moveToScreen(DVScreenPerformance);
    host.flushAnimations();
    host.frame();
    ASSERT_TRUE(host.renderPNG(uiprobe::fixturePath("ipad-root-performance.png")));
}

namespace {
// Runs the same fixture on the larger device profile; the session, the shell and load() are
// unchanged.
class DVRootScreensProTest : public DVRootScreensTest
{
protected:
    DVRootScreensProTest() : DVRootScreensTest("ipadpro") {}
};
} // namespace

TEST_F(DVRootScreensProTest, ProjectBoxMovesRightOnTheWiderTablet)
{
    load();
    // The extra width is 342, and 342 * 0.462 + 323 = 481.004, which is cut to 481. At a width of
    // 1024 the same formula gives the 323 of the smaller tablet.
    EXPECT_EQ(toolbar().projectWindow()->frame().x(), std::trunc((1366 - 1024) * 0.462 + 323));
    ui::View left, right;
    // Only the size of the given rectangle counts: its origin of 50, 60 appears in neither frame.
    // The right side keeps a width of 882 and the left takes the rest, 1366 - 882 = 484.
    DVPadProLayoutHelper::layoutLeft(left, right, {50, 60, 1366, 1024});
    EXPECT_EQ(left.frame(), (ui::Rect{0, 0, 1366 - 882, 1024}));
    EXPECT_EQ(right.frame(), (ui::Rect{1366 - 882, 0, 882, 1024}));
}
