/*
 * Lays out and runs the page that edits the current channel's sound: its waveform, play and edit
 * buttons, sliders and switches. A change made by the user goes to the channel found by
 * getMidiChannel and then to projectEdited, which marks the project and the group as changed. In
 * the other direction updateControls, updateAfterRecording and updateColors copy the channel's
 * state and the pad's colour into the views. While m_controlsInitialization is set, the control
 * handlers return without writing. Pad changes arrive as notifications while the page is shown,
 * and a short timer gathers them before the page reloads.
 */
#include "Common/Views/Sample/DVSampleEditViewController.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/FaderLaw.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Consts/DVColorConsts.h"
#include "Common/ProjectIO/FileHelper.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Artwork/DVDrawing.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Input/Keys/DVKeysScrollViewController.h"
#include "Common/Views/Input/Pads/DVPadsViewController.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kEditKern = 0.32;
constexpr double kEditDefaultGain = 0.8;
// What a mono keys channel without room moves the controls up by on short phones.
constexpr double kSmallHeightOffset = 46;
// The unit of the rows in build: the labels, sliders, switches and both backgrounds are placed or
// sized by multiples of it.
constexpr double kEditRowHeight = 40;

// Pitch slider 0..1 to -12..+12 semitones, 0.5 the sound's own pitch.
float sliderToPitch(float x)
{
    // For example 0.75 gives 24 * 0.75 - 12 = +6 semitones, and 0 gives -12. Nothing is clamped
    // here.
    return 24 * x - 12;
}
// The exact inverse of sliderToPitch: +6 semitones gives 18 / 24 = 0.75, and 0 gives the middle,
// 0.5.
float pitchToSlider(float semitones)
{
    return (semitones + 12) / 24;
}

// These are the names that build passes to ctx.outlet; keep the two in step when a control is
// added, renamed or removed.
const char* const kEditOutlets[] = {
    "scrollView",    "backgroundPads",   "backgroundKeys",   "waveformViewPlaceholder",
    "controlsView",  "sampleNameLabel",  "multisampleLabel", "pitchLabel",
    "gainLabel",     "panLabel",         "oneShotLabel",     "glideLabel",
    "chokeLabel",    "monoLabel",        "reverseLabel",     "playButton",
    "editButton",    "pitchSlider",      "gainSlider",       "panSlider",
    "glideSlider",   "oneShotSwitch",    "chokeSwitch",      "monoSwitch",
    "reverseSwitch", "changeColorButton"};

} // namespace

// The sizes that differ between the build's variants; build derives the other positions from them.
struct DVSampleEditViewController::Metrics
{
    double width; // 0: the screen's
    // The root view's height. The scroll view gets what is left below the waveform and the two
    // title lines: with 520 and a waveform of 150 it starts at 190 and is 330 high.
    double height;
    double waveHeight;
    // What the first layout pass adds to the waveform's height, moving the controls down by as much: the
    // large tablet's panel has the room.
    double waveGrowth;
};

namespace {
// Below the keys' last row, as far as the controls view reaches below it.
constexpr double kKeysBottomGap = 10;
// The tablets' tool panel widths.
constexpr DVSampleEditViewController::Metrics kEditTablet{368, 520, 150, 0};
constexpr DVSampleEditViewController::Metrics kEditTabletPro{468, 520, 150, 16};
constexpr DVSampleEditViewController::Metrics kEditSmallPhone{0, 330, 110, 0};
constexpr DVSampleEditViewController::Metrics kEditPhone{0, 340, 110, 0};
} // namespace

DVSampleEditViewController::DVSampleEditViewController() : ui::ViewController(kLayoutName)
{
    registerLayout();
}

// The timer and the observers call back into this object, so both must be gone before it is, even
// when the page is destroyed without having disappeared first.
DVSampleEditViewController::~DVSampleEditViewController()
{
    foundation::RunLoop::main().invalidateTimer(m_updateWaveformTimer);
    foundation::NotificationCenter& centre = foundation::NotificationCenter::defaultCenter();
    for (foundation::ObserverToken token : m_observers) centre.removeObserver(token);
    if (m_waveformView && m_waveformView->isViewLoaded()) m_waveformView->view().removeFromSuperview();
}

void DVSampleEditViewController::registerLayout()
{
    // The initializer of a function's static runs once, so the constructor can call this for each
    // instance and the layout is still added a single time.
    static const bool registered = [] {
        ui::layouts().add<DVSampleEditViewController>(kLayoutName, &DVSampleEditViewController::build,
                                                      {std::begin(kEditOutlets), std::end(kEditOutlets)});
        return true;
    }();
    (void)registered;
}

