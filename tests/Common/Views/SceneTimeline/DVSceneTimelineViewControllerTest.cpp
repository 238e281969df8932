// The scene strip against a live session: rows and the disabled add cell of a full song, widths by table
// and formula, a tap that selects or queues, the double tap in each play mode and while recording, a rebuild
// during a delete animation, the play cursor's place, and the fixture page of the strip.
#include "Common/Views/SceneTimeline/DVSceneTimelineViewController.h"

#include "Common/Utils/ToolTipManager/DVToolTipManager.h"
#include "platform/ui/Animation.h"
#include "tests/Common/Views/SceneTimeline/SceneStrip.h"
#include "tests/support/FixturePage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace ui;
using scenestrip::Strip;

namespace {

// Scenes of one length share a single pattern in `setSong`, so 32 equal scenes take up one pattern
// slot.
std::vector<int> repeated(int count, int bars)
{
    return std::vector<int>(static_cast<std::size_t>(count), bars);
}

} // namespace

TEST(DVSceneTimelineViewController, FullSongDisablesTheAddCellUntilASceneGoes)
{
    Strip s;
    // 32 scenes fill the song. The table adds a loop cell at row 0 and an add cell after the last
    // scene, hence 34 rows, with the add cell at row 33.
    s.start(repeated(32, 1));
    EXPECT_EQ(s.rows(), 34);
    EXPECT_TRUE(s.strip->isMaxScenes());
    // The controller is asked directly, as the table's data source, so the check doesn't depend on
    // row 33 being scrolled into view.
    auto last =
        std::static_pointer_cast<DVSceneTimelineCell>(s.strip->cellForRow(*s.strip->tableView, {0, 33}));
    EXPECT_EQ(last->cellType(), DVSceneTimelineCell::kAddButtonDisabled);
    EXPECT_FALSE(last->addButton->isEnabled());
    EXPECT_EQ(last->addButton->alpha(), 0.5);
    // A duplicate is refused and leaves the table as it is.
    EXPECT_FALSE(s.strip->duplicateCellSceneID(s.session->GetSceneIDForPos(3)));
    EXPECT_EQ(s.rows(), 34);

    ASSERT_TRUE(s.strip->deleteCellSceneID(s.session->GetSceneIDForPos(5)));
    // The delete is animated; the table is compared with the song only after the animation has
    // finished.
    s.host.flushAnimations();
    EXPECT_EQ(s.rows(), 33);
    // `rows()` asks the controller and this asks the table itself. Both must agree on 31 scenes
    // plus 2 once the delete is done.
    EXPECT_EQ(s.strip->tableView->numberOfRows(0), 33);
    last = std::static_pointer_cast<DVSceneTimelineCell>(s.strip->cellForRow(*s.strip->tableView, {0, 32}));
    EXPECT_EQ(last->cellType(), DVSceneTimelineCell::kAddButton);

    // Duplicating into the 32nd scene disables it again.
    ASSERT_TRUE(s.strip->duplicateCellSceneID(s.session->GetSceneIDForPos(0)));
    s.host.flushAnimations();
    EXPECT_EQ(s.strip->tableView->numberOfRows(0), 34);
    last = std::static_pointer_cast<DVSceneTimelineCell>(s.strip->cellForRow(*s.strip->tableView, {0, 33}));
    EXPECT_EQ(last->cellType(), DVSceneTimelineCell::kAddButtonDisabled);

    // One scene: nothing to delete.
    s.setSong({4});
    // Only the song was replaced, so these questions go to the controller and not to the table's
    // rows.
    EXPECT_FALSE(s.strip->canDelete());
    EXPECT_TRUE(s.strip->isLastScene());
}

