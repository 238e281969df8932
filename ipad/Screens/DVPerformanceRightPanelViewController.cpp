/*
 * Builds the right half around the input pager: an undo strip and divider above it, the group
 * buttons and a second divider below. The build step makes the strip and dividers, and viewDidLoad
 * adds the pager beneath them and the group buttons, whose height then sets the lower divider's
 * place. Group and mode changes reach this class through the base panel's hooks, which pass them
 * to the delegate. Drags on the undo strip arrive as offsets, and performOffset draws their trail
 * until finalizeEditing removes it.
 */
#include "ipad/Screens/DVPerformanceRightPanelViewController.h"

#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

constexpr double kDividerHeight = 2;

} // namespace

DVPerformanceRightPanelViewController::~DVPerformanceRightPanelViewController()
{
    // The history observer captures this panel and goes first; finalizeEditing then takes down a
    // trail still on screen.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    finalizeEditing();
}

DVPerformanceRightPanelViewController::DVPerformanceRightPanelViewController(DVAppShell& shell)
    : DVGroupPagesPanel(shell, kLayoutName)
{
    registerLayout();
}

DVPerformanceRightPanelViewController::DVPerformanceRightPanelViewController(LayoutOnly)
    : DVGroupPagesPanel(LayoutOnly{}, kLayoutName)
{}

void DVPerformanceRightPanelViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVPerformanceRightPanelViewController>(
            kLayoutName, &DVPerformanceRightPanelViewController::build,
            {"undoRedoView", "undoImageViewHelper", "topDividerImageView", "bottomDividerImageView"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                // The factory's panel has no shell and is not loaded, so methods that may run on
                // it must allow for a missing pager and missing group buttons.
                return ui::Ref<DVPerformanceRightPanelViewController>(
                    new DVPerformanceRightPanelViewController(LayoutOnly{}));
            });
        return true;
    }();
    (void)registered;
}

void DVPerformanceRightPanelViewController::build(ui::LayoutContext& ctx,
                                                  DVPerformanceRightPanelViewController& owner)
{
    ui::View& root = ctx.root();
    root.setBackgroundColor(ui::Color::from255(44, 45, 49));
    // The large tablet has a keys page of its own.
    const std::string keys = DVKeysScrollViewController::kLayoutName;
    // Only the name is chosen here; keysLayoutName hands it to the base panel later. On the "Pro"
    // variant it is the normal name with "Pro" added.
    owner.m_keysLayoutName =
        ui::variantMetrics<std::string>(ctx.profile(), {{"", keys}, {"Pro", keys + "Pro"}});
    const double w = root.bounds().width();
    const double h = root.bounds().height();

    // The 62-point band above the pager holds the undo strip between two dividers.
    ctx.outlet("undoRedoView", owner.m_undoRedo,
               ui::make<DVUndoRedoView>(ui::Rect{0, 0, w, kUndoStripHeight}))
        .setAutoresizingMask(ui::kFlexibleWidth);
    root.addSubview(owner.m_undoRedo);
    ui::ImageView& helper = ctx.outlet("undoImageViewHelper", owner.m_undoImageViewHelper,
                                       ui::make<ui::ImageView>(ui::Image::named("UndoStatusIco")));
    // Pinned to the right edge: in a panel 576 wide it covers x 486 to 576, and the flexible left
    // margin keeps it there when the width changes.
    helper.setFrame({w - 90, 0, 90, kUndoStripHeight});
    helper.setAutoresizingMask(ui::kFlexibleLeftMargin);
    // Invisible until performOffset gets a negative offset.
    helper.setAlpha(0);
    root.addSubview(owner.m_undoImageViewHelper);
    const ui::Color divider = ui::Color::from255(20, 21, 24);
    // Lies at y 60 to 62, over the last two points of the undo strip, and ends where the pager
    // begins.
    ui::ImageView& top =
        ctx.outlet("topDividerImageView", owner.m_topDividerImageView,
                   ui::make<ui::ImageView>(ui::Rect{0, kPagerTop - kDividerHeight, w, kDividerHeight}));
    top.setBackgroundColor(divider);
    top.setAutoresizingMask(ui::kFlexibleWidth);
    root.addSubview(owner.m_topDividerImageView);
    // Above the group buttons, which the panel adds when it loads.
    ui::ImageView& bottom =
        ctx.outlet("bottomDividerImageView", owner.m_bottomDividerImageView,
                   ui::make<ui::ImageView>(ui::Rect{0, h - kDividerHeight, w, kDividerHeight}));
    bottom.setBackgroundColor(divider);
    bottom.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleTopMargin);
    root.addSubview(owner.m_bottomDividerImageView);
}