void DVSampleEditViewController::build(ui::LayoutContext& ctx, DVSampleEditViewController& owner)
{
    const Metrics m = ui::variantMetrics<Metrics>(ctx.profile(), {{"", kEditTablet},
                                                                  {"Pro", kEditTabletPro},
                                                                  {"5", kEditSmallPhone},
                                                                  {"6", kEditPhone},
                                                                  {"6Plus", kEditPhone}});
    // A width of 0 marks the phone variants: they take the screen's width here, and their root and
    // scroll view also get a flexible width below.
    const double width = m.width > 0 ? m.width : ctx.profile().bounds().size.width;
    owner.m_shortPhone = ctx.profile().isShortPhone();
    owner.m_waveGrowth = m.waveGrowth;
    auto root = ui::make<ui::View>(ui::Rect(0, 0, width, m.height));
    root->setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    if (m.width == 0) root->setAutoresizingMask(ui::kFlexibleWidth);

    ctx.outlet("waveformViewPlaceholder", owner.m_waveformViewPlaceholder,
               ui::make<ui::View>(ui::Rect(0, 0, width, m.waveHeight)));
    owner.m_waveformViewPlaceholder->setBackgroundColor(ui::Color::from255(28, 28, 31));
    root->addSubview(owner.m_waveformViewPlaceholder);
    // Centred on the waveform's height: for 150 the top is (150 - 44) / 2 = 53.
    auto& play = ctx.outlet("playButton", owner.m_playButton,
                            ui::make<ui::Button>(ui::Rect(10, (m.waveHeight - 44) / 2, 44, 44)));
    play.accessibilityLabel = "Play";
    // The sound starts when the finger goes down, not when it lifts. Each way the touch can end, a
    // cancel included, leads to leavePlay; without the cancel a preview whose touch is taken away
    // would stay pressed.
    play.addTarget(ui::action(&owner, &DVSampleEditViewController::clickPlay), ui::kTouchDown);
    play.addTarget(ui::action(&owner, &DVSampleEditViewController::leavePlay),
                   ui::kTouchUpInside | ui::kTouchUpOutside | ui::kTouchCancel);
    root->addSubview(owner.m_playButton);
    auto& edit =
        ctx.outlet("editButton", owner.m_editButton, ui::make<ui::Button>(ui::Rect(width - 44, 4, 40, 40)));
    edit.accessibilityLabel = "Edit";
    edit.addTarget(ui::action(&owner, &DVSampleEditViewController::clickEdit), ui::kTouchUpInside);
    root->addSubview(owner.m_editButton);

    // The running top of the next element. With a waveform of 150 the name is at 154, the
    // multisample line at 174 and the scroll view at 190.
    double y = m.waveHeight + 4;
    auto& name = ctx.outlet("sampleNameLabel", owner.m_sampleNameLabel,
                            ui::make<ui::Label>(ui::Rect(10, y, width - 20, 20)));
    name.setFont(ui::Font::bold(15));
    name.setTextAlignment(ui::TextAlignment::Center);
    root->addSubview(owner.m_sampleNameLabel);
    auto& multi = ctx.outlet("multisampleLabel", owner.m_multisampleLabel,
                             ui::make<ui::Label>(ui::Rect(10, y + 20, width - 20, 14)));
    multi.setFont(ui::Font::system(11));
    multi.setTextAlignment(ui::TextAlignment::Center);
    multi.setText("Multisample");
    // Stays hidden until updateAfterRecording finds at least two zones.
    multi.setHidden(true);
    root->addSubview(owner.m_multisampleLabel);
    y += 36;

    auto& scroll = ctx.outlet("scrollView", owner.m_scrollView,
                              ui::make<DVSampleEditScrollView>(ui::Rect(0, y, width, m.height - y)));
    // The controls scroll in all the height the panel is given below the waveform (a phone's screen).
    scroll.setAutoresizingMask(ui::kFlexibleHeight | (m.width == 0 ? ui::kFlexibleWidth : 0u));
    root->addSubview(owner.m_scrollView);
    // Gives the controls view 9 * 40 + 10 = 370 points, more than the six rows and the colour
    // button take up (294).
    const double rows = 9;
    auto& controls = ctx.outlet("controlsView", owner.m_controlsView,
                                ui::make<ui::View>(ui::Rect(0, 0, width, rows * kEditRowHeight + 10)));
    controls.setBackgroundColor(ui::Color::clear());
    scroll.addSubview(owner.m_controlsView);
    // Both backgrounds share one frame, six rows high, and updateBackground shows one of them.
    // They are added before the controls so that they lie behind them.
    for (auto* background : {&owner.m_backgroundPads, &owner.m_backgroundKeys}) {
        const char* outlet = background == &owner.m_backgroundPads ? "backgroundPads" : "backgroundKeys";
        ctx.outlet(outlet, *background,
                   ui::make<ui::ImageView>(ui::Rect(4, 0, width - 8, 6 * kEditRowHeight)));
        (*background)->setBackgroundColor(ui::Color::from255(44, 44, 48));
        controls.addSubview(*background);
    }

    const ui::Font caption = ui::Font::bold(11);
    const double labelWidth = 96;
    int row = 0;
    // Reads the shared row counter by reference and leaves it unchanged, because the slider or
    // switch that belongs to the label goes on the same row and advances it.
    const auto label = [&](const char* outlet, ui::Ref<ui::Label>& into, const char* text) {
        auto& l = ctx.outlet(outlet, into,
                             ui::make<ui::Label>(ui::Rect(14, row * kEditRowHeight + 14, labelWidth, 12)));
        l.setFont(caption);
        l.setTextColor(UIColorDVAdditional::textEnabledColor());
        l.setText(text);
        controls.addSubview(into);
    };
    // The slider fills the space right of the label column: at a width of 368 it starts at 110 and
    // is 244 wide, which leaves the same margin of 14 on the right as on the left.
    const auto slider = [&](const char* outlet, ui::Ref<DVLineSlider>& into, const char* labelOutlet,
                            ui::Ref<ui::Label>& labelInto, const char* text) {
        label(labelOutlet, labelInto, text);
        ctx.outlet(outlet, into,
                   ui::make<DVLineSlider>(
                       ui::Rect(14 + labelWidth, row * kEditRowHeight + 5, width - 28 - labelWidth, 30)));
        into->accessibilityLabel = text;
        controls.addSubview(into);
        ++row;
    };
    // Right-aligned with a margin of 14, whatever the panel's width.
    const auto toggle = [&](const char* outlet, ui::Ref<DVAnimatedSwitch>& into, const char* labelOutlet,
                            ui::Ref<ui::Label>& labelInto, const char* text) {
        label(labelOutlet, labelInto, text);
        ctx.outlet(outlet, into,
                   ui::make<DVAnimatedSwitch>(ui::Rect(width - 14 - 51, row * kEditRowHeight + 5, 51, 31)));
        into->accessibilityLabel = text;
        controls.addSubview(into);
        ++row;
    };
    slider("pitchSlider", owner.m_pitchSlider, "pitchLabel", owner.m_pitchLabel, "PITCH");
    slider("gainSlider", owner.m_gainSlider, "gainLabel", owner.m_gainLabel, "GAIN");
    slider("panSlider", owner.m_panSlider, "panLabel", owner.m_panLabel, "PAN");
    // Row 3 here, and monoRow is 5. Both are kept so that the pads' switches can go back to them:
    // choke lands on row 3 beside one shot on 4, and reverse on 5. After reverse the counter is 6
    // again, which puts the colour button at 6 * 40 + 10 = 250, below the shared background that
    // ends at 240.
    const int glideRow = row;
    slider("glideSlider", owner.m_glideSlider, "glideLabel", owner.m_glideLabel, "GLIDE");
    toggle("oneShotSwitch", owner.m_oneShotSwitch, "oneShotLabel", owner.m_oneShotLabel, "ONE SHOT");
    const int monoRow = row;
    toggle("monoSwitch", owner.m_monoSwitch, "monoLabel", owner.m_monoLabel, "MONO");
    // The pads' rows take the places of glide and mono, which only the keys show.
    row = glideRow;
    toggle("chokeSwitch", owner.m_chokeSwitch, "chokeLabel", owner.m_chokeLabel, "CHOKE");
    row = monoRow;
    toggle("reverseSwitch", owner.m_reverseSwitch, "reverseLabel", owner.m_reverseLabel, "REVERSE");
    auto& color = ctx.outlet(
        "changeColorButton", owner.m_changeColorButton,
        DVPatternEditButton::create(ctx.profile(), ui::Rect(10, row * kEditRowHeight + 10, width - 20, 44)));
    color.accessibilityLabel = "Color";
    controls.addSubview(owner.m_changeColorButton);
    // Scrolled as far as the rows reach until the channel's kind chooses which show (updateBackground).
    scroll.setContentSize({width, controls.frame().maxY()});
    owner.setView(root);
}

