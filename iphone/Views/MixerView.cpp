#include "iphone/Views/MixerView.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Utils/DVFeatureToggleManager.h"
#include "iphone/Views/DVTopToolbarIPhoneViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/DeviceProfile.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// What the mixer's layout follows: the strips' width and the tab bar's height by screen class.
struct MixerMetrics
{
    double stripWidth;
    double tabHeight;
    double sendsHeight; // the strips' send buttons, which stay above an effect panel
};
constexpr MixerMetrics kMixer320{80, 32, 94};
constexpr MixerMetrics kMixer375{93, 36, 98};
constexpr MixerMetrics kMixer414{103, 40, 102};

// The mixer shows under the root's top strip down to the screen's bottom edge: the bottom toolbar slides
// away as it comes in. The scroll leaves the foot of the main view, with the group buttons, in sight above
// the mixer (kHiddenTall or kHiddenShort points of the screen), and a short phone's root makes the mixer
// MixerView::kShortGrowth points taller as it shows it.
constexpr double kHiddenTall = 65;
constexpr double kHiddenShort = 47;
constexpr double kStripTop = 2;
constexpr double kStripBottomGap = 6;

const ui::Color kMixerColor = ui::Color::from255(44, 45, 49);

} // namespace

MixerView::MixerView(DVAppShell& shell) : MixerView(LayoutOnly{})
{
    m_shell = &shell;
}

MixerView::MixerView(LayoutOnly)
    : DVMixerStripsPanel(kLayoutName),
      m_units({{"FX1 Select", "FX2 Select"}, [this]() -> ui::View* { return &shell().rootView(); }})
{
    registerLayout();
}

MixerView::~MixerView()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    for (auto& s : m_strips)
        if (s) s->view().removeFromSuperview();
    for (auto* p : {m_fxView1.get(), m_fxView2.get()})
        if (p) {
            p->setDelegate(nullptr);
            p->view().removeFromSuperview();
        }
}

DVAppShell& MixerView::shell() const
{
    return requireAppShell(m_shell, "the phone's mixer");
}

void MixerView::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<MixerView>(kLayoutName, &MixerView::build,
                                     {"fader1", "fader2", "fader3", "fader4", "fx1", "fx2", "m_btnMixer",
                                      "m_btnFX1", "m_btnFX2", "topLine"},
                                     [](const std::string&) -> ui::Ref<ui::ViewController> {
                                         return ui::Ref<MixerView>(new MixerView(LayoutOnly{}));
                                     });
        return true;
    }();
    (void)registered;
}

