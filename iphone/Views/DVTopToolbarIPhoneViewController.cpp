/*
 * Lays out the top strip and turns its buttons into transport and panel actions. Play and stop go
 * through m_transport, which reports back over the listener methods to the delegate;
 * startRecording instead drives the session itself and calls the delegate step by step. Menu,
 * tempo and mixer are toggles whose selected state decides between the delegate's open and close
 * calls. Notifications from the sequencer, the store and inter-app hosts reach the same start and
 * stop methods as taps, some of them a run loop turn later, guarded by m_alive.
 */
#include "iphone/Views/DVTopToolbarIPhoneViewController.h"
#include "Common/Utils/ToolTipManager/DVToolTipItem.h"
#include "Common/Utils/ToolTipManager/DVToolTipManager.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/AudioEngine/Session/DVPatternEditState.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "Common/Core/Dispatcher/BaseDispatcher.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Services/SoundPacks/StoreKitInterface.h"
#include "Common/Views/Controls/DVNotificonView.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "Common/Views/Timeline/DVBeatPulsingButtonHelper.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kBPMButtonWidthShare = 0.24;
constexpr double kBadgeSize = 14;

} // namespace

DVTopToolbarIPhoneViewController::DVTopToolbarIPhoneViewController(SessionMgr& session, DVAppShell& shell)
    : ui::ViewController(kLayoutName), m_session(&session), m_shell(&shell)
{
    // The listener base is private, so the cast has to be written here: inside emplace the
    // conversion would not be accessible.
    m_transport.emplace(session, shell, static_cast<DVToolbarTransportListener&>(*this));
    registerLayout();
}

// For the registry's factory: m_transport stays empty and both pointers null, so no click, start
// or stop may be called on it.
DVTopToolbarIPhoneViewController::DVTopToolbarIPhoneViewController(LayoutOnly)
    : ui::ViewController(kLayoutName), m_session(nullptr), m_shell(nullptr)
{}

DVTopToolbarIPhoneViewController::~DVTopToolbarIPhoneViewController()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    for (const foundation::ObserverToken t : m_observers) center.removeObserver(t);
}

void DVTopToolbarIPhoneViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVTopToolbarIPhoneViewController>(
            kLayoutName, &DVTopToolbarIPhoneViewController::build,
            {"m_btnMenu", "m_btnBPM", "m_btnPlay", "m_btnRec", "m_btnMix", "m_lblBPM", "m_mainMenuNotificon"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                return ui::Ref<DVTopToolbarIPhoneViewController>(
                    new DVTopToolbarIPhoneViewController(LayoutOnly{}));
            });
        return true;
    }();
    (void)registered;
}

double DVTopToolbarIPhoneViewController::height(const ui::DeviceProfile& profile)
{
    return profile.isShortPhone() ? kShortPhoneHeight : kHeight;
}

