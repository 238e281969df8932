// The performance screen's tool panel on the headless host with the application's session: the tool each
// group gets after a switch (carried over from the group left, pattern edit for an audio-input group), the
// tools released on the way, a fresh pattern edit menu on every load, and the browser revealed only once
// it reports ready; fixture pages of the screen with its tool panel on both tablets.
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Input/Velocity/DVVelocityComplexViewController.h"
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"
#include "Common/Views/Sample/DVSampleEditRootViewController.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineViewController.h"
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"
#include "ipad/Screens/DVLeftControlPanelViewController.h"
#include "ipad/Screens/DVPerformanceViewController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/GroupButtonsPanel/PanelSession.h"
#include "tests/support/FixturePage.h"
#include "tests/support/TestAppShell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DVPerformanceLeftPanelTesttest {

using namespace ui;

// The root's part: logs the tools the tool panel chose by itself.
struct Root : DVPerformanceDelegate
{
    // Holds the tool numbers in the order they were reported. The other two delegate calls are
    // left empty because these tests don't look at them.
    std::vector<int> toolsTold;
    void groupChanged(int) override {}
    void leftViewChanged(int toolView) override { toolsTold.push_back(toolView); }
    void loadPatternEditMenuWithHistorySubmenu() override {}
};

// The performance screen alone on a tablet, with the session the panels share.
struct Stage
{
    std::unique_ptr<foundation::UserDefaults> defaults;
    SessionMgr& session = paneltest::startSession(defaults, "ipad-left-panel");
    // Has no initializer here because the tablet profile arrives through the constructor.
    test::HeadlessHost host;
    dvtest::TestAppShell shell{session};
    Ref<DVPerformanceViewController> screen = make<DVPerformanceViewController>(shell);
    Root rootPart;
    // A short name for the log inside rootPart, so it must be declared after it. Tests deriving
    // from Stage read and clear the log through this name.
    std::vector<int>& toolsTold = rootPart.toolsTold;
    std::vector<std::string> posted;

    // The delegate and the observers are in place before the first reload, so the tool chosen by
    // the first activation is already logged when a test begins.
    explicit Stage(const char* profile) : host(DeviceProfile::named(profile))
    {
        shell.root = screen.get();
        screen->setDelegate(&rootPart);
        host.setRoot(screen);
        auto& center = foundation::NotificationCenter::defaultCenter();
        for (const char* name :
             {leftpanelnote::kActivatedSoundBrowser, leftpanelnote::kDeactivatedSoundBrowser,
              leftpanelnote::kPatternEditDidClose, padsnote::kDeactivatedKitBrowser})
            center.addObserver(
                name,
                [this](const foundation::Notification& n) {
                    // Marks entries whose sender is the tool panel itself. A closed pattern edit
                    // menu is logged with the suffix, while the two deactivation posts checked
                    // further down are expected without it.
                    posted.push_back(n.name + (n.sender == &panel() ? " (panel)" : ""));
                },
                this);
        screen->reload();
        host.flushAnimations();
    }
    ~Stage()
    {
        // Observers go first: their callback reaches through the screen for the panel, which would
        // be a null dereference for a post arriving after the screen is released.
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
        host.setRoot(nullptr);
        screen.reset();
        // Browser work may still be queued after the screen is gone. It is drained here, while the
        // session is still running.
        waitForBrowser();
        paneltest::stopSession();
    }
    DVPerformanceLeftPanelViewController& panel() const { return screen->leftPanel(); }
    // Takes the entry the group buttons use, with the engine's selected group as the one being
    // left. A failed assertion returns from this helper only; the calling test goes on.
    void switchTo(int group)
    {
        auto& right = screen->rightPanel();
        ASSERT_TRUE(
            right.groupViewTryToCallGroup(right.groupButtonsPanelView(), group, session.GetSelectedGroup()));
        host.flushAnimations();
    }
    // The browser builds its lists on a worker and answers on the main queue.
    void waitForBrowser()
    {
        // Each round lets the worker finish and then delivers its answer on the main queue.
        // Several rounds are made because an answer may queue more work.
        for (int turn = 0; turn < 3; ++turn) {
            foundation::dispatch::globalQueue().waitUntilIdle();
            host.runUntilIdle();
        }
    }
    static bool shown(ViewController* tool, const View& in)
    {
        // The loaded check stands before the first use of the view, so merely asking whether a
        // tool is shown does not make it load one.
        return tool != nullptr && tool->isViewLoaded() && tool->view().superview() == &in &&
               !tool->view().isHidden();
    }
    // The tools in the panel's view, visible ones by name.
    std::string shownTools() const
    {
        const View& v = panel().view();
        std::string s;
        const auto add = [&](ViewController* tool, const char* name) {
            // Names are joined with a plus in a fixed order, so two tools shown together would
            // read "browser+velocity". Comparing with a single name therefore also proves that the
            // other three are out of sight.
            if (shown(tool, v)) s += s.empty() ? name : std::string("+") + name;
        };
        add(panel().soundBrowserView(), "browser");
        add(panel().velocityView(), "velocity");
        add(panel().sampleEditView(), "sample");
        add(panel().patternEditView(), "pattern");
        return s.empty() ? "none" : s;
    }
};

