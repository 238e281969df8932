#include "Common/Views/Input/Pads/DVPadsViewController.h"

#include "Common/Additional/UIDevice+Platform.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Sequencer/Sequencer.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Services/FeatureDiscovery/DVFeatureIDs.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Artwork/DVDrawing.h"
#include "Common/Views/Input/Pads/DVNoteRepeatWidgetHelper.h"
#include "Common/Views/Input/Pads/DVPadLayoutHelper.h"
#include "Common/Views/Input/Pads/DVPadsPageShared.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <string>

using padspage::kPadCount;
using padspage::markStep;
using padspage::slot;

void padspage::markStep(int feature, int step)
{
    DVFeatureManager::instance().markFeatureStepComplete(feature, step);
}

namespace {

constexpr const char* kPadOutletNames[16] = {"padButton00", "padButton01", "padButton02", "padButton03",
                                             "padButton04", "padButton05", "padButton06", "padButton07",
                                             "padButton08", "padButton09", "padButton10", "padButton11",
                                             "padButton12", "padButton13", "padButton14", "padButton15"};

constexpr float kReleasedGlow = 0.7f;
// The frame rate of the samples the preview lengths are counted in.
constexpr float kSampleRate = 44100.0f;

foundation::Dictionary padInfo(int pad)
{
    return foundation::Dictionary{{"padIndex", foundation::Value(pad)}};
}

} // namespace

DVPadsViewController::DVPadsViewController() : DVBaseInputViewController(kLayoutName)
{
    registerLayout();
}

DVPadsViewController::~DVPadsViewController()
{
    auto& loop = foundation::RunLoop::main();
    loop.invalidateTimer(selectionFade_);
    loop.invalidateTimer(padHighlightTimer_);
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    deactivateView();
    for (int i = 0; i < kPadCount; ++i)
        if (m_eLastEventFct[slot(i)] != kNothing) buttonTouchEvent(i, false);
    if (shortcutViewController_ != nullptr && shortcutViewController_->isViewLoaded())
        shortcutViewController_->view().removeFromSuperview();
    if (_padsStepViewController != nullptr) {
        _padsStepViewController->setDelegate(nullptr);
        if (_padsStepViewController->isViewLoaded()) _padsStepViewController->view().removeFromSuperview();
    }
}

void DVPadsViewController::registerLayout()
{
    static const bool registered = [] {
        std::vector<std::string> outlets(std::begin(kPadOutletNames), std::end(kPadOutletNames));
        outlets.emplace_back("padSelection");
        ui::layouts().add<DVPadsViewController>(kLayoutName, &DVPadsViewController::build, outlets);
        return true;
    }();
    (void)registered;
    DVPadsShortcutViewController::registerLayout();
    DVPadsStepViewController::registerLayout();
}

void DVPadsViewController::build(ui::LayoutContext& ctx, DVPadsViewController& owner)
{
    // A square page as wide as the screen allows; activation keeps it square as the owner sizes it.
    ui::View& root = ctx.root();
    const double side = std::min(root.bounds().size.width, root.bounds().size.height);
    root.setFrame({0, 0, side, side});
    root.setAutoresizingMask(ui::kFlexibleWidth);
    const DVPadLayoutHelper helper(root.bounds(), 0);
    const auto self = std::static_pointer_cast<DVPadsViewController>(owner.shared_from_this());
    for (int i = 0; i < kPadCount; ++i) {
        const ui::Rect frame =
            helper.frameForColumn(DVPadLayoutHelper::columnOfPad(i), DVPadLayoutHelper::rowOfPad(i));
        auto& pad = ctx.outlet(kPadOutletNames[i], owner.padButtons_[slot(i)], ui::make<DVPadButton>(frame));
        pad.tag = i;
        pad.addTarget(ui::action(self, &DVPadsViewController::clickPad), ui::kTouchDown);
        pad.addTarget(ui::action(self, &DVPadsViewController::leavePad), ui::kTouchUpInside);
        root.addSubview(owner.padButtons_[slot(i)]);
    }
    auto& selection = ctx.outlet("padSelection", owner.padSelection_,
                                 ui::make<ui::ImageView>(owner.padButtons_[0]->frame()));
    selection.setUserInteractionEnabled(false);
    root.addSubview(owner.padSelection_);
}

