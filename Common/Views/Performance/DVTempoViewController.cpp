/*
 * Edits the session's tempo, swing, quantize and metronome settings and leads to the link
 * settings. The layout builder places the controls, viewDidLoad wires them, viewWillAppear copies
 * the session's state into them and starts listening, and viewWillDisappear stops listening and
 * captures the tempo's undo point. Control events go straight to the session; tempo and metronome
 * changes come back as notifications. Code that refreshes a switch does so with its action
 * detached, so that a refresh can't return to the session as an edit.
 */
#include "Common/Views/Performance/DVTempoViewController.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/Additional/UIView+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/MetronomeInfo.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Controls/DVPatternEditButton.h"
#include "Common/Views/Controls/Slider/DVLineSlider.h"
#include "Common/Views/Controls/Switch/DVAnimatedSwitch.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

// The box of the panel by variant: its width and side margin; phones show the tap icon.
struct DVTempoViewController::Metrics
{
    double boxWidth;
    double margin;
    bool phone;
};

namespace {

constexpr DVTempoViewController::Metrics kPanel{345, 20, false};
constexpr DVTempoViewController::Metrics kPhone{320, 10, true};
constexpr double kRow = 31;
constexpr double kRowGap = 10;
constexpr double kCompactRowGap = 2;
constexpr double kCompactScreenHeight = 500;
constexpr double kSwitchWidth = 60;
constexpr double kPhoneLabelKern = 0.64;
constexpr int kTapSliderType = 3;

} // namespace

DVTempoViewController::DVTempoViewController(std::string layoutName)
    : ui::ViewController(std::move(layoutName))
{
    registerLayout();
}

// The notification closures capture this object and the picker holds it as delegate, so both ties
// are cut before the members go. The link settings' view is removed only if it was loaded, since
// asking for the view would otherwise build it just to drop it.
DVTempoViewController::~DVTempoViewController()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (bpmPicker_) bpmPicker_->setDelegate(nullptr);
    bpmPicker_.reset();
    if (abletonLinkViewController_ && abletonLinkViewController_->isViewLoaded())
        abletonLinkViewController_->view().removeFromSuperview();
}

void DVTempoViewController::registerLayout()
{
    // Registers once per process. The names in the last list are the ones build passes to
    // ctx.outlet, down to the spelling of autoEnableLable, so a rename has to be made in both
    // places.
    static const bool registered = [] {
        // The "" layout is the tablet's and the small phones'; the presenter picks "5" and "6" by height.
        // Every phone gets the phone's panel whichever name it asked for.
        ui::layouts().addFollowingDevice<DVTempoViewController, Metrics>(
            kLayoutName, {"", "5", "6"}, {{"", kPanel}, {"5", kPhone}, {"6", kPhone}, {"6Plus", kPhone}},
            &DVTempoViewController::build,
            {"bpmPlaceholder", "tempoView", "tapButton", "swingSlider", "quantizeSwitch", "metronomeSwitch",
             "autoEnableSwitch", "abletonLinkButton", "tempoControlsView", "linkControlsView", "clippingView",
             "linkSubView", "horizontalShadow", "swingLabel", "quantizeLabel", "metronomeLabel",
             "autoEnableLable", "abletonLinkLabel"});
        return true;
    }();
    (void)registered;
}

