// Walks through the program from its own start-up on the tablet and the 375-point phone, as a user goes:
// start and stop with Space and with Play; record pads into a cleared pattern; step-edit a bar; open help
// and new features from the menu and come back. Each step checks the session and what the top toolbar
// shows, and is drawn into a PNG to look at.
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/GeneralClasses/MixMusicTime.h"
#include "Common/AudioEngine/PatternClasses/GroupData.h"
#include "Common/AudioEngine/PatternClasses/PatternData.h"
#include "Common/AudioEngine/PatternClasses/ProjectData.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/ProjectIO/FileRW/ExporterDV2.h"
#include "Common/Services/FeatureDiscovery/DVFeature.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"
#include "Common/Views/MenuPages/DVMenuPagesState.h"
#include "Common/Views/MenuPages/DVNewFeatureCell.h"
#include "Common/Views/Performance/DVPatternEditMenuViewController.h"
#include "ipad/Screens/DVPerformanceLeftPanelViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/WebView.h"
#include "tests/Common/Main/Walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace programwalktest {

using dvtest::Program;
using dvtest::Walk;
using dvtest::WalkDevice;

namespace {

class ProgramWalk : public testing::TestWithParam<WalkDevice>
{};

// The pattern the sequencer plays and records for the selected group.
SelectedPattern selectedPattern(Walk& w)
{
    return w.p.session.m_selectedPattern;
}

std::vector<int> usedPads(Walk& w)
{
    std::vector<bool> flags;
    w.p.session.GetUsedNotesInPattern(selectedPattern(w), flags);
    std::vector<int> pads;
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i]) pads.push_back(static_cast<int>(i));
    return pads;
}

// The steps of the focus bar where the group's current pad has a note.
std::vector<int> stepsOfCurrentPad(Walk& w)
{
    std::vector<bool> flags;
    w.p.session.GetPadStepStatesForBar(0, flags);
    std::vector<int> steps;
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i]) steps.push_back(static_cast<int>(i));
    return steps;
}

// Opens pattern edit as the device offers it (the tablet's tool panel, the phone's bottom toolbar).
void openPatternEdit(Walk& w)
{
    if (w.tablet()) {
        DVRootViewController& root = w.p.padRoot();
        if (root.leftControlPanelView().currentView() != DVLeftToolViewPatternEdit)
            w.tap(root.leftControlPanelView().button(DVLeftToolViewPatternEdit));
        ASSERT_EQ(root.leftControlPanelView().currentView(), DVLeftToolViewPatternEdit);
    } else {
        RootViewController& root = w.p.phoneRoot();
        if (!root.mainViewController().isPatternEditOpen()) w.tap(root.bottomToolbar().view(), "Edit");
        ASSERT_TRUE(root.mainViewController().isPatternEditOpen());
    }
}

// The pattern-edit menu of the selected group.
ui::ViewController& patternMenuController(Walk& w)
{
    if (w.tablet()) return *w.p.padRoot().performanceView().leftPanel().patternEditView();
    MainView& main = w.p.phoneRoot().mainViewController();
    return *main.patternEditViews().at(static_cast<std::size_t>(w.p.session.GetSelectedGroup()));
}
ui::View& patternMenu(Walk& w)
{
    return patternMenuController(w).view();
}

// Pumps the main loop until the audio thread's clock has passed `beat`.
void waitForBeat(Walk& w, double beat)
{
    EXPECT_TRUE(dvtest::spinUntil([&] { return w.p.session.GetCurrentBeatCount() >= beat; },
                                  [&] { w.p.host.advance(0.005); }))
        << "the song never reached beat " << beat;
}

} // namespace