// ---- set-up and layout ----

void DVPadsViewController::viewDidLoad()
{
    DVBaseInputViewController::viewDidLoad();
    selectionAlwaysVisible_ = true;
    selectionVisible_ = true;
    view().setMultipleTouchEnabled(true);
    for (int i = 0; i < kPadCount; ++i) {
        DVPadButton& pad = *padButtons_[slot(i)];
        // The page follows the fingers and sends the pads their control events itself.
        pad.setUserInteractionEnabled(false);
        pad.tag = i;
        padTouchBegan_[slot(i)] = false;
        pad.accessibilityLabel = "Pad " + std::to_string(i);
    }
    shortcutViewController_ = std::make_shared<DVPadsShortcutViewController>();
    shortcutViewController_->view().setHidden(true);
    shortcutViewController_->setDelegate(this);
    addChild(shortcutViewController_);
    view().addSubview(shortcutViewController_->viewRef());

    effectContainerView_ = ui::make<ui::View>(view().bounds());
    effectContainerView_->setAlpha(0);
    effectContainerView_->setUserInteractionEnabled(false);
    view().addSubview(effectContainerView_);
    visualEffectView_ = ui::make<ui::BlurView>(effectContainerView_->bounds());
    visualEffectView_->setUserInteractionEnabled(true);
    effectContainerView_->addSubview(visualEffectView_);
    if (UIDevicePlatform::isPhone()) {
        blurOverlay_ = ui::make<ui::ImageView>(ui::Image::named("BlurOverlay"));
        blurOverlay_->setAlpha(0);
        blurOverlay_->setUserInteractionEnabled(false);
        view().addSubview(blurOverlay_);
    }
    padTouches_.reserve(20);

    _velocityEventReceiver = std::make_unique<DVVelocityEventReceiver>();
    const auto live = [](Sequencer::eSetEvent kind) {
        return [kind](const DVVelocityEvent* e) {
            if (e == nullptr || g_sessionMgr == nullptr) return;
            g_sessionMgr->GetSequencer()->setEvent(kind, e->channel, -1, e->velocity, -1, false);
        };
    };
    _velocityEventReceiver->setNoteOn(live(Sequencer::kSetEventPress));
    _velocityEventReceiver->setNoteOff(live(Sequencer::kSetEventRelease));
    setStepMode(false);
    _currentFrame = {};
}

void DVPadsViewController::viewWillAppear(bool animated)
{
    DVBaseInputViewController::viewWillAppear(animated);
    if (g_sessionMgr != nullptr && g_sessionMgr->GetPressureMode() == DVPressureModeUnset)
        g_sessionMgr->SetPressureMode(DVPressureModeVelocity);
    refreshPadImages();
}

void DVPadsViewController::viewDidLayoutSubviews()
{
    layoutButtons();
    // Laid out before set-up (a layout check) there is no blur yet.
    if (effectContainerView_ == nullptr) return;
    const ui::Rect bounds = view().bounds();
    const double over = UIDevicePlatform::isSuperWidePhoneScreen() ? 49 : 34;
    effectContainerView_->setFrame({0, -over, bounds.width(), bounds.height() + 2 * over});
    visualEffectView_->setFrame(effectContainerView_->bounds());
    if (blurOverlay_ != nullptr) blurOverlay_->setFrame(effectContainerView_->frame());
}