// Stacks the rows from top to bottom with y as the running offset. The box's height is known only
// after the last row, so the frames of the controls view and the box around it are set at the end.
void DVTempoViewController::build(ui::LayoutContext& ctx, DVTempoViewController& owner, const Metrics& m)
{
    const ui::Size screen = ctx.profile().bounds().size;
    const double W = m.boxWidth;
    // Three picker rows are visible: 3 * 58 = 174 points on phones and 3 * 61 = 183 on the
    // tablet's panel.
    const double pickerHeight = 3.0 * (m.phone ? 58 : 61);
    // The 480-point phone shows the panel below its toolbar in 426 points: the rows close up to fit.
    const bool compact = m.phone && screen.height < kCompactScreenHeight;
    const double rowGap = compact ? kCompactRowGap : kRowGap;
    // The root covers the whole screen, not just the box, so that a touch beside the box reaches
    // touchesBegan and closes the panel.
    auto root = ui::make<ui::View>(ui::Rect({0, 0}, screen));
    root->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root->setBackgroundColor(ui::Color::black().withAlpha(m.phone ? 0.5 : 0.01));

    double y = 10;
    auto& controls = ctx.outlet("tempoControlsView", owner.tempoControlsView_, ui::make<ui::View>());
    // Three digit columns and 2 extra points, centred in the box; the picker's view is put inside
    // in viewDidLoad.
    auto& placeholder =
        ctx.outlet("bpmPlaceholder", owner.bpmPlaceholder_,
                   ui::make<ui::View>(ui::Rect((W - 3 * BpmPicker::kNumberWidth - 2) / 2, y,
                                               3 * BpmPicker::kNumberWidth + 2, pickerHeight)));
    placeholder.setClipsToBounds(true);
    controls.addSubview(owner.bpmPlaceholder_);
    y += pickerHeight;
    auto& shadow = ctx.outlet("horizontalShadow", owner.horizontalShadow_,
                              ui::make<ui::View>(ui::Rect(m.margin, y + 4, W - 2 * m.margin, 1)));
    shadow.setBackgroundColor(ui::Color::black().withAlpha(0.4));
    controls.addSubview(owner.horizontalShadow_);
    y += compact ? 6 : 10;

    auto& tap = ctx.outlet("tapButton", owner.tapButton_,
                           ui::make<ui::Button>(ui::Rect(m.margin, y, W - 2 * m.margin, 44)));
    tap.accessibilityLabel = "Tap";
    if (m.phone) {
        tap.setImage(ui::Image::named(ctx.profile().isShortPhone() ? "tap_icon_iphone4" : "tap_icon"),
                     ui::kStateNormal);
        tap.setBackgroundImage(ui::Image::named("tap_button"), ui::kStateNormal);
    } else {
        tap.setTitle("TAP", ui::kStateNormal);
        tap.setTitleFont(ui::Font::named("HelveticaNeue-Medium", 15));
        tap.setTitleColor(UIColorDVAdditional::textEnabledColor(), ui::kStateNormal);
        tap.setBackgroundImage(ui::Image::named("tap_button"), ui::kStateNormal);
    }
    // Acts on touch down: the moment the finger lands is the beat, and waiting for its release
    // would add the time it was held to the measurement.
    tap.addTarget(ui::action(&owner, &DVTempoViewController::clickTap), ui::kTouchDown);
    controls.addSubview(owner.tapButton_);
    y += 44 + rowGap;

    auto label = [&](const char* outlet, ui::Ref<ui::Label>& slot, const char* text, ui::Rect frame) {
        auto& l = ctx.outlet(outlet, slot, ui::make<ui::Label>(frame));
        l.setFont(ui::Font::named("HelveticaNeue", m.phone ? 14 : 15));
        l.setTextColor(UIColorDVAdditional::textEnabledColor());
        UILabelDVAdditional::setTextWithKern(l, text, m.phone ? kPhoneLabelKern : 0.32);
        controls.addSubview(slot);
    };
    label("swingLabel", owner.swingLabel_, "Swing", {m.margin, y, 70, 30});
    ctx.outlet("swingSlider", owner.swingSlider_,
               ui::make<DVLineSlider>(ui::Rect(m.margin + 70, y, W - 2 * m.margin - 70, 30)));
    owner.swingSlider_->accessibilityLabel = "Swing";
    controls.addSubview(owner.swingSlider_);
    y += 30 + rowGap;

    // Unlike label, this moves y on by itself, so the order of the calls is the order of the rows.
    // The text ends 8 points before the switch: in the 345-point box it gets 345 - 40 - 60 - 8 =
    // 237 points.
    auto switchRow = [&](const char* labelOutlet, ui::Ref<ui::Label>& labelSlot, const char* text,
                         const char* switchOutlet, ui::Ref<DVAnimatedSwitch>& switchSlot) {
        label(labelOutlet, labelSlot, text, {m.margin, y, W - 2 * m.margin - kSwitchWidth - 8, kRow});
        auto& s = ctx.outlet(
            switchOutlet, switchSlot,
            ui::make<DVAnimatedSwitch>(ui::Rect(W - m.margin - kSwitchWidth, y, kSwitchWidth, kRow)));
        s.accessibilityLabel = text;
        controls.addSubview(switchSlot);
        y += kRow + rowGap;
    };
    switchRow("quantizeLabel", owner.quantizeLabel_, "Quantize", "quantizeSwitch", owner.quantizeSwitch_);
    switchRow("metronomeLabel", owner.metronomeLabel_, "Metronome", "metronomeSwitch",
              owner.metronomeSwitch_);
    switchRow("autoEnableLable", owner.autoEnableLable_, "Auto-Enable when Recording", "autoEnableSwitch",
              owner.autoEnableSwitch_);

    ctx.outlet("abletonLinkButton", owner.abletonLinkButton_,
               DVPatternEditButton::create(ctx.profile(), ui::Rect(m.margin / 2, y, W - m.margin, 44)));
    controls.addSubview(owner.abletonLinkButton_);
    auto& linkState = ctx.outlet("abletonLinkLabel", owner.abletonLinkLabel_,
                                 ui::make<ui::Label>(ui::Rect(W - m.margin - 120, y, 90, 44)));
    linkState.setFont(ui::Font::named("HelveticaNeue-Light", 14));
    linkState.setTextColor(UIColorDVAdditional::textDisabledColor());
    linkState.setTextAlignment(ui::TextAlignment::Right);
    // The label lies on top of the link button, so it has to let touches through to it.
    linkState.setUserInteractionEnabled(false);
    controls.addSubview(owner.abletonLinkLabel_);
    y += 44 + (compact ? 4 : 10);

    // The tallest case is the tablet's panel with 474 points; phones get 465. The compact rows add
    // up to 10 + 174 + 6 + 46 + 32 + 99 + 48 = 415, which is why they fit into 426.
    const double H = y;
    controls.setFrame({0, 0, W, H});
    // Rounding down keeps the box on whole points: on a screen 375 wide, (375 - 320) / 2 = 27.5
    // becomes 27.
    auto& box =
        ctx.outlet("tempoView", owner.tempoView_,
                   ui::make<ui::View>(ui::Rect(std::floor((screen.width - W) / 2),
                                               m.phone ? std::floor((screen.height - H) / 2) : 70, W, H)));
    box.setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    box.layer().cornerRadius = 8;
    box.layer().shadowOpacity = 0.6;
    box.layer().shadowRadius = 10;
    box.layer().shadowOffset = {0, 4};
    // Centred again in the area its host gives it (on phones, the screen below the toolbar).
    box.setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin |
                            (m.phone ? unsigned(ui::kFlexibleTopMargin | ui::kFlexibleBottomMargin) : 0u));
    // Clipping is done by an inner view with the same corner radius, because clipping the box
    // itself would cut off its shadow. It hides whichever page is slid out to the side.
    auto& clip = ctx.outlet("clippingView", owner.clippingView_, ui::make<ui::View>(ui::Rect(0, 0, W, H)));
    clip.setClipsToBounds(true);
    clip.layer().cornerRadius = 8;
    clip.addSubview(owner.tempoControlsView_);
    auto& link =
        ctx.outlet("linkControlsView", owner.linkControlsView_, ui::make<ui::View>(ui::Rect(W, 0, W, H)));
    ctx.outlet("linkSubView", owner.linkSubView_, ui::make<ui::View>(ui::Rect(0, 0, W, H)));
    link.addSubview(owner.linkSubView_);
    link.setHidden(true); // parked right of the clipping view until the settings slide in
    clip.addSubview(owner.linkControlsView_);
    box.addSubview(owner.clippingView_);
    root->addSubview(owner.tempoView_);
    // Decides the route of every link action below: on phones the delegate presents the link
    // settings, otherwise they slide in within this box.
    owner.m_linkByPresenter = m.phone;
    owner.setView(root);
}