TEST_P(ProgramWalk, TransportRecordPadsAndStepEdit)
{
    Walk w("transport-record-step", GetParam());
    Program& p = w.p;
    w.expectTransport(false, false);
    w.shot("started");

    // Space, as the window hands it over.
    ASSERT_TRUE(p.key("Space"));
    w.expectTransport(true, false);
    w.shot("Space: playing");
    ASSERT_TRUE(p.key("Space"));
    w.expectTransport(false, false);
    w.shot("Space: stopped");

    // The toolbar's own Play.
    w.tap(w.play());
    w.expectTransport(true, false);
    w.shot("Play: playing");
    w.tap(w.play());
    w.expectTransport(false, false);

    // Group A's pattern cleared from pattern edit, quantised to sixteenths.
    w.tap("A");
    ASSERT_EQ(p.session.GetSelectedGroup(), 0);
    openPatternEdit(w);
    w.tap(patternMenu(w), "Clear");
    EXPECT_TRUE(p.session.IsPatternEmpty(selectedPattern(w)));
    if (!w.tablet()) w.tap(p.phoneRoot().bottomToolbar().view(), "Edit");
    p.session.SetQuantize(true);
    w.shot("pattern cleared");

    // Recording armed from the toolbar: a bar of count-in, then pad 0 on a beat and pad 5 on the next.
    // A tap's hold passes on the main loop's own clock, not the device's: its press and release may reach
    // the render side before one block has run, as a quick tap or a controller's short hit does.
    w.tap(w.rec());
    w.expectTransport(true, true);
    w.shot("recording: count-in");
    waitForBeat(w, 0);
    const int first = static_cast<int>(std::floor(p.session.GetCurrentBeatCount())) + 1;
    // Each hit is read from the clock just before and just after the tap: under load the tap may come
    // late, and the note lands where the tap was taken.
    std::vector<std::tuple<int, double, double>> hits;
    for (const int pad : {0, 5}) {
        waitForBeat(w, first + (pad == 0 ? 0 : 1));
        const double before = p.session.GetCurrentBeatCount();
        w.tapPad("Pad " + std::to_string(pad));
        hits.emplace_back(pad, before, p.session.GetCurrentBeatCount());
    }
    w.shot("recording pads");
    waitForBeat(w, std::get<2>(hits.back()) + 0.5);
    w.tap(w.play());
    w.expectTransport(false, false);
    EXPECT_EQ(usedPads(w), (std::vector<int>{0, 5})) << "the notes in the pattern are the pads hit";
    // Each note on the sixteenth it was hit at (a sixteenth of slack either side for the quantising).
    const int bars = p.session.GetPatternLength(selectedPattern(w));
    ASSERT_GT(bars, 0);
    for (const auto& [pad, before, after] : hits) {
        SCOPED_TRACE("pad " + std::to_string(pad));
        w.tapPad("Pad " + std::to_string(pad));
        std::vector<int> at;
        for (int bar = 0; bar < bars; ++bar) {
            p.session.SetStepEditFocusBar(bar);
            for (int step : stepsOfCurrentPad(w)) at.push_back(bar * 16 + step);
        }
        ASSERT_EQ(at.size(), 1u);
        bool inTime = false;
        for (auto k = static_cast<long>(std::floor(before * 4)) - 1;
             k <= static_cast<long>(std::ceil(after * 4)) + 1; ++k)
            inTime = inTime || k % (bars * 16) == at[0];
        EXPECT_TRUE(inTime) << "at sixteenth " << at[0] << ", hit between beats " << before << " and "
                            << after;
    }
    w.shot("recorded: pads 0 and 5");

    // Step mode: the pads become the focus bar's sixteenths for the current pad.
    w.tapPad("Pad 2");
    openPatternEdit(w);
    w.tap(patternMenu(w), "Step Mode");
    ASSERT_TRUE(DVPatternEditState::shared().stepMode());
    p.session.SetStepEditFocusBar(0);
    p.settle();
    const std::vector<int> before = stepsOfCurrentPad(w);
    for (int step : {0, 4, 8, 12, 14}) w.tapPad("Step " + std::to_string(step));
    std::vector<int> expected = before;
    for (int step : {0, 4, 8, 12, 14})
        if (std::find(expected.begin(), expected.end(), step) == expected.end()) expected.push_back(step);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stepsOfCurrentPad(w), expected);
    EXPECT_NE(std::find(usedPads(w).begin(), usedPads(w).end(), 2), usedPads(w).end());
    w.expectTransport(false, false);
    w.shot("step edit: pad 2 on 0 4 8 12 14");
    // The song plays the steps.
    w.tap(w.play());
    w.expectTransport(true, false);
    w.shot("step edit: playing");
    w.tap(w.play());
    w.expectTransport(false, false);
}