TEST(DVSceneTimelineViewController, WidthsFollowTheTableAndTheFormula)
{
    struct Case
    {
        int bars;
        // Expected scene lengths in points along the strip, one column for each device profile.
        double pad, phone;
    } cases[] = {
        {1, 52, 56},   {2, 100, 108},  {3, 146, 159},  {4, 195, 211},    {5, 241, 262},
        {8, 384, 417}, {12, 572, 624}, {16, 762, 828}, {32, 1518, 1650},
    };
    for (const char* profile : {"ipad", "iphone6"}) {
        Strip s(profile);
        const bool phone = std::string(profile) != "ipad";
        // Each case becomes one scene, in table order, so case i sits at position i and row i + 1.
        // The nine different lengths need nine patterns; at four to a group, the ninth goes to
        // group 2, slot 0.
        std::vector<int> bars;
        for (const Case& c : cases) bars.push_back(c.bars);
        s.start(bars);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(profile) + ", " + std::to_string(cases[i].bars) + " bars");
            const double want = phone ? cases[i].phone : cases[i].pad;
            EXPECT_EQ(s.strip->pointsForBar(cases[i].bars), want);
            // The table scrolls along y while the strip shows it sideways, so a row's height is
            // the scene's width on screen.
            EXPECT_EQ(s.strip->heightForRow(*s.strip->tableView, {0, static_cast<int>(i) + 1}), want);
        }
        // The loop cell and the add cell have fixed sizes that don't depend on the song. With nine
        // scenes the add cell is row 10.
        EXPECT_EQ(s.strip->heightForRow(*s.strip->tableView, {0, 0}), phone ? 66 : 60);
        EXPECT_EQ(s.strip->heightForRow(*s.strip->tableView, {0, static_cast<int>(std::size(cases)) + 1}),
                  phone ? 67 : 64);
        // The loop cell's switch shows the device's artwork.
        EXPECT_EQ(s.cell(0)->loopButton->makeImageName("on.png"),
                  phone ? "iph_arranger_loop_on.png" : "arranger_loop_on.png");
        // On screen the rows run left to right: the second scene starts after the loop cell and the first.
        const Point second = s.windowPoint(s.strip->tableView->rectForRow({0, 2}).origin);
        // On the tablet the loop cell's 60 and the one-bar scene's 52 put the second scene at x =
        // 112; on the phone 66 + 56 gives 122. A table y has become a window x.
        EXPECT_NEAR(second.x, (phone ? 66 + 56 : 60 + 52), 0.5);
    }
}

TEST(DVSceneTimelineViewController, TapSelectsWhileStoppedAndQueuesWhilePlaying)
{
    Strip s;
    // Three scenes take rows 1 to 3, which leaves the loop cell at row 0 and the add cell at row
    // 4.
    s.start({1, 2, 4});
    const int second = s.session->GetSceneIDForPos(1), third = s.session->GetSceneIDForPos(2);
    s.host.tap(*s.sceneCell(second), true);
    s.host.advance(0.5);
    EXPECT_EQ(s.session->GetSelectedScene(), second);
    EXPECT_TRUE(s.sceneCell(second)->isSelectedScene());
    EXPECT_FALSE(s.sceneCell(s.session->GetSceneIDForPos(0))->isSelectedScene());

    // The same gesture now meets a running transport. `startPlaying` also renders four cycles, so
    // the session really is playing before the tap arrives.
    s.startPlaying();
    s.host.tap(*s.sceneCell(third), true);
    s.host.advance(0.5);
    EXPECT_EQ(s.session->GetSelectedScene(), second) << "playing: queued, not selected";
    // The queued scene is held apart from the selection: the session names it on deck, the
    // controller reports it, and its brick carries the pulse animation.
    EXPECT_EQ(s.session->m_iUserOnDeckScene, third);
    EXPECT_TRUE(s.strip->isOnDeckForSceneID(third));
    EXPECT_TRUE(hasAnimation(*s.sceneCell(third)->brickView, DVSceneTimelineBrickView::kOnDeckAnimationKey));

    // The loop and add cells select nothing.
    const int selected = s.session->GetSelectedScene();
    s.host.tap(*s.cell(0)->loopButton, true);
    s.host.advance(0.5);
    EXPECT_EQ(s.session->GetSelectedScene(), selected);
    // An empty result is the refusal to select; rows 0 and 4 are the two cells without a scene.
    EXPECT_FALSE(s.strip->willSelectRow(*s.strip->tableView, {0, 0}).has_value());
    EXPECT_FALSE(s.strip->willSelectRow(*s.strip->tableView, {0, 4}).has_value());
}