void DVPadsViewController::layoutButtons()
{
    // Placed again only when the page's frame changed: the page is built at the screen's width, and the
    // tablet's right panel is narrower.
    if (view().frame() == _currentFrame) return;
    std::array<ui::View*, kPadCount> pads{};
    for (int i = 0; i < kPadCount; ++i) pads[slot(i)] = padButtons_[slot(i)].get();
    DVPadLayoutHelper::layoutPads(pads, view().bounds());
    _currentFrame = view().frame();
    refreshPadImages();
    selectPad(static_cast<int>(m_uCurrentSelected));
    const ui::Rect outline{{0, 0}, padButtons_[0]->frame().size};
    padSelection_->setImage(UIDevicePlatform::isPad() ? DVDrawing::imageOfOutlineiPadWithFrame(outline)
                                                      : DVDrawing::imageOfOutlineWithFrame(outline));
}

DVPadButton* DVPadsViewController::padButtonForIndex(int index) const
{
    return index >= 0 && index < kPadCount ? padButtons_[slot(index)].get() : nullptr;
}

int DVPadsViewController::selectedGroup() const
{
    return g_sessionMgr != nullptr ? g_sessionMgr->GetSelectedGroup() : 0;
}

MidiChannel* DVPadsViewController::padChannel(int pad) const
{
    GroupInfo* group = ProjectInfo::get().getGroup(selectedGroup());
    return group != nullptr ? group->getMidiChannel(pad) : nullptr;
}

bool DVPadsViewController::isPadLoaded(int pad) const
{
    const MidiChannel* c = padChannel(pad);
    return c != nullptr && c->getLoadState() == MidiChannel::kLoaded;
}

bool DVPadsViewController::isMutedForIndex(int index)
{
    return index >= 0 && index < kPadCount && m_bIsMute[slot(index)];
}

void DVPadsViewController::refreshPadImages()
{
    GroupInfo* group = ProjectInfo::get().getGroup(static_cast<int>(groupIndex()));
    if (group == nullptr || !isViewLoaded()) return;
    for (int i = 0; i < kPadCount; ++i) {
        const MidiChannel* c = group->getMidiChannel(i);
        DVPadButton& pad = *padButtons_[slot(i)];
        padState_[slot(i)] = false;
        pad.setSelected(false);
        pad.setHighlighted(false);
        m_bIsMute[slot(i)] = c != nullptr && c->getMute();
        changeImagesOfPad(i, m_bIsMute[slot(i)], c != nullptr && c->getLoadState() == MidiChannel::kLoaded);
    }
}

void DVPadsViewController::changeImagesOfPad(int pad, bool muted, bool loaded)
{
    DVPadButton* button = padButtonForIndex(pad);
    if (button == nullptr) return;
    const int color =
        g_sessionMgr != nullptr ? g_sessionMgr->GetColorForPad(static_cast<int>(groupIndex()), pad) : 0;
    button->setColorIndex(color);
    button->changeImagesOfPad(muted, loaded, stepMode_);
    m_bPadSoundLoaded[slot(pad)] = loaded;
    if (pad == static_cast<int>(m_uCurrentSelected) && stepMode_ && _padsStepViewController != nullptr)
        _padsStepViewController->setColorIndex(color);
}

void DVPadsViewController::setAllHidden(bool hidden)
{
    for (const auto& pad : padButtons_) pad->setHidden(hidden);
    padSelection_->setHidden(hidden);
    selectionVisible_ = !hidden;
}

void DVPadsViewController::releaseUI()
{
    for (auto& pad : padButtons_) pad.reset();
}

// ---- activation ----

