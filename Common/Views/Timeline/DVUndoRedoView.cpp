/*
 * Lets the user undo or redo by dragging across a strip: a redo panel rests beyond the left edge
 * and an undo panel beyond the right, and the finger's offset pulls one of them in. m_state runs
 * from idle through touched to a pending and then an armed side, and back if the finger returns.
 * Lifting the finger on an armed side calls the delegate, which also supplies lengths, images and
 * availability. Lifted and cancelled touches both pass through setInitialState, whose completion
 * resets the state and lets touches in again, so a new drag waits for the return animation.
 */
#include "Common/Views/Timeline/DVUndoRedoView.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kStatusWidth = 104;
constexpr double kStatusHeight = 36;
constexpr double kLabelHeight = 62;

ui::Ref<ui::Label> panelLabel(ui::Rect frame, ui::TextAlignment alignment)
{
    auto label = ui::make<ui::Label>(frame);
    label->setNumberOfLines(0);
    label->setTextAlignment(alignment);
    label->setFont(ui::Font::named("HelveticaNeue-Medium", 14));
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

} // namespace

DVUndoRedoView::DVUndoRedoView(ui::Rect frame) : ui::View(frame)
{
    prepareUndoRedoView();
}

DVUndoRedoView::~DVUndoRedoView()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

// Builds only the parts that do not exist yet, so it can run again after releaseUI. The panels get
// their frames later, in layoutPanels.
void DVUndoRedoView::prepareUndoRedoView()
{
    ui::View::setUserInteractionEnabled(true);
    setClipsToBounds(true);
    if (!m_leftZoneImageView) {
        m_leftZoneImageView = ui::make<ui::ImageView>();
        addSubview(m_leftZoneImageView);
    }
    if (!m_redoLabel) {
        m_redoLabel = panelLabel({12, 0, 122, kLabelHeight}, ui::TextAlignment::Right);
        m_leftZoneImageView->addSubview(m_redoLabel);
    }
    if (!m_rightZoneImageView) {
        m_rightZoneImageView = ui::make<ui::ImageView>();
        addSubview(m_rightZoneImageView);
    }
    if (!m_undoLabel) {
        m_undoLabel = panelLabel({46, 0, 122, kLabelHeight}, ui::TextAlignment::Left);
        m_rightZoneImageView->addSubview(m_undoLabel);
    }
    if (!m_statusImageView) {
        m_statusImageView = ui::make<ui::ImageView>();
        m_statusImageView->setAlpha(0);
        addSubview(m_statusImageView);
    }
    m_isNeedPerformTouches = true;
    // Removing first keeps a second run from registering the callback twice.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    foundation::NotificationCenter::defaultCenter().addObserver(
        sessionnote::kPatternHistoryPosDidChange,
        [this](const foundation::Notification&) { processPatternHistoryPosChange(); }, this);
}

// The zone lengths are read only here, when the delegate changes; setting the same one again does
// nothing, and null leaves lengths and frames as they were. layoutPanels needs the lengths, so it
// follows them.
void DVUndoRedoView::setDelegate(DVUndoRedoViewDelegate* delegate)
{
    if (delegate == m_delegate) return;
    m_delegate = delegate;
    if (m_delegate == nullptr) return;
    m_inactiveZoneLenght = m_delegate->inactiveZoneLenght();
    m_firstActionZoneLenght = m_delegate->firstActionZoneLenght();
    m_maxZoneLenght = m_delegate->maxZoneLenght();
    layoutPanels();
    setUndoRedoBackground();
}

// Parks the panels just outside the strip. With a width of 320 and a longest zone of 180, redo
// rests at x -180 and undo at x 320, and a drag moves its panel from there.
void DVUndoRedoView::layoutPanels()
{
    const double w = bounds().width();
    const double h = bounds().height();
    m_laidOutSize = bounds().size;
    const auto m = static_cast<double>(m_maxZoneLenght);
    // A drag in progress keeps its offset from the new resting places.
    const double redoOffset = m_leftZoneImageView->frame().x() - static_cast<double>(m_startLeftPosition);
    const double undoOffset = m_rightZoneImageView->frame().x() - static_cast<double>(m_startRightPosition);
    const bool dragging = m_state != kIdle;
    // The offsets above are measured from the old resting places, so these may change only after
    // them.
    m_startLeftPosition = -m_maxZoneLenght;
    m_startRightPosition = static_cast<std::int64_t>(w);
    m_leftZoneImageView->setFrame({-m + (dragging ? redoOffset : 0), 0, m, h});
    m_rightZoneImageView->setFrame({w + (dragging ? undoOffset : 0), 0, m, h});
    // A strip lower than the labels' 62 points keeps their texts centred in what it shows.
    for (const auto& label : {m_redoLabel, m_undoLabel}) {
        const ui::Rect f = label->frame();
        label->setFrame({f.x(), 0, f.width(), std::min(kLabelHeight, h)});
    }
    const float sx = std::floor(static_cast<float>(w - kStatusWidth) * 0.5f);
    const float sy = std::floor(static_cast<float>(h - kStatusHeight) * 0.5f) - 1;
    m_statusImageView->setFrame({sx, sy, kStatusWidth, kStatusHeight});
}

