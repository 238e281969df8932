/*
 * Builds the transport strip, turns its taps into session calls and keeps its buttons in step with
 * the session. The layout's build makes the controls first; viewDidLoad then hooks the pulsing
 * helper, the observers and m_transport to them, so it needs a finished layout. Play and record
 * taps go through m_transport or straight to the session, and the delegate is told of the outcome.
 * Engine news comes in as notifications; a stopped recording and a change of the host's transport
 * are passed on to the main loop, where the task checks m_alive before it touches the toolbar.
 */
#include "ipad/Screens/DVTopToolbarViewController.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/MetronomeInfo.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Core/Dispatcher/BaseDispatcher.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "Common/Views/Timeline/DVBeatPulsingButtonHelper.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kButtonSize = 48;
constexpr double kProjectBoxWidth = 378;
constexpr double kTempoWidth = 96;
const ui::Color kToolbarColor = ui::Color::from255(32, 33, 36);
const ui::Color kBoxColor = ui::Color::from255(18, 19, 21);

// A tap on a covered button is ignored; without a root view (no application around) nothing covers it.
bool isActive(const ui::View& button)
{
    return !UIApplicationDVAdditional::rootView() || UIApplicationDVAdditional::isButtonActive(button);
}

} // namespace

DVTopToolbarViewController::DVTopToolbarViewController(SessionMgr& session, DVAppShell& shell)
    : ui::ViewController(kLayoutName), m_session(&session), m_shell(&shell)
{
    // The listener base is private, so the conversion to it has to be made here, inside the class.
    m_transport.emplace(session, shell, static_cast<DVToolbarTransportListener&>(*this));
    registerLayout();
}

// With both pointers null and m_transport empty, this instance is for building the layout; methods
// that reach the session, the shell or the transport need the other constructor.
DVTopToolbarViewController::DVTopToolbarViewController(LayoutOnly)
    : ui::ViewController(kLayoutName), m_session(nullptr), m_shell(nullptr)
{}

// The open tempo panel sits in the superview, not in the strip, so it would stay on the screen
// unless it is taken out here.
DVTopToolbarViewController::~DVTopToolbarViewController()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_tempoView) m_tempoView->view().removeFromSuperview();
}

// The tablet's numbers; a phone's screen (only the layout check builds the strip there) gets a compact
// strip that keeps every control on the screen.
struct DVTopToolbarViewController::Metrics
{
    double width;
    double button;
    // The spacing unit: play starts two gaps in and record one gap after play, which puts them at
    // x 16 and 72 on the tablet.
    double gap;
    double boxX;
    double boxWidth;
    double tempoWidth;
    // False only hides the voice label; it is still made, so the outlet exists and
    // updateVoiceStats can write to it.
    bool voices;
};

// The names listed are those that build passes to ctx.outlet, so a renamed or added outlet has to
// change in both places. The project name button is made without an outlet and is not listed.
void DVTopToolbarViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVTopToolbarViewController>(
            kLayoutName, &DVTopToolbarViewController::build,
            {"projectName", "projectWindow", "metronomeButton", "tempoButton", "playButton", "recordButton",
             "tempoLabel", "voiceNumLabel"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                return ui::Ref<DVTopToolbarViewController>(new DVTopToolbarViewController(LayoutOnly{}));
            });
        return true;
    }();
    (void)registered;
}