void DVPadsViewController::observe()
{
    auto& centre = foundation::NotificationCenter::defaultCenter();
    const auto on = [this, &centre](const char* name, auto handler) {
        centre.addObserver(
            name, [handler](const foundation::Notification& n) { handler(n); }, this);
    };
    on(padsnote::kPatternStepModeSwitch, [this](const auto&) { stepModeSwitch(); });
    on(sessionnote::kPatternStepModeDidDeactivate, [this](const auto&) { stepModeOff(); });
    on(sessionnote::kPatternStepModeDidActivate, [this](const auto&) { stepModeOn(); });
    on(sessionnote::kPatternStepModeBarChanged, [this](const auto&) { stepModeBarChange(); });
    on(sessionnote::kGroupButtonColorChange, [this](const auto&) { groupColorChange(); });
    on(sessionnote::kPadButtonColorChange, [this](const auto& n) { padColorChange(n); });
    on(sessionnote::kUndoPerformed, [this](const auto&) { undoUpdate(); });
    on(sessionnote::kRedoPerformed, [this](const auto&) { undoUpdate(); });
    on(sessionnote::kSelectedPatternChanged, [this](const auto&) { stepModeBarChange(); });
    on(sessionnote::kSampleDidLoadNotification, [this](const auto& n) { sampleLoaded(n); });
    on(sessionnote::kSequencerDidStartRecording, [this](const auto&) { dismissShortcutView(); });
    on(sessionnote::k3DTouchPerformanceModeChanged, [this](const auto&) { change3DTouchMode(); });
    on(sessionnote::kGroupModeWillChange, [this](const auto&) { resetPadEvents(); });
    if (UIDevicePlatform::isPad()) {
        on(padsnote::kActivatedKitBrowser,
           [this](const auto&) { processActivatingKitBrowserNotification(); });
        on(padsnote::kDeactivatedKitBrowser,
           [this](const auto&) { processDeactivatingKitBrowserNotification(); });
        on(padsnote::kSoundBrowserDidStartPlay,
           [this](const auto&) { processPlaySoundBrowserNotification(); });
        on(padsnote::kPreviewStripDidStartPlay,
           [this](const auto&) { processPlayPreviewStripNotification(); });
    }
}

void DVPadsViewController::activateView()
{
    if (isActivated_) return;
    refreshPadImages();
    // The page follows the sound chosen elsewhere while it was away.
    if (GroupInfo* group = ProjectInfo::get().getGroup(static_cast<int>(groupIndex()))) {
        const int current = group->getCurrentChannel();
        if (current >= 0 && current < kPadCount) m_uCurrentSelected = static_cast<unsigned>(current);
        group->setCurrentChannel(static_cast<int>(m_uCurrentSelected));
    }
    selectPad(static_cast<int>(m_uCurrentSelected));
    startTimer();
    observe();
    ui::Rect frame = view().frame();
    frame.size.height = frame.size.width;
    view().setFrame(frame);
    isActivated_ = true;
    if (_padsStepViewController != nullptr) _padsStepViewController->activateView();
    _velocityEventReceiver->activate();
}

void DVPadsViewController::startTimer()
{
    if (timer_ != foundation::kInvalidTimerId) return;
    timer_ = foundation::RunLoop::main().scheduleTimer(
        kTimerInterval, true, [this] { runLoop(); }, foundation::TimerMode::Common,
        foundation::TimerPace::WhileActive);
}

void DVPadsViewController::stopTimer()
{
    foundation::RunLoop::main().invalidateTimer(timer_);
    timer_ = foundation::kInvalidTimerId;
}

void DVPadsViewController::willDeactivateView()
{
    stopTimer();
    resetPadEvents();
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (_padsStepViewController != nullptr) _padsStepViewController->willDeactivateView();
}

void DVPadsViewController::deactivateView()
{
    if (timer_ != foundation::kInvalidTimerId) willDeactivateView();
    if (_velocityEventReceiver != nullptr) _velocityEventReceiver->deactivate();
    const bool wasActive = isActivated_;
    isActivated_ = false;
    // The page no longer hears the step-mode notifications: it leaves step mode itself, so that it does not
    // come back with a grid the application has left.
    if (stepMode_) setStepMode(false);
    if (wasActive && DVPatternEditState::shared().stepMode()) DVPatternEditState::shared().setStepMode(false);
    if (isViewLoaded() && isShortcutVisible()) dismissShortcutView();
}

