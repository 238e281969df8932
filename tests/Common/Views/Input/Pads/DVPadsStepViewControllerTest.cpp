/*
 * Drives the step grid with simulated touches on a headless host and checks it against the session
 * it edits. A tap or drag goes from the host to the grid, which changes pattern 0 of the session;
 * the tests then read events, step flags and undo text back from the session and the selected and
 * highlighted states from the buttons. start() builds session, host and grid afresh and stop()
 * takes them down. The current pad comes from PageStandIn, which belongs to the fixture and
 * outlives the grid.
 */
#include "Common/Views/Input/Pads/DVPadsStepViewController.h"
#include "Common/AudioEngine/AudioLoop/AudioEngine.h"
#include "Common/AudioEngine/AudioLoop/OfflineRenderer.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Services/FeatureDiscovery/DVFeature.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/HeadlessHost.h"
#include "platform/ui/Image.h"
#include "tests/support/OneSceneSession.h"
#include "tests/support/UiProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The pads page's side of the grid: pad 3 is the current sound.
struct PageStandIn : DVPadsStepDelegate
{
    int pad = 3;
    bool muted = false;
    int currentSoundIndex() override { return pad; }
    bool isMutedForIndex(int) override { return muted; }
};

// The step grid on the headless host over the application's session: group A in pads mode, pad 3 current,
// one scene playing a one-bar pattern 0.
struct StepGrid : testing::Test
{
    std::unique_ptr<foundation::UserDefaults> defaults;
    std::unique_ptr<ui::test::HeadlessHost> host;
    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<DVPadsStepViewController> grid;
    PageStandIn page;
    SessionMgr* session = nullptr;
    int notesChanged = 0;

    void SetUp() override { start("ipad"); }
    // Separate from SetUp so that a test can restart on another profile, after calling stop().
    // Group mode, current channel and observer are set before the grid is made, so its first
    // refresh already sees them.
    void start(const std::string& profile)
    {
        dvtest::resetLiveSetup(defaults, "step-grid");
        session = &dvtest::createSessionWithOneScene();
        session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 1);
        GroupInfo* info = ProjectInfo::get().getGroup(0);
        info->setChannelGroupMode(eGroupDataModePads);
        info->setCurrentChannel(page.pad);
        // The callback captures this, and this is also the key it is registered under, so stop()
        // has to remove it before the fixture goes away.
        foundation::NotificationCenter::defaultCenter().addObserver(
            kPatternStepModeNotesChanged, [this](const auto&) { ++notesChanged; }, this);

        host = std::make_unique<ui::test::HeadlessHost>(ui::DeviceProfile::named(profile));
        // The pads page frames the grid over itself: a square as wide as the page, which fits the screen.
        screen = std::make_shared<ui::ViewController>();
        host->setRoot(screen);
        grid = std::make_shared<DVPadsStepViewController>();
        grid->setDelegate(&page);
        screen->addChild(grid);
        const ui::Size size = host->profile().screen;
        // Leaves 10 points on each side: a shorter screen side of 768 gives a grid of 748.
        const double side = std::min(size.width, size.height) - 20;
        grid->view().setFrame({10, 10, side, side});
        screen->view().addSubview(grid->viewRef());
        grid->setColorIndex(4);
        grid->activateView();
        grid->updateStates();
        host->runUntilIdle();
    }
    // The order matters: the grid is deactivated while host and session still exist, then the host
    // and the views go, and the session is destroyed last. The session pointer is stale from then
    // until start() sets it again.
    void stop()
    {
        grid->deactivateView();
        host.reset();
        grid.reset();
        screen.reset();
        foundation::NotificationCenter::defaultCenter().removeObserver(this);
        destroySessionMgr();
    }
    void TearDown() override { stop(); }

    ui::Point at(int step) { return host->center(*grid->padButtonForIndex(step)); }
    void tap(int step) { host->up(host->touchDown(at(step))); }
    // Reads the steps from the session and not from the grid, so that a test can compare the two.
    std::vector<bool> engineSteps()
    {
        std::vector<bool> flags(16, false);
        session->GetPadStepStatesForBar(page.pad, flags);
        return flags;
    }
    std::vector<PatternEvent> events()
    {
        std::vector<PatternEvent> list;
        session->GetProjectData().GetPatternEvents(SelectedPattern(0, 0), list);
        return list;
    }
    std::string lastUndo() { return session->GetUndoText(session->GetUndoCount() - 1); }
};

// Builds the 16 expected flags: only({4, 5}) is true at 4 and 5. The steps are not checked and
// must lie in 0 to 15.
std::vector<bool> only(std::initializer_list<int> steps)
{
    std::vector<bool> flags(16, false);
    for (int s : steps) flags[static_cast<std::size_t>(s)] = true;
    return flags;
}

} // namespace