TEST_P(ProgramWalk, HelpAndNewFeatures)
{
    Walk w("help", GetParam());
    Program& p = w.p;
    const auto openMenu = [&] {
        if (w.tablet())
            w.tap(p.padRoot().leftControlPanelView().button(DVLeftControlPanelViewController::kMainMenu));
        else
            w.tap(p.phoneRoot().topToolbar().view(), "Menu");
    };
    const auto expectPerformance = [&] {
        if (w.tablet())
            EXPECT_EQ(p.padRoot().currentScreen(), DVScreenPerformance);
        else {
            EXPECT_EQ(p.phoneRoot().currentlyPresentedOverlayViewController(), nullptr);
            EXPECT_EQ(p.phoneRoot().currentScreen(), DVScreenPerformance);
        }
        w.expectTransport(false, false);
    };
    w.shot("started");

    openMenu();
    if (w.tablet()) ASSERT_EQ(p.padRoot().currentScreen(), DVScreenMenu);
    w.shot("menu");
    w.tap("MenuMainHelpText");
    w.shot("help");
    w.tap("Back");
    if (!w.tablet()) w.tap(p.phoneRoot().topToolbar().view(), "Menu");
    expectPerformance();
    w.shot("back from help");

    openMenu();
    w.tap("MenuMainFeaturesText");
    w.shot("new features");
    w.tap("Close");
    if (!w.tablet()) w.tap(p.phoneRoot().topToolbar().view(), "Menu");
    expectPerformance();
    w.shot("back from new features");
}

// The first visible view of the type in `root`'s tree, front to back; `accept` narrows the choice.
template <class T> T* firstShown(ui::View& root, const std::function<bool(T&)>& accept = {})
{
    if (root.isHidden()) return nullptr;
    if (auto* hit = dynamic_cast<T*>(&root); hit != nullptr && (!accept || accept(*hit))) return hit;
    const auto& subs = root.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (T* hit = firstShown<T>(**it, accept)) return hit;
    return nullptr;
}

// On the phone the root closes the menu over an open feature page (as a quick action or an opened project
// does): where the reader had scrolled to is kept for the next opening of that page (the shipped pages fit
// the screen, so the offset is set as a reader's finger would leave it).
TEST(ProgramWalkPhone, AFeaturePageClosedWithTheMenuKeepsWhereItWasRead)
{
    Walk w("feature-offset", dvtest::WalkDevice{"iphone4s", false});
    Program& p = w.p;
    ui::View& toolbar = p.phoneRoot().topToolbar().view();
    w.tap(toolbar, "Menu");
    w.tap("MenuMainFeaturesText");
    auto* cell = firstShown<DVNewFeatureCell>(p.host.window(),
                                              [](DVNewFeatureCell& c) { return c.featureInfo() != nullptr; });
    ASSERT_NE(cell, nullptr);
    const int id = cell->featureInfo()->ID();
    w.tap(*cell);
    p.host.advance(1);
    ui::WebView* page = firstShown<ui::WebView>(p.host.window());
    ASSERT_NE(page, nullptr);
    page->setContentOffset({0, 120});
    w.shot("page open");

    p.phoneRoot().closeMenu();
    p.host.flushAnimations();
    EXPECT_EQ(p.phoneRoot().currentlyPresentedOverlayViewController(), nullptr) << "the menu closed";
    const DVMenuPagesState& state = DVMenuPagesState::shared();
    EXPECT_EQ(state.lastNewFeatureID, id);
    EXPECT_EQ(state.lastNewFeatureScrollPosition, 120);
    EXPECT_FALSE(state.lastNewFeaturesDetailsOpen) << "the menu opens on the list next time";
}