void MixerView::build(ui::LayoutContext& ctx, MixerView& owner)
{
    const MixerMetrics m = ui::variantMetrics<MixerMetrics>(
        ctx.profile(), {{"", kMixer320}, {"5", kMixer320}, {"6", kMixer375}, {"6Plus", kMixer414}});
    const ui::Rect screen = ctx.profile().bounds();
    const double w = screen.width();
    const bool tall = screen.height() > 480;
    owner.m_tallPhone = !ctx.profile().isPad() && !ctx.profile().isShortPhone();
    // The mixer ends where the screen does once it shows, its tab bar along that edge.
    const double h = std::max(0.0, screen.height() - DVTopToolbarIPhoneViewController::height(ctx.profile()) -
                                       (tall ? kHiddenTall : kHiddenShort + MixerView::kShortGrowth));
    auto root = ui::make<ui::View>(ui::Rect{0, 0, w, h});
    root->setBackgroundColor(kMixerColor);
    root->setAutoresizingMask(ui::kFlexibleWidth);

    auto& line = ctx.outlet("topLine", owner.m_topLine, ui::make<ui::ImageView>(ui::Rect{0, 0, w, 1}));
    line.setBackgroundColor(ui::Color::from255(20, 21, 24));
    line.setAutoresizingMask(ui::kFlexibleWidth);
    line.setHidden(true);
    root->addSubview(owner.m_topLine);

    const double tabTop = h - m.tabHeight;
    const double sw = std::min(m.stripWidth, w / 4);
    // The strips reach down to the tab bar, and grow with the mixer as the tabs move down.
    const double sh = std::max(0.0, tabTop - kStripTop - kStripBottomGap);
    const double x0 = std::floor((w - 4 * sw) / 2);
    for (int g = 0; g < 4; ++g) {
        auto& box = ctx.outlet("fader" + std::to_string(g + 1), owner.m_faders[static_cast<std::size_t>(g)],
                               ui::make<ui::View>(ui::Rect{x0 + sw * g, kStripTop, sw, sh}));
        box.accessibilityLabel = "Group " + std::string(1, static_cast<char>('A' + g)) + " Strip";
        box.setAutoresizingMask(ui::kFlexibleHeight);
        root->addSubview(owner.m_faders[static_cast<std::size_t>(g)]);
    }
    const ui::Rect panel{0, kStripTop + m.sendsHeight, w, std::max(0.0, tabTop - kStripTop - m.sendsHeight)};
    for (auto [name, slot] : {std::pair{"fx1", &owner.m_fx1}, std::pair{"fx2", &owner.m_fx2}}) {
        auto& box = ctx.outlet(name, *slot, ui::make<ui::View>(panel));
        // The effect panels and the tab bar follow the mixer's bottom edge as the root grows it.
        box.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
        box.setClipsToBounds(true);
        root->addSubview(*slot);
    }

    // The tab bar: three buttons side by side.
    const double tw = std::floor(w / 3);
    const struct
    {
        const char* outlet;
        const char* title;
        ui::Ref<ui::Button>* slot;
        void (MixerView::*click)();
    } tabs[] = {{"m_btnMixer", "Mixer", &owner.m_btnMixer, &MixerView::clickMixer},
                {"m_btnFX1", "FX1", &owner.m_btnFX1, &MixerView::clickFX1},
                {"m_btnFX2", "FX2", &owner.m_btnFX2, &MixerView::clickFX2}};
    for (int i = 0; i < 3; ++i) {
        const double x = tw * i;
        const double bw = i == 2 ? w - x : tw;
        auto& b = ctx.outlet(tabs[i].outlet, *tabs[i].slot,
                             ui::make<ui::Button>(ui::Rect{x, tabTop, bw, m.tabHeight}));
        b.accessibilityLabel = tabs[i].title;
        b.setAutoresizingMask(ui::kFlexibleTopMargin);
        b.addTarget(ui::action(&owner, tabs[i].click), ui::kTouchUpInside);
        root->addSubview(*tabs[i].slot);
    }
    owner.setView(root);
}

void MixerView::viewDidLoad()
{
    if (m_tallPhone) m_topLine->setHidden(false);
    loadStrips();
    adjustFadersToMixer();
    m_fxView1 = ui::make<DVFXViewController>();
    m_fxView2 = ui::make<DVFXViewController>();
    for (auto* p : {&m_fxView1, &m_fxView2}) {
        (*p)->setDelegate(this);
        addChild(*p);
        (*p)->view().setHidden(true);
    }
    m_panelHeight = m_fxView1->view().frame().height();
    m_fx1->addSubview(m_fxView1->viewRef());
    m_fx2->addSubview(m_fxView2->viewRef());
    m_units.setPanels(m_fxView1.get(), m_fxView2.get());
    initFXList();

    foundation::NotificationCenter::defaultCenter().addObserver(
        kDVResetFeatureToggles, [this](const foundation::Notification&) { initFXList(); }, this);

    UIButtonDVAdditional::setResizeableImagesForAllStates(*m_btnMixer, "iph_icon_mixer_tab",
                                                          "iph_mixer_btn_left");
    UIButtonDVAdditional::setResizeableImagesForAllStates(*m_btnFX1, "iph_icon_FX1_tab",
                                                          "iph_mixer_btn_middle");
    UIButtonDVAdditional::setResizeableImagesForAllStates(*m_btnFX2, "iph_icon_FX2_tab",
                                                          "iph_mixer_btn_right");
    clickMixer();
}