TEST_F(StepGrid, ATapAddsTheCurrentPadsNoteOnTheStepAndASecondTapRemovesIt)
{
    session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 4);
    session->SetStepEditFocusBar(2);
    grid->updateStates();
    DVFeatureManager& features = DVFeatureManager::instance();
    // An earlier test may have completed these features. After the reset, the entry at index 1 can
    // be seen to go from false to true with the tap.
    features.resetDiscoveredFeatures();
    for (int id : {1, 3}) {
        ASSERT_NE(features.featureForID(id), nullptr) << id;
        ASSERT_FALSE(features.featureForID(id)->stepsComplete().at(1)) << id;
    }
    tap(5);
    // Every toggle reports the step-editing discovery steps.
    for (int id : {1, 3}) EXPECT_TRUE(features.featureForID(id)->stepsComplete().at(1)) << id;
    const auto list = events();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_nChannel, 3);
    // The focus bar counts from 0 and a bar is 3840 ticks, 16 steps of 240, so bar 2, step 5
    // starts at 7680 + 1200 = 8880. The note lasts 180 ticks, three quarters of a step.
    EXPECT_EQ(engine::musicTimeToTick(list[0].m_tStart), 2 * 3840 + 5 * 240);
    EXPECT_EQ(list[0].m_nLengthTicks, 180);
    EXPECT_EQ(lastUndo(), "Add Step Note (Group A)");
    EXPECT_TRUE(grid->isStepActive(5));
    EXPECT_TRUE(grid->padButtonForIndex(5)->isSelected());

    tap(5);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(lastUndo(), "Remove Step Note (Group A)");
    EXPECT_FALSE(grid->padButtonForIndex(5)->isSelected());
}

TEST_F(StepGrid, NotesChangedIsPostedOnlyForTheFirstAddAndTheLastRemoval)
{
    struct Case
    {
        const char* name;
        std::vector<int> taps;
        int posts;
    };
    // A post goes with the number of notes leaving or reaching zero. In the last case that number
    // runs 1, 2, 1, 0, 1, so the first, fourth and fifth taps post: 3.
    const std::vector<Case> cases = {
        {"one add", {1}, 1},
        {"three adds", {1, 2, 3}, 1},
        {"add and remove", {1, 1}, 2},
        {"two adds, one removal", {1, 2, 1}, 1},
        {"two adds, both removed, one added", {1, 2, 1, 2, 7}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->ClearPattern(SelectedPattern(0, 0));
        session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 1);
        grid->updateStates();
        // Zeroed after the pattern is cleared, so that a post caused by the clearing is not
        // counted.
        notesChanged = 0;
        for (int step : c.taps) tap(step);
        EXPECT_EQ(notesChanged, c.posts);
    }
}