void DVTopToolbarIPhoneViewController::build(ui::LayoutContext& ctx, DVTopToolbarIPhoneViewController& owner)
{
    // The strip spans the screen; the root places it in its top strip.
    ui::View& strip = ctx.root();
    strip.setFrame({0, 0, ctx.profile().bounds().width(), height(ctx.profile())});
    strip.setBackgroundColor(ui::Color::from255(24, 24, 28));
    const double w = strip.bounds().width();
    const double h = strip.bounds().height();
    // Rounded to a whole point, with the four other buttons sharing the rest equally: on a
    // 320-point screen 76.8 becomes 77 and the others get 60.75 each, which adds up to 320 again.
    const double bpmWidth = std::round(w * kBPMButtonWidthShare);
    const double other = (w - bpmWidth) / 4;
    double x = 0;
    // Icon (none on the tempo button, which carries the number) over a tile; both with their on, off,
    // pressed and disabled forms.
    const auto make = [&](const char* outlet, ui::Ref<ui::Button>& slot, const char* label, double width,
                          const char* icon, const char* tile,
                          void (DVTopToolbarIPhoneViewController::*click)()) {
        ui::Button& b = ctx.outlet(outlet, slot, ui::make<ui::Button>(ui::Rect{x, 0, width, h}));
        // make captures x by reference, so the order of the calls below is the order on screen. At
        // 320 points the left edges come out as 0, 60.75, 137.75, 198.5 and 259.25.
        x += width;
        if (*icon) UIButtonDVAdditional::setResizeableImagesForAllStatesForeground(b, icon);
        UIButtonDVAdditional::setResizeableImagesForAllStatesBackground(b, tile);
        b.accessibilityLabel = label;
        b.addTarget(ui::action(&owner, click), ui::kTouchUpInside);
        strip.addSubview(slot);
    };
    make("m_btnMenu", owner.m_menu, "Menu", other, "iph_icon_menu", "iph_menu_up_left_btn",
         &DVTopToolbarIPhoneViewController::clickMenu);
    make("m_btnBPM", owner.m_bpm, "Tempo", bpmWidth, "", "iph_menu_up_middle_btn_line",
         &DVTopToolbarIPhoneViewController::clickBPM);
    make("m_btnPlay", owner.m_play, "Play", other, "iph_icon_play", "iph_menu_up_middle_btn",
         &DVTopToolbarIPhoneViewController::clickPlay);
    make("m_btnRec", owner.m_record, "Rec", other, "iph_icon_rec", "iph_menu_up_middle_btn",
         &DVTopToolbarIPhoneViewController::clickRec);
    make("m_btnMix", owner.m_mix, "Mixer", other, "iph_icon_mixer", "iph_menu_up_right_btn",
         &DVTopToolbarIPhoneViewController::clickMix);
    // The tempo number sits on the tempo button and lets its taps through.
    ui::Label& bpm = ctx.outlet("m_lblBPM", owner.m_bpmLabel, ui::make<ui::Label>(owner.m_bpm->bounds()));
    bpm.setTextAlignment(ui::TextAlignment::Center);
    bpm.setTextColor(ui::Color::white());
    bpm.setUserInteractionEnabled(false);
    owner.m_bpm->addSubview(owner.m_bpmLabel);
    // Needs the menu button from the first make call, as it becomes its child. Its right edge lies
    // 4 points inside the button's: with a width of 60.75 it starts at 42.75 and ends at 56.75.
    DVNotificonView& badge =
        ctx.outlet("m_mainMenuNotificon", owner.m_notificon,
                   ui::make<DVNotificonView>(ui::Rect{other - kBadgeSize - 4, 4, kBadgeSize, kBadgeSize}));
    badge.setSmallNotificationType(true);
    owner.m_menu->addSubview(owner.m_notificon);
}

// For handlers that need nothing from the notification; the inter-app handler reads its user info
// and so registers by hand. Either way the token is kept for the destructor.
void DVTopToolbarIPhoneViewController::observe(const char* name, std::function<void()> run)
{
    m_observers.push_back(foundation::NotificationCenter::defaultCenter().addObserver(
        name, [run = std::move(run)](const foundation::Notification&) { run(); }));
}