void DVTempoViewController::viewDidLoad()
{
    // The limits are set before the delegate, so that setting up the picker isn't reported as a
    // tempo change.
    bpmPicker_ = ui::make<BpmPicker>();
    bpmPicker_->setMinValue(static_cast<int>(kMinBpm));
    bpmPicker_->setMaxValue(static_cast<int>(kMaxBpm));
    bpmPicker_->setDelegate(this);
    bpmPlaceholder_->layer().cornerRadius = 5;
    bpmPicker_->view().setFrame(bpmPlaceholder_->bounds());
    bpmPlaceholder_->addSubview(bpmPicker_->viewRef());
    UIViewDVAdditional::alignToCenterOf(bpmPicker_->view(), *bpmPlaceholder_);
    addChild(bpmPicker_);

    // The auto-enable switch gets no action here; viewWillAppear attaches it after setting its
    // state.
    attach(*quantizeSwitch_, m_quantizeAction, &DVTempoViewController::changeQuantize);
    attach(*metronomeSwitch_, m_metronomeAction, &DVTempoViewController::changeMetronome);
    abletonLinkButton_->configure("Ableton Link", std::nullopt, "CellGroupBkgSingle", true);
    abletonLinkButton_->setEnabled(true);
    abletonLinkButton_->bkgButton().accessibilityLabel = "Ableton Link";
    abletonLinkButton_->bkgButton().addTarget(ui::action(this, &DVTempoViewController::clickAbletonLink),
                                              ui::kTouchUpInside);
    swingSlider_->setDelegate(this);
    swingSlider_->setEnabled(true);
    swingSlider_->setUseOffsetFineTune(true);
    updateAbletonLinkLabel();
}