void DVPadsViewController::runLoop()
{
    GroupInfo* group = ProjectInfo::get().getGroup(selectedGroup());
    if (group == nullptr) return;
    const int current = group->getCurrentChannel();
    if (current >= 0 && current < kPadCount && static_cast<unsigned>(current) != m_uCurrentSelected) {
        m_uCurrentSelected = static_cast<unsigned>(current);
        selectPad(current);
    }
    for (int i = 0; i < kPadCount; ++i) {
        MidiChannel* c = group->getMidiChannel(i);
        if (c == nullptr) continue;
        const bool on = c->getNoteOn();
        if (on != padState_[slot(i)]) setPad(i, on);
        // A note that began and ended between two ticks shows for this one tick.
        if (c->getShouldNoteBeFlashed()) setPad(i, !padState_[slot(i)]);
        if (c->getMute() != m_bIsMute[slot(i)]) {
            m_bIsMute[slot(i)] = !m_bIsMute[slot(i)];
            changeImagesOfPad(i, m_bIsMute[slot(i)], c->getLoadState() == MidiChannel::kLoaded);
        }
    }
}

void DVPadsViewController::setPad(int pad, bool on)
{
    DVPadButton* button = padButtonForIndex(pad);
    if (button == nullptr) return;
    if (stepMode_)
        button->setHighlighted(on);
    else
        button->setSelected(on);
    padState_[slot(pad)] = on;
}

// ---- playing ----

void DVPadsViewController::clickPad(ui::Control& sender)
{
    buttonTouchEvent(sender.tag, true);
}

void DVPadsViewController::leavePad(ui::Control& sender)
{
    buttonTouchEvent(sender.tag, false);
}

void DVPadsViewController::buttonTouchEvent(int pad, bool press)
{
    if (pad < 0 || pad >= kPadCount || g_sessionMgr == nullptr) return;
    auto& centre = foundation::NotificationCenter::defaultCenter();
    SessionMgr& session = *g_sessionMgr;
    Sequencer& sequencer = *session.GetSequencer();
    MidiChannel* c = padChannel(pad);
    const int k = channelNumber(pad);
    const int root = c != nullptr ? c->getNote() : -1;
    const bool isCurrent = pad == static_cast<int>(m_uCurrentSelected);
    if (!isCurrent) centre.post(padsnote::kCurrentNoteWillChange);
    m_bPadsHighlitedByUser[slot(pad)] = press;
    const bool loaded = isPadLoaded(pad);
    const DVPatternEditState& modes = DVPatternEditState::shared();
    bool played = false;
    if (press) {
        if (modes.eraseMode() && loaded) {
            session.SetDeleteEvent(true, k, root);
            m_eLastEventFct[slot(pad)] = kErase;
        } else if (modes.muteMode()) {
            if (c != nullptr) c->setMute(!c->getMute());
            m_eLastEventFct[slot(pad)] = kMuteToggle;
        } else if (c != nullptr && !c->getMute() && loaded) {
            sequencer.setEvent(Sequencer::kSetEventPress, k, -1, padVelocity_[slot(pad)], -1, false);
            m_eLastEventFct[slot(pad)] = kNote;
            played = true;
        }
    } else {
        if (m_eLastEventFct[slot(pad)] == kNote)
            sequencer.setEvent(Sequencer::kSetEventRelease, k, -1, padVelocity_[slot(pad)], -1, false);
        else if (m_eLastEventFct[slot(pad)] == kErase)
            session.SetDeleteEvent(false, k, root);
        m_eLastEventFct[slot(pad)] = kNothing;
        padButtons_[slot(pad)]->setGlowOpacity(kReleasedGlow);
        DVNoteRepeatWidgetHelper::hideWidget(k);
        if (!isShortcutVisible()) {
            effectContainerView_->setAlpha(0);
            if (blurOverlay_ != nullptr) blurOverlay_->setAlpha(0);
        }
    }
    if (!isCurrent) {
        m_uCurrentSelected = static_cast<unsigned>(pad);
        if (GroupInfo* group = ProjectInfo::get().getGroup(selectedGroup())) group->setCurrentChannel(pad);
        centre.post(padsnote::kCurrentNoteDidChange, this, {}, padInfo(pad));
        if (!isShortcutVisible()) selectPad(pad);
    }
    if (played) {
        if (c->getReversed()) markStep(dvfeature::kReverseSamples, dvfeature::kReverseSamplesPlayed);
        if (session.IsRecording()) markStep(dvfeature::kRecordPattern, dvfeature::kRecordPatternPlayedIn);
    }
    if (press) {
        foundation::RunLoop::main().cancelPerform(selectionFade_);
        selectionFade_ = foundation::kInvalidTimerId;
        if (!selectionAlwaysVisible_) padSelection_->setAlpha(1);
        centre.post(loaded ? padsnote::kNoteDidPress : padsnote::kEmptyNoteDidPress, this, {}, padInfo(pad));
    } else {
        if (loaded) centre.post(padsnote::kNoteDidUnpress, nullptr, {}, padInfo(pad));
        if (!selectionAlwaysVisible_) {
            foundation::RunLoop::main().cancelPerform(selectionFade_);
            selectionFade_ = foundation::RunLoop::main().scheduleTimer(1.0, false, [this] {
                selectionFade_ = foundation::kInvalidTimerId;
                hideSelectionAnimated();
            });
        }
    }
}