TEST(DVSceneTimelineViewController, DoubleTapSwitchesBetweenLoopingAndPlayingThrough)
{
    struct Case
    {
        const char* name;
        SeqPlayMode mode;
        bool recording;
        SeqPlayMode after;
    } cases[] = {
        {"looping", SeqPlayModeLoop, false, SeqPlayModeSceneList},
        {"playing through", SeqPlayModeSceneList, false, SeqPlayModeLoop},
        {"a scene queued while looping", SeqPlayModeQueued, false, SeqPlayModeSceneList},
        {"recording", SeqPlayModeLoop, true, SeqPlayModeLoop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Strip s;
        s.start({1, 2});
        s.startPlaying();
        s.session->SetPlayMode(c.mode);
        // The sequencer is given the mode as well as the session, so both start the case in the
        // same state.
        s.session->m_pSequencer->m_ePlayMode = c.mode;
        if (c.recording) {
            s.session->StartRecording();
            // A few rendered cycles let the engine run with recording requested before the state
            // is asserted.
            s.playCycles(4);
            ASSERT_TRUE(s.session->IsRecording());
        }
        // Read after recording has begun. The recording case is judged against this value, not
        // against its `after` column.
        const SeqPlayMode before = s.session->GetPlayMode();
        int loopChanged = 0;
        // The observer holds a reference to `loopChanged`, so it is removed below before that
        // counter goes out of scope.
        const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
            sessionnote::kTimelineLoopChanged, [&](const foundation::Notification&) { ++loopChanged; });
        // A real double tap on the selected scene (its taps queue nothing new).
        const Point at = s.host.center(*s.sceneCell(s.session->GetSelectedScene()));
        // Two presses of 0.05 s with 0.05 s after each, sent as touches so that the gesture
        // handling is tested along with the handler.
        for (int tap = 0; tap < 2; ++tap) {
            const int finger = s.host.touchDown(at);
            s.host.advance(0.05);
            s.host.up(finger);
            s.host.advance(0.05);
        }
        s.host.advance(0.5);
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
        EXPECT_EQ(s.session->GetPlayMode(), c.recording ? before : c.after);
        // A mode change must be announced at least once, and a refused double tap not at all; the
        // exact number of posts is left open.
        EXPECT_EQ(loopChanged > 0, !c.recording);
    }
    // A queued scene is cancelled only when it is the selected scene.
    Strip s;
    s.start({1, 2});
    s.startPlaying();
    const int first = s.session->GetSceneIDForPos(0), second = s.session->GetSceneIDForPos(1);
    // While playing, a user selection only queues the scene: `second` is on deck and `first`
    // remains selected.
    s.session->SetUserSelectedScene(SelectedScene(second));
    ASSERT_EQ(s.session->m_iUserOnDeckScene, second);
    // The handler is called directly with the selected scene, so the queue entry for the other
    // scene must survive.
    s.strip->cellDoubleTapped(first);
    EXPECT_EQ(s.session->m_iUserOnDeckScene, second);
}

