/*
 * Stacks the velocity view above the arpeggiator settings and divides the page between them using
 * numbers chosen per device. `build` stores those numbers and creates the dividers, `viewDidLoad`
 * creates the two child controllers, and `viewDidLayoutSubviews` computes the positions again on
 * each pass. Changes of the arpeggiator state arrive from the settings through the delegate call
 * and go on to the velocity view as note repeat. The children exist only after the view has
 * loaded, and several methods here rely on that without checking.
 */
#include "Common/Views/Input/Velocity/DVVelocityComplexViewController.h"

#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"

#include <cmath>

namespace {

// The values are page size, settings lift, settings band and bars gap. The tablets' gap of 0 is
// not used, because the band branch of the layout never reads it.
constexpr DVVelocityComplexViewController::Metrics kComplexPad{{300, 660}, 14, true, 0};
constexpr DVVelocityComplexViewController::Metrics kComplexPadPro{{360, 900}, 14, true, 0};
constexpr DVVelocityComplexViewController::Metrics kComplexPhone320{{320, 340}, 1, false, 11};
constexpr DVVelocityComplexViewController::Metrics kComplexPhone375{{375, 410}, 1, false, 11};
constexpr DVVelocityComplexViewController::Metrics kComplexPhone414{{414, 410}, 1, false, 11};
// The short phones close the bars up to the settings.
constexpr double kShortPhoneBarsGap = 4;
constexpr double kDividerHeight = 2;

} // namespace

DVVelocityComplexViewController::DVVelocityComplexViewController(const std::string& layoutName)
    : ui::ViewController(layoutName)
{
    registerLayout();
}

void DVVelocityComplexViewController::registerLayout()
{
    // Runs once per process, however many pages are constructed.
    static const bool registered = [] {
        ui::layouts().add<DVVelocityComplexViewController>(
            kLayoutName, &DVVelocityComplexViewController::build, {"lightDividerTop", "arpSettingsDivider"});
        return true;
    }();
    (void)registered;
}

void DVVelocityComplexViewController::build(ui::LayoutContext& ctx, DVVelocityComplexViewController& owner)
{
    Metrics m = ui::variantMetrics<Metrics>(ctx.profile(), {{"", kComplexPad},
                                                            {"Pro", kComplexPadPro},
                                                            {"5", kComplexPhone320},
                                                            {"6", kComplexPhone375},
                                                            {"6Plus", kComplexPhone414}});
    // Overrides whichever variant was picked, shrinking the phones' gap from 11 to 4 and giving
    // the bars 7 more points.
    if (ctx.profile().isShortPhone()) m.barsGap = kShortPhoneBarsGap;
    // Kept on the owner because later layout passes have no access to the profile.
    owner.m_metrics = m;
    const ui::Size size = m.size;
    auto root = ui::make<ui::View>(ui::Rect({0, 0}, size));
    root->setBackgroundColor(ui::Color::fromWhite(22 / 255.0));
    auto& top = ctx.outlet("lightDividerTop", owner.m_lightDividerTop,
                           ui::make<ui::ImageView>(ui::Image::named("velocity_divider_light")));
    top.setFrame({0, 0, size.width, kDividerHeight});
    top.setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(owner.m_lightDividerTop);
    auto& divider = ctx.outlet("arpSettingsDivider", owner.m_arpSettingsDivider,
                               ui::make<ui::ImageView>(ui::Image::named("velocity_divider")));
    divider.setFrame({0, size.height - kPadSettingsHeight, size.width, kDividerHeight});
    // The mask keeps the divider as wide as the page; the layout passes afterwards correct only
    // its y.
    divider.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleTopMargin);
    root->addSubview(owner.m_arpSettingsDivider);
    // The tall phones give the page a fixed height with a light line over it.
    owner.m_tallPhone = !ctx.profile().isPad() && !ctx.profile().isShortPhone();
    owner.setView(root);
}

