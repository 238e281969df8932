/*
 * Builds two containers, one above the other, fills each with an effect panel, and leaves the
 * effect lists and selection to m_units. Loading makes the panels, hands them to the units and
 * fills the lists, which are filled again whenever the feature toggles are reset. A tap on a
 * panel's effect name arrives here as its delegate and goes on to the units.
 */
#include "ipad/Screens/DVMixerLeftViewController.h"

#include "Common/Utils/DVFeatureToggleManager.h"
#include "ipad/Screens/DVMixerRightViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/DeviceProfile.h"

#include <algorithm>
#include <cmath>

namespace {

// The panels keep their size where it fits.
constexpr ui::Size kPanelPad{330, 350};
constexpr ui::Size kPanelPadPro{420, 424};

} // namespace

// The units get a callback for the view instead of the view itself, so constructing this object
// does not have to load it.
DVMixerLeftViewController::DVMixerLeftViewController()
    : ui::ViewController(kLayoutName), m_units({{"FX1 SELECT", "FX2 SELECT"}, [this] { return &view(); }})
{
    registerLayout();
}

// The observer's callback captures this, so it must be removed before the object goes. The panels
// are reference counted and could outlive their delegate, so their pointers to it are cleared;
// they are null if the view never loaded.
DVMixerLeftViewController::~DVMixerLeftViewController()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_fxView1) m_fxView1->setDelegate(nullptr);
    if (m_fxView2) m_fxView2->setDelegate(nullptr);
}

void DVMixerLeftViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVMixerLeftViewController>(kLayoutName, &DVMixerLeftViewController::build,
                                                     {"fx1", "fx2"});
        return true;
    }();
    (void)registered;
}

void DVMixerLeftViewController::build(ui::LayoutContext& ctx, DVMixerLeftViewController& owner)
{
    // The half's size follows the screen: the mixer takes the root's scroll area, the right half its own
    // width, this half the rest.
    const ui::Size panel = ui::variantSuffix(ctx.profile(), {"", "Pro"}) == "Pro" ? kPanelPadPro : kPanelPad;
    const ui::Size area = DVMixerRightViewController::mixerArea(ctx.profile());
    const double h = area.height;
    // On a 1024 by 768 screen the area is 944 by 704 and the right half takes 576, which leaves
    // 368 here.
    const double w = std::max(0.0, area.width - DVMixerRightViewController::widthOnScreen(ctx.profile()));
    auto root = ui::make<ui::View>(ui::Rect{0, 0, w, h});
    root->setBackgroundColor(ui::Color::from255(44, 45, 49));
    root->setClipsToBounds(true);
    const double pw = std::min(panel.width, w);
    const double ph = std::min(panel.height, h / 2);
    const double x = std::floor((w - pw) / 2);
    // The spare height is shared between the top, the middle and the bottom. With h 704 and ph
    // 350, gap is 1, so FX1 starts at 1 and FX2 at 352; x is 19 for a width of 368.
    const double gap = std::floor((h - 2 * ph) / 3);
    auto& fx1 = ctx.outlet("fx1", owner.m_fx1, ui::make<ui::View>(ui::Rect{x, gap, pw, ph}));
    fx1.accessibilityLabel = "FX1";
    root->addSubview(owner.m_fx1);
    auto& fx2 = ctx.outlet("fx2", owner.m_fx2, ui::make<ui::View>(ui::Rect{x, 2 * gap + ph, pw, ph}));
    fx2.accessibilityLabel = "FX2";
    root->addSubview(owner.m_fx2);
    owner.setView(root);
}

void DVMixerLeftViewController::viewDidLoad()
{
    m_fxView1 = ui::make<DVFXViewController>();
    m_fxView2 = ui::make<DVFXViewController>();
    for (auto* p : {&m_fxView1, &m_fxView2}) {
        (*p)->setDelegate(this);
        addChild(*p);
    }
    m_fx1->addSubview(m_fxView1->viewRef());
    m_fx2->addSubview(m_fxView2->viewRef());
    m_units.setPanels(m_fxView1.get(), m_fxView2.get());
    initFXList();
    // A change of the feature toggles can change the offered effects.
    foundation::NotificationCenter::defaultCenter().addObserver(
        kDVResetFeatureToggles, [this](const foundation::Notification&) { initFXList(); }, this);
}

void DVMixerLeftViewController::viewDidLayoutSubviews()
{
    if (!m_fxView1) return; // laid out before it was loaded
    m_fxView1->view().setFrame(m_fx1->bounds());
    m_fxView2->view().setFrame(m_fx2->bounds());
}

// Asking for the view first loads it if needed, so the panels have been handed to the units before
// the lists are built.
void DVMixerLeftViewController::initFXList()
{
    (void)view();
    m_units.initFXList();
}

void DVMixerLeftViewController::activateView()
{
    (void)view();
    m_units.activateView();
}

void DVMixerLeftViewController::showEffectsForController(DVFXViewController& panel)
{
    m_units.showEffectsForController(panel);
}