void DVTopToolbarIPhoneViewController::viewDidLoad()
{
    // Play and Rec pulse with the beat and the count-in, as on the tablet.
    m_beatPulsing = std::make_unique<DVBeatPulsingButtonHelper>();
    m_beatPulsing->setPlayButton(m_play.get());
    m_beatPulsing->setRecordButton(m_record.get());

    // The sequencer posts its stop from the render side's hand-off; act on the next turn, after the poster.
    const auto later = [this](void (DVTopToolbarIPhoneViewController::*method)()) {
        // Two lambdas: the outer runs while the notification is being posted and only queues the
        // inner one, which runs on the next turn. The weak pointer is taken now, since by that
        // turn the toolbar, and with it this, may be gone.
        return [this, method, alive = std::weak_ptr<char>(m_alive)] {
            foundation::RunLoop::main().post([this, method, alive] {
                if (!alive.expired()) (this->*method)();
            });
        };
    };
    observe(sessionnote::kSequencerDidStopRecording, later(&DVTopToolbarIPhoneViewController::stopRecording));
    observe(sessionnote::kSequencerDidStopRecordingCountIn,
            later(&DVTopToolbarIPhoneViewController::stopRecording));
    // A store preview stops the song.
    observe(kDVExpansionStoreWillPreheareItem, [this] { stopPlaying(); });
    observe(sessionnote::kBPMChanged, [this] { refreshBPMLabel(); });
    observe(kDVNewFeatureDiscoveryChanged, [this] { updateNotificon(); });
    observe(kDVNewContentChanged, [this] { updateNotificon(); });
    m_observers.push_back(foundation::NotificationCenter::defaultCenter().addObserver(
        BaseDispatcher::kInterAppTransportChanged,
        [this, alive = std::weak_ptr<char>(m_alive)](const foundation::Notification& n) {
            // Read before posting, because the notification is only a reference that need not
            // outlive this call. A missing key counts as not playing.
            const bool playing = n.userInfo.get(BaseDispatcher::kInterAppPlayingKey).boolOr(false);
            foundation::RunLoop::main().post([this, alive, playing] {
                if (alive.expired()) return;
                // A host that reports what already runs starts or stops nothing.
                if (playing && !m_session->IsPlaying())
                    startPlaying();
                else if (!playing && m_session->IsPlaying())
                    stopPlaying();
            });
        }));
    updateNotificon();
    refreshBPMLabel();
    m_transport->attach(*m_play, *m_record);
}

// Called by m_transport, so the delegate hears of a start whether it came from a tap, from a host
// or from other code calling startPlaying.
void DVTopToolbarIPhoneViewController::transportDidStartPlaying()
{
    if (delegate != nullptr) delegate->didStartPlaying();
}

void DVTopToolbarIPhoneViewController::transportDidStopPlaying()
{
    if (delegate != nullptr) delegate->didStopPlaying();
}

void DVTopToolbarIPhoneViewController::viewWillAppear(bool)
{
    refreshBPMLabel();
}

bool DVTopToolbarIPhoneViewController::acts(const ui::Button& b)
{
    return UIApplicationDVAdditional::isButtonActive(b);
}

void DVTopToolbarIPhoneViewController::clickMenu()
{
    if (!acts(*m_menu)) return;
    // The new state is fixed before the delegate is called, because opening a screen may run
    // deselectOpenScreenButtons; setting it at the end makes this button the one left selected.
    const bool open = !m_menu->isSelected();
    if (open) {
        // The menu covers the transport: a recording ends first.
        m_session->StopRecording(false);
        if (delegate != nullptr) delegate->didOpenMenu();
    } else if (delegate != nullptr) {
        delegate->didCloseMenu();
    }
    m_menu->setSelected(open);
}

void DVTopToolbarIPhoneViewController::clickBPM()
{
    if (!acts(*m_bpm)) return;
    const bool open = !m_bpm->isSelected();
    if (open) {
        m_tempoView = delegate != nullptr ? delegate->didOpenBPM() : nullptr;
    } else {
        m_tempoView = nullptr;
        if (delegate != nullptr) delegate->didCloseBPM();
    }
    m_bpm->setSelected(open);
    refreshBPMLabel();
    // The step-mode hint would point through the tempo panel: it goes.
    DVToolTipManager::postCancelEvent(tooltipevent::kStepMode);
}

void DVTopToolbarIPhoneViewController::clickMix()
{
    if (!acts(*m_mix)) return;
    const bool open = !m_mix->isSelected();
    if (open) {
        m_session->StopRecording(false);
        if (delegate != nullptr) delegate->didOpenMixer();
    } else if (delegate != nullptr) {
        delegate->didCloseMixer();
    }
    m_mix->setSelected(open);
}