void DVTopToolbarViewController::build(ui::LayoutContext& ctx, DVTopToolbarViewController& owner)
{
    // The "Pro" profile shares these numbers; viewDidLayoutSubviews accounts for its extra width
    // later.
    constexpr Metrics kTablet{kReferenceWidth,  kButtonSize, 8,   kProjectBoxX,
                              kProjectBoxWidth, kTempoWidth, true};
    // The pieces fit 320 points exactly enough: record ends at 92, and the box runs from 100 to
    // 316.
    constexpr Metrics kCompact{320, 40, 4, 100, 216, 64, false};
    const Metrics m = ui::variantMetrics<Metrics>(
        ctx.profile(),
        {{"", kTablet}, {"Pro", kTablet}, {"5", kCompact}, {"6", kCompact}, {"6Plus", kCompact}});
    ui::View& root = ctx.root();
    // Built at the reference size; the owner's frame and the autoresizing take it from there.
    root.setFrame({0, 0, m.width, kHeight});
    root.setBackgroundColor(kToolbarColor);
    // Kept because viewDidLayoutSubviews works out the box's place from this base each time, not
    // from the current frame, so repeated layouts do not add up.
    owner.m_projectBoxX = m.boxX;
    const double h = root.bounds().height();
    const double y = (h - m.button) / 2;
    // The toolbar's own actions, held weakly; a tap on a covered button is ignored.
    const auto wire = [&owner](ui::Button& b, void (DVTopToolbarViewController::*click)()) {
        b.addTarget(
            [weak = owner.weak_from_this(), self = &owner, click](ui::Control& c, const ui::Event*) {
                if (weak.lock() && isActive(c)) (self->*click)();
            },
            ui::kTouchUpInside);
    };
    // Adds the button to its parent at once, so the order of the calls is also the stacking order.
    const auto button = [&](const char* outlet, ui::Ref<ui::Button>& slot, ui::View& parent, ui::Rect frame,
                            const char* label) -> ui::Button& {
        ui::Button& b = ctx.outlet(outlet, slot, ui::make<ui::Button>(frame));
        b.accessibilityLabel = label;
        parent.addSubview(slot);
        return b;
    };
    ui::Button& play = button("playButton", owner.m_play, root, {m.gap * 2, y, m.button, m.button}, "Play");
    ui::Button& record =
        button("recordButton", owner.m_record, root, {m.gap * 3 + m.button, y, m.button, m.button}, "Rec");
    // The pulsing helper captures these images when it gets the buttons.
    UIButtonDVAdditional::setResizeableImagesForAllStates(play, "play_button_icon", "play_button_bg");
    UIButtonDVAdditional::setResizeableImagesForAllStates(record, "record_button_icon", "record_button_bg");
    wire(play, &DVTopToolbarViewController::clickPlay);
    wire(record, &DVTopToolbarViewController::clickRecord);

    ui::View& window = ctx.outlet("projectWindow", owner.m_projectWindow,
                                  ui::make<ui::View>(ui::Rect{m.boxX, 8, m.boxWidth, h - 16}));
    window.setBackgroundColor(kBoxColor);
    root.addSubview(owner.m_projectWindow);
    const ui::Rect box = window.bounds();
    ui::Button& metronome =
        button("metronomeButton", owner.m_metronome, window, {4, 0, m.button, box.height()}, "Metronome");
    // A disabled click shows off, whatever the switch.
    metronome.setImage(ui::Image::named(kMetronomeOffImage), ui::kStateDisabled);
    wire(metronome, &DVTopToolbarViewController::clickMetronome);
    // On the tablet the label runs from 60 to 278, between the metronome's end at 52 and the tempo
    // button's start at 282.
    ui::Label& name =
        ctx.outlet("projectName", owner.m_projectName,
                   ui::make<ui::Label>(
                       ui::Rect{m.button + 12, 0, box.width() - m.button - m.tempoWidth - 16, box.height()}));
    name.setTextColor(ui::Color::white());
    name.setText(kUntitled);
    window.addSubview(owner.m_projectName);
    // The name opens the save dialog; the button lies over the label, under the metronome and the tempo.
    owner.m_projectNameButton = ui::make<ui::Button>(name.frame());
    owner.m_projectNameButton->accessibilityLabel = "Project Name";
    wire(*owner.m_projectNameButton, &DVTopToolbarViewController::clickProjectName);
    window.addSubview(owner.m_projectNameButton);
    ui::Button& tempo = button("tempoButton", owner.m_tempo, window,
                               {box.width() - m.tempoWidth, 0, m.tempoWidth, box.height()}, "Tempo");
    wire(tempo, &DVTopToolbarViewController::clickTempo);
    ui::OutlinedLabel& tempoLabel =
        ctx.outlet("tempoLabel", owner.m_tempoLabel, ui::make<ui::OutlinedLabel>(tempo.bounds()));
    tempoLabel.setTextAlignment(ui::TextAlignment::Center);
    // The label fills the whole tempo button; if it took touches, the taps would not reach the
    // button below it.
    tempoLabel.setUserInteractionEnabled(false);
    UILabelDVAdditional::setSelectedStyle(tempoLabel, false);
    tempo.addSubview(owner.m_tempoLabel);

    ui::Label& voices = ctx.outlet("voiceNumLabel", owner.m_voices,
                                   ui::make<ui::Label>(ui::Rect{root.bounds().width() - 136, 0, 120, h}));
    // The label ends 16 points before the right edge, and the flexible left margin keeps that
    // distance when the strip grows wider.
    voices.setAutoresizingMask(ui::kFlexibleLeftMargin);
    voices.setTextColor(ui::Color::white().withAlpha(0.6));
    voices.setTextAlignment(ui::TextAlignment::Right);
    voices.setHidden(!m.voices);
    root.addSubview(owner.m_voices);
}

