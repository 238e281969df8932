// A scene cell on the strip, pulled by a finger: the pull up that deletes at −(H − 15) and not a point
// short, the quick flicks, the stiff pull down of a full song, the delete of the scene that was pulled even
// when a reload rebinds the cell, and a pull down that duplicates in place.
#include "Common/Views/SceneTimeline/DVSceneTimelineCell.h"

#include "tests/Common/Views/SceneTimeline/SceneStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ui;
using scenestrip::Strip;

namespace {

// A finger on a scene's brick. The pan begins once it moved past the slop; from then on `pullTo` places
// the finger `dy` points (down positive) from where the pan began.
class Pull
{
public:
    Pull(Strip& s, int sceneID) : m_s(s)
    {
        DVSceneTimelineCell& cell = *s.sceneCell(sceneID);
        m_start = s.host.center(*cell.brickView);
        m_finger = s.host.touchDown(m_start);
        s.host.advance(0.01);
    }
    // Begins the pan, moving 11 points up or down.
    void begin(bool up, double seconds = 0.2)
    {
        m_began = {m_start.x, m_start.y + (up ? -11 : 11)};
        m_s.host.move(m_finger, m_began);
        m_s.host.advance(seconds);
    }
    void pullTo(double dy, double seconds = 0.2)
    {
        m_s.host.move(m_finger, {m_began.x, m_began.y + dy});
        m_s.host.advance(seconds);
    }
    // One step of `dy` taking `seconds`, so the pan's speed is dy / seconds.
    void flickTo(double dy, double seconds)
    {
        m_s.host.advance(seconds);
        m_s.host.move(m_finger, {m_began.x, m_began.y + dy});
    }
    void release() { m_s.host.up(m_finger); }

private:
    Strip& m_s;
    Point m_start, m_began;
    int m_finger = 0;
};

} // namespace

TEST(DVSceneTimelineCell, PullUpDeletesOnlyPastTheFullStrip)
{
    struct Case
    {
        const char* name;
        double pastEngage; // points beyond the engage line (negative: short of it)
        bool deletes;
    } cases[] = {
        {"to -(H - 15)", 0, true},
        {"one point short", -1, false},
        {"well past", 20, true},
    };
    for (const char* profile : {"ipad", "iphone6"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(profile) + ": " + c.name);
            Strip s(profile);
            s.start({1, 2, 4});
            const int scene = s.session->GetSceneIDForPos(1);
            DVSceneTimelineCell& cell = *s.sceneCell(scene);
            const double H = cell.bounds().height();
            // The device's padding above the content: the tablet's 4 points, a phone's 5.
            const double P = std::string(profile) == "ipad" ? 4 : 5;
            EXPECT_EQ(cell.topInset(), P) << "at rest";
            Pull pull(s, scene);
            pull.begin(true);
            // The top inset is P + dy: the engage line is at dy = -(H - 15) - P.
            pull.pullTo(-(H - 15) - P - c.pastEngage);
            EXPECT_EQ(cell.panMode(), DVSceneTimelineCell::kPanDelete);
            EXPECT_FALSE(cell.pullToDeleteView->isHidden());
            EXPECT_EQ(cell.letGoToDeleteView->isHidden(), !c.deletes);
            EXPECT_NEAR(cell.topInset() + cell.bottomInset(), P + DVSceneTimelineCell::kCellPaddingBottom,
                        1e-9)
                << "the content keeps its height";
            pull.release();
            s.host.advance(0.2);
            s.host.flushAnimations();
            const std::vector<int> order = s.order();
            EXPECT_EQ(std::find(order.begin(), order.end(), scene) == order.end(), c.deletes);
            EXPECT_EQ(s.sceneCount(), c.deletes ? 2 : 3);
        }
    }
}

TEST(DVSceneTimelineCell, QuickFlickUpDeletes)
{
    struct Case
    {
        double velocity; // points per second, up negative
        double distance; // points past the pan's start
        bool deletes;
    } cases[] = {
        {-500, 41, true}, {-500, 40, false}, {-1000, 21, true}, {-1000, 20, false}, {-300, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.velocity) + " points/s over " + std::to_string(c.distance));
        Strip s;
        s.start({1, 2, 4});
        const int scene = s.session->GetSceneIDForPos(0);
        Pull pull(s, scene);
        pull.begin(true, 0);
        // One step at the flick's speed, then the lift: under 0.15 s in all.
        pull.flickTo(-c.distance, c.distance / -c.velocity);
        pull.release();
        s.host.advance(0.2);
        s.host.flushAnimations();
        EXPECT_EQ(s.sceneCount(), c.deletes ? 2 : 3);
    }
}

TEST(DVSceneTimelineCell, PullDownOnAFullSongNeverReachesTheDuplicateLine)
{
    Strip s;
    s.start(std::vector<int>(32, 1));
    const int scene = s.session->GetSceneIDForPos(0);
    DVSceneTimelineCell& cell = *s.sceneCell(scene);
    const double H = cell.bounds().height();
    Pull pull(s, scene);
    pull.begin(false);
    double deepest = 0;
    for (double dy = 10; dy <= 400; dy += 30) {
        pull.pullTo(dy, 0.02);
        deepest = std::max(deepest, cell.topInset());
    }
    EXPECT_EQ(cell.panMode(), DVSceneTimelineCell::kPanDuplicate);
    EXPECT_LT(deepest, H - 6);
    EXPECT_LT(deepest, 40) << "the content moves far less than the finger";
    pull.release();
    s.host.flushAnimations();
    EXPECT_EQ(s.sceneCount(), 32);
    EXPECT_EQ(cell.topInset(), cell.cellPaddingTop()) << "back at rest";
}

