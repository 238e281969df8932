// The performance screen inside the tablet root with the real session: a group tap and a pad, a mode chosen
// from the long-press popup, and the undo strip dragged to its undo side; fixture pages of the pads page and
// of the popup.
#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/Input/Velocity/DVVelocityComplexViewController.h"
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"
#include "Common/Views/Performance/DVTempoViewController.h"
#include "Common/Views/Sample/DVSampleEditRootViewController.h"
#include "Common/Views/SoundBrowserScreen/DVSoundBrowserViewController.h"
#include "ipad/Screens/DVRootViewController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessHost.h"
#include "tests/Common/Views/Timeline/TimelineSession.h"
#include "tests/support/FixturePage.h"
#include "tests/support/TestAppShell.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace DVPerformanceEndToEndTesttest {

using namespace ui;

// The application's window, through which buttons check that they are not covered.
struct App : ApplicationDelegate
{
    // Not owned. It stays null until the fixture's constructor points it at the host's window,
    // which happens before this delegate is installed.
    Window* win = nullptr;
    Window* window() const override { return win; }
};

// Builds the whole tablet root on a headless iPad. Member order counts: the session is started
// before the shell that refers to it, and the constructor then makes the root controller from
// both.
struct TabletPerformance : testing::Test
{
    // Declared before the host, so it is destroyed after it. The application is handed a plain
    // pointer to this object, which the destructor takes back.
    App app;
    test::HeadlessHost host{DeviceProfile::named("ipad")};
    std::unique_ptr<foundation::UserDefaults> defaults;
    // The call receives the defaults pointer from the line above, so that member has to be
    // declared, and thereby constructed, first.
    SessionMgr& session = timelinetest::startSession(defaults, "ipad-performance-e2e", false);
    dvtest::TestAppShell shell{session};
    Ref<DVRootViewController> root;

    TabletPerformance()
    {
        DVTempoViewController::registerLayout();
        root = make<DVRootViewController>(session, shell, nullptr);
        shell.root = root.get();
        // The view gets the window's size before it becomes the host's root, so the first idle run
        // works with the tablet's real bounds.
        root->view().setFrame(host.window().bounds());
        host.setRoot(root);
        app.win = &host.window();
        Application::shared().setDelegate(&app);
        host.runUntilIdle();
        // All sixteen pads of group 1, the group the first test plays, are marked loaded by hand.
        // The reload comes after the loop so that it meets the finished states.
        for (int pad = 0; pad < 16; ++pad)
            ProjectInfo::get().getGroup(1)->getMidiChannel(pad)->setLoadState(MidiChannel::kLoaded);
        root->performanceView().reload();
        host.flushAnimations();
    }
    ~TabletPerformance() override
    {
        // Teardown runs from the outside in: the popup goes while its panel is alive, the shared
        // application forgets the local delegate, and the root is released before the session it
        // was built on is destroyed.
        right().removeModeSelectView();
        Application::shared().setDelegate(nullptr);
        host.setRoot(nullptr);
        root.reset();
        destroySessionMgr();
    }
    DVPerformanceRightPanelViewController& right() { return root->performanceView().rightPanel(); }
    // The result is dereferenced at once, so g has to be an existing group index; the tests here
    // pass 0 to 3.
    DVGroupButton& button(int g) { return *right().groupButtonsPanelView().buttonAtIndex(g); }
};

// One continuous story in which each part builds on the state before it: group 1 is selected and a
// pad played, group 2 is held and turned to keys, and the strip then undoes that last change.
TEST_F(TabletPerformance, groupPadPopupAndUndoStrip)
{
    host.tap(button(1));
    host.flushAnimations();
    ASSERT_EQ(session.GetSelectedGroup(), 1);
    // The list of input pages is indexed by group, and the concrete class of a page shows which
    // mode it was built for.
    auto* pads = dynamic_cast<DVPadsViewController*>(right().inputViews().at(1).get());
    ASSERT_NE(pads, nullptr);
    host.tap(*pads->padButtonForIndex(4), true);
    host.flushAnimations();
    // The group answers with the channel inside itself, 4, whereas the formula in the message
    // comes to 1 * 18 + 4 = 22 across groups.
    EXPECT_EQ(ProjectInfo::get().getGroup(1)->getCurrentChannel(), 4)
        << "channel 1 * 18 + 4 of the sequencer";
    // The test asks only for a non-empty result here; it makes no statement of its own about the
    // picture.
    EXPECT_FALSE(uiprobe::writeFixturePage("ipad-performance-pads.png", "Performance screen, group B",
                                           {{"pads page", host.render()}}, 1, 1)
                     .empty());

    // The hold has to outlast the popup's fade-in: the right panel's own test keeps the popup at
    // 0.6 and loses it at 0.15. The press also selects the group, as the check on group 2 below
    // shows.
    host.longPress(button(2), 0.6);
    host.flushAnimations();
    ASSERT_TRUE(right().isModeSelectShown());
    EXPECT_EQ(session.GetSelectedGroup(), 2);
    EXPECT_FALSE(uiprobe::writeFixturePage("ipad-performance-popup.png", "Mode select on group C",
                                           {{"popup", host.render()}}, 1, 1)
                     .empty());
    host.tap(*right().modeSelectView()->keysButton());
    host.flushAnimations();
    EXPECT_EQ(session.GetGroupMode(2), eGroupDataModeKeys);
    EXPECT_NE(dynamic_cast<DVKeysScrollViewController*>(right().inputViews().at(2).get()), nullptr);
    // Choosing a mode leaves the popup open, so it is taken away by hand before the strip is
    // dragged.
    right().removeModeSelectView();

    // The undo side is the strip's right end: drag left past the first action zone and let go.
    const Rect strip = right().undoRedoView().convert(right().undoRedoView().bounds(), nullptr);
    // Ten points inside the right edge and halfway down, so the touch surely lands on the strip.
    const Point from{strip.maxX() - 10, strip.y() + strip.height() / 2};
    // The first action zone is 180 points long, so 300 points to the left goes well past it and
    // letting go carries out the undo.
    host.drag(from, {from.x - 300, from.y}, 0.4, 12);
    host.flushAnimations();
    // The switch to keys was the newest change, so a single undo is enough to bring the pads mode
    // and its page back.
    EXPECT_EQ(session.GetGroupMode(2), eGroupDataModePads);
    EXPECT_NE(dynamic_cast<DVPadsViewController*>(right().inputViews().at(2).get()), nullptr);
}

