/*
 * One cell class serves as a scene brick, a loop switch or an add button. build creates all the
 * parts once, setupCell puts them in their starting state, and setCellType then shows those the
 * type needs. For a scene, setSelected asks the delegate whether it is selected, on deck or newly
 * duplicated, passes the answers to the brick, and starts or stops the display link that moves the
 * playhead cursor. Button presses go back to the delegate. The song mode timer, the display link
 * and the snapshot fade can outlast the call that started them, so they hold the cell weakly.
 */
#include "Common/Views/SceneTimeline/DVSceneTimelineCell.h"

#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace {

ui::Color cellBackground()
{
    return ui::Color::fromWhite(46.0 / 255.0);
}

// A pull view: a tinted band with one centred line of text.
ui::Ref<ui::View> pullView(const char* text, const ui::Color& tint)
{
    auto view = ui::make<ui::View>();
    view->setBackgroundColor(tint);
    view->layer().cornerRadius = 4;
    view->layerChanged();
    auto label = ui::make<ui::Label>();
    label->setText(text);
    label->setFont(ui::Font::bold(11));
    label->setTextColor(ui::Color::white());
    label->setTextAlignment(ui::TextAlignment::Center);
    // The flexible top margin keeps the text at the lower edge when the band is resized.
    label->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleTopMargin);
    view->addSubview(label);
    return view;
}

} // namespace

ui::AnimationOptions DVSceneTimelineCell::easeOut(double duration)
{
    ui::AnimationOptions options;
    options.duration = duration;
    options.curve = ui::Curve::EaseOut;
    return options;
}

void DVSceneTimelineCell::registerLayout()
{
    // A function-local static is initialised on the first call only, so load can call this every
    // time and the layout is still added once.
    static const bool registered = [] {
        // These are the same seven names that build passes to ctx.outlet; keep both in step.
        ui::layouts().addCell<DVSceneTimelineCell>(kLayoutName, &DVSceneTimelineCell::build,
                                                   {"brickView", "loopButton", "addButton",
                                                    "pullToDeleteView", "letGoToDeleteView", "timelineCursor",
                                                    "duplicateIcon"});
        return true;
    }();
    (void)registered;
}

ui::Ref<DVSceneTimelineCell> DVSceneTimelineCell::load()
{
    registerLayout();
    // The static cast rests on the registered builder, which creates this very class.
    return std::static_pointer_cast<DVSceneTimelineCell>(ui::layouts().loadCell(kLayoutName));
}

ui::Ref<DVSceneTimelineCell> DVSceneTimelineCell::build(ui::LayoutContext& ctx)
{
    auto cell = ui::make<DVSceneTimelineCell>();
    cell->m_metrics = sceneTimelineMetrics(ctx.profile());
    const DVSceneTimelineMetrics& m = cell->m_metrics;
    // A strip-thick square, as the table will place it.
    const double h = m.cellSide;
    cell->setFrame({0, 0, h, h});
    ui::View& content = cell->contentView();
    ctx.outlet("pullToDeleteView", cell->pullToDeleteView,
               pullView("Delete", ui::Color::from255(120, 40, 40)));
    ctx.outlet("letGoToDeleteView", cell->letGoToDeleteView,
               pullView("Release", ui::Color::from255(214, 58, 48)));
    // Added before the slider, so the pull views lie behind it and appear where it has moved away
    // from them.
    content.addSubview(cell->pullToDeleteView);
    content.addSubview(cell->letGoToDeleteView);
    // Carries the brick and both buttons, so they move together while the pull views stay in
    // place.
    cell->m_slider = ui::make<ui::View>();
    content.addSubview(cell->m_slider);
    ctx.outlet("brickView", cell->brickView, ui::make<DVSceneTimelineBrickView>());
    cell->m_slider->addSubview(cell->brickView);
    // setupCell reads this size back into m_cursorWidth and m_cursorHeight. A cell side of 60, for
    // example, gives a cursor 44 high.
    ctx.outlet("timelineCursor", cell->timelineCursor, ui::make<ui::ImageView>(ui::Rect{3, 3, 2, h - 16}));
    cell->timelineCursor->setBackgroundColor(ui::Color::fromWhite(1, 0.9));
    cell->brickView->addSubview(cell->timelineCursor);
    const double side = m.loopSwitchSide;
    ctx.outlet("loopButton", cell->loopButton,
               ui::make<DVSceneTimelineLoopButton>(ui::Rect{0, 0, side, side}, m.loopImagePrefix));
    cell->m_slider->addSubview(cell->loopButton);
    auto& add = ctx.outlet("addButton", cell->addButton, ui::make<ui::Button>());
    add.setTitle("+", ui::kStateNormal);
    add.setTitleFont(ui::Font::bold(m.addTitleSize));
    add.setTitleColor(ui::Color::fromWhite(0.85), ui::kStateNormal);
    add.setTitleColor(ui::Color::white(), ui::kStateHighlighted);
    add.setBackgroundColor(ui::Color::fromWhite(0.14));
    add.layer().cornerRadius = 6;
    add.layerChanged();
    add.addTarget(ui::action(cell, &DVSceneTimelineCell::addButtonPressed), ui::kTouchUpInside);
    cell->m_slider->addSubview(cell->addButton);
    ctx.outlet("duplicateIcon", cell->duplicateIcon, ui::make<ui::ImageView>(ui::Rect{0, 0, 24, 24}));
    cell->duplicateIcon->setBackgroundColor(ui::Color::from255(60, 160, 90));
    // Half of the 24 point side, which makes the icon a circle.
    cell->duplicateIcon->layer().cornerRadius = 12;
    cell->duplicateIcon->layerChanged();
    auto plus = ui::make<ui::Label>(ui::Rect{0, 0, 24, 24});
    plus->setText("+");
    plus->setFont(ui::Font::bold(18));
    plus->setTextColor(ui::Color::white());
    plus->setTextAlignment(ui::TextAlignment::Center);
    cell->duplicateIcon->addSubview(plus);
    content.addSubview(cell->duplicateIcon);
    // Comes last because setupCell dereferences all seven outlets.
    cell->setupCell();
    return cell;
}