// ---- the channel ----

MidiChannel* DVSampleEditViewController::getMidiChannel()
{
    MidiChannel* channel = dvsamplepanel::currentChannel();
    // Looking up the channel also records which pad it belongs to, counted within its group;
    // padDidChange compares new pads with this value. In keys mode the last pad is kept.
    if (!dvsamplepanel::isKeysMode())
        m_currentPadIndex = dvsamplepanel::currentChannelIndex() % engine::kChannelsPerGroup;
    return channel;
}

int DVSampleEditViewController::currentChannelIndex()
{
    return dvsamplepanel::currentChannelIndex();
}

void DVSampleEditViewController::projectEdited()
{
    // The edit changes the group's sound as the start/stop editor does: the group is no longer the kit
    // it was loaded as, so a kit load asks before it replaces the edit.
    if (g_sessionMgr) {
        // Skipped when there is no session manager; the group below is still marked as no longer
        // original.
        g_sessionMgr->SetCurrentProjectEdited(true);
        g_sessionMgr->SetCurrentGroupChanged(GroupDirtyLevelSampleSettings);
    }
    ProjectInfo& project = ProjectInfo::get();
    if (GroupInfo* group = project.getGroup(project.getCurrentGroup())) group->setOriginal(false);
}

// ---- life ----