// Stage is a separate base so that the fixture pages test can build one per tablet without going
// through this class.
struct ToolPanel : testing::Test, Stage
{
    ToolPanel() : Stage("ipad") {}
};

TEST_F(ToolPanel, theFirstActivationShowsPatternEditUnderTheTimelineBand)
{
    EXPECT_EQ(shownTools(), "pattern");
    EXPECT_EQ(panel().currentLeftViewType(0), DVLeftToolViewPatternEdit);
    // The tool is remembered per group, and groups that have not been activated yet report none.
    for (int g = 1; g < 4; ++g) EXPECT_EQ(panel().currentLeftViewType(g), DVLeftToolViewNone) << g;
    EXPECT_EQ(toolsTold.back(), DVLeftToolViewPatternEdit);
    const Rect f = panel().patternEditView()->view().frame();
    // The tool starts below the header band, takes the panel's full width and reaches its bottom
    // edge, all in the panel's own coordinates.
    EXPECT_EQ(f.y(), DVPerformanceLeftPanelViewController::kHeaderHeight);
    EXPECT_EQ(f.width(), panel().view().bounds().width());
    EXPECT_EQ(f.maxY(), panel().view().bounds().height());
    // The panel sits left of the right panel, the timeline over its header band.
    EXPECT_EQ(panel().view().frame().maxX(), screen->rightPanel().view().frame().x());
    // The timeline is exactly as tall as the band left free above the tool, so the two meet
    // without overlapping.
    EXPECT_EQ(screen->sceneTimelineView().view().frame().height(),
              DVPerformanceLeftPanelViewController::kHeaderHeight);
    EXPECT_NE(panel().soundBrowserView(), nullptr) << "made at load and kept";
}