void DVPerformanceRightPanelViewController::viewDidLoad()
{
    ui::View& root = view();
    const double w = root.bounds().width();
    const double h = root.bounds().height();

    m_navigation = ui::make<DVInputNavigationViewController>();
    m_navigation->view().setFrame({0, kPagerTop, w, h});
    m_navigation->setDelegate(this);
    addChild(m_navigation);
    // Index 0 puts the pager beneath the undo strip and dividers that the build has already added.
    root.insertSubview(m_navigation->viewRef(), 0);

    m_groupButtons = ui::make<DVGroupButtonsPanelViewController>();
    m_groupButtons->setDelegate(this);
    // The height comes from the buttons' own layout. With 60 in a panel 700 high, the buttons
    // start at y 640 and the divider at 638.
    const double gh = m_groupButtons->view().frame().height();
    m_groupButtons->view().setFrame({0, h - gh, w, gh});
    addChild(m_groupButtons);
    root.addSubview(m_groupButtons->viewRef());
    m_bottomDividerImageView->setFrame({0, h - gh - kDividerHeight, w, kDividerHeight});
    // The divider was added during the build, before the group buttons, so it has to be raised
    // above them again.
    root.bringSubviewToFront(*m_bottomDividerImageView);

    m_undoRedo->setDelegate(this);
    // A step through the pattern history can change what the pages should show, so the input mode
    // view is updated each time the position moves.
    foundation::NotificationCenter::defaultCenter().addObserver(
        sessionnote::kPatternHistoryPosDidChange,
        [this](const foundation::Notification&) { updateInputModeView(); }, this);
}

void DVPerformanceRightPanelViewController::viewDidLayoutSubviews()
{
    // The layout check builds the panel without loading it: no pager and no group buttons to place.
    if (!m_groupButtons) return;
    const ui::Rect frame = view().frame();
    // Only the size counts: a panel that was merely moved keeps its inner layout. After a real
    // size change the buttons, divider and pager are placed by the same sums as in viewDidLoad.
    if (frame.size == m_currentFrame.size) return;
    m_currentFrame = frame;
    const double w = frame.width();
    const double h = frame.height();
    const double gh = m_groupButtons->view().frame().height();
    m_groupButtons->view().setFrame({0, h - gh, w, gh});
    m_bottomDividerImageView->setFrame({0, h - gh - kDividerHeight, w, kDividerHeight});
    m_navigation->view().setFrame({0, kPagerTop, w, h});
}

// --- What the tablet adds to the groups' panel -----------------------------------------------------------

std::string DVPerformanceRightPanelViewController::keysLayoutName() const
{
    return m_keysLayoutName;
}

ui::Ref<DVInputPatternEditController>
DVPerformanceRightPanelViewController::patternEditViewForInputNavAtIndex(int)
{
    return nullptr;
}

// Measured from the divider's top edge, so it includes the divider: with buttons 60 high it gives
// 62.
double DVPerformanceRightPanelViewController::heightOfGroupBar()
{
    return view().frame().height() - m_bottomDividerImageView->frame().y();
}

// Reaches to the middle of the upper divider: 60 plus half of 2 gives 61, the same as the left
// panel's header band.
double DVPerformanceRightPanelViewController::heightOfArranger()
{
    return m_topDividerImageView->frame().y() + m_topDividerImageView->frame().height() / 2;
}

// The delegate is told as in a switch, but no kGroupButtonDidChange is posted, since showing the
// loaded group is not a press on a group button.
void DVPerformanceRightPanelViewController::didShowLoadedGroup(int group)
{
    if (m_delegate != nullptr) m_delegate->didActivateGroupIndex(group);
}

void DVPerformanceRightPanelViewController::willActivateGroup(int group)
{
    if (m_delegate != nullptr) m_delegate->willActivateGroupIndex(group);
}

