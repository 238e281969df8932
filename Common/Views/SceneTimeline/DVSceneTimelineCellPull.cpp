// A scene cell's pull: up to delete the scene, down to duplicate it in place; a quick flick up deletes
// as well.
#include "Common/Views/SceneTimeline/DVSceneTimelineCell.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSpringDuration = 0.4;
// Seconds between Began and Ended; a shorter pull is judged as a flick.
constexpr double kFlickTime = 0.15;

} // namespace

// ---- the pull ----

void DVSceneTimelineCell::setInsets(double top)
{
    // The content keeps its height and slides: what the top gives, the bottom takes.
    contentViewTopConstraint.setConstant(top);
    // Top and bottom add up to cellPaddingTop + 6 at any pull. With a padding of 4, rest is 4 and
    // 6, and a top of 30 gives a bottom of -20.
    contentViewBottomConstraint.setConstant(kCellPaddingBottom - top + cellPaddingTop());
}

// Lays out at once so the content stays under the finger. The animated paths call setInsets alone
// and leave the layout to the animation block, which would have nothing to animate if it were done
// here.
void DVSceneTimelineCell::setTopInset(double top)
{
    setInsets(top);
    setNeedsLayout();
    layoutIfNeeded();
}

bool DVSceneTimelineCell::duplicateShouldEngage(double top) const
{
    // panChanged holds the top inset to H - 6, so this is true only at the end of the travel: with
    // H = 90, at 84.
    return top >= thickness() - 6;
}

// Decides both the "let go" hint during the pull and the deletion at its end. Only a pull that
// began upwards can pass, and the delegate must allow it.
bool DVSceneTimelineCell::deleteShouldEngage(double top)
{
    if (m_panMode != kPanDelete || !delegate() || !delegate()->canDelete()) return false;
    // The end time is set only by panEnded, so while the finger is down the flick test is skipped
    // and the inset alone decides.
    if (m_panStartTime && m_panEndTime && *m_panEndTime - *m_panStartTime < kFlickTime) {
        const double distance =
            std::abs(m_panRecognizer->translationInView(brickView.get()).y - m_panStartPoint.y);
        const double v = m_panRecognizer->velocityInView(brickView.get()).y;
        // Up is negative. At -600 points per second the finger must have travelled more than 40
        // points, at -1000 more than 20. The travel is the finger's own, not the inset, and
        // carries no direction, which is why the velocity is tested as well.
        if (v < -400 && distance > (v < -900 ? 20 : 40)) {
            letGoToDeleteView->setHidden(false);
            return true;
        }
    }
    // With H = 90 the content must be at -75 or higher up.
    return top <= -(thickness() - 15);
}

void DVSceneTimelineCell::panRecognizerChanged(ui::GestureRecognizer& recognizer)
{
    if (delegate() && delegate()->isScrolling()) {
        recognizer.setEnabled(false); // cancels it; the cancelled event follows
        return;
    }
    // The translation at Began is taken off, so the pull starts from zero however far the finger
    // had moved before it was recognised. Down is positive.
    const double dy = m_panRecognizer->translationInView(brickView.get()).y - m_panStartPoint.y;
    switch (recognizer.state()) {
    case ui::GestureState::Began:
        panBegan();
        break;
    case ui::GestureState::Changed:
        panChanged(dy);
        break;
    case ui::GestureState::Ended:
        panEnded();
        break;
    case ui::GestureState::Cancelled:
    case ui::GestureState::Failed:
        panCancelled();
        break;
    default:
        break;
    }
}

// Notes where the finger and the content start, and clears what the last pull left. The cursor
// stands still during the pull; each way out starts it again except the one that deletes the
// scene.
void DVSceneTimelineCell::panBegan()
{
    m_panStartPoint = m_panRecognizer->translationInView(brickView.get());
    m_startingTopLayoutConstraintConstant = topInset();
    stopUpdatingPlayhead();
    m_panMode = kPanUndecided;
    pullToDeleteView->setHidden(true);
    letGoToDeleteView->setHidden(true);
    m_isMoving = true;
    m_panStartTime = foundation::RunLoop::main().now();
    m_panEndTime.reset();
}