void DVSampleEditViewController::viewDidLoad()
{
    for (ui::Label* l : {m_pitchLabel.get(), m_gainLabel.get(), m_panLabel.get(), m_chokeLabel.get(),
                         m_monoLabel.get(), m_glideLabel.get(), m_reverseLabel.get()})
        UILabelDVAdditional::setTextWithKern(*l, l->text(), kEditKern);
    m_oneShotSwitch->addTarget(ui::action(this, &DVSampleEditViewController::changeOneshot),
                               ui::kValueChanged);
    m_chokeSwitch->addTarget(ui::action(this, &DVSampleEditViewController::changeChokeGroup),
                             ui::kValueChanged);
    m_monoSwitch->addTarget(ui::action(this, &DVSampleEditViewController::changeMono), ui::kValueChanged);
    m_reverseSwitch->addTarget(ui::action(this, &DVSampleEditViewController::changeReverse),
                               ui::kValueChanged);
    m_changeColorButton->configure("Color", std::nullopt, "CellGroupBkgSingle", true);
    // The target goes on the button inside the pattern button, since that is the one whose touches
    // are handled here.
    m_changeColorButton->bkgButton().addTarget(
        ui::action(this, &DVSampleEditViewController::changeColorClicked), ui::kTouchUpInside);
    // Set until the first layout pass ends, so that values put into the controls while the page is
    // being set up are not taken for the user's edits.
    m_controlsInitialization = true;
    // Must come before the waveform view is made, because that copies the placeholder's frame,
    // which this may shorten.
    if (m_shortPhone) layoutControlsForSmallHeight();
    // Matches no real colour or pad, so the first updateColors does its work instead of returning
    // early.
    m_currentPadColor = m_currentPadIndex = -1;
    m_preview.note = -1;
    m_waveformView = ui::make<WaveformView>();
    m_waveformView->view().setFrame(m_waveformViewPlaceholder->frame());
    // Placed below the play button; on top of it, the waveform would cover the button.
    view().insertSubview(m_waveformView->viewRef(), *m_playButton, ui::Order::Below);
    m_waveformView->showBraces();
    // Touches reach the sliders at once, so a thumb is already held when the scroll view asks
    // whether its pan may begin.
    m_scrollView->delaysContentTouches = false;
}

void DVSampleEditViewController::layoutControlsForSmallHeight()
{
    // The mode is read once, at load. With pads the offset is 0 and the layout stays as build made
    // it.
    const double d = dvsamplepanel::isKeysMode() ? kSmallHeightOffset : 0;
    if (d == 0) return;
    ui::Rect wave = m_waveformViewPlaceholder->frame();
    wave.size.height -= d;
    m_waveformViewPlaceholder->setFrame(wave);
    const auto up = [](ui::View& v, double by) {
        ui::Rect f = v.frame();
        f.origin.y -= by;
        v.setFrame(f);
    };
    // The colour button is left out because updateBackground hides it in keys mode, the mode this
    // code is for.
    for (ui::View* v : std::initializer_list<ui::View*>{
             m_pitchLabel.get(), m_gainLabel.get(), m_panLabel.get(), m_oneShotLabel.get(),
             m_chokeLabel.get(), m_glideLabel.get(), m_monoLabel.get(), m_reverseLabel.get(),
             m_pitchSlider.get(), m_gainSlider.get(), m_panSlider.get(), m_glideSlider.get(),
             m_oneShotSwitch.get(), m_chokeSwitch.get(), m_monoSwitch.get(), m_reverseSwitch.get()})
        up(*v, d);
    // Half the offset keeps the button centred on the shorter waveform: 110 becomes 64, and the
    // button's top goes from 33 to 10, which is (64 - 44) / 2.
    up(*m_playButton, d / 2);
}