void DVPerformanceRightPanelViewController::didActivateGroup(int group)
{
    // The delegate comes first, so observers of the notification below run after the performance
    // screen has handled the switch.
    if (m_delegate != nullptr) m_delegate->didActivateGroupIndex(group);
    foundation::Dictionary info;
    info.set("groupIndex", static_cast<std::int64_t>(group));
    foundation::NotificationCenter::defaultCenter().post(sessionnote::kGroupButtonDidChange, this, {},
                                                         std::move(info));
}

void DVPerformanceRightPanelViewController::willChangeGroupMode(int mode)
{
    if (m_delegate != nullptr) m_delegate->willChangeGroupMode(mode);
}

void DVPerformanceRightPanelViewController::didChangeGroupMode()
{
    if (m_delegate != nullptr) m_delegate->didChangeGroupMode();
}

// The base panel's check runs only when the Bluetooth check has passed.
bool DVPerformanceRightPanelViewController::mayUseAudioInput()
{
    // The tablet also refuses a Bluetooth headset's microphone; the check tells the user itself.
    return shell().assertBTRecordAvailability() && DVGroupPagesPanel::mayUseAudioInput();
}

bool DVPerformanceRightPanelViewController::mayShowModeSelect() const
{
    // The group buttons lent to the mixer open no popup.
    return shell().currentScreen() != DVScreenMixer;
}

// --- The undo strip --------------------------------------------------------------------------------------

void DVPerformanceRightPanelViewController::performShowHistory()
{
    if (m_delegate != nullptr) m_delegate->loadPatternEditMenuWithHistorySubmenu();
}

// A negative offset draws the trail to the left of the panel's own left edge. At -120 with a head
// image 40 wide, the head covers x -160 to -120 and the stretched background runs from -120 to 0.
// At 0 nothing is made or removed, but an existing trail shrinks to a background of width 0.
void DVPerformanceRightPanelViewController::performOffset(std::int64_t d)
{
    if (d < 0) {
        m_undoImageViewHelper->setAlpha(1);
        // The images are made at the first negative offset of a drag; later ones only move them.
        if (!m_leftImageView) {
            auto head = ui::Image::named("LeftUndo");
            // The width is cut to whole points and kept in a member, because each later move needs
            // it to place the head. A missing image counts as 0.
            m_leftImageLenght = head ? static_cast<std::int64_t>(head->size().width) : 0;
            const double ih = head ? head->size().height : 0;
            m_leftImageView = ui::make<ui::ImageView>(head);
            m_leftImageView->setFrame(
                {static_cast<double>(d - m_leftImageLenght), 0, static_cast<double>(m_leftImageLenght), ih});
            view().addSubview(m_leftImageView);
            // Stretchable, because its width follows the drag.
            auto fill = UIImageDVAdditional::stretchableImageNamed("LeftBkgUndo");
            const double fh = fill ? fill->size().height : ih;
            m_leftBkgImageView = ui::make<ui::ImageView>(fill);
            m_leftBkgImageView->setFrame({static_cast<double>(d), 0, static_cast<double>(-d), fh});
            view().addSubview(m_leftBkgImageView);
        }
    } else if (d > 0) {
        // Crossing to the redo side ends the trail at once, so the moves below find no views until
        // the offset is negative again.
        finalizeEditing();
    }
    // After a release on the redo side the trail is gone: there is nothing left to move.
    if (m_leftImageView) {
        ui::Rect f = m_leftImageView->frame();
        m_leftImageView->setFrame({static_cast<double>(d - m_leftImageLenght), f.y(), f.width(), f.height()});
    }
    if (m_leftBkgImageView) {
        ui::Rect f = m_leftBkgImageView->frame();
        m_leftBkgImageView->setFrame({static_cast<double>(d), f.y(), static_cast<double>(-d), f.height()});
    }
}

// Called at the end of a drag, on a move to the redo side and from the destructor, so each view is
// checked: the trail may never have been made, and the helper is missing if no build ran.
void DVPerformanceRightPanelViewController::finalizeEditing()
{
    if (m_undoImageViewHelper) m_undoImageViewHelper->setAlpha(0);
    if (m_leftImageView) m_leftImageView->removeFromSuperview();
    if (m_leftBkgImageView) m_leftBkgImageView->removeFromSuperview();
    // Emptying the references is what makes performOffset build a new trail for the next drag; a
    // view that was only removed would be moved without being shown.
    m_leftImageView.reset();
    m_leftBkgImageView.reset();
}