void DVTopToolbarViewController::viewDidLoad()
{
    // The helper reads the buttons' images as it receives them, so this has to follow build, which
    // sets them.
    m_beatPulsing = std::make_unique<DVBeatPulsingButtonHelper>();
    m_beatPulsing->setPlayButton(m_play.get());
    m_beatPulsing->setRecordButton(m_record.get());

    auto& center = foundation::NotificationCenter::defaultCenter();
    // A recording stopped during its count-in needs the same button update as one that really ran,
    // so both notifications lead to processStopRecording.
    center.addObserver(
        sessionnote::kSequencerDidStopRecordingCountIn,
        [this](const foundation::Notification&) { processStopRecording(); }, this);
    center.addObserver(
        sessionnote::kSequencerDidStopRecording,
        [this](const foundation::Notification&) { processStopRecording(); }, this);
    // A store demo track takes the transport.
    center.addObserver(
        kDVExpansionStoreWillPreheareItem, [this](const foundation::Notification&) { stopPlaying(); }, this);
    center.addObserver(
        std::string(MetronomeInfo::kChangedNotification),
        [this](const foundation::Notification& n) {
            // A notification without these keys reads as switched off but still enabled.
            setMetronomeImage(n.userInfo.get(MetronomeInfo::kOnKey).boolOr(false));
            setMetronomeEnabled(n.userInfo.get(MetronomeInfo::kEnabledKey).boolOr(true));
        },
        this);
    center.addObserver(
        BaseDispatcher::kInterAppTransportChanged,
        [this](const foundation::Notification& n) {
            updateInterAppControls(n.userInfo.get(BaseDispatcher::kInterAppPlayingKey).boolOr(false));
        },
        this);
    center.addObserver(
        sessionnote::kBPMChanged, [this](const foundation::Notification&) { refreshBPMLabel(); }, this);
    // The observer only hears of later changes, so the state at load is read once by hand.
    const MetronomeInfo& metronome = ProjectInfo::get().getMetronome();
    setMetronomeImage(metronome.isMetronomeOn());
    setMetronomeEnabled(metronome.isMetronomeEnabled());
    m_transport->attach(*m_play, *m_record);
    refresh();
}

// On a 1366-point screen the strip is 342 points wider than the reference; 342 times 0.462 plus
// 323 is 481.004, cut to 481 so the box sits on a whole point. A strip narrower than the reference
// leaves the box at its built position, as the difference is held at zero.
void DVTopToolbarViewController::viewDidLayoutSubviews()
{
    // 323 on the 1024-point tablet; the box moves right in proportion on wider ones.
    ui::Rect f = m_projectWindow->frame();
    const double wider = std::max(0.0, view().bounds().width() - kReferenceWidth);
    f.origin.x = std::trunc(wider * kProjectBoxShift + m_projectBoxX);
    m_projectWindow->setFrame(f);
}