void DVSampleEditViewController::viewDidLayoutSubviews()
{
    if (!m_waveformView) return; // laid out before it loaded (a layout check)
    updateBackground();
    struct Setup
    {
        DVLineSlider* slider;
        std::optional<float> zero;
        double reset;
    };
    // Runs on each layout pass. Pitch and pan have their zero mark in the middle, while gain and
    // glide get none. The reset value is in slider units: 0.5 for pitch is 0 semitones.
    for (const Setup& s :
         {Setup{m_pitchSlider.get(), 0.5f, 0.5}, Setup{m_gainSlider.get(), std::nullopt, kEditDefaultGain},
          Setup{m_panSlider.get(), 0.5f, 0.5}, Setup{m_glideSlider.get(), std::nullopt, 0.0}}) {
        s.slider->setDelegate(this);
        s.slider->setIsTintable(true);
        s.slider->setUseResetToDefault(true);
        s.slider->setResetValue(s.reset);
        s.slider->setUseOffsetFineTune(true);
        // The zero mark is placed from the thumb's length, which only exists once the slider is built.
        s.slider->prepareSlider();
        if (s.zero) s.slider->setZeroBase(*s.zero);
    }
    for (DVAnimatedSwitch* s :
         {m_oneShotSwitch.get(), m_chokeSwitch.get(), m_monoSwitch.get(), m_reverseSwitch.get()})
        s->setTintType(2);
    updateColors();
    updateControls();
    // The growth is added to the frames as they stand, so a second run would move everything
    // again; the flag limits it to one pass.
    if (m_waveGrowth > 0 && !m_smallHeightDone) {
        // The large tablet: the controls move down inside the scroll view, which keeps its place at the
        // page's foot, and the backgrounds grow by as much: they keep their top in the scroll view (they
        // lie in the controls view here, so they reach up by the move) and still end below the rows.
        m_smallHeightDone = true;
        ui::Rect controls = m_controlsView->frame();
        // With a growth of 16 the controls view starts at 16. The backgrounds inside it go to -16
        // and become 256 high, so their top stays at 0 in the scroll view and their bottom stays
        // at 240 beside the rows.
        controls.origin.y += m_waveGrowth;
        m_controlsView->setFrame(controls);
        ui::Rect backdrop = m_backgroundPads->frame();
        backdrop.origin.y -= m_waveGrowth;
        backdrop.size.height += m_waveGrowth;
        m_backgroundPads->setFrame(backdrop);
        m_backgroundKeys->setFrame(backdrop);
        // The content height depends on the controls view's top, which has just moved, so it is
        // worked out again.
        updateBackground();
        ui::Rect wave = m_waveformViewPlaceholder->frame();
        wave.size.height += m_waveGrowth;
        m_waveformViewPlaceholder->setFrame(wave);
        ui::Rect play = m_playButton->frame();
        // The waveform is now 166 high, so the button goes to (166 - 44) / 2 = 61. Rounding down
        // keeps it on a whole point when the difference is odd.
        play.origin.y = std::floor((wave.height() - play.height()) / 2);
        m_playButton->setFrame(play);
    }
    // The waveform view is not part of the built layout, so its frame is copied from the
    // placeholder on each pass, after any growth.
    m_waveformView->view().setFrame(m_waveformViewPlaceholder->frame());
    updateAfterRecording(getMidiChannel());
    // From here on a change in a control counts as the user's and is written to the channel.
    m_controlsInitialization = false;
}

void DVSampleEditViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    foundation::NotificationCenter& centre = foundation::NotificationCenter::defaultCenter();
    // The tokens are collected in m_observers, and viewWillDisappear removes them, so a hidden
    // page does not react to pad changes.
    m_observers.push_back(centre.addObserver(
        padsnote::kCurrentNoteDidChange, [this](const foundation::Notification& n) { padDidChange(n); },
        this));
    // Either notification may leave the selected pad's colour as it was; updateColors then returns
    // without redrawing.
    for (const char* name : {sessionnote::kGroupButtonColorChange, sessionnote::kGroupButtonDidChange})
        m_observers.push_back(centre.addObserver(
            name, [this](const foundation::Notification&) { updateColors(); }, this));
    // Mono can change elsewhere while the page is shown; the mono and glide controls are read
    // again, the others are left alone.
    m_observers.push_back(centre.addObserver(
        kMonoDidChange, [this](const foundation::Notification&) { updateMonoControls(); }, this));
}

void DVSampleEditViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    m_scrollView->flashScrollIndicators();
}