TEST(DVSceneTimelineCell, PullDownDuplicatesInPlace)
{
    Strip s;
    s.start({1, 2, 4});
    const int scene = s.session->GetSceneIDForPos(1);
    DVSceneTimelineCell& cell = *s.sceneCell(scene);
    const double H = cell.bounds().height();
    Pull pull(s, scene);
    pull.begin(false);
    pull.pullTo(20);
    ASSERT_NE(cell.duplicateSnapshot(), nullptr);
    EXPECT_LT(cell.duplicateSnapshot()->alpha(), 1);
    EXPECT_TRUE(cell.duplicateIcon->isHidden());
    // The duplicate line is the full strip, reached at 0.6 x the finger's travel.
    pull.pullTo((H - 6 - cell.cellPaddingTop()) / 0.6 + 2);
    EXPECT_EQ(cell.topInset(), H - 6);
    EXPECT_FALSE(cell.duplicateIcon->isHidden());
    pull.release();
    s.host.flushAnimations();
    EXPECT_EQ(s.sceneCount(), 4);
    EXPECT_EQ(s.session->GetBarLengthForSceneID(s.session->GetSceneIDForPos(2)), 2) << "the copy follows it";
    EXPECT_EQ(s.strip->tableView->numberOfRows(0), 6);
}

TEST(DVSceneTimelineCell, DeleteTakesTheSceneThatWasPulledEvenAfterAReload)
{
    Strip s;
    s.start({1, 2, 4, 8});
    const int pulled = s.session->GetSceneIDForPos(1);
    DVSceneTimelineCell* cell = s.sceneCell(pulled);
    const double H = cell->bounds().height();
    Pull pull(s, pulled);
    pull.begin(true);
    pull.pullTo(-H - 10);
    pull.release();
    // Within the 0.1 s before the delete, the song changes order and the strip reloads: the pulled cell's
    // row now shows another scene.
    ASSERT_TRUE(s.session->SwapScene(pulled, s.session->GetSceneIDForPos(3)));
    foundation::NotificationCenter::defaultCenter().post(sessionnote::kTimelineRebuild);
    s.host.advance(0.2);
    s.host.flushAnimations();
    const std::vector<int> order = s.order();
    EXPECT_EQ(order.size(), 3u);
    EXPECT_EQ(std::find(order.begin(), order.end(), pulled), order.end()) << "the pulled scene went";
}

TEST(DVSceneTimelineCell, SidewaysSwipeScrollsTheStripAndLeavesTheSceneAtRest)
{
    Strip s;
    s.start(std::vector<int>(12, 2));
    const int scene = s.session->GetSceneIDForPos(2);
    DVSceneTimelineCell& cell = *s.sceneCell(scene);
    const Point at = s.host.center(*cell.brickView);
    s.host.drag(at, {at.x - 300, at.y + 4}, 0.3, 12);
    s.host.flushAnimations();
    EXPECT_GT(s.strip->tableView->contentOffset().y, 100);
    EXPECT_EQ(cell.topInset(), cell.cellPaddingTop());
    EXPECT_FALSE(cell.isMoving());
    EXPECT_TRUE(cell.pullToDeleteView->isHidden());
    EXPECT_EQ(s.sceneCount(), 12);
}

TEST(DVSceneTimelineCell, ANewDuplicateInSongModeShowsTheLoopLookForAMoment)
{
    Strip s;
    s.start({1, 2, 4});
    s.session->SetPlayMode(SeqPlayModeSceneList);
    s.strip->updateAllSelectionStates();
    const int scene = s.session->GetSceneIDForPos(2);
    ASSERT_TRUE(s.strip->duplicateCellSceneID(scene));
    s.host.advance(0.05);
    DVSceneTimelineCell& copy = *s.cell(4);
    ASSERT_EQ(copy.cellSceneID(), s.session->GetSceneIDForPos(3));
    // Song mode draws every bar in its selected colours; over the copy a picture in the loop look stays
    // for 0.3 s, then fades.
    EXPECT_TRUE(copy.brickView->patternArray()[0].selected());
    ASSERT_NE(copy.tempDuplicateSnapshot(), nullptr);
    EXPECT_EQ(copy.tempDuplicateSnapshot()->alpha(), 1);
    EXPECT_TRUE(copy.tempDuplicateSnapshot()->isDescendantOf(copy));
    EXPECT_EQ(s.session->m_iDuplicatedScene, -1) << "the mark is consumed";
    s.host.advance(0.2);
    ASSERT_NE(copy.tempDuplicateSnapshot(), nullptr);
    EXPECT_EQ(copy.tempDuplicateSnapshot()->presentationAlpha(), 1);
    s.host.advance(0.3);
    EXPECT_EQ(copy.tempDuplicateSnapshot(), nullptr);
    // The scene it was copied from shows the song look at once.
    EXPECT_TRUE(s.sceneCell(scene)->brickView->patternArray()[0].selected());
    EXPECT_EQ(s.sceneCell(scene)->tempDuplicateSnapshot(), nullptr);
}

TEST(DVSceneTimelineCell, ACellThatOutlivesItsStripAsksNobody)
{
    Strip s;
    s.start({1, 2, 4});
    const int scene = s.session->GetSceneIDForPos(1);
    DVSceneTimelineCell& cell = *s.sceneCell(scene);
    const Ref<View> kept = cell.shared_from_this();
    Pull pull(s, scene);
    pull.begin(true);
    pull.pullTo(-cell.bounds().height() - 10);
    pull.release();
    // The strip goes before the delete's delay ends.
    s.strip->view().removeFromSuperview();
    s.strip.reset();
    s.host.advance(0.3);
    EXPECT_EQ(s.sceneCount(), 3);
    EXPECT_EQ(static_cast<DVSceneTimelineCell&>(*kept).delegate(), nullptr);
}