TEST(DVSceneTimelineViewController, RebuildDuringADeleteAnimationReloadsOnceAfterIt)
{
    Strip s;
    s.start({1, 2, 4, 8});
    // Four scenes make 6 rows; the delete brings the table to 5 as soon as its animation starts.
    ASSERT_TRUE(s.strip->deleteCellSceneID(s.session->GetSceneIDForPos(1)));
    // The rest of the test depends on this: without a running animation the rebuild posts below
    // would have nothing to wait for.
    ASSERT_TRUE(s.strip->updateIsAnimating());
    // The song changes behind the strip's back; the rebuilds wait for the animation.
    SceneList& list = s.session->GetProjectData().GetSceneList();
    // The song is back to four scenes, so 6 rows are due, but the table has not been told. That
    // makes a reload visible as a change from 5 to 6.
    list.AddSceneAtEnd(SceneItem());
    for (int i = 0; i < 3; ++i)
        foundation::NotificationCenter::defaultCenter().post(sessionnote::kTimelineRebuild);
    EXPECT_EQ(s.strip->tableView->numberOfRows(0), 5) << "not reloaded during the animation";
    s.host.flushAnimations();
    // A little more time after the animation lets the postponed reload run.
    s.host.advance(0.05);
    EXPECT_FALSE(s.strip->updateIsAnimating());
    EXPECT_EQ(s.strip->tableView->numberOfRows(0), 6) << "reloaded after it";
}

TEST(DVSceneTimelineViewController, PlayCursorCrossesTheSceneOncePerPass)
{
    Strip s;
    // The first scene is 4 bars, which is 16 beats and 195 points on the tablet; both numbers
    // return in the expectations below.
    s.start({4, 2});
    const int scene = s.session->GetSceneIDForPos(0);
    EXPECT_EQ(s.strip->getTimelinePositionInPoints(scene), 0) << "stopped";
    s.startPlaying();
    s.playUntilSceneBeat(6);
    const double t = s.session->GetBeatPlaybackPosForSceneID(scene);
    // Rendering goes in steps of 64 frames, so playback stops slightly past beat 6. This bounds
    // the overshoot.
    ASSERT_LT(t, 6.05);
    // Position is linear in beats: beat 6 of 16 lies at 195 * 6 / 16 = 73.125 points.
    EXPECT_NEAR(s.strip->getTimelinePositionInPoints(scene), 195.0 * t / 16.0, 1e-3);
    // The tolerance covers the permitted overshoot: 0.05 beat is 195 * 0.05 / 16, or about 0.61
    // points.
    EXPECT_NEAR(s.strip->getTimelinePositionInPoints(scene), 195.0 * 6 / 16, 0.7);
    // The selected cell's cursor stands there on the next frame; the other scene shows none.
    s.host.advance(1.0 / 60);
    DVSceneTimelineCell& cell = *s.sceneCell(scene);
    EXPECT_TRUE(cell.isUpdatingPlayhead());
    EXPECT_FALSE(cell.timelineCursor->isHidden());
    EXPECT_NEAR(cell.timelineCursor->center().x, 195.0 * 6 / 16, 0.7);
    EXPECT_TRUE(s.sceneCell(s.session->GetSceneIDForPos(1))->timelineCursor->isHidden());
    s.session->StopPlaying();
    s.host.advance(1.0 / 30);
    EXPECT_TRUE(cell.timelineCursor->isHidden());
}