void DVSampleEditViewController::viewWillDisappear(bool animated)
{
    foundation::NotificationCenter& centre = foundation::NotificationCenter::defaultCenter();
    for (foundation::ObserverToken token : m_observers) centre.removeObserver(token);
    m_observers.clear();
    // A reload still waiting would otherwise run on a page that is no longer shown. The id is
    // reset so that nothing later refers to the cancelled timer.
    foundation::RunLoop::main().invalidateTimer(m_updateWaveformTimer);
    m_updateWaveformTimer = foundation::kInvalidTimerId;
    // Ends a preview that is still held when the page goes away, since the button may then get no
    // touch-up. It is skipped if play has not been pressed, and the channel is set first so that
    // the release goes to the current one.
    if (m_userEvent && g_sessionMgr) {
        m_preview.channel = currentChannelIndex();
        m_preview.release();
    }
    ui::ViewController::viewWillDisappear(animated);
}

// ---- controls ----

void DVSampleEditViewController::sliderValueChangedShouldAnimate(DVSlider& slider, double value,
                                                                 bool shouldAnimate)
{
    // Guards against values set by code: without it, filling in the controls would mark the
    // project as edited.
    if (m_controlsInitialization) return;
    MidiChannel* channel = getMidiChannel();
    if (!channel) return;
    const auto x = static_cast<float>(value);
    if (&slider == m_pitchSlider.get()) {
        channel->setPitch(sliderToPitch(x));
        // The slider is set from what the channel now holds, not from the dragged value, so it
        // shows any limit or rounding the channel applies. The other three sliders do the same.
        slider.setValue(pitchToSlider(channel->getPitch()), shouldAnimate);
    } else if (&slider == m_gainSlider.get()) {
        channel->setVolume(faderlaw::sliderToVolume(x));
        slider.setValue(faderlaw::volumeToSlider(channel->getVolume()), shouldAnimate);
    } else if (&slider == m_panSlider.get()) {
        // The channel's panning uses the slider's own scale, so no conversion is needed; 0.5 is
        // the centre.
        channel->setPanning(x);
        slider.setValue(channel->getPanning(), shouldAnimate);
    } else if (&slider == m_glideSlider.get()) {
        channel->setGlide(x);
        // Legato has no control of its own on this page: it follows the glide amount and turns on
        // from kLegatoGlide upward.
        channel->setLegato(x >= kLegatoGlide);
        slider.setValue(channel->getGlide(), shouldAnimate);
    } else {
        // An unknown slider changes nothing, so the return also skips marking the project as
        // edited.
        return;
    }
    projectEdited();
}

void DVSampleEditViewController::changeOneshot()
{
    if (m_controlsInitialization) return;
    if (MidiChannel* channel = getMidiChannel()) channel->setOneshot(m_oneShotSwitch->isOn());
    projectEdited();
}

void DVSampleEditViewController::changeChokeGroup()
{
    if (m_controlsInitialization) return;
    if (MidiChannel* channel = getMidiChannel()) channel->setChokeGroup(m_chokeSwitch->isOn());
    projectEdited();
}

void DVSampleEditViewController::changeMono()
{
    if (m_controlsInitialization) return;
    if (MidiChannel* channel = getMidiChannel()) {
        const bool on = m_monoSwitch->isOn();
        // Applies the same glide threshold as the slider, but also needs mono: switching mono off
        // clears legato, and switching it on again brings it back if the glide is still high
        // enough.
        channel->setLegato(on && channel->getGlide() >= kLegatoGlide);
        channel->setMono(on);
    }
    // Glide can be set only in mono. The slider is disabled but keeps its value, so the amount is
    // there again when mono comes back.
    m_glideSlider->setEnabled(m_monoSwitch->isOn());
    m_glideLabel->setTextColor(m_monoSwitch->isOn() ? UIColorDVAdditional::textEnabledColor()
                                                    : UIColorDVAdditional::textDisabledColor());
    projectEdited();
}

void DVSampleEditViewController::changeReverse()
{
    if (m_controlsInitialization) return;
    const bool on = m_reverseSwitch->isOn();
    // Switching reverse on completes the feature's step; switching it off does not count.
    if (on) DVFeatureManager::instance().markFeatureStepComplete(kReverseFeature, 0);
    MidiChannel* channel = getMidiChannel();
    if (channel) channel->setReversed(on, true);
    // The waveform is loaded again after the channel has been reversed, so that it shows the new
    // direction.
    m_waveformView->setDataFromChannel(channel);
    projectEdited();
}

