/*
 * Builds the audio-input page, connects its controls to the live input and the sampler's gate, and
 * moves meter, glow and ring from a repeating timer. After the layout is built, viewDidLoad adds
 * the ring and the observers, and activateView starts capture, applies the output route and
 * schedules the timers. One timer reads level and transport, the other the route; the route poll
 * and the route notification end in the same setter, which turns monitoring off unless the route
 * is external. deactivateView must come before releaseUI, because it may still use the ring and
 * the headphone button.
 */
#include "Common/Views/Input/Streaming/DVStreamingViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/DVLiveInput.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Consts/DVColorConsts.h"
#include "Common/Core/Dispatcher/DVAudioRoute.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// In field order: the meter's glow, the offset of its active line, whether monitor changes go to
// rememberMonitor, and whether viewDidLoad calls setIsTallPhone.
constexpr DVStreamingGateMetrics kTabletGate{8, 18, false, false};
constexpr DVStreamingGateMetrics kPhoneGate{7, 14, true, true};

// The page's layout on each device: a square of the screen's short side on the tablets, scaled up; the
// screen's width on a phone, above the toolbars.
struct PageMetrics
{
    bool square;  // the screen's short side square; else the width, at most kPhoneHeight tall
    double scale; // of the microphone, its glow, the ring, the slider and the headphones
    double micY;
    double centreBelowMic; // the ring's centre below the microphone's top, in microphone heights
    double rightInset;     // the slider from the right edge
    double gateLabelY;
    double sliderY;
    double headphoneX;
    double headphoneBottom; // the headphones above the foot
};
constexpr PageMetrics kTabletPage{true, 1.6, 60, 1.3, 30, 40, 56, 30, 40};
constexpr PageMetrics kPhonePage{false, 1.0, 26, 1.17, 18, 23, 33, 14, 16};
constexpr double kPhoneToolbars = 150;
constexpr double kPhoneHeight = 420;

constexpr std::int64_t kUnitsPerBar = 4 * engine::kMusicTimePerBeat;
constexpr double kCentreSide = 148;
constexpr double kGlowSide = 120;
constexpr double kMicWidth = 64, kMicHeight = 150;
constexpr double kSliderWidth = 56;
constexpr double kHeadphoneSide = 56;

// Floors, also for the negative times of the count-in.
std::int64_t floorTo(std::int64_t t, std::int64_t grid)
{
    // A C++ remainder takes the sign of the dividend, so a negative time needs one more grid step
    // down: with a grid of 4, t = -1 has r = -1 and gives -4, while t = 5 has r = 1 and gives 4.
    // The grid must be positive.
    const std::int64_t r = t % grid;
    return r < 0 ? t - r - grid : t - r;
}

// The glow of a palette colour; a group without one (a colour outside the palette) has none.
std::string glowImageName(int colorIndex)
{
    // The index is padded to two digits, so 3 gives StreamingMicrophoneGlow1_03, which fits the
    // 40-byte buffer.
    if (colorIndex < 0 || colorIndex >= DVColorConsts::kPaletteSize) return {};
    char name[40];
    std::snprintf(name, sizeof name, "StreamingMicrophoneGlow1_%02i", colorIndex);
    return name;
}

// Where the audio layer sends the sound now.
int deviceRoute()
{
    // Asks the audio session directly, whereas runLoopSpeaker asks ProjectInfo. Both integers go
    // to setSpeakerState, so they must share the scale on which kRouteExternal is 2.
    const audio::RouteDescription route = audio::AudioSession::shared().currentRoute();
    return static_cast<int>(dvroute::classifyRoute(route).speaker);
}

} // namespace

DVStreamingViewController::DVStreamingViewController() : DVBaseInputViewController(kLayoutName)
{
    registerLayout();
}