TEST_F(TabletPerformance, theToolButtonsAndTheHistorySwipeOpenTheirToolsInTheToolPanel)
{
    DVPerformanceLeftPanelViewController& tools = root->performanceView().leftPanel();
    auto& buttons = root->leftControlPanelView();
    // A tool counts as visible only if it exists, sits directly in the tool panel's view and is
    // not hidden. The null test matters because the getters are asked for tools that may not be
    // loaded.
    const auto visible = [&](ViewController* tool) {
        return tool != nullptr && tool->view().superview() == &tools.view() && !tool->view().isHidden();
    };
    struct Case
    {
        int button;
        // A getter instead of a pointer: the table is filled before the taps, and a tool may be
        // created only by the tap on its button.
        std::function<ViewController*()> tool;
    };
    const std::vector<Case> cases{
        {DVLeftToolViewVelocity, [&] { return tools.velocityView(); }},
        {DVLeftToolViewSampleEdit, [&] { return tools.sampleEditView(); }},
        {DVLeftToolViewSoundBrowser, [&] { return tools.soundBrowserView(); }},
        {DVLeftToolViewPatternEdit, [&] { return tools.patternEditView(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        host.tap(buttons.button(c.button));
        // A tool may hand work to the background queue and get its answer on the main queue. One
        // round waits for the worker and then drains the main queue; repeating it covers an answer
        // that starts further work.
        for (int turn = 0; turn < 3; ++turn) {
            foundation::dispatch::globalQueue().waitUntilIdle();
            host.runUntilIdle();
        }
        host.flushAnimations();
        EXPECT_TRUE(visible(c.tool()));
        EXPECT_EQ(buttons.currentView(), c.button);
        // No group has been tapped in this test, so the tool is looked up under group 0.
        EXPECT_EQ(tools.currentLeftViewType(0), c.button);
    }

    // The undo strip's history swipe: a fresh pattern edit menu on its history list.
    const DVPatternEditMenuViewController* before = tools.patternEditView();
    // Moves away from pattern edit, the last case of the table, so that the history request really
    // has to bring that tool back.
    host.tap(buttons.button(DVLeftToolViewVelocity));
    // Called directly in place of a swipe. The request leaves the right panel through its delegate
    // and ends in the tool panel, which builds another menu and opens the history list in it.
    right().performShowHistory();
    host.flushAnimations();
    ASSERT_TRUE(visible(tools.patternEditView()));
    EXPECT_NE(tools.patternEditView(), before);
    EXPECT_NE(tools.patternEditView()->historyView(), nullptr);
    // The button column has to follow although none of its buttons was tapped for this change.
    EXPECT_EQ(buttons.currentView(), DVLeftToolViewPatternEdit);
}

TEST_F(TabletPerformance, recordingFromTheToolbarArmsTheCountInAndStoppingTakesItAway)
{
    DVPerformanceViewController& screen = root->performanceView();
    root->topToolbarView().startRecording();
    // Nothing is run between the start and this check, so the image has to exist as soon as the
    // call returns. The assertion also guards the dereference on the next line.
    ASSERT_NE(screen.countInImage(), nullptr);
    EXPECT_EQ(screen.countInImage()->superview(), &screen.view());
    root->topToolbarView().stopRecording();
    host.flushAnimations();
    EXPECT_EQ(screen.countInImage(), nullptr);
    // Without a count-in the position reads -1, which keeps it apart from a first position of 0.
    EXPECT_EQ(screen.countInPos(), -1);
}

// The scene bricks fill the timeline band across, whichever group is selected: a brick laid out for
// another band keeps its top row out of sight.
TEST_F(TabletPerformance, theSceneBricksSpanTheTimelineBandForEveryGroup)
{
    ui::TableView& table = *root->performanceView().sceneTimelineView().tableView;
    for (int group = 0; group < 4; ++group) {
        SCOPED_TRACE(group);
        // The first round taps group 0, which is already selected, so the layout is also checked
        // after a tap that changes no group.
        host.tap(button(group));
        host.flushAnimations();
        host.runUntilIdle();
        ASSERT_EQ(session.GetSelectedGroup(), group);
        // With no visible cells the loop below would pass without comparing anything.
        ASSERT_FALSE(table.visibleCells().empty());
        for (const ui::TableViewCell* cell : table.visibleCells())
            EXPECT_EQ(cell->frame().width(), table.bounds().width());
    }
}

} // namespace DVPerformanceEndToEndTesttest