void DVTempoViewController::viewDidLayoutSubviews()
{
    // Repeated after every layout pass, when the slider's frame is settled.
    swingSlider_->prepareSlider();
}

void DVTempoViewController::viewWillAppear(bool)
{
    // Without a session the controls keep their state, and neither the observers nor the
    // auto-enable action are put in place.
    if (g_sessionMgr == nullptr) return;
    // The picker shows whole numbers: a tempo of 120.4 reads 120. The session keeps its exact
    // value, and that is what m_prevBPM remembers.
    bpmPicker_->setNumber(static_cast<int>(std::lround(g_sessionMgr->GetBpm())), false);
    swingSlider_->setValue(g_sessionMgr->GetSwing());
    // While the action is detached, setting the switch can't write the value back to the session.
    detach(*quantizeSwitch_, m_quantizeAction);
    quantizeSwitch_->setOn(g_sessionMgr->GetQuantize());
    attach(*quantizeSwitch_, m_quantizeAction, &DVTempoViewController::changeQuantize);
    const MetronomeInfo& metronome = ProjectInfo::get().getMetronome();
    silentChangeMetronomeSwitch(metronome.isMetronomeOn());
    autoEnableSwitch_->setOn(metronome.isAutoenableOn());
    setMetronomeEnabled(metronome.isMetronomeEnabled());
    // Attached last, so the setOn above ran without an action: viewWillDisappear detaches it after
    // each visit, and before the first visit there is none.
    attach(*autoEnableSwitch_, m_autoEnableAction, &DVTempoViewController::changeAutoEnable);
    // The tempo at the start of the visit, which viewWillDisappear compares with the one at its
    // end.
    m_prevBPM = g_sessionMgr->GetBpm();
    updateAbletonLinkLabel();
    auto& centre = foundation::NotificationCenter::defaultCenter();
    // Removing old registrations first means that appearing twice in a row doesn't handle each
    // notification twice.
    centre.removeObserver(this);
    centre.addObserver(
        std::string(MetronomeInfo::kChangedNotification),
        [this](const foundation::Notification& n) { processChangeMetronome(n); }, this);
    centre.addObserver(
        sessionnote::kBPMChanged,
        [this](const foundation::Notification&) {
            if (g_sessionMgr)
                bpmPicker_->setNumber(static_cast<int>(std::lround(g_sessionMgr->GetBpm())), true);
        },
        this);
}

