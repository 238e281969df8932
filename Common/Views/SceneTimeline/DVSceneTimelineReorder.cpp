// The scene timeline's drag: a long press lifts a scene as a floating picture, the strip scrolls by itself
// while the picture is held near either end, the dragged scene changes places with every scene whose slot
// the finger enters, and letting go drops the picture into place. The whole drag is one undo step.
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/SceneTimeline/DVSceneTimelineViewController.h"
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>

namespace {

// Both the depth of the zone at each end and the divisor that scales the scroll speed inside it.
constexpr double kEdgeZone = 20;
// The finger must travel further than this from where it pressed before the strip scrolls, so
// lifting a scene that already lies near an end doesn't set it moving.
constexpr double kMoveThreshold = 10;
constexpr double kLiftedScale = 1.075;
constexpr double kLiftedAlpha = 0.65;
constexpr double kShadowOpacity = 0.3;

// The picture's turn back to upright inside the turned table, optionally lifted.
ui::AffineTransform pictureTransform(bool lifted)
{
    const ui::AffineTransform turn = ui::AffineTransform::rotation(M_PI / 2);
    return lifted ? turn.scaled(kLiftedScale, kLiftedScale) : turn;
}

void fadeShadow(ui::View& picture, double from, double to)
{
    ui::PropertyAnimation fade;
    fade.property = ui::AnimProperty::LayerShadowOpacity;
    fade.from = ui::animValue(from);
    fade.to = ui::animValue(to);
    fade.duration = 0.25;
    // Not removed at its end: the layer's own value is set to the end value as well.
    picture.layer().shadowOpacity = to;
    picture.layerChanged();
    ui::addAnimation(picture, "shadowOpacity", fade);
}

} // namespace

// While widths are stored, they decide the row and the table isn't asked. They keep the order they
// had when the drag began, so the slot borders stay put however the scenes change places. With a
// loop cell of 40 and widths 60 and 90, y 110 becomes 70, which is past 60 but below 150: row 2. A
// finger over the loop cell gives a negative y and so row 1; one past the last scene gives 0.
int DVSceneTimelineViewController::rowForTouchPoint(ui::Point point) const
{
    if (!m_dragSceneWidths.empty()) {
        const double y = point.y - loopButtonWidth();
        double sum = 0;
        for (std::size_t i = 0; i < m_dragSceneWidths.size(); ++i) {
            sum += m_dragSceneWidths[i];
            if (sum > y) return static_cast<int>(i) + 1;
        }
        return 0;
    }
    const std::optional<ui::IndexPath> path = tableView->indexPathForRowAtPoint(point);
    // 0 stands both for the loop cell and for a point on no row; callers treat either as not a
    // scene.
    return path ? path->row : 0;
}

void DVSceneTimelineViewController::storeSceneWidths()
{
    m_dragSceneWidths.clear();
    const int n = sceneCount();
    for (int pos = 0; pos < n; ++pos)
        m_dragSceneWidths.push_back(static_cast<float>(
            pointsForBar(g_sessionMgr->GetBarLengthForSceneID(g_sessionMgr->GetSceneIDForPos(pos)))));
}

void DVSceneTimelineViewController::longPressGestureRecognized(ui::GestureRecognizer& recognizer)
{
    const ui::Point location = recognizer.locationInView(tableView.get());
    // The row is checked only until a drag has begun. After that the finger may pass over the loop
    // or add cell without its events being dropped.
    if (!m_didBegin) {
        const int row = rowForTouchPoint(location);
        if (row == 0 || row == sceneCount() + 1) return;
    }
    switch (recognizer.state()) {
    case ui::GestureState::Began:
        beginDrag(location);
        break;
    case ui::GestureState::Changed:
        // m_didBegin stays true until the dropped picture has settled, but the display link is
        // gone as soon as endDrag runs. Testing both keeps late events from moving or ending the
        // drag a second time.
        if (m_didBegin && m_autoScrollingDisplayLink) moveDrag(location);
        break;
    case ui::GestureState::Ended:
    case ui::GestureState::Cancelled:
    case ui::GestureState::Failed:
        if (m_didBegin && m_autoScrollingDisplayLink) endDrag();
        break;
    default:
        break;
    }
}