void MixerView::placePanel(DVFXViewController& panel, const ui::View& placeholder)
{
    // A screen too short for the panel shows it whole, scaled down and centred.
    const ui::Rect b = placeholder.bounds();
    const double natural = m_panelHeight > 0 ? m_panelHeight : b.height();
    const double s = natural > b.height() && natural > 0 ? b.height() / natural : 1.0;
    panel.view().setTransform(s < 1 ? ui::AffineTransform::scaling(s, s) : ui::AffineTransform::identity());
    const double w = b.width() * s;
    panel.view().setFrame({std::floor((b.width() - w) / 2), 0, w, b.height()});
}

void MixerView::viewDidLayoutSubviews()
{
    if (!m_fxView1) return; // laid out before it was loaded
    if (m_fxView1->view().isHidden() && m_fxView2->view().isHidden()) {
        for (std::size_t g = 0; g < 4; ++g) m_strips[g]->view().setFrame(m_faders[g]->bounds());
    } else if (!m_fxView1->view().isHidden()) {
        placePanel(*m_fxView1, *m_fx1);
    } else {
        placePanel(*m_fxView2, *m_fx2);
    }
}

void MixerView::activateView()
{
    (void)view();
    m_units.activateView();
}

void MixerView::initFXList()
{
    (void)view();
    m_units.initFXList();
}

void MixerView::updateBottomBarForMode(int mode)
{
    m_mode = mode;
    for (ui::Button* b : {m_btnMixer.get(), m_btnFX1.get(), m_btnFX2.get()}) b->setSelected(false);
    ui::View& root = view();
    if (mode == 0) {
        for (auto& f : m_faders) root.bringSubviewToFront(*f);
        m_btnMixer->setSelected(true);
        root.bringSubviewToFront(*m_btnMixer);
    } else if (mode == 1) {
        root.bringSubviewToFront(*m_fx1);
        m_btnFX1->setSelected(true);
        root.bringSubviewToFront(*m_btnFX1);
    } else {
        root.bringSubviewToFront(*m_fx2);
        m_btnFX2->setSelected(true);
        root.bringSubviewToFront(*m_btnFX2);
    }
}

void MixerView::clickMixer()
{
    updateBottomBarForMode(0);
    adjustFadersToMixer();
    m_fxView1->view().setHidden(true);
    m_fxView2->view().setHidden(true);
    view().setNeedsLayout();
}

void MixerView::clickFX1()
{
    updateBottomBarForMode(1);
    adjustFadersToFXEdit();
    m_fxView1->view().setHidden(false);
    m_fxView2->view().setHidden(true);
    view().setNeedsLayout();
}

void MixerView::clickFX2()
{
    updateBottomBarForMode(2);
    adjustFadersToFXEdit();
    m_fxView2->view().setHidden(false);
    m_fxView1->view().setHidden(true);
    view().setNeedsLayout();
}

void MixerView::adjustFadersToMixer()
{
    for (auto& s : m_strips) {
        // Showing the fader restarts its meter; while the meters are not running (stopped transport, or
        // the mixer just made) it stays off instead of polling for as long as the program runs.
        s->hideControlsExceptFXButtons(false);
        if (!m_metersRunning) {
            s->stopLoop();
            s->stopFaderRunLoop();
        }
    }
}

void MixerView::adjustFadersToFXEdit()
{
    for (auto& s : m_strips) s->hideControlsExceptFXButtons(true);
}

bool MixerView::isMixerShown() const
{
    return shell().currentScreen() == DVScreenMixer;
}

void MixerView::showEffectsForController(DVFXViewController& panel)
{
    m_units.showEffectsForController(panel);
}