// While the group plays no pattern Step Mode is disabled (a grid edits a pattern): its row takes no tap and
// changes nothing, and the pads stay in sight with no grid. Once a pattern is chosen, Step Mode shows the
// grid.
TEST_P(ProgramWalk, StepModeWithoutAPatternLeavesThePadsInSight)
{
    Walk w("step-no-pattern", GetParam());
    Program& p = w.p;
    const DVPatternEditState& modes = DVPatternEditState::shared();
    w.tap("A");
    openPatternEdit(w);
    w.tap(patternMenu(w), "No Pattern");
    ASSERT_EQ(selectedPattern(w).m_nPattern, -1);
    w.shot("no pattern");

    const std::size_t undoSteps = p.session.GetUndoCount();
    w.tap(patternMenu(w), "Step Mode");
    p.settle();
    EXPECT_EQ(p.session.GetUndoCount(), undoSteps) << "the disabled Step Mode changes nothing";
    auto* pads = dynamic_cast<DVPadsViewController*>(p.delegate->shell().groupPadsPage());
    ASSERT_NE(pads, nullptr);
    EXPECT_FALSE(modes.stepMode());
    EXPECT_FALSE(pads->stepMode());
    EXPECT_EQ(pads->padsStepViewController(), nullptr);
    EXPECT_NE(dvtest::findLabel(w.padsPage(), "Pad 0"), nullptr) << "the pads stay in sight";
    w.shot("Step Mode without a pattern");

    openPatternEdit(w);
    w.tap(patternMenu(w), "No Pattern");
    ASSERT_NE(selectedPattern(w).m_nPattern, -1);
    w.tap(patternMenu(w), "Step Mode");
    p.settle();
    EXPECT_TRUE(modes.stepMode());
    EXPECT_TRUE(pads->stepMode());
    ASSERT_NE(pads->padsStepViewController(), nullptr);
    EXPECT_NE(dvtest::findLabel(w.padsPage(), "Step 0"), nullptr) << "the grid in sight";
    EXPECT_EQ(dvtest::findLabel(w.padsPage(), "Pad 0"), nullptr);
    w.shot("Step Mode with a pattern");
}

// Step Mode chosen while a recording runs into the pattern it began for a group that played none: entering
// ends the recording first, and having captured nothing it takes that pattern back, so the group plays no
// pattern again and the pattern-edit menu ends step mode. Step mode stays off everywhere: the pads stay in
// sight with no grid, and no bar is added to a pattern that is not there.
TEST_P(ProgramWalk, StepModeChosenWhileARecordingCapturedNothingStaysOff)
{
    Walk w("step-while-recording", GetParam());
    Program& p = w.p;
    const DVPatternEditState& modes = DVPatternEditState::shared();
    w.tap("A");
    openPatternEdit(w);
    w.tap(patternMenu(w), "No Pattern");
    ASSERT_EQ(selectedPattern(w).m_nPattern, -1);
    const std::size_t undoSteps = p.session.GetUndoCount();
    w.tap(w.rec());
    w.expectTransport(true, true);
    ASSERT_NE(selectedPattern(w).m_nPattern, -1) << "the recording begins a pattern";
    if (!w.tablet()) openPatternEdit(w);
    w.shot("recording into a new pattern");

    w.tap(patternMenu(w), "Step Mode");
    p.settle();
    EXPECT_FALSE(p.session.IsRecording());
    EXPECT_EQ(selectedPattern(w).m_nPattern, -1) << "the recording took its pattern back";
    EXPECT_EQ(p.session.GetUndoCount(), undoSteps)
        << "last step: " << p.session.GetUndoText(p.session.GetUndoCount() - 1);
    EXPECT_FALSE(modes.stepMode());
    auto* pads = dynamic_cast<DVPadsViewController*>(p.delegate->shell().groupPadsPage());
    ASSERT_NE(pads, nullptr);
    EXPECT_FALSE(pads->stepMode());
    EXPECT_EQ(pads->padsStepViewController(), nullptr);
    EXPECT_NE(dvtest::findLabel(w.padsPage(), "Pad 0"), nullptr) << "the pads stay in sight";
    w.shot("Step Mode ended the recording");
}