// Turns the finger's travel into a top inset. S is the inset at the start, P the inset at rest, H
// the thickness. The result is always counted from S, not from the last event, so the damping does
// not build up from one event to the next.
void DVSceneTimelineCell::panChanged(double dy)
{
    const double S = m_startingTopLayoutConstraintConstant;
    const double P = cellPaddingTop();
    const double H = thickness();
    // The first change fixes the mode until the next Began, so turning back never switches from
    // deleting to duplicating. No vertical travel counts as down.
    if (m_panMode == kPanUndecided) {
        if (dy >= 0) {
            m_panMode = kPanDuplicate;
            pullToDeleteView->setHidden(true);
            removeDuplicateSnapshot();
            // The picture is taken before the content moves, and replaces any left from an earlier
            // pull. It starts invisible at 0.7 size and grows in with the pull.
            m_duplicateSnapshot = customSnapshot(false, false);
            m_duplicateSnapshot->setAlpha(0);
            m_duplicateSnapshot->setTransform(ui::AffineTransform::scaling(0.7, 0.7));
            contentView().insertSubview(m_duplicateSnapshot, *pullToDeleteView, ui::Order::Above);
        } else {
            m_panMode = kPanDelete;
            pullToDeleteView->setHidden(false);
            duplicateIcon->setHidden(true);
        }
    }
    brickView->setBackgroundColor(ui::Color::clear());
    m_isMoving = true;

    // At the list's limits the pull is stiff: the last scene cannot go, a full song takes no copy.
    if (delegate() && ((m_panMode == kPanDelete && delegate()->isLastScene()) ||
                       (m_panMode == kPanDuplicate && delegate()->isMaxScenes()))) {
        // With S = 4, a travel of 100 becomes 8. A travel of 300 becomes 24, which would pass an
        // inset of 20, so only a quarter of the excess counts: 16 + 8 * 0.25 = 18. A downward pull
        // is damped again below.
        dy *= 0.08;
        if (dy + S > 20) {
            const double a = static_cast<float>(20 - S);
            dy = a + (dy - a) * 0.25;
        }
    }
    double m = S + dy;
    double top = m;
    if (dy < 0) {
        // A duplicate pull taken back above its start gives only slightly: with S = P = 4, a
        // travel of -50 becomes -30 here and the top 4 - 2.4 = 1.6. A delete pull follows the
        // finger one to one.
        if (m_panMode == kPanDuplicate && m < P) {
            dy *= 0.6;
            m = std::min(S + dy, P);
        }
        if (m_panMode == kPanDuplicate && m < P) {
            top = std::min(S + dy * 0.08, P);
        } else {
            top = m;
            if (m_panMode == kPanDelete) letGoToDeleteView->setHidden(!deleteShouldEngage(m));
        }
    } else if (m_panMode == kPanDelete) {
        // A delete pull turned downwards is nearly stuck: with S = 4, a travel of 100 gives 6.4
        // and a top of 10.4. Past an inset of 20 only an eighth of the rest counts.
        double d = dy * 0.064;
        if (d + S > 20) {
            const double a = static_cast<float>(20 - S);
            d = a + (d - a) * 0.125;
        }
        top = std::max(S + d, P);
    } else {
        dy *= 0.6;
        // With S = 4 and H = 90, a travel of 100 gives a top of 64; the cap of 84 takes about 134.
        top = std::min(std::max(S + dy, P), H - 6);
        if (m_duplicateSnapshot) {
            // The picture's progress, complete at H - 7, one point before the cap. With S = 4 and
            // H = 90, a top of 43.5 gives alpha 0.5 and scale 0.85.
            const float a = static_cast<float>((top - S) / (H - (S + 7)));
            const double scale = std::min(1.0, static_cast<double>(static_cast<float>(0.7 + 0.3 * a)));
            m_duplicateSnapshot->setAlpha(a);
            m_duplicateSnapshot->setTransform(ui::AffineTransform::scaling(scale, scale));
        }
        // The icon changes only on crossing the threshold. showDuplicateIcon ignores a call during
        // its own animation; the next change event then asks again, as the test reads the icon's
        // real state.
        if (duplicateIcon->isHidden() && duplicateShouldEngage(top))
            showDuplicateIcon(true, true);
        else if (!duplicateIcon->isHidden() && !duplicateShouldEngage(top))
            showDuplicateIcon(false, true);
    }
    setTopInset(top);
}

