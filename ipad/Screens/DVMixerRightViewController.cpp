/*
 * Sizes the mixer's right half from the device and lays four group strips in a row inside it. The
 * build makes the containers and stores the spacing, loading copies that spacing into the
 * constraints and loads the strips, and each layout pass places containers and strips from them.
 * The two size functions are shared with the left half, so both halves divide the same area.
 */
#include "ipad/Screens/DVMixerRightViewController.h"

#include "platform/ui/DeviceProfile.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr ui::Size kStripPad{120, 600};
constexpr ui::Size kStripPadPro{150, 800};
constexpr double kHalfWidthPad = 576;
constexpr double kToolbarHeight = 64;
constexpr double kLeftPanelWidth = 80;
constexpr double kProRightInset = 142;

bool isProLayout(const ui::DeviceProfile& profile)
{
    return ui::variantSuffix(profile, {"", "Pro"}) == "Pro";
}

} // namespace

DVMixerRightViewController::DVMixerRightViewController() : DVMixerStripsPanel(kLayoutName)
{
    registerLayout();
}

DVMixerRightViewController::~DVMixerRightViewController() = default;

void DVMixerRightViewController::registerLayout()
{
    static const bool registered = [] {
        // These names must match the ones the build makes from g, "fader1" to "fader4".
        ui::layouts().add<DVMixerRightViewController>(kLayoutName, &DVMixerRightViewController::build,
                                                      {"fader1", "fader2", "fader3", "fader4"});
        return true;
    }();
    (void)registered;
}

// The screen less the left control panel and the toolbar: 1024 by 768 gives 944 by 704. Both sides
// stop at 0 on a tiny screen.
ui::Size DVMixerRightViewController::mixerArea(const ui::DeviceProfile& profile)
{
    const ui::Rect screen = profile.bounds();
    return {std::max(0.0, screen.width() - kLeftPanelWidth), std::max(0.0, screen.height() - kToolbarHeight)};
}

// The large layout derives its width from the height: 1366 by 1024 gives an area of 1286 by 960,
// so 960 - 142 = 818, below the two-thirds limit of about 857. The plain layout takes 576 where it
// fits; an area 400 wide gives about 267.
double DVMixerRightViewController::widthOnScreen(const ui::DeviceProfile& profile)
{
    const ui::Size area = mixerArea(profile);
    // Screens smaller than the tablet's (the layout check builds every layout on every device) keep a
    // third for the effect units.
    return std::min(isProLayout(profile) ? area.height - kProRightInset : kHalfWidthPad, area.width * 2 / 3);
}

void DVMixerRightViewController::build(ui::LayoutContext& ctx, DVMixerRightViewController& owner)
{
    const bool pro = isProLayout(ctx.profile());
    const ui::Size strip = pro ? kStripPadPro : kStripPad;
    // Kept in the owner because the constraints only receive it later, in viewDidLoad.
    owner.m_stripSpacing = pro ? kFaderSpacingPro : kFaderSpacing;
    const double h = mixerArea(ctx.profile()).height;
    const double w = widthOnScreen(ctx.profile());
    auto root = ui::make<ui::View>(ui::Rect{0, 0, w, h});
    root->setBackgroundColor(ui::Color::from255(44, 45, 49));
    root->setClipsToBounds(true);
    // The containers' places are set again in the layout pass from the spacing; these fit any screen.
    const double sw = std::min(strip.width, w / 4);
    // The containers leave room for the group buttons above and stand on the bottom edge; the
    // inner max keeps the height from going negative on a short screen.
    const double sh = std::min(strip.height, std::max(0.0, h - kGroupButtonsHeight));
    for (int g = 0; g < 4; ++g) {
        const std::string name = "fader" + std::to_string(g + 1);
        auto& box = ctx.outlet(name, owner.m_faders[static_cast<std::size_t>(g)],
                               ui::make<ui::View>(ui::Rect{sw * g, h - sh, sw, sh}));
        box.accessibilityLabel = "Group " + std::string(1, static_cast<char>('A' + g)) + " Strip";
        root->addSubview(owner.m_faders[static_cast<std::size_t>(g)]);
    }
    owner.setView(root);
}

void DVMixerRightViewController::viewDidLoad()
{
    for (auto& c : m_faderSpacing) {
        c.setOwner(&view());
        c.setConstant(m_stripSpacing);
    }
    loadStrips();
}

void DVMixerRightViewController::viewDidLayoutSubviews()
{
    if (!m_strips[0]) return; // laid out before it was loaded
    // The strips keep their size, spaced by the constraints and centred below the group buttons.
    const ui::Rect b = view().bounds();
    // The first strip's size serves for all four.
    const ui::Size s = m_strips[0]->view().frame().size;
    const double sw = std::min(s.width, b.width() / 4);
    const double sh = std::min(s.height, std::max(0.0, b.height() - kGroupButtonsHeight));
    // The row's width is four strips plus the gaps between them. With strips of 120 and gaps of 10
    // it would be 510, so in a 576-point view x starts at 33; a row wider than the view starts at
    // 0.
    double total = 4 * sw;
    for (const auto& c : m_faderSpacing) total += c.constant();
    double x = std::max(0.0, std::floor((b.width() - total) / 2));
    const double y = kGroupButtonsHeight + std::floor((b.height() - kGroupButtonsHeight - sh) / 2);
    for (std::size_t g = 0; g < 4; ++g) {
        m_faders[g]->setFrame({x, std::max(0.0, y), sw, sh});
        // The strip sits inside its container, so it takes the container's bounds, not its frame.
        m_strips[g]->view().setFrame(m_faders[g]->bounds());
        // No gap follows the fourth strip, so the spacing is read only for the first three.
        if (g < 3) x += sw + m_faderSpacing[g].constant();
    }
}