TEST(DVSceneTimelineViewController, FixturePage)
{
    for (const char* profile : {"ipad", "iphone6"}) {
        SCOPED_TRACE(profile);
        Strip s(profile);
        // This starts the session and the strip; the one-scene song is replaced below.
        s.start({1});
        // Groups A to D: pattern slot -> bars.
        ProjectData& song = s.session->GetProjectData();
        const int lengths[4][2] = {{1, 2}, {2, 4}, {4, 8}, {1, 1}};
        for (int g = 0; g < 4; ++g)
            for (int slot = 0; slot < 2; ++slot)
                song.SetPatternLength(SelectedPattern(g, slot), lengths[g][slot]);
        // One entry per group, holding the pattern slot or -1 for none. A scene lasts as long as
        // its longest pattern: {0, 1, 1, 0} plays lengths 1, 4, 8 and 1, so it is 8 bars.
        const std::array<std::int32_t, 4> scenes[] = {
            {0, -1, -1, 0}, // 1 bar
            {1, 0, -1, 0},  // 2 bars
            {0, 0, 0, -1},  // 4 bars: A four passes, B two, C one
            {0, 1, 1, 0},   // 8 bars, B muted below
            {1, 1, 0, 1},   // 4 bars
        };
        SceneList& list = song.GetSceneList();
        list = SceneList();
        for (const auto& patterns : scenes) {
            SceneItem scene;
            scene.m_aPatterns = patterns;
            list.AddSceneAtEnd(scene);
        }
        s.session->SetSelectedScene(SelectedScene(list.GetSceneIDForPos(1)), false);
        s.session->SetGroupMute(1, true);
        s.session->SetSelectedGroup(2);
        // The list was replaced directly in the project data, so the strip has to be told to
        // rebuild before it is drawn.
        foundation::NotificationCenter::defaultCenter().post(sessionnote::kTimelineRebuild);
        s.host.advance(0.1);

        std::vector<uiprobe::PageCell> cells;
        cells.push_back({"stopped: second scene selected, group B muted", s.host.render(s.strip->view())});

        // Playing through the song with the third scene queued: every scene bright, the queue pulsing.
        s.startPlaying();
        s.session->SetPlayMode(SeqPlayModeSceneList);
        s.session->SetUserSelectedScene(SelectedScene(list.GetSceneIDForPos(2)));
        // The selected scene is 2 bars, or 8 beats. Stopping at beat 3 keeps the picture inside
        // it, with the third scene still waiting.
        s.playUntilSceneBeat(3);
        // Host time advances the pulse animation while the song stays where rendering left it.
        s.host.advance(0.45);
        cells.push_back({"playing through, third scene queued, play cursor", s.host.render(s.strip->view())});
        s.session->StopPlaying();
        s.host.advance(0.1);

        // A pull up half-way on the fourth scene, and a pull down on the first.
        const struct
        {
            const char* label;
            int pos;
            // Vertical travel in points from the brick's centre; negative is up.
            double dy;
        } pulls[] = {{"pull up in progress on the first scene", 0, -45},
                     {"pull down in progress on the third", 2, 60}};
        for (const auto& p : pulls) {
            DVSceneTimelineCell& cell = *s.sceneCell(s.session->GetSceneIDForPos(p.pos));
            const Point at = s.host.center(*cell.brickView);
            const int finger = s.host.touchDown(at);
            s.host.advance(0.02);
            // The pull starts with a short move of 11 points in its own direction and a pause, and
            // only then goes to the full distance.
            s.host.move(finger, {at.x, at.y + (p.dy < 0 ? -11 : 11)});
            s.host.advance(0.2);
            s.host.move(finger, {at.x, at.y + p.dy});
            s.host.advance(0.4);
            cells.push_back({p.label, s.host.render(s.strip->view())});
            // The finger returns to its starting point before it lifts, so the release finds no
            // pull to act on and the song keeps its five scenes.
            s.host.move(finger, at);
            s.host.advance(0.2);
            s.host.up(finger);
            // Remaining animations finish here, so the next pull and its picture start from a
            // strip at rest.
            s.host.flushAnimations();
        }
        EXPECT_EQ(s.sceneCount(), 5) << "the pulls ended short of deleting or duplicating";
        // One page is written per profile, such as `scene-timeline-ipad.png`; an empty result
        // counts as a failure.
        EXPECT_FALSE(uiprobe::writeFixturePage(std::string("scene-timeline-") + profile + ".png",
                                               std::string("Scene timeline, ") + profile, cells, 1)
                         .empty());
    }
}