void DVSceneTimelineCell::panEnded()
{
    // Must come before deleteShouldEngage, which needs the end time to see a flick.
    m_panEndTime = foundation::RunLoop::main().now();
    const double P = cellPaddingTop();
    // Only a pull that began at rest may delete or duplicate. After a deletion has begun the inset
    // is P - H, so another pull on the outgoing cell just springs back. A cell springing back
    // already has its inset at P and can be pulled again at once.
    if (m_startingTopLayoutConstraintConstant == P) {
        if (deleteShouldEngage(topInset())) {
            setConstraintsToRemove(true, true);
            stopUpdatingPlayhead();
        } else if (m_panMode == kPanDuplicate && duplicateShouldEngage(topInset())) {
            // Raises the cell over its neighbours, so that the picture can slide out across them;
            // the end of the slide lowers it again.
            layer().zPosition = 2;
            layerChanged();
            if (delegate() && delegate()->duplicateCellSceneID(m_cellSceneID)) {
                showDuplicateIcon(false, false);
                // Taken out of the member so that a new pull, which clears the member, does not
                // remove the picture in mid-slide. The completion holds it until then.
                ui::Ref<ui::View> picture = m_duplicateSnapshot;
                m_duplicateSnapshot.reset();
                std::weak_ptr<ui::View> weak = weak_from_this();
                ui::animate(
                    0.3,
                    [&] {
                        ui::Point c = picture->center();
                        // The cell is turned, so its frame's height is its length along the strip.
                        // With a length of 200 and a picture at x = 5, it moves by 195 and its
                        // left edge lands at 200, where the cell ends.
                        c.x += frame().height() - picture->frame().x();
                        picture->setCenter(c);
                    },
                    [picture, weak](bool) {
                        picture->removeFromSuperview();
                        if (auto self = weak.lock()) {
                            self->layer().zPosition = 0;
                            self->layerChanged();
                        }
                    });
                resetConstraintConstantsToZero(true);
                startUpdatingPlayhead();
                return;
            }
            resetConstraintConstantsToZero(true);
            startUpdatingPlayhead();
        } else {
            resetConstraintConstantsToZero(true);
            startUpdatingPlayhead();
        }
    } else {
        resetConstraintConstantsToZero(true);
        startUpdatingPlayhead();
    }
    // Reached when no copy was made, including when the delegate refused: the picture fades out
    // where it is.
    if (m_duplicateSnapshot) {
        showDuplicateIcon(false, false);
        ui::Ref<ui::View> picture = m_duplicateSnapshot;
        m_duplicateSnapshot.reset();
        ui::animate(
            0.2, [&] { picture->setAlpha(0); }, [picture](bool) { picture->removeFromSuperview(); });
    }
}

void DVSceneTimelineCell::panCancelled()
{
    foundation::logString("StateCanceled");
    // Without both times deleteShouldEngage cannot take a later test for a flick.
    m_panStartTime.reset();
    m_panEndTime.reset();
    resetConstraintConstantsToZero(true);
    m_panRecognizer->setEnabled(true);
    showDuplicateIcon(false, false);
    removeDuplicateSnapshot();
    startUpdatingPlayhead();
}

void DVSceneTimelineCell::removeDuplicateSnapshot()
{
    if (m_duplicateSnapshot) m_duplicateSnapshot->removeFromSuperview();
    m_duplicateSnapshot.reset();
}

// Slides the content out at the top and, if asked, has the delegate delete the scene shortly
// after, while the slide is still running.
bool DVSceneTimelineCell::setConstraintsToRemove(bool, bool notifyDelegateDidOpen)
{
    if (notifyDelegateDidOpen) {
        // The scene is taken now: a reload during the delay may bind this cell to another scene.
        const int sceneID = m_cellSceneID;
        auto& loop = foundation::RunLoop::main();
        // A cell has at most one deletion waiting; a new one replaces it.
        loop.invalidateTimer(m_deleteTimer);
        std::weak_ptr<ui::View> weak = weak_from_this();
        m_deleteTimer = loop.performAfterDelay(0.1, [weak, sceneID] {
            if (auto self = weak.lock()) static_cast<DVSceneTimelineCell&>(*self).delayedDelete(sceneID);
        });
    }
    const double H = thickness();
    if (m_startingTopLayoutConstraintConstant == H && topInset() == H) {
        m_isMoving = false;
        return true;
    }
    // One whole thickness above rest: with P = 4 and H = 90 the top is -86.
    setInsets(cellPaddingTop() - H);
    std::weak_ptr<ui::View> weak = weak_from_this();
    updateConstraintsIfNeeded(true, [weak](bool) {
        if (auto self = weak.lock()) static_cast<DVSceneTimelineCell&>(*self).m_isMoving = false;
    });
    return true;
}