TEST_F(StepGrid, ADragPaintsTheStepsItCrossesToTheStateTheFirstStepTook)
{
    struct Case
    {
        const char* name;
        std::vector<int> activeBefore;
        std::vector<int> path; // steps the finger lands on, then crosses, in order
        std::vector<bool> after;
    };
    // The first step flips and fixes the state for the whole drag; the others are set to that
    // state, not flipped. With 4 and 6 on, touching 4 turns it off, 5 stays off and 6 goes off.
    // Crossing 4 a second time leaves it as painted.
    const std::vector<Case> cases = {
        {"on over empty steps", {}, {4, 5, 6, 7}, only({4, 5, 6, 7})},
        {"on leaves active ones on", {6}, {4, 5, 6, 7}, only({4, 5, 6, 7})},
        {"off from an active step", {4, 6}, {4, 5, 6, 7}, only({})},
        {"off leaves inactive ones off", {4, 5, 7}, {4, 5, 6, 7}, only({})},
        {"back over a painted step", {}, {4, 5, 4}, only({4, 5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->ClearPattern(SelectedPattern(0, 0));
        session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 1);
        grid->updateStates();
        for (int step : c.activeBefore) tap(step);
        const int finger = host->touchDown(at(c.path[0]));
        for (std::size_t i = 1; i < c.path.size(); ++i) host->move(finger, at(c.path[i]));
        host->up(finger);
        EXPECT_EQ(engineSteps(), c.after);
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ(grid->isStepActive(s), c.after[static_cast<std::size_t>(s)]) << s;
        EXPECT_EQ(grid->totalTouchCount(), 0);
    }
}

TEST_F(StepGrid, TwoFingersOnOneStepToggleItOnceUntilEveryFingerHasLifted)
{
    const int first = host->touchDown(at(9));
    const int second = host->touchDown(at(9));
    EXPECT_EQ(engineSteps(), only({9}));
    EXPECT_EQ(grid->totalTouchCount(), 2);
    host->up(first);
    // One finger still down: the step stays toggled once even when that finger lands again.
    const int third = host->touchDown(at(9));
    EXPECT_EQ(engineSteps(), only({9}));
    host->up(second);
    // A cancelled touch must release the step just as a lifted one does; otherwise the tap on 9
    // below would not turn it off.
    host->cancel(third);
    EXPECT_EQ(grid->totalTouchCount(), 0);
    EXPECT_FALSE(grid->hasTouchBegan());
    tap(9);
    EXPECT_EQ(engineSteps(), only({}));
}

TEST_F(StepGrid, BeatLabelsNameTheFocusBarAndNoStepRunsWhileStopped)
{
    session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 4);
    session->SetStepEditFocusBar(2); // the grid refreshes itself on the bar change
    // Labels count bars from 1, so focus bar 2 reads 3. The first beat shows the bar alone and the
    // others add the beat number.
    const std::vector<std::string> want = {"3", "3.2", "3.3", "3.4"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(grid->beatLabel(i)->text(), want[static_cast<std::size_t>(i)]);
    tap(0);
    // Gives the grid's timer time to run, so that a step lit by mistake would show.
    host->advance(0.1);
    ASSERT_EQ(session->GetCurrentStep(), -1);
    for (int s = 0; s < 16; ++s) EXPECT_FALSE(grid->padButtonForIndex(s)->isHighlighted()) << s;
    grid->deactivateView();
    EXPECT_FALSE(grid->timerRunning());
}

TEST_F(StepGrid, TheRunningLightMarksThePlayedStepOnlyWhileTheFocusBarPlays)
{
    session->GetProjectData().SetPatternLength(SelectedPattern(0, 0), 2);
    OfflineRenderer renderer(session->m_audioControl);
    std::vector<tStereo16bit> out(441);
    session->StartPlaying();
    struct Case
    {
        int focusBar;
        bool lit;
    };
    // Rendered in 10 ms slices: the first bar (2 s at 120 bpm) plays while the cases run.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.focusBar);
        session->SetStepEditFocusBar(c.focusBar);
        // 441 frames are 10 ms at 44.1 kHz, so 30 slices make 0.3 s a case and 0.9 s for all
        // three, inside the first bar. Rendering moves the play position and advancing the host
        // runs the grid's timer, so the two have to go forward together.
        for (int i = 0; i < 30; ++i) {
            renderer.renderCycle(out.data(), 441);
            host->advance(0.01);
        }
        const int step = session->GetCurrentStep();
        EXPECT_EQ(step >= 0, c.lit);
        int highlighted = 0;
        for (int s = 0; s < 16; ++s) {
            EXPECT_EQ(grid->padButtonForIndex(s)->isHighlighted(), s == step) << s;
            highlighted += grid->padButtonForIndex(s)->isHighlighted() ? 1 : 0;
        }
        EXPECT_EQ(highlighted, c.lit ? 1 : 0);
    }
    session->StopPlaying();
}

TEST_F(StepGrid, ColourAndMuteRedrawOnlyWhenTheyChange)
{
    EXPECT_FALSE(grid->setColorIndex(4));
    const int draws = grid->padButtonForIndex(0)->drawCount();
    EXPECT_TRUE(grid->setColorIndex(9));
    EXPECT_GT(grid->padButtonForIndex(0)->drawCount(), draws);
    EXPECT_EQ(grid->padButtonForIndex(15)->colorIndex(), 9);
    grid->setMute(true);
    EXPECT_TRUE(grid->isMuted());
    // Read after the first setMute, so that its own redraw is left out and just the repeated call
    // is measured.
    const int afterMute = grid->padButtonForIndex(0)->drawCount();
    grid->setMute(true);
    EXPECT_EQ(grid->padButtonForIndex(0)->drawCount(), afterMute);
}

TEST_F(StepGrid, FixturePagesShowActiveStepsOnTheTabletAndAPhone)
{
    for (const char* profile : {"ipad", "iphone6plus"}) {
        SCOPED_TRACE(profile);
        // SetUp has already started on ipad, so each round stops the running setup first, and
        // TearDown stops the last one.
        stop();
        start(profile);
        for (int step : {0, 4, 5, 10, 15}) tap(step);
        host->runUntilIdle();
        const auto shot = host->render();
        ASSERT_TRUE(shot);
        // Step 4 was tapped and step 1 was not. The check asks for a difference in summed
        // brightness, in either direction.
        const ui::Color on = shot->colorAt(at(4)), off = shot->colorAt(at(1));
        EXPECT_NE(on.red + on.green + on.blue, off.red + off.green + off.blue);
        EXPECT_TRUE(host->renderPNG(uiprobe::fixturePath(std::string("pads-step-grid-") + profile + ".png")));
        EXPECT_TRUE(ui::Image::missingNames().empty());
    }
}
