#pragma once
// The strip along the top of the phone: menu, tempo, play, record and mixer, the tempo as a number and the
// menu's badge of new things. Every start and stop of playback and recording on the phone passes through
// here, so play and record mirror the transport; each change ends by telling the routing hosts. Panels and
// screens are opened by the delegate (the root); a selected menu, tempo or mixer button means its panel or
// screen is open. Main thread only.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/Root/DVToolbarTransport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>

class DVBeatPulsingButtonHelper;
class DVNotificonView;
class SessionMgr;

class DVTopToolbarIPhoneDelegate
{
public:
    virtual ~DVTopToolbarIPhoneDelegate() = default;
    virtual void didOpenMenu() = 0;
    virtual void didCloseMenu() = 0;
    // Answers the tempo panel.
    virtual ui::ViewController* didOpenBPM() = 0;
    virtual void didCloseBPM() = 0;
    virtual void willStartRecording() = 0;
    virtual void didStartRecording() = 0;
    virtual void didOpenMixer() = 0;
    virtual void didCloseMixer() = 0;
    virtual void didStartPlaying() = 0;
    virtual void didStopPlaying() = 0;
};

class DVTopToolbarIPhoneViewController : public ui::ViewController, private DVToolbarTransportListener
{
public:
    static constexpr double kHeight = 50;
    // The 480-point phone's: the performance screen's pads and group buttons need 388 points between the
    // two toolbars.
    static constexpr double kShortPhoneHeight = 46;
    // The strip's height on the device of `profile`.
    static double height(const ui::DeviceProfile& profile);
    static constexpr const char* kLayoutName = "DVTopToolbarIPhoneViewController";

    // `shell` is the application around the toolbar (not owned; it outlives the toolbar).
    DVTopToolbarIPhoneViewController(SessionMgr& session, DVAppShell& shell);
    ~DVTopToolbarIPhoneViewController() override;

    DVTopToolbarIPhoneDelegate* delegate = nullptr;

    static void registerLayout();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void clickMenu();
    void clickBPM();
    void clickMix();
    void clickPlay();
    void clickRec();

    void startPlaying();
    void stopPlaying();
    void stopRecording();
    void startRecordingWithPermissionCheck();
    void startRecording();

    void refreshBPMLabel();
    void deselectOpenScreenButtons();
    void updateNotificon();

    ui::Button& menuButton() { return *m_menu; }
    ui::Button& bpmButton() { return *m_bpm; }
    ui::Button& playButton() { return *m_play; }
    ui::Button& recordButton() { return *m_record; }
    ui::Button& mixButton() { return *m_mix; }
    const ui::Label& bpmLabel() const { return *m_bpmLabel; }
    const DVNotificonView& notificon() const { return *m_notificon; }
    DVAppShell& shell() const { return *m_shell; }
    DVBeatPulsingButtonHelper* beatPulsing() const { return m_beatPulsing.get(); }

private:
    explicit DVTopToolbarIPhoneViewController(LayoutOnly);
    static void build(ui::LayoutContext& ctx, DVTopToolbarIPhoneViewController& owner);
    static bool acts(const ui::Button& b);
    void observe(const char* name, std::function<void()> run);
    // DVToolbarTransportListener: the delegate hears of every start and stop.
    void transportDidStartPlaying() override;
    void transportDidStopPlaying() override;

    SessionMgr* m_session;
    DVAppShell* m_shell;
    std::unique_ptr<DVBeatPulsingButtonHelper> m_beatPulsing;
    // Absent only in the layout check's instance, which has no session.
    std::optional<DVToolbarTransport> m_transport;
    ui::Ref<ui::Button> m_menu;
    ui::Ref<ui::Button> m_bpm;
    ui::Ref<ui::Button> m_play;
    ui::Ref<ui::Button> m_record;
    ui::Ref<ui::Button> m_mix;
    ui::Ref<ui::Label> m_bpmLabel;
    ui::Ref<DVNotificonView> m_notificon;
    ui::ViewController* m_tempoView = nullptr;
    std::vector<foundation::ObserverToken> m_observers;
    // Expires with the toolbar, so deferred work reaches no one after it.
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};