DVSceneTimelineCell::DVSceneTimelineCell() : ui::TableViewCell(kReuseIdentifier) {}

DVSceneTimelineCell::~DVSceneTimelineCell()
{
    if (m_displayLink) m_displayLink->invalidate();
    auto& loop = foundation::RunLoop::main();
    loop.invalidateTimer(m_songModeTimer);
    loop.invalidateTimer(m_deleteTimer);
    // The observer captures a raw this, so it must not outlive the cell.
    if (m_observing) foundation::NotificationCenter::defaultCenter().removeObserver(this);
    m_delegate = nullptr;
}

void DVSceneTimelineCell::setupCell()
{
    m_panMode = kPanUndecided;
    addButton->setHidden(true);
    addButton->accessibilityLabel = kAddAccessibilityLabel;
    loopButton->setHidden(true);
    pullToDeleteView->setHidden(true);
    letGoToDeleteView->setHidden(true);
    // A repeated setupCell keeps the one recogniser instead of adding a second to the brick.
    if (!m_panRecognizer) {
        m_panRecognizer = std::make_shared<ui::PanGestureRecognizer>();
        m_panRecognizer->cancelsTouchesInView = true;
        m_panRecognizer->delegate = this;
        m_panRecognizer->addAction([this](ui::GestureRecognizer& g) { panRecognizerChanged(g); });
        brickView->addGestureRecognizer(m_panRecognizer);
    }
    setBackgroundColor(cellBackground());
    contentView().setBackgroundColor(cellBackground());
    const ui::Rect cursor = timelineCursor->frame();
    timelineCursor->setFrame({3, 3, cursor.width(), cursor.height()});
    timelineCursor->setHidden(true);
    brickView->bringSubviewToFront(*timelineCursor);
    brickView->setClipsToBounds(true);
    // The cursor's home values: the playhead methods rebuild its frame from them after setCenter
    // has moved it.
    m_cursorHeight = cursor.height();
    m_cursorWidth = cursor.width();
    m_cursorOffsetY = 3;
    m_selected = false;
    // The cell is turned by 90 degrees; customSnapshot has to undo this while it takes its
    // picture.
    setTransform(ui::AffineTransform::rotation(M_PI / 2));
    setClipsToBounds(true);
    loopButton->setDelegate(this);
    contentViewTopConstraint = ui::LayoutConstant(cellPaddingTop(), 1000, "contentViewTopConstraint", this);
    contentViewBottomConstraint =
        ui::LayoutConstant(kCellPaddingBottom, 1000, "contentViewBottomConstraint", this);
    duplicateIcon->setHidden(true);
    foundation::NotificationCenter::defaultCenter().addObserver(
        sessionnote::kTimelineLoopChanged, [this](const foundation::Notification&) { loopButtonChanged(); },
        this);
    m_observing = true;
}

void DVSceneTimelineCell::didMoveToWindow()
{
    ui::TableViewCell::didMoveToWindow();
    // A cell the table keeps for reuse runs no cursor; it starts again when the cell shows a scene.
    if (!window()) stopUpdatingPlayhead();
}

void DVSceneTimelineCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const double w = bounds().width(), h = bounds().height();
    // The slider gets the height between the two insets: a cell 60 high with insets of 4 and 4
    // leaves 52. Larger insets move or shrink the brick and both buttons with it.
    m_slider->setFrame({0, topInset(), w, h - topInset() - bottomInset()});
    const ui::Rect inner = m_slider->bounds();
    brickView->setFrame(inner);
    // Read from the current bounds, so the button keeps the size build gave it and only its
    // position changes. Rounding down keeps the origin on whole points: (60 - 31) / 2 = 14.5
    // becomes 14.
    const double side = loopButton->bounds().width();
    loopButton->setFrame({std::floor((w - side) / 2), std::floor((inner.height() - side) / 2), side, side});
    addButton->setFrame(inner.insetBy(4, 0));
    // The pull views stand in the lower part the pulled-up content uncovers.
    const double pullTop = std::floor(h * 0.45);
    pullToDeleteView->setFrame({2, pullTop, w - 4, h - pullTop - kCellPaddingBottom});
    letGoToDeleteView->setFrame(pullToDeleteView->frame());
    for (auto* pull : {pullToDeleteView.get(), letGoToDeleteView.get()})
        for (const auto& label : pull->subviews())
            label->setFrame({0, pull->bounds().height() - 18, w - 4, 14});
    // The icon is 24 high, so a centre at 14 or lower down keeps its top edge at least 2 points
    // inside the cell. With a top inset of 40 the centre is at 20.
    duplicateIcon->setCenter({w / 2, std::max(14.0, topInset() / 2)});
}

void DVSceneTimelineCell::setCellType(int type)
{
    setHidden(false);
    m_cellType = type;
    updateLayout();
}

// Hides every part and resets the add button before showing what the type needs, because a reused
// cell still has the look of its former type, such as the 0.5 alpha of a disabled add button. An
// unknown type leaves all the parts hidden.
void DVSceneTimelineCell::updateLayout()
{
    addButton->setHidden(true);
    addButton->setEnabled(true);
    addButton->setAlpha(1);
    loopButton->setHidden(true);
    brickView->setHidden(true);
    pullToDeleteView->setHidden(true);
    letGoToDeleteView->setHidden(true);
    duplicateIcon->setHidden(true);
    switch (m_cellType) {
    case kScene:
        brickView->setHidden(false);
        // The three button types turn the recogniser off, so a cell that becomes a scene again
        // must turn it back on.
        m_panRecognizer->setEnabled(true);
        updatePlayheadCursor();
        break;
    case kLoopButton:
        loopButton->setHidden(false);
        m_panRecognizer->setEnabled(false);
        if (delegate()) loopButton->setState(delegate()->loopButtonMode());
        break;
    case kAddButton:
        addButton->setHidden(false);
        m_panRecognizer->setEnabled(false);
        break;
    case kAddButtonDisabled:
        addButton->setHidden(false);
        addButton->setEnabled(false);
        addButton->setAlpha(0.5);
        m_panRecognizer->setEnabled(false);
        break;
    default:
        break;
    }
}

// infos must hold at least total entries. The brick ignores entries after the fourth, and with
// fewer than four the remaining bars keep their old values.
void DVSceneTimelineCell::setLoopCounts(const LoopPatternInfo* infos, int total)
{
    for (int i = 0; i < total; ++i)
        brickView->setLoopCountAndPatternForIndex(infos[i].loopCount, infos[i].patternIndex, i,
                                                  infos[i].sceneLength);
    brickView->refresh();
}

// The base class is not called, so a touch alone does not change the cell's look.
void DVSceneTimelineCell::setHighlighted(bool, bool) {}

// The selected argument goes only to the base class; what the brick shows comes from the delegate,
// looked up by m_cellSceneID. Without a delegate m_selected keeps its old value and the scene
// counts as not on deck. Cells of other types stop after the base call.
void DVSceneTimelineCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
    if (m_cellType != kScene) return;
    bool onDeck = false;
    if (delegate()) {
        onDeck = delegate()->isOnDeckForSceneID(m_cellSceneID);
        m_selected = delegate()->isSelectedForSceneID(m_cellSceneID);
    }
    // The order matters: setOnDeck(true) replaces the selected outline with the pulse, while
    // setOnDeck(false) leaves the outline alone. A scene that is both selected and on deck
    // therefore pulses.
    brickView->setSelected(m_selected);
    brickView->setOnDeck(onDeck);
    // A scene that is on deck or selected, or any scene outside song mode, keeps the look set
    // above. In song mode a newly duplicated scene changes over with a delay, and any other gets
    // its bars selected at once.
    if (delegate()) {
        if (onDeck || m_selected || !delegate()->useSongMode())
            delegate()->resetNewlyDuplicatedSceneID(m_cellSceneID);
        else if (delegate()->isNewlyDuplicatedScene(m_cellSceneID))
            delayedSongMode();
        else
            brickView->setSongMode(true);
    }
    // Runs after the calls above so that the focus applies to the final look. A second selection
    // keeps the display link that is already running.
    if (m_selected) {
        if (delegate()) brickView->setFocusedForGroupIndex(delegate()->getActiveGroupIndex());
        startUpdatingPlayhead();
    } else {
        stopUpdatingPlayhead();
    }
}