void DVPadsViewController::resetPadEvents()
{
    if (g_sessionMgr == nullptr || !isViewLoaded()) return;
    for (int i = 0; i < kPadCount; ++i) {
        if (!m_bPadsHighlitedByUser[slot(i)]) continue;
        m_bPadsHighlitedByUser[slot(i)] = false;
        const int k = channelNumber(i);
        const MidiChannel* c = padChannel(i);
        // An erase ends; every other held pad gets its note-off, also one whose press started no note.
        if (m_eLastEventFct[slot(i)] == kErase)
            g_sessionMgr->SetDeleteEvent(false, k, c != nullptr ? c->getNote() : -1);
        else
            g_sessionMgr->GetSequencer()->setEvent(Sequencer::kSetEventRelease, k, -1, padVelocity_[slot(i)],
                                                   -1, false);
        m_eLastEventFct[slot(i)] = kNothing;
        padButtons_[slot(i)]->setGlowOpacity(kReleasedGlow);
        DVNoteRepeatWidgetHelper::hideWidget(k);
        // As a lift would: a hard press's partial blur goes with the pad it held.
        if (!isShortcutVisible()) {
            effectContainerView_->setAlpha(0);
            if (blurOverlay_ != nullptr) blurOverlay_->setAlpha(0);
        }
    }
    for (int i = 0; i < kPadCount; ++i) setPad(i, false);
}

// ---- selection ----

void DVPadsViewController::selectPad(int pad)
{
    DVPadButton* button = padButtonForIndex(pad);
    if (button == nullptr) return;
    padSelection_->setFrame(button->frame());
    if (!stepMode_) return;
    for (const auto& p : padButtons_) p->setSelected(false);
    padButtons_[slot(m_uCurrentSelected)]->setSelected(true);
    const bool gridShown = _padsStepViewController != nullptr && _padsStepViewController->isViewLoaded() &&
                           !_padsStepViewController->view().isHidden();
    if (!gridShown) {
        foundation::NotificationCenter::defaultCenter().post(padsnote::kPatternStepModePadSelected, nullptr,
                                                             foundation::Value(m_uCurrentSelected));
        if (_padsStepViewController != nullptr)
            _padsStepViewController->setMute(m_bIsMute[m_uCurrentSelected]);
    }
    markStep(dvfeature::kStepGridAndPads, dvfeature::kStepGridAndPadsPadSelected);
}

void DVPadsViewController::setCurrentSelectedPadIndex(unsigned index)
{
    if (index >= kPadCount) return;
    if (GroupInfo* group = ProjectInfo::get().getGroup(static_cast<int>(groupIndex())))
        group->setCurrentChannel(static_cast<int>(index));
    m_uCurrentSelected = index;
    selectPad(static_cast<int>(index));
}

