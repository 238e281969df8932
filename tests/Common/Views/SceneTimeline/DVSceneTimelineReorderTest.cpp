// Reordering scenes by a long-press drag on the strip: the press that lifts, the auto-scroll's dead start,
// rates and caps near the strip's end and its bounds, the exchanges with one undo step, a finger that
// crosses several slots in one frame, and the settle that hides no other scene.
#include "Common/Views/SceneTimeline/DVSceneTimelineViewController.h"

#include "tests/Common/Views/SceneTimeline/SceneStrip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;
using scenestrip::Strip;

namespace {

constexpr double kFrame = 1.0 / 60;

// A finger held on a row of the strip; positions along the strip are table y values.
class Drag
{
public:
    Drag(Strip& s, int row, double alongFromCentre = 0) : m_s(s)
    {
        const Rect r = s.strip->tableView->rectForRow({0, row});
        m_across = r.center().x;
        m_y = r.center().y + alongFromCentre;
        m_finger = s.host.touchDown(s.windowPoint({m_across, m_y}));
    }
    void hold(double seconds) { m_s.host.advance(seconds); }
    void lift()
    {
        hold(DVSceneTimelineViewController::kLongPressDuration);
        ASSERT_TRUE(m_s.strip->isReordering());
        m_s.host.advance(DVSceneTimelineViewController::kDragAnimationDuration);
    }
    // Moves the finger to `y` along the strip (table coordinates at the current scroll position).
    void moveTo(double y)
    {
        m_y = y;
        m_s.host.move(m_finger, m_s.windowPoint({m_across, y}));
    }
    double y() const { return m_y; }
    void release() { m_s.host.up(m_finger); }
    void drop()
    {
        release();
        m_s.host.flushAnimations();
    }

private:
    Strip& m_s;
    int m_finger = 0;
    double m_across = 0, m_y = 0;
};

std::string undoText(const SessionMgr& session)
{
    return session.m_undoStack[static_cast<std::size_t>(session.m_undoPos)]->text;
}

} // namespace

TEST(DVSceneTimelineReorder, APressOfThreeTenthsLiftsTheScene)
{
    for (const double held : {0.29, 0.3}) {
        SCOPED_TRACE(held);
        Strip s;
        s.start({1, 2, 4});
        Drag drag(s, 2);
        drag.hold(held);
        const bool lifted = held >= DVSceneTimelineViewController::kLongPressDuration;
        EXPECT_EQ(s.strip->isReordering(), lifted);
        EXPECT_EQ(s.strip->snapshot() != nullptr, lifted);
        EXPECT_EQ(s.strip->isAutoScrolling(), lifted);
        if (lifted) {
            EXPECT_EQ(s.strip->movingSceneID(), s.session->GetSceneIDForPos(1));
            EXPECT_EQ(s.strip->cellIndexBeingMoved(), 2);
            EXPECT_TRUE(s.cell(2)->isHidden());
            EXPECT_TRUE(hasAnimation(*s.strip->snapshot(), "shadowOpacity"));
            s.host.advance(DVSceneTimelineViewController::kDragAnimationDuration);
            EXPECT_NEAR(s.strip->snapshot()->alpha(), 0.65, 1e-9);
        }
        drag.drop();
        EXPECT_FALSE(s.strip->isReordering());
        EXPECT_EQ(s.strip->snapshot(), nullptr);
        EXPECT_FALSE(s.cell(2)->isHidden());
        EXPECT_EQ(undoText(*s.session), "Blank project") << "no exchange, no undo point";
    }
    // The loop and add cells never lift.
    Strip s;
    s.start({1, 2});
    for (int row : {0, 3}) {
        Drag drag(s, row);
        drag.hold(0.5);
        EXPECT_FALSE(s.strip->isReordering());
        drag.drop();
    }
}

TEST(DVSceneTimelineReorder, AutoScrollNearTheEndStartsPastTenPointsAndIsCapped)
{
    struct Case
    {
        const char* profile;
        double intoZone; // how far the picture's trailing edge reaches into the last 20 visible points
        double rate;
    } cases[] = {
        {"ipad", 10, 3}, {"ipad", 40, 10}, {"iphone6", 10, 3}, {"iphone6", 40, 5}, {"ipad", -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + ", " + std::to_string(c.intoZone) + " points into the zone");
        Strip s(c.profile);
        s.start(std::vector<int>(30, 1));
        const double visible = s.strip->tableView->bounds().height();
        // A scene whose picture ends well before the zone.
        int row = 1;
        while (s.strip->tableView->rectForRow({0, row}).maxY() < visible - 120) ++row;
        Drag drag(s, row);
        drag.lift();
        const double half = s.strip->snapshot()->frame().height() / 2;
        EXPECT_NEAR(half * 2, s.strip->tableView->rectForRow({0, row}).height() * 1.075, 0.01);
        // Centre = finger (grabbed at the centre); the trailing edge is finger + half.
        const double target = visible - 20 + c.intoZone - half;
        drag.moveTo(target);
        EXPECT_NEAR(s.strip->autoScrollingRate(), c.rate, 1e-9);
        drag.drop();
    }
}