// Only the tempo at the start and at the end of the visit count: going from 120 to 128 and back to
// 120 captures no undo point.
void DVTempoViewController::viewWillDisappear(bool)
{
    detach(*autoEnableSwitch_, m_autoEnableAction);
    // One undo point for everything the visit changed.
    if (g_sessionMgr != nullptr && g_sessionMgr->GetBpm() != m_prevBPM) g_sessionMgr->CaptureBpmUndoPoint();
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

// The id doubles as the state: 0 means detached. A second attach therefore does nothing, and one
// change of the switch can't call the handler twice.
void DVTempoViewController::attach(DVAnimatedSwitch& control, ui::ActionId& id,
                                   void (DVTempoViewController::*handler)())
{
    if (id != 0) return;
    id = control.addTarget(ui::action(this, handler), ui::kValueChanged);
}

// Putting the id back to 0 is what allows the next attach; a detach without an attached action
// does nothing.
void DVTempoViewController::detach(DVAnimatedSwitch& control, ui::ActionId& id)
{
    if (id == 0) return;
    control.removeTarget(id);
    id = 0;
}

std::uint32_t DVTempoViewController::frameCount() const
{
    // A clock set in m_frameClock takes precedence over the session's count of rendered frames.
    if (m_frameClock) return m_frameClock();
    return g_sessionMgr ? g_sessionMgr->GetRenderedFrameCount() : 0;
}

// Measures the tempo from four taps, that is three intervals. A tap after a long pause starts the
// series at 0 and the next three count up to 3. Each later interval is averaged with the result so
// far, so the newest weighs half: 0.6, 0.5 and 0.45 seconds give 0.55, then 0.5, and 60 / 0.5 =
// 120 beats per minute.
void DVTempoViewController::clickTap()
{
    ++tapCounter_;
    // With a last time of 4294967290 and a new one of 10, the subtraction below gives 16 frames.
    const std::uint32_t now = frameCount();
    // Unsigned difference: right across the counter's wrap.
    const float interval = static_cast<float>(static_cast<double>(now - lastSampleTimer_) / kFramesPerSecond);
    lastSampleTimer_ = now;
    // After too long a pause the interval says nothing about the tempo, so this tap becomes the
    // first of a new series.
    if (interval > kMaxTapInterval) {
        tapCounter_ = 0;
        return;
    }
    if (tapCounter_ == 0) return;
    tapTime_ = tapCounter_ == 1 ? interval : (tapTime_ + interval) / 2;
    // Steady tapping sets a new tempo with every fourth tap, never in between.
    if (tapCounter_ != 3) return;
    // The clamp also covers a tap time of zero: the division then gives infinity, which becomes
    // kMaxBpm.
    const float bpm = std::round(std::clamp(60.f / tapTime_, kMinBpm, kMaxBpm));
    if (g_sessionMgr) g_sessionMgr->SetBpm(bpm);
    // The next tap wraps the counter to 0: it only takes the time, and the series starts again.
    tapCounter_ = std::numeric_limits<std::uint32_t>::max();
}

// Each step of the picker changes the tempo at once, while the undo point waits for
// viewWillDisappear, so spinning through many values leaves one.
void DVTempoViewController::bpmPickerDidChangeValue(BpmPicker&, float value)
{
    if (g_sessionMgr) g_sessionMgr->SetBpm(value);
}

std::optional<int> DVTempoViewController::typeForSlider(DVSlider&)
{
    return kTapSliderType;
}

void DVTempoViewController::sliderValueChangedShouldAnimate(DVSlider& slider, double value,
                                                            bool shouldAnimate)
{
    if (g_sessionMgr == nullptr) return;
    g_sessionMgr->SetSwing(static_cast<float>(value));
    g_sessionMgr->SetCurrentProjectEdited(true);
    // The slider is set from the session's swing, not from the value passed in, so it shows what
    // the session actually holds.
    slider.setValue(g_sessionMgr->GetSwing(), shouldAnimate);
}

void DVTempoViewController::changeQuantize()
{
    if (g_sessionMgr) g_sessionMgr->SetQuantize(quantizeSwitch_->isOn());
}

void DVTempoViewController::changeMetronome()
{
    if (g_sessionMgr) g_sessionMgr->SetMetronomeOn(metronomeSwitch_->isOn());
}

void DVTempoViewController::changeAutoEnable()
{
    if (g_sessionMgr) g_sessionMgr->SetMetronomeAutoEnableOn(autoEnableSwitch_->isOn());
}

// Shows the metronome's state without sending it to the session; a tap by the user still does, as
// the action is back in place afterwards.
void DVTempoViewController::silentChangeMetronomeSwitch(bool on)
{
    detach(*metronomeSwitch_, m_metronomeAction);
    metronomeSwitch_->setOn(on);
    attach(*metronomeSwitch_, m_metronomeAction, &DVTempoViewController::changeMetronome);
}

// The labels are views of their own and don't follow their switches, so they are dimmed here
// together with them.
void DVTempoViewController::setMetronomeEnabled(bool enabled)
{
    metronomeSwitch_->setEnabled(enabled);
    autoEnableSwitch_->setEnabled(enabled);
    const ui::Color colour =
        enabled ? UIColorDVAdditional::textEnabledColor() : UIColorDVAdditional::textDisabledColor();
    metronomeLabel_->setTextColor(colour);
    autoEnableLable_->setTextColor(colour);
}

void DVTempoViewController::processChangeMetronome(const foundation::Notification& n)
{
    // A missing key counts as false, so a notification without the enabled key disables both
    // metronome switches.
    const foundation::Value* enabled = n.userInfo.find(MetronomeInfo::kEnabledKey);
    setMetronomeEnabled(enabled != nullptr && enabled->boolOr(false));
    // A disabled switch keeps its last position; the on key is read only when the metronome is
    // enabled.
    if (!metronomeSwitch_->isEnabled()) return;
    const foundation::Value* on = n.userInfo.find(MetronomeInfo::kOnKey);
    silentChangeMetronomeSwitch(on != nullptr && on->boolOr(false));
}

void DVTempoViewController::updateAbletonLinkLabel()
{
    const bool enabled = g_sessionMgr != nullptr && g_sessionMgr->IsLinkEnabled();
    abletonLinkLabel_->setText(enabled ? "Enabled" : "Disabled");
}

// Moves both pages sideways by one box width. Sliding in a 345-point box takes the link page from
// 345 to 0 and the controls from 0 to -345; sliding out reverses it. The shift is relative to the
// present frames, so calls must alternate between in and out: a second slide in would leave the
// pages at -345 and -690.
void DVTempoViewController::slideLink(bool in)
{
    const double shift = (in ? -1 : 1) * clippingView_->frame().width();
    // Shown before the animation starts, or the page would slide in unseen.
    if (in) linkControlsView_->setHidden(false);
    ui::animate(
        kLinkSlideDuration,
        [this, shift] {
            for (ui::View* v : {linkControlsView_.get(), tempoControlsView_.get()}) {
                ui::Rect f = v->frame();
                v->setFrame({f.minX() + shift, f.minY(), f.width(), f.height()});
            }
        },
        [weak = weak_from_this(), in](bool) {
            // The page is hidden only after it has slid out. The weak pointer covers a panel that
            // is gone by the time the animation ends.
            if (auto self = std::static_pointer_cast<DVTempoViewController>(weak.lock()); self && !in)
                self->linkControlsView_->setHidden(true);
        });
}

void DVTempoViewController::clickAbletonLink()
{
    DVFeatureManager::instance().markFeatureStepComplete(dvfeature::kTempoSync, dvfeature::kFirstStep);
    if (m_linkByPresenter) {
        if (delegate_) delegate_->didOpenAbletonLink();
        return;
    }
    // The link settings are made on first use and kept, so opening them again only slides the
    // page.
    if (!abletonLinkViewController_) {
        abletonLinkViewController_ = ui::make<DVAbletonLinkViewController>();
        abletonLinkViewController_->setDelegate(this);
        // Takes over the size alone: the page itself lies at x = W, but the view inside it starts
        // at its left edge.
        abletonLinkViewController_->view().setFrame({{0, 0}, linkControlsView_->frame().size});
        addChild(abletonLinkViewController_);
        linkSubView_->addSubview(abletonLinkViewController_->viewRef());
    }
    slideLink(true);
}

void DVTempoViewController::clickAbletonLinkBack()
{
    // Link may have been switched in the settings just left, so the text is read again on both
    // routes.
    updateAbletonLinkLabel();
    if (m_linkByPresenter) {
        if (delegate_) delegate_->didAbletonLinkBack();
        return;
    }
    slideLink(false);
}

void DVTempoViewController::clickAbletonLinkDone()
{
    if (m_linkByPresenter) {
        if (delegate_) delegate_->didAbletonLinkDone();
        return;
    }
    // Done closes the whole panel, whereas Back returns to the tempo controls.
    if (delegate_) delegate_->tempoShouldClose();
}

// Only a touch whose view is the root itself, beside the box, closes the panel; touches on views
// inside the box have a different view. The return makes several fingers landing together ask for
// one close.
void DVTempoViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event&)
{
    for (const auto& touch : touches)
        if (touch->view() == &view()) {
            if (delegate_) delegate_->tempoShouldClose();
            return;
        }
}