// Step mode gives an empty pattern a bar; Undo takes that bar back while the grid stays. A step tapped then
// still needs a bar to live in: the note plays in the pattern and a save reads it back.
TEST_P(ProgramWalk, AStepTappedAfterUndoingTheStepBarKeepsItsNote)
{
    Walk w("step-after-undo", GetParam());
    Program& p = w.p;
    w.tap("A");
    openPatternEdit(w);
    w.tap(patternMenu(w), "Clear");
    ASSERT_TRUE(p.session.IsPatternEmpty(selectedPattern(w)));
    ASSERT_EQ(p.session.GetPatternLength(selectedPattern(w)), 0);
    w.tap(patternMenu(w), "Step Mode");
    ASSERT_TRUE(DVPatternEditState::shared().stepMode());
    ASSERT_EQ(p.session.GetPatternLength(selectedPattern(w)), 1) << "step mode gives the empty pattern a bar";
    openPatternEdit(w);
    w.tap(patternMenu(w), "Undo");
    p.settle();
    ASSERT_EQ(p.session.GetPatternLength(selectedPattern(w)), 0) << "the undo took the bar back";
    if (!w.tablet()) w.tap(p.phoneRoot().bottomToolbar().view(), "Edit");
    p.settle();
    ASSERT_TRUE(DVPatternEditState::shared().stepMode());
    w.tapPad("Step 1");
    w.shot("step 1 after the undo");

    EXPECT_EQ(p.session.GetPatternLength(selectedPattern(w)), 1);
    EXPECT_EQ(stepsOfCurrentPad(w), std::vector<int>{1});
    std::vector<PatternEvent> played;
    PatternData data;
    ASSERT_TRUE(p.session.GetProjectData().GetPattern(selectedPattern(w), data));
    EXPECT_TRUE(data.GetEventsInRange(0, engine::barsToMusicTime(1), played)) << "the song plays the step";

    const std::string saved = (std::filesystem::path(testing::TempDir()) / "step-after-undo.dvlprj").string();
    ASSERT_TRUE(p.session.SaveProjectV2(saved, eExportOptionDV2Autosave));
    ASSERT_TRUE(p.session.LoadProjectV2(saved, false));
    p.settle();
    EXPECT_EQ(p.session.GetPatternLength(selectedPattern(w)), 1);
    EXPECT_EQ(stepsOfCurrentPad(w), std::vector<int>{1}) << "the step is read back";
    std::filesystem::remove(saved);
}

// Group A played as keys, then the project's opening chosen in pattern edit's history: group A is pads again
// and its pattern is back, though the jump rebuilds the pages around the history itself.
TEST_P(ProgramWalk, JumpBackInTheHistory)
{
    Walk w("history", GetParam());
    Program& p = w.p;
    w.tap("A");
    p.session.SetGroupMode(0, eGroupDataModeKeys);
    p.settle();
    p.host.flushAnimations();
    ASSERT_EQ(p.session.GetGroupMode(0), eGroupDataModeKeys);
    openPatternEdit(w);
    if (!w.tablet()) {
        // The phone's menu runs below the screen: History is scrolled up to first.
        const ui::Point undo = p.host.center(dvtest::requireLabel(patternMenu(w), "Undo"));
        p.host.drag(undo, {undo.x, undo.y - 250}, 0.3);
        p.host.flushAnimations();
    }
    w.tap(patternMenu(w), "History");
    auto* menu = dynamic_cast<DVPatternEditMenuViewController*>(&patternMenuController(w));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->historyView(), nullptr);
    ui::TableView* table = menu->historyView()->tableView();
    ASSERT_NE(table, nullptr);
    table->scrollToRow({0, 0}, ui::ScrollPosition::Top, false);
    p.settle();
    ui::TableViewCell* row = table->cellForRow({0, 0});
    ASSERT_NE(row, nullptr);
    w.shot("history");
    p.host.tap(*row, true);
    p.host.flushAnimations();
    p.settle();
    EXPECT_EQ(p.session.GetCurrentUndoPos(), 0);
    EXPECT_EQ(p.session.GetGroupMode(0), eGroupDataModePads);
    w.shot("back at the opening");
}

INSTANTIATE_TEST_SUITE_P(Devices, ProgramWalk, dvtest::walkDevices(), dvtest::walkDeviceName);

} // namespace programwalktest
