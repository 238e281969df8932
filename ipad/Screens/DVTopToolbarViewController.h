#pragma once
// The strip across the top of the tablet: the transport (play, record, metronome), the tempo display that
// opens the tempo panel, the project name box and the voice count. Every start and stop of playback and
// recording on the tablet goes through here, so the buttons always mirror the session; each change ends
// by telling the routing hosts. Main thread only.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/Performance/DVTempoViewController.h"
#include "Common/Views/Projects/DVSaveProjectDialog.h"
#include "Common/Views/Root/DVToolbarTransport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class DVBeatPulsingButtonHelper;
class SessionMgr;

class DVTopToolbarDelegate
{
public:
    virtual ~DVTopToolbarDelegate() = default;
    virtual void didStartPlaying() = 0;
    virtual void didStopPlaying() = 0;
    virtual void didStartRecording() = 0;
    // A recording starts (true) or ended (false): the performance screen's count-in display.
    virtual void processRecording(bool) {}
    // The pattern-edit modes were switched off for a recording: the left tool panel shows it.
    virtual void refreshLeftToolPanel() {}
};

class DVTopToolbarViewController : public ui::ViewController,
                                   public DVTempoDelegate,
                                   public DVSaveProjectDelegate,
                                   private DVToolbarTransportListener
{
public:
    static constexpr double kHeight = 64;
    static constexpr double kReferenceWidth = 1024;
    static constexpr double kProjectBoxX = 323;
    static constexpr double kProjectBoxShift = 0.462;
    static constexpr const char* kUntitled = "Untitled";
    static constexpr const char* kVoicesFormat = "%d voices";
    static constexpr const char* kMetronomeOnImage = "TopToolbarMetronome";
    static constexpr const char* kMetronomeOffImage = "TopToolbarMetronomeOff";
    static constexpr const char* kLayoutName = "DVTopToolbarViewController";

    // `shell` is the application around the toolbar (not owned; it outlives the toolbar).
    DVTopToolbarViewController(SessionMgr& session, DVAppShell& shell);
    ~DVTopToolbarViewController() override;

    DVTopToolbarDelegate* delegate = nullptr;

    void startPlaying();
    void stopPlaying();
    void startRecording();
    void startRecordingWithPermissionCheck();
    void stopRecording();
    void stopRecordingForMoveToMenu();
    // Project name and tempo from the engine.
    void refresh();
    void showProjectName();
    void setProjectTitle(const std::string& title);
    void updateVoiceStats();
    void clickTempo();
    void tempoShouldClose() override;
    // The project box: stops the song and asks for a name to save the project under.
    void clickProjectName();
    void saveProjectDidSave() override;
    void saveProjectDidCancel() override;
    void setMetronomeEnabled(bool enabled);
    void setMetronomeImage(bool on);

    ui::Button* playButton() const { return m_play.get(); }
    ui::Button* recordButton() const { return m_record.get(); }
    ui::Button* metronomeButton() const { return m_metronome.get(); }
    ui::Button* tempoButton() const { return m_tempo.get(); }
    ui::View* projectWindow() const { return m_projectWindow.get(); }
    ui::Button* projectNameButton() const { return m_projectNameButton.get(); }
    DVAppShell& shell() const { return *m_shell; }
    const ui::Label& projectName() const { return *m_projectName; }
    const ui::OutlinedLabel& tempoLabel() const { return *m_tempoLabel; }
    const ui::Label& voiceNumLabel() const { return *m_voices; }
    DVTempoViewController* tempoView() const { return m_tempoView.get(); }

    static void registerLayout();
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    explicit DVTopToolbarViewController(LayoutOnly);
    struct Metrics;
    static void build(ui::LayoutContext& ctx, DVTopToolbarViewController& owner);
    void clickPlay();
    void clickRecord();
    void clickMetronome();
    void processStopRecording();
    void updateInterAppControls(bool hostPlaying);
    void refreshBPMLabel();
    bool currentGroupIsAudioInput() const;
    // DVToolbarTransportListener: the delegate hears of every start and stop.
    void transportDidStartPlaying() override;
    void transportDidStopPlaying() override;

    SessionMgr* m_session;
    DVAppShell* m_shell;
    // Where the project box sits on a screen of the reference width.
    double m_projectBoxX = kProjectBoxX;
    ui::Ref<ui::Button> m_play, m_record, m_metronome, m_tempo, m_projectNameButton;
    ui::Ref<ui::View> m_projectWindow;
    ui::Ref<ui::Label> m_projectName, m_voices;
    ui::Ref<ui::OutlinedLabel> m_tempoLabel;
    ui::Ref<DVTempoViewController> m_tempoView;
    std::unique_ptr<DVBeatPulsingButtonHelper> m_beatPulsing;
    bool m_metronomeOn = false;
    // Absent only in the layout check's instance, which has no session.
    std::optional<DVToolbarTransport> m_transport;
    // The tasks handed to the main loop check it: the toolbar may be gone when they run.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
