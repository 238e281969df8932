/*
 * Builds one group's mixer strip in code and ties its controls to the live sound objects. Taps and
 * fader moves are written straight to the group from ProjectInfo or to the session manager. What
 * the controls then show comes from that state, and refresh() reads it again when it changed
 * elsewhere. The layout pass places the fader between the buttons, rebuilds it and, on a started
 * strip, starts its meter again. Starting, stopping and hiding share one stop timer and one
 * started flag, so a pending stop must be cancelled before the meter is restarted.
 */
#include "Common/Views/Mixer/DVFXFaderViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/FaderLaw.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"

namespace {

// The strip's own placement of its parts; the code relies only on the outlets and the two insets.
struct StripMetrics
{
    ui::Size size;
    double buttonHeight; // each of the three buttons
    double faderWidth;
    double faderTop;    // inset below the FX2 button
    double faderBottom; // inset above the mute button
    double faderShift;  // to the left of the centre: room for the thumb, which overhangs the track
    bool widensFader;   // the layout pass gives the fader the large tablet's place and insets
};

constexpr StripMetrics kStripPad{{120, 600}, 46, 84, 12, 14, 0, false};
constexpr StripMetrics kStripPadPro{{150, 800}, 52, 84, 12, 14, 0, true};
constexpr StripMetrics kStripPhone320{{80, 372}, 38, 60, 8, 10, 6, false};
constexpr StripMetrics kStripPhone375{{93, 450}, 40, 66, 8, 10, 0, false};
constexpr StripMetrics kStripPhone414{{103, 510}, 42, 72, 10, 12, 0, false};

// Gap between the buttons and to the strip's edges, the same at each strip size.
constexpr double kStripInset = 6;

} // namespace

// The group index must be set before the view is built, because build() puts it into the
// accessibility labels.
DVFXFaderViewController::DVFXFaderViewController(const std::string& nibName, int groupIndex)
    : ui::ViewController(nibName), m_groupIndex(groupIndex)
{
    registerLayout();
}

// The pending stop goes first because its callback holds a raw pointer to this strip. The fader is
// released last, after its meter has stopped.
DVFXFaderViewController::~DVFXFaderViewController()
{
    cancelStop();
    if (m_fader && m_fader->levelMeter()) m_fader->levelMeter()->stop();
    releaseUI();
}

void DVFXFaderViewController::registerLayout()
{
    // A function-local static is initialised once, so the layout is added by the first strip and
    // later constructors pass through.
    static const bool registered = [] {
        ui::layouts().add<DVFXFaderViewController>(
            kLayoutName, &DVFXFaderViewController::build,
            {"fx1Button", "fx2Button", "muteButton", "fader", "fxBackground", "fullBackground"},
            [](const std::string& name) -> ui::Ref<ui::ViewController> {
                // A layout name carries no group, so a strip made by name alone belongs to group
                // 0.
                return ui::make<DVFXFaderViewController>(name, 0);
            });
        return true;
    }();
    (void)registered;
}