void DVPadsViewController::setSelectionVisible(bool visible)
{
    if (visible == selectionVisible_) return;
    selectionVisible_ = visible;
    padSelection_->setAlpha(visible ? 1 : 0);
}

void DVPadsViewController::hideSelectionAnimated()
{
    ui::animate(0.3, [this] { padSelection_->setAlpha(0); });
}

void DVPadsViewController::highlightCurrentPadOnPreview()
{
    const int pad = static_cast<int>(m_uCurrentSelected);
    const MidiChannel* c = padChannel(pad);
    padButtons_[slot(pad)]->setSelected(true);
    const float length = c != nullptr ? static_cast<float>(c->getRealLength()) / kSampleRate : 0.0f;
    // Short sounds light for their own length, longer ones for half a second.
    const double interval = length + 0.2f > 0.5f ? 0.5 : static_cast<double>(length);
    padHighlightTimer_ = foundation::RunLoop::main().scheduleTimer(
        interval, false, [this, pad] { dehighlightPad(pad); }, foundation::TimerMode::Common);
}

void DVPadsViewController::dehighlightPad(int pad)
{
    padHighlightTimer_ = foundation::kInvalidTimerId;
    if (DVPadButton* button = padButtonForIndex(pad)) button->setSelected(false);
}

// ---- step mode ----

void DVPadsViewController::stepModeOn()
{
    if (groupIndex() != selectedGroup()) return;
    setStepMode(true);
    markStep(dvfeature::kStepSequencing, dvfeature::kStepSequencingModeOn);
}

void DVPadsViewController::stepModeOff()
{
    if (groupIndex() != selectedGroup()) return;
    setStepMode(false);
}

void DVPadsViewController::initPadsStepView()
{
    _padsStepViewController = std::make_shared<DVPadsStepViewController>();
    _padsStepViewController->setDelegate(this);
    _padsStepViewController->setGroupIndex(groupIndex());
    addChild(_padsStepViewController);
    _padsStepViewController->view().setFrame({0, 0, view().bounds().width(), view().bounds().height()});
    view().addSubview(_padsStepViewController->viewRef());
    _padsStepViewController->activateView();
}

void DVPadsViewController::setStepMode(bool on)
{
    if (on) {
        stepMode_ = true;
        if (_padsStepViewController != nullptr)
            _padsStepViewController->activateView();
        else
            initPadsStepView();
        if (g_sessionMgr != nullptr) {
            SessionMgr& session = *g_sessionMgr;
            if (session.GetPatternLength(session.m_selectedPattern) < 1)
                session.SetPatternLength(session.m_selectedPattern, 1);
            _padsStepViewController->setColorIndex(
                session.GetColorForPad(selectedGroup(), static_cast<int>(m_uCurrentSelected)));
        }
        showSequenceView(true);
        selectPad(static_cast<int>(m_uCurrentSelected));
        for (int i = 0; i < kPadCount; ++i) changeImagesOfPad(i, m_bIsMute[slot(i)], isPadLoaded(i));
        return;
    }
    stepMode_ = false;
    for (int i = 0; i < kPadCount; ++i) {
        padButtons_[slot(i)]->setSelected(false);
        padButtons_[slot(i)]->setHighlighted(false);
        padState_[slot(i)] = false;
    }
    showSequenceView(false);
    if (_padsStepViewController != nullptr) {
        _padsStepViewController->deactivateView();
        _padsStepViewController->setDelegate(nullptr);
        _padsStepViewController->view().removeFromSuperview();
        _padsStepViewController->removeFromParent();
        _padsStepViewController.reset();
    }
    for (int i = 0; i < kPadCount; ++i) changeImagesOfPad(i, m_bIsMute[slot(i)], m_bPadSoundLoaded[slot(i)]);
}