// Covers the brick with a snapshot taken while its bars are unselected, waits 0.3 s, then fades
// the snapshot out over 0.1 s to reveal the song mode look. customSnapshot itself puts the brick
// back into song mode, so it is the snapshot on top that holds the earlier look.
void DVSceneTimelineCell::delayedSongMode()
{
    brickView->setSongMode(false);
    // A call during the delay replaces both the snapshot and, below, the timer, so neither is left
    // over from the call before.
    if (m_tempDuplicateSnapshot) m_tempDuplicateSnapshot->removeFromSuperview();
    m_tempDuplicateSnapshot = customSnapshot(false, false);
    m_tempDuplicateSnapshot->setAlpha(1);
    contentView().addSubview(m_tempDuplicateSnapshot);
    auto& loop = foundation::RunLoop::main();
    loop.invalidateTimer(m_songModeTimer);
    std::weak_ptr<ui::View> weak = weak_from_this();
    m_songModeTimer = loop.performAfterDelay(0.3, [weak] {
        auto self = std::static_pointer_cast<DVSceneTimelineCell>(weak.lock());
        if (!self) return;
        // The timer has fired, so its ID is dropped and nobody tries to cancel it later.
        self->m_songModeTimer = foundation::kInvalidTimerId;
        self->brickView->setSongMode(true);
        // This reference keeps the snapshot alive through the fade even if the member is replaced
        // meanwhile.
        ui::Ref<ui::View> overlay = self->m_tempDuplicateSnapshot;
        if (!overlay) return;
        ui::animate(
            easeOut(0.1), [&] { overlay->setAlpha(0); },
            [weak, overlay](bool) {
                overlay->removeFromSuperview();
                auto owner = std::static_pointer_cast<DVSceneTimelineCell>(weak.lock());
                // A later call may have stored a new snapshot during the fade; only the one that
                // has just faded is cleared.
                if (owner && owner->m_tempDuplicateSnapshot == overlay)
                    owner->m_tempDuplicateSnapshot.reset();
            });
    });
}

// Changes the live views, takes the picture and then restores the look, so an early return in
// between would leave the cell altered. keepSelection leaves the brick's current look in the
// picture, and userShadow adds a shadow. The picture is returned without a superview, and the pull
// views stay hidden afterwards.
ui::Ref<ui::ImageView> DVSceneTimelineCell::customSnapshot(bool keepSelection, bool userShadow)
{
    pullToDeleteView->setHidden(true);
    letGoToDeleteView->setHidden(true);
    // Kept as optionals, so a view that had no background gets none back instead of a clear one.
    const std::optional<ui::Color> background = backgroundColor();
    const std::optional<ui::Color> contentBackground = contentView().backgroundColor();
    setBackgroundColor(ui::Color::clear());
    contentView().setBackgroundColor(ui::Color::clear());
    brickView->setBackgroundColor(ui::Color::clear());
    // This also removes an on-deck pulse, which is why the brick's look is rebuilt from the
    // delegate below.
    if (!keepSelection) brickView->setSelected(false);
    const bool cursorHidden = timelineCursor->isHidden();
    timelineCursor->setHidden(true);

    // The picture is taken upright: the cell's own quarter turn is not part of it.
    const ui::AffineTransform turn = transform();
    setTransform(ui::AffineTransform::identity());
    auto picture = ui::make<ui::ImageView>(snapshot());
    setTransform(turn);
    picture->setFrame(bounds());
    if (userShadow) {
        auto& layer = picture->layer();
        layer.cornerRadius = 0;
        layer.shadowOffset = {-4, 0};
        layer.shadowRadius = 5;
        layer.shadowOpacity = 0.2;
        layer.shadowPath = ui::Path::rect(picture->bounds());
        // Clipping would cut off the shadow, which falls outside the picture's bounds.
        picture->setClipsToBounds(false);
        picture->layerChanged();
    }

    setBackgroundColor(background);
    contentView().setBackgroundColor(contentBackground);
    timelineCursor->setHidden(cursorHidden);
    // Rebuilds the look in the same order as setSelected: the outline first, then the pulse or the
    // song mode bars, and the focus last.
    brickView->setSelected(m_selected);
    const bool onDeck = delegate() && delegate()->isOnDeckForSceneID(m_cellSceneID);
    if (onDeck)
        brickView->setOnDeck(true);
    else if (!m_selected && delegate() && delegate()->useSongMode())
        brickView->setSongMode(true);
    if (m_selected && delegate()) brickView->setFocusedForGroupIndex(delegate()->getActiveGroupIndex());
    return picture;
}