void DVSceneTimelineViewController::beginDrag(ui::Point location)
{
    const int row = rowForTouchPoint(location);
    storeSceneWidths();
    m_previousLocation = location;
    m_initialLocation = location;
    m_didBegin = true;
    m_didReorder = false;
    m_movedDragEnough = false;
    m_sourceIndexPath = ui::IndexPath{0, row};
    // Row 0 is the loop cell, so row 3 is song position 2. The ID is kept because it stays the
    // same while the row changes, and cellForRow uses it to hide the dragged scene's cell.
    m_movingSceneID = g_sessionMgr->GetSceneIDForPos(row - 1);

    auto* cell = static_cast<DVSceneTimelineCell*>(tableView->cellForRow(*m_sourceIndexPath));
    if (cell) {
        m_snapshot = cell->customSnapshot();
        m_snapshot->setTransform(pictureTransform(false));
        m_snapshot->setCenter(cell->center());
        // The gap between finger and cell centre, added back on each move so that the picture
        // doesn't jump under the finger: a centre at 200 and a press at 185 keep 15 points between
        // them.
        m_deltaY = cell->center().y - location.y;
    } else {
        // With no cell to picture, an empty image view stands in, so the rest of the drag can use
        // m_snapshot without a test.
        m_snapshot = ui::make<ui::ImageView>();
        m_deltaY = 0;
    }
    m_snapshot->setAlpha(1);
    tableView->addSubview(m_snapshot);
    fadeShadow(*m_snapshot, 0, kShadowOpacity);
    if (cell) cell->setHidden(true);

    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::Ref<ui::ImageView> picture = m_snapshot;
    ui::animate(
        kDragAnimationDuration,
        [&] {
            ui::Point c = picture->center();
            c.y = location.y + m_deltaY;
            picture->setCenter(c);
            picture->setAlpha(kLiftedAlpha);
            picture->setTransform(pictureTransform(true));
        },
        [weak](bool) {
            auto self = std::static_pointer_cast<DVSceneTimelineViewController>(weak.lock());
            // The drag may have ended, or the scene changed rows, before the lift finishes, so the
            // row is looked up again here. A cell that endDrag has marked cleaningUp must stay
            // visible.
            if (!self || !self->m_sourceIndexPath) return;
            auto* lifted =
                static_cast<DVSceneTimelineCell*>(self->tableView->cellForRow(*self->m_sourceIndexPath));
            if (lifted) lifted->setHidden(!lifted->cleaningUp);
        });

    // Runs each frame, so the strip keeps scrolling under a finger that holds still and sends no
    // Changed events. The weak pointer lets a late frame find the controller gone.
    m_autoScrollingDisplayLink = ui::DisplayLink::create([weak](ui::DisplayLink&) {
        if (auto self = weak.lock()) static_cast<DVSceneTimelineViewController&>(*self).scrollTable();
    });
    m_autoScrollingDisplayLink->frameInterval = 1;
    m_autoScrollingDisplayLink->add(foundation::TimerMode::Default);
    g_sessionMgr->StopRecording(false);
}

// Sets the scroll rate only; scrollTable moves the strip and the picture on the next frame.
void DVSceneTimelineViewController::moveDrag(ui::Point location)
{
    const double y = location.y;
    const double centre = y + m_deltaY;
    const double v = centre - tableView->contentOffset().y;
    const double h = m_snapshot->frame().height();
    const double visible = tableView->bounds().height();
    const double d = y - m_previousLocation.y;
    m_previousLocation = location;
    // Stays set for the rest of the drag, even if the finger returns to where it began.
    if (std::abs(y - m_initialLocation.y) > kMoveThreshold) m_movedDragEnough = true;
    const double limit = m_metrics.autoScrollRateLimit;

    // How far the picture's far edge reaches into the end zone. With 600 points visible and a
    // picture 80 long centred at 550, the edge is at 590, 10 past 580, and the rate becomes 10 * 6
    // / 20 = 3 points a frame.
    const double intoEnd = v + h / 2 - (visible - kEdgeZone);
    const double leading = v - h / 2;
    if (d > 0 && intoEnd > 0 && m_movedDragEnough)
        m_autoScrollingRate = std::min(intoEnd * 6 / kEdgeZone, limit);
    else if (d < 0 && leading <= kEdgeZone && m_movedDragEnough)
        m_autoScrollingRate = std::max(-(kEdgeZone - leading) * 6 / kEdgeZone, -limit);
    else
        m_autoScrollingRate = 0;
}

void DVSceneTimelineViewController::scrollTable()
{
    const double y = m_longPressGesture->locationInView(tableView.get()).y;
    ui::Point offset = tableView->contentOffset();
    const double next = offset.y + m_autoScrollingRate;
    const double content = tableView->contentSize().height;
    const double length = tableView->frame().height();
    // Keeps the offset within the content: 900 points in a strip of 600 stop at 300. Content
    // shorter than the strip leaves the offset as it was, unless the step would go below 0.
    if (next < 0)
        offset.y = 0;
    else if (content >= length)
        offset.y = std::min(next, content - length);
    tableView->setContentOffset(offset);
    if (m_snapshot) {
        ui::Point c = m_snapshot->center();
        c.y = y + m_deltaY;
        m_snapshot->setCenter(c);
    }
    // Comes after the scroll, because the finger's place in the table shifts with the offset;
    // scrolling alone can therefore carry the scene into a new slot.
    updateMovingIndexPathForCurrentLocation();
}