void DVSceneTimelineCell::delayedDelete(int sceneID)
{
    m_deleteTimer = foundation::kInvalidTimerId;
    // The delegate is looked up only now, since it may have gone during the delay.
    if (delegate()) delegate()->deleteCellSceneID(sceneID);
}

// Brings the insets back to their resting values, which are the paddings and not zero. The
// constants change at once and only the layout is animated, so topInset() reads as at rest from
// here on.
void DVSceneTimelineCell::resetConstraintConstantsToZero(bool animated)
{
    letGoToDeleteView->setHidden(true);
    const double P = cellPaddingTop();
    if (m_startingTopLayoutConstraintConstant == P && topInset() == P) {
        pullToDeleteView->setHidden(true);
        m_isMoving = false;
        return;
    }
    setInsets(P);
    std::weak_ptr<ui::View> weak = weak_from_this();
    // The inset is checked again at the end, because a new pull may have moved the content while
    // the spring was running.
    updateConstraintsIfNeeded(animated, [weak](bool) {
        auto self = std::static_pointer_cast<DVSceneTimelineCell>(weak.lock());
        if (!self) return;
        // At rest the pull view would peek out below the content.
        if (self->topInset() == self->cellPaddingTop()) self->pullToDeleteView->setHidden(true);
        self->m_isMoving = false;
    });
}

void DVSceneTimelineCell::updateConstraintsIfNeeded(bool animated, ui::Completion completion)
{
    // Without animation the duration is 0, so both cases share one path and one completion. The
    // insets must be set before the call, as the block only lays out.
    ui::AnimationOptions options = easeOut(animated ? kSpringDuration : 0);
    // Lets the finger catch the cell while it is still springing.
    options.allowUserInteraction = true;
    options.spring = ui::Spring{0.6, 0};
    ui::animate(
        options,
        [&] {
            setNeedsLayout();
            layoutIfNeeded();
        },
        std::move(completion));
}

void DVSceneTimelineCell::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    // Makes a cell already at rest take the short way out of the reset, with nothing to animate.
    m_startingTopLayoutConstraintConstant = cellPaddingTop();
    resetConstraintConstantsToZero(false);
}

// One animation runs at a time; calls during it are dropped, as are calls for the state the icon
// is already in.
void DVSceneTimelineCell::showDuplicateIcon(bool show, bool scale)
{
    if (m_duplicateIconIsAnimating) return;
    std::weak_ptr<ui::View> weak = weak_from_this();
    auto done = [weak](bool) {
        if (auto self = weak.lock())
            static_cast<DVSceneTimelineCell&>(*self).m_duplicateIconIsAnimating = false;
    };
    if (show) {
        if (!duplicateIcon->isHidden()) return;
        m_duplicateIconIsAnimating = true;
        duplicateIcon->setHidden(false);
        duplicateIcon->setAlpha(0);
        if (!scale) {
            ui::animate(
                easeOut(0.2), [&] { duplicateIcon->setAlpha(1); }, done);
            return;
        }
        // The fade has no completion: the spring below lasts longer, 0.3 against 0.2, and clears
        // the flag for both.
        ui::animate(easeOut(0.2), [&] { duplicateIcon->setAlpha(1); });
        duplicateIcon->setTransform(ui::AffineTransform::scaling(0.85, 0.85));
        ui::AnimationOptions spring = easeOut(0.3);
        spring.spring = ui::Spring{0.3, 0};
        ui::animate(
            spring, [&] { duplicateIcon->setTransform(ui::AffineTransform::identity()); }, done);
        return;
    }
    if (duplicateIcon->isHidden()) return;
    m_duplicateIconIsAnimating = true;
    duplicateIcon->setAlpha(1);
    if (scale) duplicateIcon->setTransform(ui::AffineTransform::identity());
    ui::Ref<ui::ImageView> icon = duplicateIcon;
    ui::animate(
        easeOut(0.1),
        [&] {
            icon->setAlpha(0);
            if (scale) icon->setTransform(ui::AffineTransform::scaling(0.85, 0.85));
        },
        [icon, done](bool finished) {
            // Hidden only after the fade, so isHidden() stays false while the icon is still going.
            icon->setHidden(true);
            done(finished);
        });
}