TEST(DVSceneTimelineViewController, LoopAndAddCellsChangeTheSong)
{
    Strip s;
    s.start({1, 2});
    std::vector<std::string> hints;
    // Hints are logged in order of arrival, with cancellations marked by a "cancel " prefix, so a
    // whole sequence can be compared at once. The observer refers to `hints` and is removed at the
    // end of the test.
    const auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        DVToolTipManager::kToolTipEventNotification, [&](const foundation::Notification& n) {
            const std::string* name = n.userInfo.getString(DVToolTipManager::kEventNameKey);
            const bool cancel = n.userInfo.find(DVToolTipManager::kEventCancelKey) != nullptr;
            hints.push_back((cancel ? "cancel " : "") + (name ? *name : std::string()));
        });

    // The loop switch: play through the song, then loop again; the switch follows the engine.
    DVSceneTimelineCell& loop = *s.cell(0);
    ASSERT_EQ(loop.cellType(), DVSceneTimelineCell::kLoopButton);
    s.host.tap(loop.loopButton->button());
    s.host.advance(0.1);
    EXPECT_EQ(s.session->GetPlayMode(), SeqPlayModeSceneList);
    EXPECT_EQ(loop.loopButton->state(), DVSceneTimelineLoopButton::kLoopOff);
    EXPECT_TRUE(s.strip->useSongMode());
    // The mode is changed on the session and not through the cell, so the switch can only learn of
    // it from the notification.
    s.session->SetLoopMode(true);
    s.host.advance(0.1);
    EXPECT_EQ(loop.loopButton->state(), DVSceneTimelineLoopButton::kLoopOn)
        << "follows DVTimelineLoopChanged";

    // The add cell appends a copy of the selected scene and offers its hint over the new scene.
    const int selected = s.session->GetSelectedScene();
    // With two scenes the add cell is row 3. Afterwards row 3 holds the new scene and the add cell
    // has moved to row 4.
    s.host.tap(*s.cell(3)->addButton);
    s.host.flushAnimations();
    EXPECT_EQ(s.sceneCount(), 3);
    EXPECT_EQ(s.strip->tableView->numberOfRows(0), 5);
    // The two scenes differ in length, 1 bar and 2, so matching the selected one shows which of
    // them was copied.
    EXPECT_EQ(s.session->GetBarLengthForSceneID(s.session->GetSceneIDForPos(2)),
              s.session->GetBarLengthForSceneID(selected));
    EXPECT_EQ(s.cell(3)->cellType(), DVSceneTimelineCell::kScene);
    EXPECT_EQ(s.cell(4)->cellType(), DVSceneTimelineCell::kAddButton);
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints.back(), DVSceneTimelineViewController::kHintSceneAdded);
    // A delete cancels both scene hints.
    ASSERT_TRUE(s.strip->deleteCellSceneID(s.session->GetSceneIDForPos(2)));
    s.host.flushAnimations();
    // The comparison is exact: one hint from the add, then the two cancellations in this order,
    // and nothing from the loop switch.
    EXPECT_EQ(hints, (std::vector<std::string>{
                         DVSceneTimelineViewController::kHintSceneAdded,
                         std::string("cancel ") + DVSceneTimelineViewController::kHintSceneAdded,
                         std::string("cancel ") + DVSceneTimelineViewController::kHintSceneDuplicate}));
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(DVSceneTimelineViewController, LinkIndicatorFollowsTheScreenAndTheAppAndRewindShowsTheStart)
{
    Strip s;
    // Twelve scenes of 195 points, 2340 in all, give the strip enough length to be scrolled by 900
    // further down.
    s.start(std::vector<int>(12, 4));
    auto& center = foundation::NotificationCenter::defaultCenter();
    // Whether the strip follows the link setting is read from the number of observers registered
    // for it, so no other observer may be present.
    const auto following = [&] { return center.observerCount(sessionnote::kAbletonLinkEnabledChanged); };
    EXPECT_EQ(following(), 1u) << "started when the strip appeared";
    center.post(DVSceneTimelineViewController::kAppWillGoBackground);
    EXPECT_EQ(following(), 0u);
    center.post(DVSceneTimelineViewController::kAppWillGoForeground);
    EXPECT_EQ(following(), 1u);
    // Leaving the screen must drop the registration too, just as going to the background does.
    s.strip->viewDidDisappear(false);
    EXPECT_EQ(following(), 0u);

    // The offset is along y, the table's own scrolling direction. The strip has already been told
    // that it disappeared, and it must still answer the rewind.
    s.strip->tableView->setContentOffset({0, 900});
    center.post(sessionnote::kRewindTimeline);
    s.host.flushAnimations();
    EXPECT_EQ(s.strip->tableView->contentOffset().y, 0);
}