void DVSceneTimelineViewController::updateMovingIndexPathForCurrentLocation()
{
    if (!m_sourceIndexPath) return;
    const int target = rowForTouchPoint(m_longPressGesture->locationInView(tableView.get()));
    const int source = m_sourceIndexPath->row;
    // Off the scenes there is no slot to take, so the dragged scene keeps the last one it had.
    if (target == source || target < 1 || target > sceneCount()) return;
    m_didReorder = true;
    // One exchange per slot crossed: the song then holds the dragged scene moved past the ones between,
    // which is what the table's one row move shows.
    tableView->beginUpdates();
    const int step = target > source ? 1 : -1;
    // Follows the exchanges that succeeded; the first refusal ends the walk and the table row
    // moves just that far. From row 2 to row 4, positions 1 and 2 change places, then 2 and 3, so
    // A B C D becomes A C D B.
    int reached = source;
    while (reached != target && sceneReorder(reached - 1, reached + step - 1)) reached += step;
    if (reached != source) tableView->moveRow(ui::IndexPath{0, source}, ui::IndexPath{0, reached});
    tableView->endUpdates();
    m_sourceIndexPath = ui::IndexPath{0, target};
}

// Takes song positions, which are rows less one. The IDs are looked up on each call because the
// exchange before has changed which scene holds a position.
bool DVSceneTimelineViewController::sceneReorder(int sourceIndex, int destIndex)
{
    const bool swapped = g_sessionMgr->SwapScene(g_sessionMgr->GetSceneIDForPos(sourceIndex),
                                                 g_sessionMgr->GetSceneIDForPos(destIndex));
    DVFeatureManager::instance().markFeatureStepComplete(dvfeature::kReorderScenes,
                                                         dvfeature::kReorderScenesLifted);
    DVFeatureManager::instance().markFeatureStepComplete(dvfeature::kReorderScenes,
                                                         dvfeature::kReorderScenesDropped);
    return swapped;
}

void DVSceneTimelineViewController::endSceneReorder()
{
    g_sessionMgr->SwapSceneFinished();
}

void DVSceneTimelineViewController::endDrag()
{
    // A lift with no change of place has nothing to close, so the session isn't told.
    if (m_didReorder) endSceneReorder();
    m_movingSceneID = -1;
    // Hands the row lookup back to the table; widths left here would keep answering for later
    // touches.
    m_dragSceneWidths.clear();

    auto* cell = static_cast<DVSceneTimelineCell*>(tableView->cellForRow(*m_sourceIndexPath));
    ui::Point target = m_snapshot->center();
    if (cell) {
        // Set before the cell is shown, so a lift animation that finishes after a quick release
        // doesn't hide it again. The cell stays at alpha 0 until the picture has landed on it.
        cell->cleaningUp = true;
        cell->setHidden(false);
        cell->setAlpha(0);
        target = cell->center();
    } else {
        const std::vector<ui::IndexPath> visible = tableView->indexPathsForVisibleRows();
        const bool before = !visible.empty() && *m_sourceIndexPath < visible.front();
        target.y = before ? 0 : view().bounds().width();
    }
    m_autoScrollingDisplayLink->invalidate();
    m_autoScrollingDisplayLink.reset();
    m_autoScrollingRate = 0;
    fadeShadow(*m_snapshot, kShadowOpacity, 0);

    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The cell itself, not its row: a reload during the settle may give the row another cell.
    std::weak_ptr<ui::View> settling = cell ? cell->weak_from_this() : std::weak_ptr<ui::View>();
    ui::Ref<ui::ImageView> picture = m_snapshot;
    ui::animate(
        kDragAnimationDuration,
        [&] {
            picture->setCenter(target);
            picture->setTransform(pictureTransform(false));
            picture->setAlpha(1);
        },
        [weak, settling, picture](bool) {
            picture->removeFromSuperview();
            if (auto settled = std::static_pointer_cast<DVSceneTimelineCell>(settling.lock())) {
                settled->cleaningUp = false;
                settled->setAlpha(1);
            }
            auto self = std::static_pointer_cast<DVSceneTimelineViewController>(weak.lock());
            if (!self) return;
            self->m_sourceIndexPath.reset();
            self->m_didBegin = false;
            // Another drag may have put its own picture here in the meantime; that one must stay.
            if (self->m_snapshot == picture) self->m_snapshot.reset();
        });
}