void DVTopToolbarIPhoneViewController::clickPlay()
{
    if (!acts(*m_play)) return;
    if (m_session->IsPlaying())
        stopPlaying();
    else
        startPlaying();
}

void DVTopToolbarIPhoneViewController::clickRec()
{
    if (!acts(*m_record)) return;
    const bool audioInput = m_session->GetGroupMode(m_session->GetSelectedGroup()) == eGroupDataModeRecorder;
    // Asked only when the selected group records audio input; a refusal leaves everything as it
    // was.
    if (audioInput && !m_shell->assertBTRecordAvailability()) return;
    if (m_session->IsRecording())
        stopRecording();
    else
        startRecordingWithPermissionCheck();
}

// m_transport is dereferenced without a check here and in the two methods below; the constructor
// that takes a session fills it.
void DVTopToolbarIPhoneViewController::startPlaying()
{
    m_transport->startPlaying();
}

void DVTopToolbarIPhoneViewController::stopPlaying()
{
    m_transport->stopPlaying();
}

void DVTopToolbarIPhoneViewController::stopRecording()
{
    m_transport->stopRecording();
}

void DVTopToolbarIPhoneViewController::startRecordingWithPermissionCheck()
{
    // Only audio input needs permission; the other modes start at once, within this call.
    if (m_session->GetGroupMode(m_session->GetSelectedGroup()) != eGroupDataModeRecorder) {
        startRecording();
        return;
    }
    // The answer may come after the toolbar is gone, so m_alive is tested before this is used. A
    // denial starts nothing and reports nothing to the delegate.
    m_shell->requestRecordPermission([this, alive = std::weak_ptr<char>(m_alive)](bool granted) {
        if (granted && !alive.expired()) startRecording();
    });
}

void DVTopToolbarIPhoneViewController::startRecording()
{
    // A recording never runs into erase or mute: both go off first.
    DVPatternEditState::shared().setMuteMode(false);
    DVPatternEditState::shared().setEraseMode(false);
    if (delegate != nullptr) delegate->willStartRecording();
    // Held by name until the method returns, so it spans the session's start and the button and
    // delegate changes below; as an unnamed temporary it would be destroyed at the end of this
    // line.
    const auto driving = m_transport->drive();
    m_session->StartRecording();
    m_play->setSelected(true);
    m_record->setSelected(true);
    if (delegate != nullptr) delegate->didStartRecording();
    // With audio input the delegate hears a stop and then a start; in the other modes just the
    // start.
    if (m_session->GetGroupMode(m_session->GetSelectedGroup()) == eGroupDataModeRecorder &&
        delegate != nullptr)
        delegate->didStopPlaying();
    if (delegate != nullptr) delegate->didStartPlaying();
    m_shell->routingPlayToggle();
}

void DVTopToolbarIPhoneViewController::refreshBPMLabel()
{
    if (!isViewLoaded()) return;
    char text[16];
    // Shows whole beats only: 120.4 reads 120 and 127.6 reads 128. snprintf never writes past the
    // 16 bytes and ends the text with a null.
    std::snprintf(text, sizeof text, "%.0f", m_session->GetBpm());
    m_bpmLabel->setText(text);
    m_bpmLabel->setTextColor(m_bpm->isSelected() ? ui::Color::from255(255, 150, 40) : ui::Color::white());
}

// Clears the three buttons that stand for something open, without calling the delegate; play and
// record follow the transport and are left alone. The tempo label is refreshed last, so that it
// sees the tempo button deselected and turns white.
void DVTopToolbarIPhoneViewController::deselectOpenScreenButtons()
{
    if (!isViewLoaded()) return;
    m_menu->setSelected(false);
    m_bpm->setSelected(false);
    m_mix->setSelected(false);
    m_tempoView = nullptr;
    refreshBPMLabel();
}

void DVTopToolbarIPhoneViewController::updateNotificon()
{
    if (!isViewLoaded()) return;
    m_notificon->setNumberOfItems(m_shell->newThingsCount());
}