void DVSampleEditViewController::updateControls()
{
    MidiChannel* channel = getMidiChannel();
    if (!channel) return;
    m_pitchSlider->setValue(pitchToSlider(channel->getPitch()));
    m_gainSlider->setValue(faderlaw::volumeToSlider(channel->getVolume()));
    m_panSlider->setValue(channel->getPanning());
    m_oneShotSwitch->setOn(channel->getOneshot());
    m_chokeSwitch->setOn(channel->getChokeGroup());
    m_reverseSwitch->setOn(channel->getReversed());
    updateMonoControls();
}

void DVSampleEditViewController::updateMonoControls()
{
    MidiChannel* channel = getMidiChannel();
    if (!channel) return;
    // Setting the switch sends value changed: what it reports must not be written back.
    const bool initializing = m_controlsInitialization;
    // The earlier value is restored afterwards instead of clearing the flag, because waveformTimer
    // and the first layout pass call this with the flag already set and still need it when this
    // returns.
    m_controlsInitialization = true;
    m_monoSwitch->setOn(channel->getMono());
    m_controlsInitialization = initializing;
    m_monoLabel->setTextColor(m_monoSwitch->isEnabled() ? UIColorDVAdditional::textEnabledColor()
                                                        : UIColorDVAdditional::textDisabledColor());
    m_glideSlider->setValue(channel->getGlide());
    m_glideSlider->setEnabled(m_monoSwitch->isOn());
    m_glideLabel->setTextColor(m_monoSwitch->isOn() ? UIColorDVAdditional::textEnabledColor()
                                                    : UIColorDVAdditional::textDisabledColor());
}

void DVSampleEditViewController::updateBackground()
{
    // The two sets share rows, so exactly one is visible: glide and mono for keys, choke, reverse
    // and the colour button for pads. Pitch, gain, pan and one shot show in both.
    const bool pads = !dvsamplepanel::isKeysMode();
    for (ui::View* v : std::initializer_list<ui::View*>{m_reverseLabel.get(), m_reverseSwitch.get(),
                                                        m_chokeSwitch.get(), m_chokeLabel.get(),
                                                        m_backgroundPads.get(), m_changeColorButton.get()})
        v->setHidden(!pads);
    for (ui::View* v :
         std::initializer_list<ui::View*>{m_glideSlider.get(), m_monoSwitch.get(), m_backgroundKeys.get(),
                                          m_glideLabel.get(), m_monoLabel.get()})
        v->setHidden(pads);
    const ui::Size size = m_scrollView->bounds().size;
    // The controls view's own place in the scroll view (moved down on the large tablet) counts too.
    const double top = m_controlsView->frame().minY();
    if (pads) {
        // The space between background and button is repeated below the button: 250 - 240 = 10, so
        // the content is 294 + 10 = 304 high, or 320 with the controls moved down by 16.
        const double gap = m_changeColorButton->frame().minY() - m_backgroundPads->frame().maxY();
        m_scrollView->setContentSize({size.width, top + m_changeColorButton->frame().maxY() + gap});
    } else {
        // The keys' rows reach below a short phone's panel too.
        m_scrollView->setContentSize(
            {size.width, std::max(size.height, top + m_backgroundKeys->frame().maxY() + kKeysBottomGap)});
    }
}

void DVSampleEditViewController::updateAfterRecording(MidiChannel* channel)
{
    // No channel and a channel whose sound is not loaded look the same: the placeholder title and
    // no play button.
    if (channel && channel->getLoadState() == MidiChannel::kLoaded) {
        UILabelDVAdditional::setTextWithKern(*m_sampleNameLabel, channel->getName(), kEditKern);
        m_playButton->setHidden(false);
        view().bringSubviewToFront(*m_playButton);
    } else {
        UILabelDVAdditional::setTextWithKern(*m_sampleNameLabel, std::string(kNoSampleTitle), kEditKern);
        m_playButton->setHidden(true);
    }
    m_waveformView->setDataFromChannel(channel);
    const int zones = channel ? channel->getZoneCount() : 0;
    // Editing needs exactly one zone. With none the button is off and the multisample line hidden;
    // with two or more the button is off and the line shows why.
    m_editButton->setEnabled(zones == 1);
    m_multisampleLabel->setHidden(zones < 2);
}