void DVUndoRedoView::layoutSubviews()
{
    // The host may size the strip after giving it its delegate (a panel built at the screen's width and
    // narrowed afterwards): the panels rest at the edges of the size it has now.
    if (m_delegate != nullptr && bounds().size != m_laidOutSize) layoutPanels();
}

void DVUndoRedoView::setPanelImage(const ui::Ref<ui::ImageView>& panel, ui::Ref<ui::Image> image)
{
    if (panel) panel->setImage(std::move(image));
}

void DVUndoRedoView::setUndoRedoBackground()
{
    if (m_delegate == nullptr) return;
    setPanelImage(m_leftZoneImageView,
                  m_delegate->isActiveRedo() ? m_delegate->redoImage() : m_delegate->redoDisableImage());
    setPanelImage(m_rightZoneImageView,
                  m_delegate->isActiveUndo() ? m_delegate->undoImage() : m_delegate->undoDisableImage());
}

// The undo text is the entry at the current position and the redo text the one after it. With five
// entries and position 2 the labels show entries 2 and 3; at position 4 the redo label is empty,
// and at position 0 the undo label is.
void DVUndoRedoView::setUndoRedoText()
{
    if (g_sessionMgr == nullptr || !m_undoLabel || !m_redoLabel) return;
    const std::int64_t pos = g_sessionMgr->GetCurrentUndoPos();
    m_undoLabel->setText(pos > 0 ? g_sessionMgr->GetUndoText(static_cast<std::size_t>(pos)) : std::string());
    const std::int64_t next = pos + 1;
    const bool hasRedo = next >= 0 && static_cast<std::size_t>(next) < g_sessionMgr->GetUndoCount();
    m_redoLabel->setText(hasRedo ? g_sessionMgr->GetUndoText(static_cast<std::size_t>(next)) : std::string());
}

void DVUndoRedoView::processPatternHistoryPosChange()
{
    // The labels follow on a later pass of the main loop; the task keeps the strip alive until then.
    const auto self = std::static_pointer_cast<DVUndoRedoView>(shared_from_this());
    foundation::RunLoop::main().post([self] {
        self->setUndoRedoBackground();
        self->setUndoRedoText();
    });
}

void DVUndoRedoView::setIsUndoAvailable(bool available)
{
    m_isUndoAvailable = available;
    if (m_state == kUndoArmed && m_delegate != nullptr)
        setPanelImage(m_rightZoneImageView,
                      available ? m_delegate->undoImage() : m_delegate->undoDisableImage());
}

void DVUndoRedoView::setIsRedoAvailable(bool available)
{
    m_isRedoAvailable = available;
    if (m_state == kRedoArmed && m_delegate != nullptr)
        setPanelImage(m_leftZoneImageView,
                      available ? m_delegate->redoImage() : m_delegate->redoDisableImage());
}

// Either value first ends a drag in progress without an action, and touches stay ignored until the
// return animation completes.
void DVUndoRedoView::setUserInteractionEnabled(bool on)
{
    m_isNeedPerformTouches = false;
    setInitialState();
    ui::View::setUserInteractionEnabled(on);
}

void DVUndoRedoView::releaseUI()
{
    m_redoLabel.reset();
    m_undoLabel.reset();
    for (auto* view : {&m_leftZoneImageView, &m_rightZoneImageView, &m_statusImageView}) {
        if (*view) (*view)->removeFromSuperview();
        view->reset();
    }
}

// Whole points from the start of the drag, positive to the right; truncation goes toward zero, so
// -12.7 becomes -12.
std::int64_t DVUndoRedoView::offsetFor(double x) const
{
    return static_cast<std::int64_t>(std::trunc(x - m_startPoint.x));
}