void DVFXFaderViewController::build(ui::LayoutContext& ctx, DVFXFaderViewController& owner)
{
    const StripMetrics m = ui::variantMetrics<StripMetrics>(ctx.profile(), {{"", kStripPad},
                                                                            {"Pro", kStripPadPro},
                                                                            {"5", kStripPhone320},
                                                                            {"6", kStripPhone375},
                                                                            {"6Plus", kStripPhone414}});
    const double w = m.size.width;
    const double h = m.size.height;
    auto root = ui::make<ui::View>(ui::Rect({0, 0}, m.size));

    auto& full =
        ctx.outlet("fullBackground", owner.m_fullBackground, ui::make<ui::View>(ui::Rect({0, 0}, m.size)));
    full.setBackgroundColor(ui::Color::fromWhite(30 / 255.0));
    full.layer().cornerRadius = 4;
    full.setUserInteractionEnabled(false);
    full.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root->addSubview(owner.m_fullBackground);
    // Two buttons with a gap above, between and below them: for kStripPad 2 * 46 + 3 * 6 = 110,
    // which ends 6 below the FX2 button's lower edge at 104.
    const double sendsHeight = 2 * m.buttonHeight + 3 * kStripInset;
    auto& sends =
        ctx.outlet("fxBackground", owner.m_fxBackground, ui::make<ui::View>(ui::Rect(0, 0, w, sendsHeight)));
    sends.setBackgroundColor(ui::Color::fromWhite(30 / 255.0));
    sends.layer().cornerRadius = 4;
    sends.setUserInteractionEnabled(false);
    root->addSubview(owner.m_fxBackground);

    // Group 0 gives 'A' and group 2 gives 'C', so that strip's mute button reads "Mute C".
    const std::string group(1, static_cast<char>('A' + owner.m_groupIndex));
    auto button = [&](const char* outlet, ui::Ref<ui::Button>& slot, double y, const std::string& label,
                      void (DVFXFaderViewController::*action)()) {
        auto& b =
            ctx.outlet(outlet, slot,
                       ui::make<ui::Button>(ui::Rect(kStripInset, y, w - 2 * kStripInset, m.buttonHeight)));
        b.accessibilityLabel = label + " " + group;
        b.addTarget(ui::action(&owner, action), ui::kTouchUpInside);
        // Only the mute button starts in the lower half (548 of 600 for kStripPad). Its flexible
        // top margin keeps it at the bottom edge when the strip grows taller.
        b.setAutoresizingMask(ui::kFlexibleWidth | (y > h / 2 ? ui::kFlexibleTopMargin : 0u));
        root->addSubview(slot);
    };
    button("fx1Button", owner.m_fx1Button, kStripInset, "FX1", &DVFXFaderViewController::clickFx1);
    button("fx2Button", owner.m_fx2Button, 2 * kStripInset + m.buttonHeight, "FX2",
           &DVFXFaderViewController::clickFx2);
    button("muteButton", owner.m_muteButton, h - kStripInset - m.buttonHeight, "Mute",
           &DVFXFaderViewController::clickMute);

    // Only x and width count here; the layout pass works out y and height. For kStripPad x is (120
    // - 84) / 2 - 0 = 18, for kStripPhone320 it is (80 - 60) / 2 - 6 = 4.
    owner.m_faderLayoutFrame = {(w - m.faderWidth) / 2 - m.faderShift, 0, m.faderWidth, 0};
    owner.m_widensFader = m.widensFader;
    auto& fader = ctx.outlet("fader", owner.m_fader, ui::make<DVLevelMeterSlider>(owner.m_faderLayoutFrame));
    fader.setFaderMetrics(DVSlider::faderMetricsFor(ctx.profile()));
    fader.accessibilityLabel = "Volume " + group;
    root->addSubview(owner.m_fader);
    // The two constants are plain inputs to viewDidLayoutSubviews(), which adds them to the button
    // edges itself.
    owner.m_faderTopConstraint = ui::LayoutConstant(m.faderTop, 1000, "faderTop", root.get());
    owner.m_faderBottomConstraint = ui::LayoutConstant(m.faderBottom, 1000, "faderBottom", root.get());
    owner.setView(root);
}

void DVFXFaderViewController::viewDidLoad()
{
    UIButtonDVAdditional::setResizeableImagesForAllStates(*m_fx1Button, "icon_fx1_btn", "btn_bg_fx_top");
    UIButtonDVAdditional::setResizeableImagesForAllStates(*m_fx2Button, "icon_fx2_btn", "btn_bg_fx_bottom");
    UIButtonDVAdditional::setResizeableImagesForAllStates(*m_muteButton, "icon_mute_btn", "btn_bg_mute");
    // The small background stands in for the full one only while hideControlsExceptFXButtons()
    // hides the rest.
    m_fxBackground->setHidden(true);
    prepareFader();
}

void DVFXFaderViewController::prepareFader()
{
    m_fader->setDelegate(this);
    m_fader->setSmoothingEnabled(true);
    m_fader->setClipIndicatorEnabled(true);
    m_fader->setGroupIndex(m_groupIndex);
}

void DVFXFaderViewController::viewDidLayoutSubviews()
{
    if (!m_fader) return;
    // The constraints put the fader between the FX2 button and the mute button.
    const bool pro = m_widensFader;
    // On the widened strip these values replace the layout's 12 and 14 on each pass, so another
    // value set through the accessors does not last there.
    if (pro && m_faderTopConstraint.constant() != kProFaderTop)
        m_faderTopConstraint.setConstant(kProFaderTop);
    if (pro && m_faderBottomConstraint.constant() != kProFaderBottom)
        m_faderBottomConstraint.setConstant(kProFaderBottom);
    const double top = m_fx2Button->frame().maxY() + m_faderTopConstraint.constant();
    const double bottom = m_muteButton->frame().minY() - m_faderBottomConstraint.constant();
    // Traced for kStripPad at its own size: top 104 + 12 = 116, bottom 548 - 14 = 534, height 418.
    // A strip too short for its buttons gives height 0, not a negative one.
    ui::Rect f{m_faderLayoutFrame.origin.x, top, m_faderLayoutFrame.width(), std::max(bottom - top, 0.0)};
    if (pro) {
        // The frame starts from the stored layout frame each time, so the shift does not add up
        // over passes. For kStripPadPro x goes from 33 to 27 and the width from 84 to 96, which
        // keeps the fader centred in 150.
        f.origin.x -= kProFaderShift;
        f.size.width = kProFaderWidth;
    }
    if (f != m_fader->frame()) m_fader->setFrame(f);
    // The build asks the delegate for the fader's type and orientation.
    m_fader->setDelegate(this);
    m_fader->prepareSlider();
    // Applied after the build, so that the group and the display settings also reach a newly made
    // meter.
    prepareFader();
    // A rebuilt fader has a new meter that does not poll by itself.
    if (m_isStarted && m_fader->levelMeter()) m_fader->levelMeter()->startWithGroup(m_groupIndex);
}