DVStreamingViewController::~DVStreamingViewController()
{
    // The timers end first so that no tick meets a half torn-down page. The observers must go as
    // well, because their closures hold a bare this.
    stopTimers();
    deactivateView();
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void DVStreamingViewController::registerLayout()
{
    // The initializer of a local static runs once, so each new page can call this and the layout
    // is still added a single time.
    static const bool registered = [] {
        ui::layouts().add<DVStreamingViewController>(
            kLayoutName, &DVStreamingViewController::build,
            {"progressCenterImageView", "glowBackImageView", "glowFrontImageView", "headphoneButton",
             "thresholdSlider", "bkgImageView", "microphone", "gateLabel"});
        return true;
    }();
    (void)registered;
    DVStreamProgressViewController::registerLayout();
}

void DVStreamingViewController::build(ui::LayoutContext& ctx, DVStreamingViewController& owner)
{
    ui::View& root = ctx.root();
    const ui::Size screen = ctx.profile().screen;
    const PageMetrics m =
        ui::variantMetrics<PageMetrics>(ctx.profile(), ui::tabletAndPhones(kTabletPage, kPhonePage));
    // A 768 by 1024 tablet gets a 768-point square. A 375 by 667 phone gets its full width and the
    // smaller of 667 - 150 = 517 and 420, so 420; with a height of 480 it gets 330.
    const double w = m.square ? std::min(screen.width, screen.height) : screen.width;
    const double h = m.square ? w : std::min(screen.height - kPhoneToolbars, kPhoneHeight);
    root.setFrame({0, 0, w, h});
    root.setAutoresizingMask(ui::kFlexibleWidth);
    root.setBackgroundColor(ui::Color::fromWhite(0.12));
    owner.m_gate = ui::variantMetrics<DVStreamingGateMetrics>(ctx.profile(),
                                                              ui::tabletAndPhones(kTabletGate, kPhoneGate));
    owner.tallPhone_ = !ctx.profile().isPad() && !ctx.profile().isShortPhone();
    // The microphone at the top with its glow, the ring below it, the gate on the right, the headphones on
    // the left.
    const double scale = m.scale;
    const double cx = std::floor(w / 2);
    const double micY = m.micY;
    // This is the top edge of the centre image, counted with the unscaled microphone height: 26 +
    // 175.5 + 8 floors to 209 on phones, and 60 + 195 + 8 gives 263 on tablets.
    // viewDidLayoutSubviews later centres the ring on that image.
    const double centreY = std::floor(micY + kMicHeight * m.centreBelowMic + 8);

    auto& bkg = ctx.outlet("bkgImageView", owner.bkgImageView_,
                           ui::make<ui::ImageView>(ui::Image::named("StreamingBkg")));
    bkg.setFrame({0, 0, w, h});
    bkg.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root.addSubview(owner.bkgImageView_);

    const double glow = kGlowSide * scale;
    const double glowY = micY + 31 * scale;
    // Both glow images share one frame and start invisible; updateMicrophoneGlow gives them their
    // alpha. They are added before the microphone, so they lie behind it.
    for (auto* slot : {&owner.glowBackImageView_, &owner.glowFrontImageView_}) {
        const char* outlet = slot == &owner.glowBackImageView_ ? "glowBackImageView" : "glowFrontImageView";
        auto& view =
            ctx.outlet(outlet, *slot, ui::make<ui::ImageView>(ui::Rect{cx - glow / 2, glowY, glow, glow}));
        view.setAlpha(0);
        view.setUserInteractionEnabled(false);
        root.addSubview(*slot);
    }
    auto& mic = ctx.outlet("microphone", owner.microphone_,
                           ui::make<ui::ImageView>(ui::Image::named("StreamingMicrophone")));
    mic.setFrame({cx - kMicWidth * scale / 2, micY, kMicWidth * scale, kMicHeight * scale});
    root.addSubview(owner.microphone_);

    const double centre = kCentreSide * scale;
    auto& flash = ctx.outlet("progressCenterImageView", owner.progressCenterImageView_,
                             ui::make<ui::ImageView>(ui::Image::named("StreamingProgressCenter")));
    flash.setFrame({cx - centre / 2, centreY, centre, centre});
    flash.setHidden(true);
    root.addSubview(owner.progressCenterImageView_);

    // The left edge shared by slider and gate label: on a 375-point phone, 375 - 56 - 18 = 301.
    const double right = w - kSliderWidth * scale - m.rightInset;
    auto& gate = ctx.outlet("gateLabel", owner.gateLabel_,
                            ui::make<ui::Label>(ui::Rect{right, m.gateLabelY, kSliderWidth * scale, 12}));
    gate.setText("GATE");
    gate.setFont(ui::Font::named("HelveticaNeue-Medium", 10));
    gate.setTextColor(ui::Color::white().withAlpha(0.6));
    gate.setTextAlignment(ui::TextAlignment::Center);
    root.addSubview(owner.gateLabel_);
    auto& slider = ctx.outlet(
        "thresholdSlider", owner.thresholdSlider_,
        ui::make<DVLevelMeterSlider>(ui::Rect{right, m.sliderY, kSliderWidth * scale, std::floor(h * 0.6)}));
    slider.accessibilityLabel = "Threshold";
    slider.setDelegate(&owner); // the interface file's delegate outlet: the slider asks its type at layout
    root.addSubview(owner.thresholdSlider_);

    const double phones = kHeadphoneSide * scale;
    auto& headphones = ctx.outlet(
        "headphoneButton", owner.headphoneButton_,
        ui::make<ui::Button>(ui::Rect{m.headphoneX, h - phones - m.headphoneBottom, phones, phones}));
    headphones.accessibilityLabel = "Headphones";
    // shared_from_this needs a controller that a shared pointer already owns, so this layout
    // cannot be built from the constructor.
    const auto self = std::static_pointer_cast<DVStreamingViewController>(owner.shared_from_this());
    headphones.addTarget(ui::action(self, &DVStreamingViewController::clickHeadphone), ui::kTouchUpInside);
    root.addSubview(owner.headphoneButton_);
}

// ---- set-up and layout ----

void DVStreamingViewController::viewDidLoad()
{
    DVBaseInputViewController::viewDidLoad();
    UILabelDVAdditional::setTextWithKern(*gateLabel_, gateLabel_->text(), 0.3);

    // Must exist before setIsTallPhone runs, which moves the ring's view.
    streamProgress_ = ui::make<DVStreamProgressViewController>();
    thresholdSlider_->setSmoothingEnabled(false);
    thresholdSlider_->setLevelMeterGlow(m_gate.meterGlow);
    thresholdSlider_->setActiveLineOffset(m_gate.activeLineOffset);
    if (m_gate.placesProgressByHeight) setIsTallPhone(tallPhone_);
    thresholdSlider_->setDelegate(this);

    UIButtonDVAdditional::setImagesForAllStates(*headphoneButton_, "Headphones");
    // Stays disabled until setSpeakerState meets an external route, so a tap cannot start
    // monitoring before that.
    headphoneButton_->setEnabled(false);

    addChild(streamProgress_);
    view().addSubview(streamProgress_->viewRef());
    // The ring was added after the views from build, so the centre image is raised again to keep
    // the ring from covering it.
    view().bringSubviewToFront(*progressCenterImageView_);

    auto& centre = foundation::NotificationCenter::defaultCenter();
    // The last argument is the key under which the destructor removes these observers.
    for (const char* name : {sessionnote::kGroupButtonColorChange, sessionnote::kGroupButtonDidChange})
        centre.addObserver(
            name, [this](const foundation::Notification&) { updateColors(); }, this);
    centre.addObserver(
        streamingnote::kInputMonitorChange, [this](const foundation::Notification&) { updateInputMonitor(); },
        this);
    // The audio layer brings a route change to the main loop; monitoring must not wait for the next poll
    // to leave a speaker.
    centre.addObserver(
        audio::kRouteChangeNotification, [this](const foundation::Notification&) { routeChanged(); }, this);
}

void DVStreamingViewController::setIsTallPhone(bool tall)
{
    // A tall phone keeps the built layout and moves the ring alone; a short one gets another
    // background and new heights for its controls.
    if (tall) {
        streamProgress_->view().setFrame(
            {69, 197, streamProgress_->view().frame().width(), streamProgress_->view().frame().height()});
        return;
    }
    auto background = ui::Image::named("StreamingBkg4");
    const ui::Rect page = view().frame();
    view().setBackgroundColor(ui::Color::from255(0, 128, 0));
    // Without the picture the page keeps its height. The background image takes the view's bounds
    // below, so the view has to be resized first.
    view().setFrame({page.x(), page.y(), page.width(),
                     background != nullptr ? background->size().height : page.height()});
    bkgImageView_->setImage(background);
    bkgImageView_->setFrame(view().bounds());
    const ui::Rect back = glowBackImageView_->frame();
    glowBackImageView_->setFrame({back.x(), 50, back.width(), back.height()});
    glowFrontImageView_->setFrame({back.x(), 50, back.width(), back.height()});
    const auto moveY = [](ui::View& v, double y) {
        const ui::Rect f = v.frame();
        v.setFrame({f.x(), y, f.width(), f.height()});
    };
    moveY(*microphone_, 19);
    moveY(*progressCenterImageView_, 200);
    // On a 320-point phone the 148-point centre image at y 200 has its centre at (160, 274).
    // Taking half of the ring's 182 points off each gives the same (69, 183), so
    // viewDidLayoutSubviews leaves the ring where this puts it.
    const ui::Rect ring = streamProgress_->view().frame();
    streamProgress_->view().setFrame({69, 183, ring.width(), ring.height()});
    moveY(*gateLabel_, 23);
    moveY(*thresholdSlider_, 33);
    moveY(*headphoneButton_, 258);
}

void DVStreamingViewController::viewDidLayoutSubviews()
{
    DVBaseInputViewController::viewDidLayoutSubviews();
    thresholdSlider_->prepareSlider();
    if (streamProgress_ == nullptr) return;
    // Keeps the ring's size but replaces its position, including one set by setIsTallPhone, so the
    // ring follows the centre image at each layout pass.
    const ui::Rect ring = streamProgress_->view().frame();
    const ui::Point c = progressCenterImageView_->center();
    streamProgress_->view().setFrame({std::floor(c.x - ring.width() / 2), std::floor(c.y - ring.height() / 2),
                                      ring.width(), ring.height()});
    updateColors();
}

// ---- activation ----

void DVStreamingViewController::activateView()
{
    // A second call while active is ignored, and so is one before the view is loaded, since the
    // steps below use its controls.
    if (isActivated_ || !isViewLoaded()) return;
    isActivated_ = true;
    m_iCurrentGroup = ProjectInfo::get().getCurrentGroup();
    progressCenterImageView_->setHidden(true);
    isMonitor_ = false;
    // The stored threshold goes to the slider first; after the recorder gate is armed the slider's
    // value is written back, so control and project hold the same number.
    thresholdSlider_->setValue(ProjectInfo::get().getRecordingThreshold());

    dvliveinput::setInputCapture(true);
    dvliveinput::setSamplerMode(dvliveinput::kSamplerRecorderGate);
    ProjectInfo::get().setRecordingThreshold(static_cast<float>(thresholdSlider_->value()));
    dvliveinput::setMonitorGroup(m_iCurrentGroup);

    m_bIsRecording = false;
    m_iMetronome = -1;
    // Forced, because a route equal to the remembered one would otherwise return early and leave
    // the headphone button as it was, for example disabled from viewDidLoad.
    setSpeakerState(static_cast<int>(ProjectInfo::get().getSpeakerState()), true);

    auto& loop = foundation::RunLoop::main();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The id test prevents a second timer. A late tick locks the weak pointer before it touches
    // this, so it does nothing once the page is gone.
    if (timer_ == foundation::kInvalidTimerId)
        timer_ = loop.scheduleTimer(kLevelInterval, true, [this, weak] {
            if (weak.lock()) runLoop();
        });
    if (speakerStateTimer_ == foundation::kInvalidTimerId)
        speakerStateTimer_ = loop.scheduleTimer(kRouteInterval, true, [this, weak] {
            if (weak.lock()) runLoopSpeaker();
        });
    foundation::NotificationCenter::defaultCenter().post(streamingnote::kStreamingViewDidActivate);
}

void DVStreamingViewController::stopTimers()
{
    auto& loop = foundation::RunLoop::main();
    loop.invalidateTimer(timer_);
    loop.invalidateTimer(speakerStateTimer_);
    // With the ids cleared, activateView can schedule again and timersRunning() gives false.
    timer_ = foundation::kInvalidTimerId;
    speakerStateTimer_ = foundation::kInvalidTimerId;
}

void DVStreamingViewController::willDeactivateView()
{
    // isActivated_ stays set, so activateView will not start the timers again until deactivateView
    // has run.
    stopTimers();
}

void DVStreamingViewController::deactivateView()
{
    if (!isActivated_) return;
    if (timer_ != foundation::kInvalidTimerId) stopTimers();
    // Either value means that the ring may be partly filled or the flash showing, so both go back
    // to their idle look. The beat counter itself is reset by the next activateView.
    if (m_iMetronome != -1 || m_bIsRecording) {
        streamProgress_->setProgress(0);
        progressCenterImageView_->setHidden(true);
        m_bIsRecording = false;
    }
    dvliveinput::setInputCapture(false);
    dvliveinput::setSamplerMode(dvliveinput::kSamplerOff);
    dvliveinput::setMonitor(false);
    if (m_gate.remembersMonitor) dvliveinput::rememberMonitor(false);
    // The monitor is already off at the live input; this call also clears isMonitor_ and the
    // button's selection.
    if (isMonitor_) enableHeadphones(false);
    // Cleared before the post, so an observer that asks isActivated() gets false.
    isActivated_ = false;
    foundation::NotificationCenter::defaultCenter().post(streamingnote::kStreamingViewDidDeactivate);
}

// ---- controls ----

void DVStreamingViewController::clickHeadphone()
{
    enableHeadphones(!isMonitor_);
}

void DVStreamingViewController::enableHeadphones(bool on)
{
    isMonitor_ = on;
    if (m_gate.remembersMonitor) dvliveinput::rememberMonitor(on);
    dvliveinput::setMonitor(on);
    // Takes the recording state fresh from the transport; without a session it counts as not
    // recording.
    updateMonitorMuteState(g_sessionMgr != nullptr && g_sessionMgr->IsRecording());
    headphoneButton_->setSelected(on);
}

void DVStreamingViewController::setSpeakerState(int route, bool force)
{
    // While the route is unchanged, the poll and the route notification stop here, so whichever
    // sees a change first does the work and the other finds nothing left to do.
    if (route == currSpeakerState_ && !force) return;
    currSpeakerState_ = route;
    if (route == kRouteExternal) {
        headphoneButton_->setEnabled(true);
        return;
    }
    // Any route other than kRouteExternal gets here: the button is locked, and monitoring that is
    // still on is switched off at once.
    headphoneButton_->setEnabled(false);
    if (isMonitor_) enableHeadphones(false);
}

void DVStreamingViewController::runLoopSpeaker()
{
    setSpeakerState(static_cast<int>(ProjectInfo::get().getSpeakerState()), false);
}

void DVStreamingViewController::routeChanged()
{
    // An inactive page can skip the change, since activateView reads the route again and applies
    // it by force.
    if (!isActivated_) return;
    setSpeakerState(deviceRoute(), false);
}

void DVStreamingViewController::updateInputMonitor()
{
    // Follows a switch made elsewhere: the state is copied to the page and its button, and nothing
    // is sent back to the live input.
    isMonitor_ = dvliveinput::isMonitorOn();
    headphoneButton_->setSelected(isMonitor_);
}

void DVStreamingViewController::updateMonitorMuteState(bool recording)
{
    // Storing the state ends the difference that runLoop looks for, so it handles a change of
    // recording once. The step is marked whenever recording is false, which covers the end of a
    // take and a headphone switch outside one.
    m_bIsRecording = recording;
    if (!recording)
        DVFeatureManager::instance().markFeatureStepComplete(dvfeature::kRecordPattern,
                                                             dvfeature::kRecordPatternPlayedIn);
}

void DVStreamingViewController::updateColors()
{
    if (!isViewLoaded()) return;
    // Without a session colour 0 is used. A colour outside the palette gives an empty name, and
    // the null image then clears both glow views.
    const int colour =
        g_sessionMgr != nullptr ? g_sessionMgr->GetGroupColor(g_sessionMgr->GetSelectedGroup()) : 0;
    const std::string name = glowImageName(colour);
    auto image = name.empty() ? nullptr : ui::Image::named(name);
    glowBackImageView_->setImage(image);
    glowFrontImageView_->setImage(image);
    thresholdSlider_->updateColors();
}

void DVStreamingViewController::releaseUI()
{
    if (streamProgress_ != nullptr) {
        // The ring is taken out of the view tree and from its parent before its images and the
        // page's reference to it are dropped; the test avoids asking for a view that was not
        // loaded.
        if (streamProgress_->isViewLoaded()) streamProgress_->view().removeFromSuperview();
        streamProgress_->removeFromParent();
        streamProgress_->releaseUI();
        streamProgress_.reset();
    }
    progressCenterImageView_.reset();
    glowBackImageView_.reset();
    glowFrontImageView_.reset();
    headphoneButton_.reset();
    thresholdSlider_.reset();
    bkgImageView_.reset();
    microphone_.reset();
    gateLabel_.reset();
}

// ---- the level tick ----

void DVStreamingViewController::updateMicrophoneGlow(double level)
{
    const bool playingOnly =
        g_sessionMgr != nullptr && g_sessionMgr->IsPlaying() && !g_sessionMgr->IsRecording();
    // While the transport plays without recording, the glow follows the output of the group chosen
    // at activation: a peak of about 13.4 million gives an alpha near 1, and a missing group gives
    // 0. Otherwise it follows the input, but stays dark while the gate is closed.
    double back = level;
    if (playingOnly) {
        GroupInfo* group = ProjectInfo::get().getGroup(m_iCurrentGroup);
        back = group != nullptr ? group->getOutputPeak() * kPeakToLevel : 0.0;
    } else if (!dvliveinput::isGateOpen()) {
        back = 0;
    }
    glowBackImageView_->setAlpha(back);
    // The front image, above or below in the same frame, gets about a third: 0.8 behind becomes
    // 0.28 here.
    glowFrontImageView_->setAlpha(back * 0.35);
}

void DVStreamingViewController::runLoop()
{
    const double level = std::clamp(static_cast<double>(dvliveinput::recordingInputLevel()), 0.0, 1.0);
    updateMicrophoneGlow(level);
    thresholdSlider_->setLevelMeterValue(level);
    const bool recording = g_sessionMgr != nullptr && g_sessionMgr->IsRecording();
    if (recording) {
        SessionMgr& session = *g_sessionMgr;
        // -1 means that no beat has been shown yet, so this runs on the first tick of a take. The
        // fade lasts a quarter of a beat: at 120 BPM 15 / 120 = 0.125 s of a 0.5 s beat.
        if (m_iMetronome == -1) {
            progressCenterImageView_->setHidden(false);
            progressCenterImageView_->setAlpha(0);
            m_fRecordingAnimationTime = 15.0f / session.GetBpm();
        }
        const std::int64_t t = session.GetCurrMusicTime().Get();
        // The position within the bar, never negative. Half a beat before zero, in the count-in,
        // the bar starts at minus four beats, so pos is 3.5 beats: the ring stands at 0.875 and
        // the beat is 4.
        const std::int64_t pos = t - floorTo(t, kUnitsPerBar);
        const std::int64_t beatStart = floorTo(pos, engine::kMusicTimePerBeat);
        streamProgress_->setProgress(static_cast<double>(pos) / engine::kMusicTimePerBeat * 0.25);
        const int beat = static_cast<int>(beatStart / engine::kMusicTimePerBeat) + 1;
        // The tick comes more often than the beat, so the flash starts just when the number
        // changes; on the first tick -1 differs from any beat, and it starts at once.
        if (beat != m_iMetronome) {
            m_iMetronome = beat;
            progressCenterImageView_->setAlpha(1);
            streamProgress_->setGlowAlpha(1);
            ui::AnimationOptions options;
            options.duration = m_fRecordingAnimationTime;
            options.allowUserInteraction = true;
            // The closure holds its own reference to the image rather than this, so the fade can
            // finish after releaseUI has reset the member.
            ui::animate(options, [flash = progressCenterImageView_] { flash->setAlpha(0); });
        }
    } else if (m_iMetronome != -1) {
        // The first tick after recording stops restores the idle look; later ticks find -1 and
        // skip it.
        m_iMetronome = -1;
        streamProgress_->setProgress(0);
        progressCenterImageView_->setHidden(true);
    }
    // Comes last and acts on a change alone, so the steps at the end of a take are not repeated
    // every 0.08 s.
    if (recording != m_bIsRecording) updateMonitorMuteState(recording);
}

// ---- threshold ----

void DVStreamingViewController::sliderValueChangedShouldAnimate(DVSlider& slider, double value,
                                                                bool shouldAnimate)
{
    // The value is stored first and then read back, so the slider shows what the project kept
    // rather than what the finger asked for.
    ProjectInfo::get().setRecordingThreshold(static_cast<float>(value));
    slider.setValue(ProjectInfo::get().getRecordingThreshold(), shouldAnimate);
}