void DVUndoRedoView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event)
{
    (void)event;
    if (!m_isNeedPerformTouches) return;
    setUndoRedoBackground();
    setUndoRedoText();
    // A second finger during a drag, or several fingers at once, start nothing.
    if (m_state != kIdle || touches.size() != 1) return;
    m_state = kTouched;
    m_startPoint = touches.front()->locationIn(this);
    m_previousPoint = m_startPoint;
}

void DVUndoRedoView::touchesMoved(const ui::TouchSet& touches, const ui::Event& event)
{
    (void)event;
    if (!m_isNeedPerformTouches || m_state == kIdle || touches.empty()) return;
    const ui::Point p = touches.front()->locationIn(this);
    // The direction comes from the last step, not from the start, so a drag can turn around. A
    // step without sideways movement counts as left.
    if (p.x > m_previousPoint.x)
        moveRight(p.x);
    else
        moveLeft(p.x);
    m_previousPoint = p;
}

void DVUndoRedoView::moveRight(double x)
{
    std::int64_t f = offsetFor(x);
    if (m_state == kTouched) m_state = kRedoPending;
    switch (m_state) {
    case kRedoPending:
        // From the inactive length on the side arms, whether or not a redo is available;
        // availability only decides if the image changes. With a length of 40, offset 39 is
        // pending and 40 is armed.
        if (f >= m_inactiveZoneLenght) {
            if (m_delegate != nullptr && m_delegate->isActiveRedo())
                setPanelImage(m_leftZoneImageView, m_delegate->redoImage());
            m_state = kRedoArmed;
        }
        performLeftOffset(f);
        break;
    case kRedoArmed:
        // With a first action length of 100 and a start at 100, x = 250 gives 150: the start moves
        // to 150 and the offset becomes 100. A step back to 240 then gives 90, not 140.
        if (f > m_firstActionZoneLenght) {
            // The origin follows the finger, so coming back answers at once.
            m_startPoint.x = x - static_cast<double>(m_firstActionZoneLenght);
            f = m_firstActionZoneLenght;
        }
        performLeftOffset(f);
        break;
    case kUndoPending:
        // Back at the starting point the panel is at rest and the touch is undecided again, so a
        // further step right can pull in the redo panel.
        if (f >= 0) {
            m_state = kTouched;
            f = 0;
        }
        performRightOffset(f);
        break;
    case kUndoArmed:
        // Falling back inside the inactive length disarms the side, so lifting the finger there
        // triggers nothing.
        if (f >= -m_inactiveZoneLenght) {
            if (m_delegate != nullptr) setPanelImage(m_rightZoneImageView, m_delegate->undoDisableImage());
            m_state = kUndoPending;
        }
        if (f <= -m_firstActionZoneLenght) {
            m_startPoint.x = x + static_cast<double>(m_maxZoneLenght);
            f = -m_maxZoneLenght;
        }
        performRightOffset(f);
        break;
    default:
        break;
    }
}

void DVUndoRedoView::moveLeft(double x)
{
    std::int64_t f = offsetFor(x);
    if (m_state == kTouched) m_state = kUndoPending;
    switch (m_state) {
    case kUndoPending:
        if (f <= -m_inactiveZoneLenght) {
            if (m_delegate != nullptr && m_delegate->isActiveUndo())
                setPanelImage(m_rightZoneImageView, m_delegate->undoImage());
            m_state = kUndoArmed;
        }
        performRightOffset(f);
        break;
    case kUndoArmed:
        // Undo offsets are negative, so max holds the panel at its limit: with a length of 100,
        // -130 becomes -100.
        performRightOffset(std::max(f, -m_firstActionZoneLenght));
        break;
    case kRedoPending:
        if (f <= 0) {
            m_state = kTouched;
            f = 0;
        }
        performLeftOffset(f);
        break;
    case kRedoArmed:
        if (f <= m_inactiveZoneLenght) {
            if (m_delegate != nullptr) setPanelImage(m_leftZoneImageView, m_delegate->redoDisableImage());
            m_state = kRedoPending;
        }
        performLeftOffset(f);
        break;
    default:
        break;
    }
}

// Moves the panel from its resting place and tells the delegate the same offset: from -180 an
// offset of 60 gives x -120, with 60 points showing.
void DVUndoRedoView::performLeftOffset(std::int64_t offset)
{
    ui::Rect f = m_leftZoneImageView->frame();
    f.origin.x = static_cast<double>(m_startLeftPosition + offset);
    m_leftZoneImageView->setFrame(f);
    if (m_delegate != nullptr) m_delegate->performOffset(offset);
}