// Asks the session anew on each call, since the selected group and its mode can change between two
// clicks.
bool DVTopToolbarViewController::currentGroupIsAudioInput() const
{
    return m_session->GetGroupMode(m_session->GetSelectedGroup()) == eGroupDataModeRecorder;
}

void DVTopToolbarViewController::transportDidStartPlaying()
{
    if (delegate) delegate->didStartPlaying();
}

void DVTopToolbarViewController::transportDidStopPlaying()
{
    if (delegate) delegate->didStopPlaying();
}

// Decides by the session's state, not by the button's selected look, which may lag behind it.
void DVTopToolbarViewController::clickPlay()
{
    if (m_session->IsPlaying())
        stopPlaying();
    else
        startPlaying();
}

void DVTopToolbarViewController::clickRecord()
{
    // An audio-input take cannot run on a Bluetooth headset's microphone; the check tells the user.
    if (currentGroupIsAudioInput() && !m_shell->assertBTRecordAvailability()) return;
    if (m_session->IsRecording())
        stopRecording();
    else
        startRecordingWithPermissionCheck();
}

// The picture is not changed here; setMetronomeImage does that when the observer from viewDidLoad
// gets the change.
void DVTopToolbarViewController::clickMetronome()
{
    // The engine's switch, not the button's last picture: the click may have been switched elsewhere.
    m_session->SetMetronomeOn(!ProjectInfo::get().getMetronome().isMetronomeOn());
}

void DVTopToolbarViewController::clickProjectName()
{
    stopPlaying();
    auto dialog = std::make_shared<DVSaveProjectDialog>(shell());
    dialog->setDelegate(this);
    dialog->show();
}

void DVTopToolbarViewController::saveProjectDidSave()
{
    refresh();
}

void DVTopToolbarViewController::saveProjectDidCancel()
{
    // The name may have changed while the dialog was open (a save elsewhere, a project opened by URL).
    showProjectName();
}

void DVTopToolbarViewController::startPlaying()
{
    m_transport->startPlaying();
}

void DVTopToolbarViewController::stopPlaying()
{
    m_transport->stopPlaying();
}

// Only an audio-input group needs the microphone, so other groups start at once. A refusal starts
// nothing, and the weak m_alive covers an answer that comes after the toolbar is gone.
void DVTopToolbarViewController::startRecordingWithPermissionCheck()
{
    if (!currentGroupIsAudioInput()) {
        startRecording();
        return;
    }
    m_shell->requestRecordPermission([this, alive = std::weak_ptr<bool>(m_alive)](bool granted) {
        if (granted && !alive.expired()) startRecording();
    });
}

void DVTopToolbarViewController::startRecording()
{
    // Mute and erase modes are switched off before the recording starts, and the left panel is
    // refreshed after both so that it shows the new state.
    DVPatternEditState::shared().setMuteMode(false);
    DVPatternEditState::shared().setEraseMode(false);
    if (delegate) delegate->refreshLeftToolPanel();
    // Held to the end of the method, so the session call, the delegate's calls and the routing
    // update all happen within its lifetime.
    const auto driving = m_transport->drive();
    m_session->StartRecording();
    m_play->setSelected(true);
    if (delegate) {
        delegate->didStartRecording();
        // An audio-input take has no pattern to play along: the group buttons start over without it.
        if (currentGroupIsAudioInput()) delegate->didStopPlaying();
        delegate->didStartPlaying();
        delegate->processRecording(true);
    }
    m_record->setSelected(true);
    // Comes last, once the session and both buttons have their new state.
    m_transport->routingPlayToggle();
}

// The delegate is told even when no recording was running, so its processRecording(false) has to
// bear repeated calls.
void DVTopToolbarViewController::stopRecording()
{
    m_transport->stopRecording();
    if (delegate) delegate->processRecording(false);
}

// Unlike stopRecording, this sends the delegate no processRecording(false) itself. The record
// button is cleared and the routing updated even if nothing was being recorded.
void DVTopToolbarViewController::stopRecordingForMoveToMenu()
{
    const auto driving = m_transport->drive();
    m_record->setSelected(false);
    if (m_session->IsRecording()) m_session->StopRecording(false);
    m_transport->routingPlayToggle();
}