// Keeps at most one display link and does nothing for an unselected cell. The cursor waits at the
// left edge until the first callback places it.
void DVSceneTimelineCell::startUpdatingPlayhead()
{
    if (m_displayLink || !m_selected) return;
    timelineCursor->setFrame({0, m_cursorOffsetY, m_cursorWidth, m_cursorHeight});
    std::weak_ptr<ui::View> weak = weak_from_this();
    m_displayLink = ui::DisplayLink::create([weak](ui::DisplayLink&) {
        if (auto self = weak.lock()) static_cast<DVSceneTimelineCell&>(*self).updatePlayheadCursor();
    });
    m_displayLink->frameInterval = 1;
    // The common mode keeps the cursor moving while the timeline is being scrolled.
    m_displayLink->add(foundation::TimerMode::Common, foundation::TimerPace::WhileActive);
}

void DVSceneTimelineCell::stopUpdatingPlayhead()
{
    if (!m_displayLink) return;
    m_displayLink->invalidate();
    // A null link is what allows startUpdatingPlayhead to create a new one.
    m_displayLink.reset();
    timelineCursor->setHidden(true);
    timelineCursor->setFrame({0, m_cursorOffsetY, m_cursorWidth, m_cursorHeight});
}

// Runs on each display link callback, and once from updateLayout when a scene is shown. It asks
// the delegate again instead of trusting m_selected, so the cursor hides as soon as playback stops
// or another scene is selected, even before setSelected reaches this cell.
void DVSceneTimelineCell::updatePlayheadCursor()
{
    if (delegate() && delegate()->isPlaying() && delegate()->isSelectedForSceneID(m_cellSceneID)) {
        const double x = delegate()->getTimelinePositionInPoints(m_cellSceneID);
        // x is the cursor's centre: at 10, a cursor 2 wide covers 9 to 11. Adding half the height
        // to the offset keeps its top at m_cursorOffsetY.
        timelineCursor->setCenter({x, m_cursorOffsetY + m_cursorHeight / 2});
        timelineCursor->setHidden(false);
    } else {
        timelineCursor->setFrame({0, m_cursorOffsetY, m_cursorWidth, m_cursorHeight});
        timelineCursor->setHidden(true);
    }
}

void DVSceneTimelineCell::addButtonPressed()
{
    if (delegate()) delegate()->addButtonPressed();
}

void DVSceneTimelineCell::loopButtonChanged()
{
    // The notification reaches cells of every type; those with a hidden loop button skip it, and
    // updateLayout reads the mode when the button is shown.
    if (!loopButton->isHidden() && delegate()) loopButton->setState(delegate()->loopButtonMode());
}

void DVSceneTimelineCell::buttonStateChanged(int state)
{
    if (delegate()) delegate()->loopButtonPressed(state);
}

bool DVSceneTimelineCell::loopStateCanChange()
{
    // With no delegate to ask, the loop button may change.
    return delegate() ? delegate()->loopButtonCanChange() : true;
}

bool DVSceneTimelineCell::shouldRecognizeSimultaneously(ui::GestureRecognizer& mine,
                                                        ui::GestureRecognizer& other)
{
    // A tap or long press on either side rules out sharing, whichever recogniser asks.
    for (ui::GestureRecognizer* g : {&mine, &other})
        if (dynamic_cast<ui::LongPressGestureRecognizer*>(g) || dynamic_cast<ui::TapGestureRecognizer*>(g))
            return false;
    if (m_isMoving) return false;
    if (&mine == m_panRecognizer.get()) {
        const ui::Point v = m_panRecognizer->velocityInView(brickView.get());
        // Measured in the brick's own coordinates. A mostly vertical pan such as (20, -150) is not
        // shared, while (150, 20) lets the other gesture run too, as does a tie.
        if (std::abs(v.y) > std::abs(v.x)) return false;
    }
    return true;
}