void DVSampleEditViewController::updateColors()
{
    // Without a session manager colour 0 is used.
    const int color = g_sessionMgr ? g_sessionMgr->GetColorForSelectedPad() : 0;
    // This is called on each layout pass and for several notifications, so an unchanged colour
    // must cost nothing.
    if (color == m_currentPadColor) return;
    m_currentPadColor = color;
    const ui::Color tint = DVColorConsts::getColor(color);
    m_sampleNameLabel->setTextColor(tint);
    m_multisampleLabel->setTextColor(tint);
    m_playButton->setImage(DVDrawing::imageOfSampleEditPlay(), ui::kStateNormal);
    m_playButton->setImage(DVDrawing::imageOfSampleEditPlayTouch(), ui::kStateHighlighted);
    // If the image is not found, the button keeps the one it has.
    if (ui::Ref<ui::Image> scissors = ui::Image::named("SampleEditScissorsWhite"))
        m_editButton->setImage(scissors->withTemplateTint(tint), ui::kStateNormal);
    if (m_waveformView) m_waveformView->updateColorsAndForceRedraw(true);
    for (DVLineSlider* s : {m_pitchSlider.get(), m_gainSlider.get(), m_panSlider.get(), m_glideSlider.get()})
        s->updateColors();
    for (DVAnimatedSwitch* s :
         {m_oneShotSwitch.get(), m_chokeSwitch.get(), m_monoSwitch.get(), m_reverseSwitch.get()})
        s->updateColors();
}

void DVSampleEditViewController::refresh()
{
    // Comes first because the mode may have changed since the page was last shown, and with it the
    // set of visible controls.
    updateBackground();
    updateControls();
    updateColors();
    updateAfterRecording(getMidiChannel());
}

void DVSampleEditViewController::didFinishEditFile(const std::optional<std::string>&)
{
    // The name passed in is not used: the page reads everything again from the channel.
    refresh();
    m_waveformView->refresh();
}

// ---- play, edit, colour ----

void DVSampleEditViewController::clickPlay()
{
    // Tells viewWillDisappear that a preview was started here and may need releasing.
    m_userEvent = true;
    m_preview.press();
}

void DVSampleEditViewController::leavePlay()
{
    m_preview.release();
}

void DVSampleEditViewController::clickEdit()
{
    MidiChannel* channel = getMidiChannel();
    // The space check needs the length of a single zone; for other zone counts it is skipped and
    // the request goes straight to the delegate.
    if (channel && channel->getZoneCount() == 1) {
        const auto& zones = channel->getAUSampleData();
        const std::uint64_t frames = zones.empty() ? 0 : zones.front().length;
        // A right buffer that is missing or the same as the left one counts as mono.
        const bool stereo = !zones.empty() && zones.front().rightBuffer &&
                            zones.front().rightBuffer != zones.front().leftBuffer;
        const std::uint64_t channels = stereo ? 2 : 1;
        // m_freeSpace replaces the disk query when it is set.
        const std::uint64_t free = m_freeSpace ? m_freeSpace() : FileManagerHelper::getFreeDiskSpaceInBytes();
        // Counts 6 bytes per frame and channel: 1,000,000 stereo frames need 12,000,000 bytes.
        // Free space of exactly that amount is refused as well, and the editor is not opened.
        if (frames * channels * 6 >= free) {
            DVAlertView::initWithOneButton("OK", kDiskFullMessage, kDiskFullTitle, nullptr)->show();
            return;
        }
    }
    if (m_delegate) m_delegate->shouldShowSampleEditingBySampleEdit();
}

void DVSampleEditViewController::changeColorClicked()
{
    if (m_delegate) m_delegate->shouldShowPadColorPicker();
}

// ---- pad changes ----

void DVSampleEditViewController::padDidChange(const foundation::Notification& note)
{
    const foundation::Value* found = note.userInfo.find("padIndex");
    const int pad = found ? static_cast<int>(found->integerOr(-1)) : -1;
    // Compares with the pad last recorded by getMidiChannel, so a notification for the pad already
    // shown starts no reload. A notification without an index is read as -1.
    if (pad == m_currentPadIndex) return;
    foundation::RunLoop& loop = foundation::RunLoop::main();
    // Each new pad restarts the delay, so a quick run over several pads leads to one reload,
    // kReloadDelay after the last change.
    loop.invalidateTimer(m_updateWaveformTimer);
    m_updateWaveformTimer = loop.scheduleTimer(kReloadDelay, false, [this] { waveformTimer(); });
}

void DVSampleEditViewController::waveformTimer()
{
    // Keeps the values of the new pad, as they are put into the controls, from being written back
    // as edits.
    m_controlsInitialization = true;
    // The timer does not repeat and has just fired, so its id is dropped.
    m_updateWaveformTimer = foundation::kInvalidTimerId;
    // Looks up the channel now and not when the notification came, so the page shows the pad
    // selected at this moment; in pads mode the lookup also updates m_currentPadIndex for the next
    // comparison.
    updateAfterRecording(getMidiChannel());
    updateColors();
    updateControls();
    m_controlsInitialization = false;
}