TEST(DVSceneTimelineReorder, AFingerNearItsStartNeverScrollsAndTheScrollStaysInTheContent)
{
    Strip s;
    s.start(std::vector<int>(30, 1));
    const double visible = s.strip->tableView->bounds().height();
    // The row that reaches past the visible end: its picture is in the zone from the start.
    int row = 1;
    while (s.strip->tableView->rectForRow({0, row}).maxY() < visible) ++row;
    Drag drag(s, row, -10);
    drag.lift();
    const double start = drag.y();
    drag.moveTo(start + 8);
    EXPECT_EQ(s.strip->autoScrollingRate(), 0);
    drag.moveTo(start + 6);
    drag.moveTo(start + 9.5);
    EXPECT_EQ(s.strip->autoScrollingRate(), 0) << "within 10 points of the start";
    drag.moveTo(start + 11);
    EXPECT_GT(s.strip->autoScrollingRate(), 0);
    s.host.advance(0.5);
    const double offset = s.strip->tableView->contentOffset().y;
    EXPECT_GT(offset, 0);
    // Held there, it scrolls to the end of the content and no further.
    s.host.advance(3);
    const double end = s.strip->tableView->contentSize().height - s.strip->tableView->frame().height();
    EXPECT_NEAR(s.strip->tableView->contentOffset().y, end, 1e-9);
    // Back toward the start: the leading edge in the first 20 visible points scrolls back, down to 0.
    const double top = s.strip->tableView->contentOffset().y;
    drag.moveTo(top + 5);
    EXPECT_LT(s.strip->autoScrollingRate(), 0);
    EXPECT_GE(s.strip->autoScrollingRate(), -10);
    s.host.advance(3);
    EXPECT_EQ(s.strip->tableView->contentOffset().y, 0);
    drag.drop();
    EXPECT_EQ(s.sceneCount(), 30);
}

TEST(DVSceneTimelineReorder, DraggingTheFirstScenePastTheSecondMakesOneUndoStep)
{
    Strip s;
    s.start({1, 2, 4});
    const std::vector<int> before = s.order();
    const std::size_t history = s.session->m_undoStack.size();
    Drag drag(s, 1);
    drag.lift();
    // Into the second scene's slot, as noted at the start.
    drag.moveTo(s.strip->tableView->rectForRow({0, 2}).center().y);
    s.host.advance(kFrame * 2);
    EXPECT_EQ(s.order(), (std::vector<int>{before[1], before[0], before[2]}));
    EXPECT_EQ(s.strip->cellIndexBeingMoved(), 2);
    EXPECT_EQ(s.session->m_undoStack.size(), history) << "no undo point while dragging";
    drag.drop();
    EXPECT_EQ(s.order(), (std::vector<int>{before[1], before[0], before[2]}));
    EXPECT_EQ(s.session->m_undoStack.size(), history + 1);
    EXPECT_EQ(undoText(*s.session), DVSceneTimelineViewController::kMovedSceneUndoText);
    EXPECT_EQ(s.sceneCell(before[0])->cellSceneID(), before[0]);
    EXPECT_EQ(s.cell(1)->cellSceneID(), before[1]);
    EXPECT_FALSE(s.cell(2)->isHidden());
}

TEST(DVSceneTimelineReorder, CrossingSeveralSlotsInOneFrameKeepsSongAndRowsTogether)
{
    Strip s;
    s.start({1, 1, 1, 1, 1});
    const std::vector<int> before = s.order();
    Drag drag(s, 1);
    drag.lift();
    drag.moveTo(s.strip->tableView->rectForRow({0, 4}).center().y);
    s.host.advance(kFrame * 2);
    const std::vector<int> want{before[1], before[2], before[3], before[0], before[4]};
    EXPECT_EQ(s.order(), want);
    // A finger past the last scene's slot (over the add cell) exchanges nothing.
    drag.moveTo(s.strip->tableView->rectForRow({0, 6}).center().y);
    s.host.advance(kFrame * 2);
    EXPECT_EQ(s.order(), want);
    drag.drop();
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ(s.cell(row)->cellSceneID(), want[static_cast<std::size_t>(row - 1)]);
    EXPECT_EQ(undoText(*s.session), DVSceneTimelineViewController::kMovedSceneUndoText);
}

TEST(DVSceneTimelineReorder, TheSettleHidesNoOtherScene)
{
    Strip s;
    s.start({1, 1, 1});
    ASSERT_EQ(s.order(), (std::vector<int>{0, 1, 2})) << "scene ids start at 0";
    Drag drag(s, 2);
    drag.lift();
    // While dragging, a reload keeps the dragged scene's cell hidden.
    s.strip->tableView->reloadData();
    EXPECT_TRUE(s.sceneCell(1)->isHidden());
    EXPECT_FALSE(s.sceneCell(0)->isHidden());
    drag.moveTo(s.strip->tableView->rectForRow({0, 1}).center().y);
    s.host.advance(kFrame * 2);
    ASSERT_EQ(s.order(), (std::vector<int>{1, 0, 2}));
    drag.release();
    // Mid-settle the strip is still reordering; a reload then shows scene 0.
    s.host.advance(0.1);
    ASSERT_TRUE(s.strip->isReordering());
    EXPECT_EQ(s.strip->movingSceneID(), -1);
    s.strip->tableView->reloadData();
    EXPECT_FALSE(s.sceneCell(0)->isHidden());
    s.host.flushAnimations();
    EXPECT_FALSE(s.strip->isReordering());
    for (int row = 1; row <= 3; ++row) {
        EXPECT_FALSE(s.cell(row)->isHidden());
        EXPECT_EQ(s.cell(row)->alpha(), 1);
    }
}