std::optional<int> DVFXFaderViewController::typeForSlider(DVSlider&)
{
    return 2;
}

bool DVFXFaderViewController::isVerticalSlider(DVSlider&)
{
    return true;
}

// The position goes through the fader law to a volume, and the slider is then set from the volume
// the group reports back. The thumb thus shows what the group holds, even if that differs from the
// value asked for.
void DVFXFaderViewController::sliderValueChangedShouldAnimate(DVSlider& slider, double value,
                                                              bool shouldAnimate)
{
    GroupInfo* group = ProjectInfo::get().getGroup(m_groupIndex);
    if (group == nullptr) return;
    group->setVolume(faderlaw::sliderToVolume(static_cast<float>(value)));
    slider.setValue(faderlaw::volumeToSlider(group->getVolume()), shouldAnimate);
}

// A selected button means the send is on, the reverse of the mute flag. If the send was muted,
// `muted` is true, the flag becomes false and the button is selected, which agrees with refresh().
// Without a group nothing changes.
void DVFXFaderViewController::clickFx1()
{
    GroupInfo* group = ProjectInfo::get().getGroup(m_groupIndex);
    if (group == nullptr) return;
    const bool muted = group->getMuteFX1();
    group->setMuteFX1(!muted);
    m_fx1Button->setSelected(muted);
}

void DVFXFaderViewController::clickFx2()
{
    GroupInfo* group = ProjectInfo::get().getGroup(m_groupIndex);
    if (group == nullptr) return;
    const bool muted = group->getMuteFX2();
    group->setMuteFX2(!muted);
    m_fx2Button->setSelected(muted);
}

// Here selected means muted, unlike the send buttons. The state is read back after the change, and
// the delegate is told last, when the button is already up to date.
void DVFXFaderViewController::clickMute()
{
    if (g_sessionMgr == nullptr) return;
    g_sessionMgr->SetGroupMute(m_groupIndex, !g_sessionMgr->GetGroupMute(m_groupIndex));
    m_muteButton->setSelected(g_sessionMgr->GetGroupMute(m_groupIndex));
    if (m_delegate != nullptr) m_delegate->muteDidChange(true);
}

void DVFXFaderViewController::refresh()
{
    if (!isViewLoaded()) return;
    // Without a group the sends and the fader keep what they showed; the mute is still refreshed,
    // as it comes from the session manager.
    if (GroupInfo* group = ProjectInfo::get().getGroup(m_groupIndex)) {
        m_fx1Button->setSelected(!group->getMuteFX1());
        m_fx2Button->setSelected(!group->getMuteFX2());
        m_fader->setValue(faderlaw::volumeToSlider(group->getVolume()), false);
    }
    if (g_sessionMgr != nullptr) m_muteButton->setSelected(g_sessionMgr->GetGroupMute(m_groupIndex));
}

void DVFXFaderViewController::startLoop()
{
    // A stop still pending from an earlier stopLoop() would otherwise silence the restarted meter
    // partway through.
    cancelStop();
    m_isStarted = true;
    if (m_fader && m_fader->levelMeter()) m_fader->levelMeter()->startWithGroup(m_groupIndex);
}

void DVFXFaderViewController::stopLoop()
{
    // The flag drops at once, while the meter runs on until the timer fires.
    m_isStarted = false;
    if (m_stopTimer != foundation::kInvalidTimerId) return;
    // The timer dies with the strip (destructor), so it may hold the raw pointer.
    m_stopTimer = foundation::RunLoop::main().scheduleTimer(
        kStopDelaySeconds, false, [this] { stopFaderRunLoop(); }, foundation::TimerMode::Default);
}

// Serves both the timer and an immediate stop. Clearing the timer id at the end lets the next
// stopLoop() schedule again.
void DVFXFaderViewController::stopFaderRunLoop()
{
    if (m_fader && m_fader->levelMeter()) m_fader->levelMeter()->stop();
    cancelStop();
}

void DVFXFaderViewController::cancelStop()
{
    if (m_stopTimer != foundation::kInvalidTimerId) foundation::RunLoop::main().invalidateTimer(m_stopTimer);
    m_stopTimer = foundation::kInvalidTimerId;
}

// Hiding stops the meter without the delay; showing starts it whether or not it ran before.
void DVFXFaderViewController::hideControlsExceptFXButtons(bool hide)
{
    if (!isViewLoaded()) return;
    if (hide)
        stopFaderRunLoop();
    else
        startLoop();
    m_fader->setHidden(hide);
    m_muteButton->setHidden(hide);
    m_fullBackground->setHidden(hide);
    m_fxBackground->setHidden(!hide);
}

void DVFXFaderViewController::updateColors()
{
    if (m_fader) m_fader->updateColors();
}

void DVFXFaderViewController::releaseUI()
{
    if (m_fader) {
        // Detached first, so that the fader cannot call back into the strip while it is being
        // released.
        m_fader->setDelegate(nullptr);
        m_fader->releaseUI();
    }
}