// The play state is read when the posted task runs, not when the notification arrives, so the
// button shows whether playback went on after the recording ended.
void DVTopToolbarViewController::processStopRecording()
{
    foundation::RunLoop::main().post([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.expired()) return;
        m_play->setSelected(m_session->IsPlaying());
        m_record->setSelected(false);
    });
}

// Acts only where host and session differ: a host that reports playing while the session already
// plays causes no second start. The session is asked inside the task, because it may have changed
// since the notification.
void DVTopToolbarViewController::updateInterAppControls(bool hostPlaying)
{
    foundation::RunLoop::main().post([this, hostPlaying, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.expired()) return;
        const bool playing = m_session->IsPlaying();
        if (hostPlaying && !playing)
            startPlaying();
        else if (!hostPlaying && playing)
            stopPlaying();
    });
}

void DVTopToolbarViewController::setMetronomeImage(bool on)
{
    m_metronomeOn = on;
    const ui::Ref<ui::Image> image = ui::Image::named(on ? kMetronomeOnImage : kMetronomeOffImage);
    // The highlighted state gets the same picture, so a press does not flash the other one; the
    // disabled picture from build stays as it is.
    m_metronome->setImage(image, ui::kStateNormal);
    m_metronome->setImage(image, ui::kStateHighlighted);
}

void DVTopToolbarViewController::setMetronomeEnabled(bool enabled)
{
    m_metronome->setEnabled(enabled);
}

// The tempo is rounded for display only: 127.6 shows as 128 while the session keeps its value.
void DVTopToolbarViewController::refreshBPMLabel()
{
    char text[16];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(m_session->GetBpm()));
    m_tempoLabel->setText(text);
}

void DVTopToolbarViewController::refresh()
{
    showProjectName();
    refreshBPMLabel();
}

// A project without a name yields an empty string from the shell, shown as "Untitled".
void DVTopToolbarViewController::showProjectName()
{
    const std::string name = m_shell->projectName();
    setProjectTitle(name.empty() ? kUntitled : name);
}

void DVTopToolbarViewController::setProjectTitle(const std::string& title)
{
    m_projectName->setText(title);
}

void DVTopToolbarViewController::updateVoiceStats()
{
    char text[32];
    std::snprintf(text, sizeof text, kVoicesFormat, m_shell->peakVoiceCount());
    m_voices->setText(text);
}

void DVTopToolbarViewController::clickTempo()
{
    // A second tap while the panel is open must not stack another one over it.
    if (m_tempoView) return;
    UILabelDVAdditional::setSelectedStyle(*m_tempoLabel, true);
    DVTempoViewController::registerLayout();
    m_tempoView = ui::make<DVTempoViewController>();
    m_tempoView->setDelegate(this);
    // The panel goes into the superview to get more room than the 64-point strip; the strip itself
    // serves when it has no superview.
    ui::View* root = view().superview();
    if (!root) root = &view();
    m_tempoView->view().setFrame(root->bounds());
    root->addSubview(m_tempoView->viewRef());
    // The panel drops from under the tempo display.
    if (ui::View* panel = m_tempoView->tempoView()) {
        ui::Point c = panel->center();
        // The tempo button's frame is relative to the project box, so the box's x is added: 330
        // plus 323 centres the panel at 653 on the reference tablet. Its height on the screen is
        // left alone.
        c.x = m_tempo->frame().midX() + m_projectWindow->frame().x();
        panel->setCenter(c);
    }
}

// Dropping the reference is what lets the next clickTempo open a new panel. With no panel open,
// this just resets the label's style.
void DVTopToolbarViewController::tempoShouldClose()
{
    if (m_tempoView) m_tempoView->view().removeFromSuperview();
    m_tempoView.reset();
    UILabelDVAdditional::setSelectedStyle(*m_tempoLabel, false);
}
