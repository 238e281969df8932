/*
 * Puts the mixer's two halves side by side and passes activation, deactivation and reloads on to
 * them. Both halves are made when the view loads, the right one starting where the left one's
 * width ends. The active state is held here and in the right half too, so willActivateView and
 * deactivateView change both flags together. A reload refreshes the right half alone.
 */
#include "ipad/Screens/DVMixerViewController.h"

#include "ipad/Screens/DVScreens.h"
#include "platform/ui/Layouts.h"

namespace {

const ui::Color kScreenColor = ui::Color::from255(44, 45, 49);

} // namespace

void DVMixerViewController::build(ui::LayoutContext& ctx, DVMixerViewController& owner)
{
    ctx.root().setBackgroundColor(kScreenColor);
    ctx.root().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    owner.m_largeTabletSplit = ui::variantMetrics<bool>(ctx.profile(), {{"", false}, {"Pro", true}});
}

DVMixerViewController::DVMixerViewController() : ui::ViewController(kLayoutName)
{
    registerLayout();
}

DVMixerViewController::~DVMixerViewController() = default;

void DVMixerViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVMixerViewController>(kLayoutName, &DVMixerViewController::build);
        return true;
    }();
    (void)registered;
    DVMixerLeftViewController::registerLayout();
    DVMixerRightViewController::registerLayout();
}

void DVMixerViewController::viewDidLoad()
{
    ui::View& root = view();
    // The halves are built for the mixer's area; they take the height this view has now, so when the root
    // gives the screen its place they keep the area's height instead of losing the difference (which cut
    // off FX2's mix row).
    const double h = root.bounds().height();
    m_leftView = ui::make<DVMixerLeftViewController>();
    addChild(m_leftView);
    m_leftView->view().setFrame({0, 0, m_leftView->view().frame().width(), h});
    m_leftView->view().setAutoresizingMask(ui::kFlexibleHeight);
    root.addSubview(m_leftView->viewRef());
    m_rightView = ui::make<DVMixerRightViewController>();
    addChild(m_rightView);
    // The right half starts at the left half's width, so the left one must have its frame first.
    const double left = m_leftView->view().frame().width();
    m_rightView->view().setFrame({left, 0, m_rightView->view().frame().width(), h});
    m_rightView->view().setAutoresizingMask(ui::kFlexibleHeight);
    root.addSubview(m_rightView->viewRef());
}

void DVMixerViewController::viewDidLayoutSubviews()
{
    if (!m_leftView) return; // laid out before it was loaded
    if (m_largeTabletSplit)
        DVPadProLayoutHelper::layoutLeft(m_leftView->view(), m_rightView->view(), view().bounds());
}

// Asking for the view first loads it, and viewDidLoad makes the halves; otherwise the reference
// would be taken from an empty pointer.
DVMixerRightViewController& DVMixerViewController::rightPanel()
{
    (void)view();
    return *m_rightView;
}

DVMixerLeftViewController& DVMixerViewController::leftPanel()
{
    (void)view();
    return *m_leftView;
}

void DVMixerViewController::reload()
{
    ++m_reloads;
    rightPanel().refresh();
}

void DVMixerViewController::willActivateView()
{
    m_active = true;
    rightPanel().setActive(true);
    leftPanel().activateView();
}

void DVMixerViewController::deactivateView()
{
    m_active = false;
    leftPanel().deactivateView();
    // The flag goes down before the meters stop: the right half lets a refresh start them while it
    // is active, so in the other order a refresh in between could start them again.
    rightPanel().setActive(false);
    rightPanel().stopPlaying();
}