void DVPadsViewController::showSequenceView(bool show)
{
    if (groupIndex() != selectedGroup()) return;
    auto& centre = foundation::NotificationCenter::defaultCenter();
    if (_padsStepViewController != nullptr) _padsStepViewController->view().setHidden(!show);
    setAllHidden(show);
    if (show) {
        if (_padsStepViewController != nullptr && g_sessionMgr != nullptr &&
            !_padsStepViewController->setColorIndex(g_sessionMgr->GetColorForSelectedPad()))
            _padsStepViewController->setMute(m_bIsMute[m_uCurrentSelected]);
        stopTimer();
        if (_padsStepViewController != nullptr) _padsStepViewController->updateStates();
        centre.post(padsnote::kPatternStepModeShowSequencer, nullptr, foundation::Value(m_uCurrentSelected));
    } else {
        // Only an active page lights its pads.
        if (isActivated_) startTimer();
        centre.post(padsnote::kPatternStepModeHideSequencer, nullptr, foundation::Value(m_uCurrentSelected));
    }
}

void DVPadsViewController::stepModeSwitch()
{
    if (groupIndex() != selectedGroup() || _padsStepViewController == nullptr) return;
    const bool show = _padsStepViewController->view().isHidden();
    showSequenceView(show);
    markStep(dvfeature::kStepGridAndPads,
             show ? dvfeature::kStepGridAndPadsGridShown : dvfeature::kStepGridAndPadsPadsShown);
}

void DVPadsViewController::stepModeBarChange()
{
    if (groupIndex() != selectedGroup() || !stepMode_) return;
    if (_padsStepViewController != nullptr && !_padsStepViewController->view().isHidden()) return;
    foundation::NotificationCenter::defaultCenter().post(padsnote::kPatternStepModePadSelected, nullptr,
                                                         foundation::Value(m_uCurrentSelected));
}

// ---- notification handlers ----

void DVPadsViewController::groupColorChange()
{
    if (groupIndex() != selectedGroup()) return;
    refreshPadImages();
}

void DVPadsViewController::padColorChange(const foundation::Notification& n)
{
    if (groupIndex() != selectedGroup()) return;
    const auto pad = n.object.toInteger();
    if (!pad || *pad < 0 || *pad >= kPadCount) return;
    const int p = static_cast<int>(*pad);
    padState_[slot(p)] = false;
    padButtons_[slot(p)]->setSelected(false);
    padButtons_[slot(p)]->setHighlighted(false);
    const MidiChannel* c = padChannel(p);
    m_bIsMute[slot(p)] = c != nullptr && c->getMute();
    changeImagesOfPad(p, m_bIsMute[slot(p)], isPadLoaded(p));
}

void DVPadsViewController::sampleLoaded(const foundation::Notification& n)
{
    if (groupIndex() != selectedGroup()) return;
    const auto channel = n.object.toInteger();
    if (!channel || *channel < 0) return;
    const int pad = static_cast<int>(*channel % engine::kChannelsPerGroup);
    // The keys and the recorder channels have no pad.
    if (pad >= kPadCount) return;
    const bool loaded = isPadLoaded(pad);
    if (loaded != m_bPadSoundLoaded[slot(pad)]) changeImagesOfPad(pad, m_bIsMute[slot(pad)], loaded);
}

void DVPadsViewController::undoUpdate()
{
    if (groupIndex() != selectedGroup()) return;
    if (stepMode_ && _padsStepViewController != nullptr && _padsStepViewController->view().isHidden())
        showSequenceView(false);
}

void DVPadsViewController::processActivatingKitBrowserNotification()
{
    if (groupIndex() != selectedGroup()) return;
    setSelectionVisible(false);
}

void DVPadsViewController::processDeactivatingKitBrowserNotification()
{
    if (groupIndex() != selectedGroup()) return;
    setSelectionVisible(true);
}

void DVPadsViewController::resetMidiChannelValues()
{
    GroupInfo* group = ProjectInfo::get().getGroup(selectedGroup());
    if (group == nullptr) return;
    for (int i = 0; i < kPadCount; ++i)
        if (MidiChannel* c = group->getMidiChannel(i)) c->setDefaultValues(true);
}