void DVVelocityComplexViewController::viewDidLoad()
{
    ui::View& page = view();
    if (m_tallPhone) {
        // The height is changed before `w` and `h` are read, so the children are placed for the
        // final page.
        ui::Rect f = page.frame();
        f.size.height = kTallPhoneHeight;
        page.setFrame(f);
        m_lightDividerTop->setHidden(false);
    } else {
        m_lightDividerTop->setHidden(true);
    }
    const double w = page.bounds().width();
    const double h = page.bounds().height();

    m_arpSettingsView = ui::make<DVArpSettingsViewController>(DVArpSettingsViewController::kLayoutName);
    m_arpSettingsView->setDisable3DTouch(true);
    addChild(m_arpSettingsView);
    ui::View& settings = m_arpSettingsView->view();
    // The settings keep the height of their own layout; the page decides only their position and
    // width.
    const double sh = settings.frame().height();
    settings.setFrame({0, h - sh - noteRepeatYOffset(), w, sh});
    settings.setAutoresizingMask(ui::kFlexibleTopMargin | ui::kFlexibleWidth);
    page.addSubview(m_arpSettingsView->viewRef());

    m_velocityView = ui::make<DVVelocityViewController>(DVVelocityViewController::kLayoutName);
    addChild(m_velocityView);
    page.addSubview(m_velocityView->viewRef());
    // A starting frame only; the first layout pass replaces it with one worked out from the
    // metrics.
    m_velocityView->view().setFrame({0, 0, w, h - kInitialSettingsGap});

    // Set last, because `arpEnabledWillChange` uses `m_velocityView` without a null check.
    m_arpSettingsView->setDelegate(this);
}

// Each appearance switches off the erase, mute and step modes in the shared edit state. It also
// brings note repeat in line with the session, since the delegate reports only changes made
// through the settings; without a session the velocity view keeps what it has.
void DVVelocityComplexViewController::viewWillAppear(bool)
{
    DVPatternEditState& edit = DVPatternEditState::shared();
    edit.setEraseMode(false);
    edit.setMuteMode(false);
    edit.setStepMode(false);
    if (g_sessionMgr != nullptr) m_velocityView->setNoteRepeat(g_sessionMgr->GetArpEnabledUser());
}

void DVVelocityComplexViewController::viewDidLayoutSubviews()
{
    if (!m_arpSettingsView) return; // laid out before set-up (a layout check)
    const double w = view().bounds().width();
    const double h = view().bounds().height();
    ui::View& settings = m_arpSettingsView->view();
    // Read again on each pass, so a settings view that has changed its height is still placed from
    // the bottom edge.
    const double sh = settings.frame().height();
    settings.setFrame({0, h - sh - noteRepeatYOffset(), w, sh});
    if (m_metrics.settingsBand) {
        // On a page 660 high the divider sits at 579 and the bars are 577 high; in keys mode these
        // become 450 and 448.
        const double reserved = m_arpSettingsView->isKeysMode() ? kPadKeysSettingsHeight : kPadSettingsHeight;
        ui::Rect d = m_arpSettingsDivider->frame();
        d.origin.y = h - reserved;
        m_arpSettingsDivider->setFrame(d);
        m_velocityView->view().setFrame({0, 0, w, h - reserved - 2});
    } else {
        // The bars start 5 points down, so the strip left above the settings is the gap minus 5.
        // That is 6 points for a gap of 11, and -1 for the short phones' gap of 4.
        m_velocityView->view().setFrame({0, 5, w, h - sh - noteRepeatYOffset() - m_metrics.barsGap});
        // The divider lies in the strip between the bars and the settings; where the bars reach the
        // settings there is no strip, and a line there would run behind both.
        const double stripTop = m_velocityView->view().frame().maxY();
        const double stripBottom = settings.frame().minY();
        ui::Rect d = m_arpSettingsDivider->frame();
        // Centres the divider in the strip: a strip from 303 to 309 puts the 2-point line at 305.
        d.origin.y = std::round(stripTop + (stripBottom - stripTop - d.height()) / 2);
        m_arpSettingsDivider->setFrame(d);
        // Decided on each pass, so the divider returns when there is room again. The short phones'
        // strip of -1 hides it.
        m_arpSettingsDivider->setHidden(stripBottom - stripTop < d.height());
    }
}

// Call only after the view has loaded. The new layout pass is needed because the reserved height
// depends on whether the settings are in keys mode.
void DVVelocityComplexViewController::refresh()
{
    m_arpSettingsView->refresh();
    view().setNeedsLayout();
}

void DVVelocityComplexViewController::setShowingOtherArpViewController(bool showing)
{
    // Before the view has loaded there are no settings to tell, and the call does nothing.
    if (m_arpSettingsView) m_arpSettingsView->setShowingOtherArpViewController(showing);
}

// The group index is not used: active touches are released whichever group comes next.
void DVVelocityComplexViewController::willActivateGroupIndex(int)
{
    m_velocityView->releaseActiveTouches();
}

void DVVelocityComplexViewController::arpEnabledWillChange(bool enabled)
{
    // Takes the state from the argument; unlike `viewWillAppear`, this does not consult the
    // session.
    m_velocityView->setNoteRepeat(enabled);
}