TEST_F(ToolPanel, aGroupSwitchCarriesTheToolOverAndAnAudioInputGroupGetsPatternEdit)
{
    // The modes are set before the reload so that the screen is rebuilt with group 2 on audio
    // input and group 3 on keys.
    session.SetGroupMode(2, eGroupDataModeRecorder);
    session.SetGroupMode(3, eGroupDataModeKeys);
    screen->reload();
    host.flushAnimations();
    struct Case
    {
        const char* name;
        std::function<void()> choose; // on the group shown
        int to;
        std::string shows;
        int told;
    };
    auto& p = panel();
    // The cases form one chain, each starting on the group where the last one ended: 0 to 1, 2, 3,
    // 0, 2 and back to 1. An empty choice carries on with the tool left by the case before.
    const std::vector<Case> cases{
        {"velocity to a pads group", [&] { p.loadVelocityView(); }, 1, "velocity", DVLeftToolViewVelocity},
        {"velocity to an audio-input group", [&] { p.loadVelocityView(); }, 2, "pattern",
         DVLeftToolViewPatternEdit},
        {"pattern edit on to a keys group", [] {}, 3, "pattern", DVLeftToolViewPatternEdit},
        {"sample screen to a pads group", [&] { p.loadSampleEditView(); }, 0, "sample",
         DVLeftToolViewSampleEdit},
        {"sample screen to an audio-input group", [&] { p.loadSampleEditView(); }, 2, "pattern",
         DVLeftToolViewPatternEdit},
        {"pattern edit back to a pads group", [] {}, 1, "pattern", DVLeftToolViewPatternEdit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.choose();
        // Cleared after the choice, because choosing a tool may be reported too. What remains in
        // the log belongs to the switch.
        toolsTold.clear();
        switchTo(c.to);
        EXPECT_EQ(shownTools(), c.shows);
        EXPECT_EQ(toolsTold.back(), c.told);
        // The group's remembered tool has to agree with the reported one, including when the panel
        // put pattern edit in place of the tool carried over.
        EXPECT_EQ(p.currentLeftViewType(c.to), c.told);
    }
}

TEST_F(ToolPanel, velocityStaysTheSameViewAcrossPadsGroups)
{
    panel().loadVelocityView();
    DVVelocityComplexViewController* velocity = panel().velocityView();
    ASSERT_NE(velocity, nullptr);
    // Loading the tool that is already shown must not rebuild it, or the view would lose its state
    // on a repeated tap.
    panel().loadVelocityView();
    EXPECT_EQ(panel().velocityView(), velocity) << "chosen again, kept";
    switchTo(1);
    EXPECT_EQ(panel().velocityView(), velocity);
    EXPECT_EQ(shownTools(), "velocity");
    // The browser asked for, then velocity again before the browser was ready: velocity stays.
    panel().loadBrowserMenu(true);
    // Choosing another tool cancels the wait for the browser. The queues are then drained so that
    // the late ready report really arrives and can be seen to change nothing.
    panel().loadVelocityView();
    waitForBrowser();
    EXPECT_EQ(panel().velocityView(), velocity);
    EXPECT_EQ(shownTools(), "velocity");
    EXPECT_EQ(panel().currentLeftViewType(1), DVLeftToolViewVelocity);
}

// Calls the two halves of a group switch separately, which allows a look at the panel between
// them, when the old group's tools are already gone and the new group has not been activated.
TEST_F(ToolPanel, beforeASwitchToAnAudioInputGroupTheInputToolsGo)
{
    session.SetGroupMode(2, eGroupDataModeRecorder);
    struct Case
    {
        const char* name;
        std::function<void()> choose;
        int to;
        // What is shown between the two calls, not after the switch.
        std::string keeps;
    };
    auto& p = panel();
    const std::vector<Case> cases{
        {"velocity, to pads", [&] { p.loadVelocityView(); }, 1, "velocity"},
        {"velocity, to audio input", [&] { p.loadVelocityView(); }, 2, "none"},
        {"sample screen, to audio input", [&] { p.loadSampleEditView(); }, 2, "none"},
        {"browser, to audio input", [&] { p.loadBrowserMenu(false); }, 2, "none"},
        {"pattern edit, to audio input", [&] { p.loadPatternEditMenu(); }, 2, "pattern"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.choose();
        // Needed for the browser case, which shows its tool only after the ready report; the same
        // wait follows the other choices as well.
        waitForBrowser();
        // The right panel's first call, before the engine selects the group.
        screen->willActivateGroupIndex(c.to);
        // Velocity, the sample screen and the browser disappear ahead of an audio-input group.
        // Pattern edit stays, since it is the tool such a group gets anyway.
        EXPECT_EQ(shownTools(), c.keeps);
        screen->didActivateGroupIndex(c.to);
        // The second call fills the gap: group 2 ends on pattern edit, while the pads group keeps
        // the velocity tool it was left with.
        EXPECT_EQ(shownTools(), c.to == 2 ? "pattern" : c.keeps);
        waitForBrowser();
        // Returns the screen to group 0, so that each case starts from the same group.
        screen->didActivateGroupIndex(0);
    }
}

TEST_F(ToolPanel, aBrowserTakenAwayBeforeItIsReadyStaysAway)
{
    session.SetGroupMode(1, eGroupDataModeRecorder);
    // The queues are deliberately not drained after this line: the switch has to happen while the
    // browser is still being waited for.
    panel().loadBrowserMenu(true);
    switchTo(1);
    EXPECT_EQ(shownTools(), "pattern");
    // Its late ready report finds nobody waiting.
    waitForBrowser();
    EXPECT_EQ(shownTools(), "pattern");
    EXPECT_EQ(panel().currentLeftViewType(1), DVLeftToolViewPatternEdit);
}

TEST_F(ToolPanel, everyPatternEditLoadBuildsAFreshMenu)
{
    const std::string closed = std::string(leftpanelnote::kPatternEditDidClose) + " (panel)";
    // Collects the menu of the first activation, then one from a direct load and one from a group
    // switch. The pointers serve for comparison only.
    std::vector<const DVPatternEditMenuViewController*> menus{panel().patternEditView()};
    posted.clear();
    panel().loadPatternEditMenu();
    menus.push_back(panel().patternEditView());
    // Two pads groups that both show pattern edit.
    switchTo(1);
    menus.push_back(panel().patternEditView());
    for (std::size_t i = 1; i < menus.size(); ++i) {
        ASSERT_NE(menus[i], nullptr);
        EXPECT_NE(menus[i], menus[i - 1]) << i;
    }
    // Three menus but two closings, because the last one is still open. The log was cleared after
    // the first menu was made, so only the replacements count.
    EXPECT_EQ(std::count(posted.begin(), posted.end(), closed), 2);
    EXPECT_EQ(shownTools(), "pattern");
}

TEST_F(ToolPanel, releaseViewsTakesEveryToolAwayButKeepsTheBrowser)
{
    // Remembered to show that the release keeps this very object and doesn't build a new one.
    DVSoundBrowserViewController* browser = panel().soundBrowserView();
    const std::string closed = std::string(leftpanelnote::kPatternEditDidClose) + " (panel)";
    const std::string kitOff = padsnote::kDeactivatedKitBrowser;
    const std::string browserOff = leftpanelnote::kDeactivatedSoundBrowser;
    struct Case
    {
        const char* name;
        std::function<void()> load;
        // The exact posts in their order. Only pattern edit adds a third one, since only that case
        // has a menu to close.
        std::vector<std::string> posts;
    };
    auto& p = panel();
    const std::vector<Case> cases{
        {"pattern edit", [&] { p.loadPatternEditMenu(); }, {kitOff, browserOff, closed}},
        {"velocity", [&] { p.loadVelocityView(); }, {kitOff, browserOff}},
        {"sample screen", [&] { p.loadSampleEditView(); }, {kitOff, browserOff}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.load();
        // Loading a tool can post notifications of its own, so the log is emptied between the load
        // and the release.
        posted.clear();
        p.releaseViews();
        EXPECT_EQ(shownTools(), "none");
        EXPECT_EQ(p.velocityView(), nullptr);
        EXPECT_EQ(p.sampleEditView(), nullptr);
        EXPECT_EQ(p.patternEditView(), nullptr);
        EXPECT_EQ(p.soundBrowserView(), browser);
        // Comparing whole lists catches a missing post, an extra one and a changed order alike.
        EXPECT_EQ(posted, c.posts);
        std::size_t children = 0;
        // Only unhidden subviews are counted, which leaves room for the kept browser to remain in
        // the panel as a hidden view.
        for (const auto& v : p.view().subviews()) children += v->isHidden() ? 0 : 1;
        EXPECT_EQ(children, 0u);
    }
}

TEST_F(ToolPanel, theBrowserReplacesTheToolOnlyOnceItIsReady)
{
    panel().loadVelocityView();
    posted.clear();
    panel().loadBrowserMenu(true);
    // Between the request and the ready report the panel is in a waiting state in which the old
    // tool stays up, so the player doesn't face an empty panel.
    EXPECT_TRUE(panel().isWaitingForBrowser());
    EXPECT_EQ(shownTools(), "velocity") << "the old tool stays while the lists are built";
    waitForBrowser();
    EXPECT_FALSE(panel().isWaitingForBrowser());
    EXPECT_EQ(shownTools(), "browser");
    EXPECT_EQ(panel().currentLeftViewType(0), DVLeftToolViewSoundBrowser);
    // Exactly one activation for one request, counted from the log emptied just before the browser
    // was asked for.
    EXPECT_EQ(std::count(posted.begin(), posted.end(), std::string(leftpanelnote::kActivatedSoundBrowser)),
              1);

    // A ready report nobody waits for changes nothing.
    panel().loadPatternEditMenu();
    posted.clear();
    // Posted by hand while pattern edit is shown and the panel isn't waiting. Both the shown tool
    // and the log must stay as they are.
    foundation::NotificationCenter::defaultCenter().post(soundbrowsernote::kReadyToDisplay);
    EXPECT_EQ(shownTools(), "pattern");
    EXPECT_TRUE(posted.empty());

    // Carried to the next group, the browser shows at once and is ready again.
    panel().loadBrowserMenu(false);
    waitForBrowser();
    switchTo(1);
    // A second wait, because the browser reports ready again after the switch and has to remain
    // visible through that report.
    waitForBrowser();
    EXPECT_EQ(shownTools(), "browser");
    EXPECT_EQ(panel().currentLeftViewType(1), DVLeftToolViewSoundBrowser);
}

TEST_F(ToolPanel, aModeChangeKeepsTheToolUnlessTheGroupBecomesAudioInput)
{
    panel().loadSampleEditView();
    // Input state 0 lets the audio-input choice go through; the right panel's test sets 1 to have
    // the same choice refused.
    ProjectInfo::get().setInputState(0);
    auto& right = screen->rightPanel();
    struct Case
    {
        const char* name;
        // A member function pointer lets the table call the panel's answers to the popup directly,
        // without tapping its buttons.
        void (DVPerformanceRightPanelViewController::*choose)(DVModeSelectViewController&);
        std::string shows;
        int told;
    };
    // The cases follow one another on group 0. After audio input has replaced the sample screen,
    // going back to pads keeps pattern edit: the earlier tool is not restored.
    const std::vector<Case> cases{
        {"keys", &DVPerformanceRightPanelViewController::modeSelectDidSelectKeys, "sample",
         DVLeftToolViewSampleEdit},
        {"audio input", &DVPerformanceRightPanelViewController::modeSelectDidSelectStream, "pattern",
         DVLeftToolViewPatternEdit},
        {"pads again", &DVPerformanceRightPanelViewController::modeSelectDidSelectPads, "pattern",
         DVLeftToolViewPatternEdit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The popup has to be open, because the choice below is passed a reference to it.
        right.showModeSelectView(0);
        host.flushAnimations();
        toolsTold.clear();
        (right.*c.choose)(*right.modeSelectView());
        // A mode choice leaves the popup standing, so it is closed here and the next case can open
        // its own.
        right.removeModeSelectView();
        EXPECT_EQ(shownTools(), c.shows);
        // Reading the last entry of an empty log would be undefined, so the test stops here if the
        // panel reported nothing.
        ASSERT_FALSE(toolsTold.empty());
        EXPECT_EQ(toolsTold.back(), c.told);
    }
}

TEST(ToolPanelFixtures, theScreenWithEachToolOnBothTablets)
{
    for (const char* profile : {"ipad", "ipadpro"}) {
        SCOPED_TRACE(profile);
        // One stage per tablet, local to the loop body: the session and screen of the first are
        // torn down before the second starts its own.
        Stage page(profile);
        std::vector<uiprobe::PageCell> shots;
        // Waits for the browser and finishes the animations before drawing, so a picture shows the
        // settled tool and not the one it replaces.
        const auto shoot = [&](const char* label, const std::function<void()>& load) {
            load();
            page.waitForBrowser();
            page.host.flushAnimations();
            shots.push_back({label, page.host.render()});
        };
        auto& p = page.panel();
        shoot("pattern edit", [&] { p.loadPatternEditMenu(); });
        shoot("velocity", [&] { p.loadVelocityView(); });
        shoot("sample screen", [&] { p.loadSampleEditView(); });
        shoot("sound browser", [&] { p.loadBrowserMenu(false); });
        const Rect left = p.view().frame();
        const Rect right = page.screen->rightPanel().view().frame();
        // The two panels share an edge and the right one ends at the screen's border, so on either
        // tablet there is neither a gap nor an overlap.
        EXPECT_EQ(left.maxX(), right.x());
        EXPECT_EQ(right.maxX(), page.screen->view().bounds().width());
        EXPECT_GT(left.width(), 0);
        // The profile is part of the file name, as in ipad-performance-tools-ipadpro.png, so the
        // second tablet doesn't overwrite the page of the first.
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("ipad-performance-tools-") + profile + ".png",
                                               std::string("Performance screen tools, ") + profile, shots, 2,
                                               1)
                         .empty());
        // Checked after all four tools were drawn, when each has had its chance to ask for its
        // images.
        EXPECT_TRUE(Image::missingNames().empty());
    }
}

} // namespace DVPerformanceLeftPanelTesttest