void DVUndoRedoView::performRightOffset(std::int64_t offset)
{
    ui::Rect f = m_rightZoneImageView->frame();
    f.origin.x = static_cast<double>(m_startRightPosition + offset);
    m_rightZoneImageView->setFrame(f);
    if (m_delegate != nullptr) m_delegate->performOffset(offset);
}

// A plain tap ends here too, in the touched state, and still runs the return animation and
// finalizeEditing.
void DVUndoRedoView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event)
{
    (void)event;
    if (!m_isNeedPerformTouches || m_state == kIdle || touches.empty()) return;
    finishEditingWithOffset(offsetFor(touches.front()->locationIn(this).x));
}

void DVUndoRedoView::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event)
{
    (void)touches;
    (void)event;
    // A touch the system takes away ends the drag without an action; left alone, the strip would stay in
    // its drag state and ignore every later touch.
    if (!m_isNeedPerformTouches || m_state == kIdle) return;
    m_isNeedPerformTouches = false;
    setInitialState();
}

// The state alone decides the action; the offset plays no part.
void DVUndoRedoView::finishEditingWithOffset(std::int64_t offset)
{
    (void)offset;
    m_isNeedPerformTouches = false;
    if (m_delegate != nullptr) {
        if (m_state == kRedoArmed) {
            // Asked before performRedo, which may change the answer; showSelectedStatus uses it to
            // show the icon only for a redo that was available.
            m_isRedoActivated = m_delegate->isActiveRedo();
            m_delegate->performRedo();
        } else if (m_state == kUndoArmed) {
            m_isUndoActivated = m_delegate->isActiveUndo();
            m_delegate->performUndo();
        }
    }
    setInitialState();
}

void DVUndoRedoView::setInitialState()
{
    if (!m_leftZoneImageView || !m_rightZoneImageView) return;
    ui::Rect left = m_leftZoneImageView->frame();
    ui::Rect right = m_rightZoneImageView->frame();
    left.origin.x = static_cast<double>(m_startLeftPosition);
    right.origin.x = static_cast<double>(m_startRightPosition);
    // The completion keeps the strip alive until it has run. The strip must be owned by a
    // shared_ptr, or shared_from_this throws.
    const auto self = std::static_pointer_cast<DVUndoRedoView>(shared_from_this());
    ui::animate(
        kReturnDuration,
        [this, left, right] {
            m_leftZoneImageView->setFrame(left);
            m_rightZoneImageView->setFrame(right);
            if (m_delegate != nullptr) m_delegate->performOffset(0);
        },
        [self](bool) {
            if (self->m_delegate != nullptr) {
                // The state still names the armed side here; showSelectedStatus below resets it,
                // so this must come first.
                if (self->m_state == kRedoArmed)
                    self->setPanelImage(self->m_leftZoneImageView, self->m_delegate->redoDisableImage());
                else if (self->m_state == kUndoArmed)
                    self->setPanelImage(self->m_rightZoneImageView, self->m_delegate->undoDisableImage());
            }
            self->showSelectedStatus();
            if (self->m_delegate != nullptr) self->m_delegate->finalizeEditing();
            // Touches are let in last, after the state is idle and the delegate has finished, so a
            // new drag cannot meet a half-ended one.
            self->m_isNeedPerformTouches = true;
        });
}

// An icon needs both an armed side and an action that was available, so a cancelled drag shows
// none: it leaves the activated flags unset.
void DVUndoRedoView::showSelectedStatus()
{
    const char* name = nullptr;
    if (m_state == kRedoArmed && m_isRedoActivated) name = "RedoStatusIco";
    if (m_state == kUndoArmed && m_isUndoActivated) name = "UndoStatusIco";
    if (name != nullptr && m_statusImageView) {
        if (auto image = ui::Image::named(name)) {
            m_statusImageView->setImage(image);
            const auto self = std::static_pointer_cast<DVUndoRedoView>(shared_from_this());
            ui::animate(
                0.1, [this] { m_statusImageView->setAlpha(1); },
                [self](bool) { self->hideSelectedStatus(); });
        }
    }
    // Reset without waiting for the icon, which goes on fading while a new drag may begin.
    m_state = kIdle;
    m_isRedoActivated = false;
    m_isUndoActivated = false;
}

void DVUndoRedoView::hideSelectedStatus()
{
    // releaseUI may have dropped the image while the fade-in ran.
    if (!m_statusImageView) return;
    ui::animate(0.4, [this] { m_statusImageView->setAlpha(0); });
}
