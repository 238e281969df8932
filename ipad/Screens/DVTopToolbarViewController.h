#pragma once
// The strip across the top of the tablet: the transport (play, record, metronome), the tempo display that
// opens the tempo panel, the project name box and the voice count. Every start and stop of playback and
// recording on the tablet goes through here, so the buttons always mirror the session; each change ends
// by telling the routing hosts. Main thread only.
#include "Common/Views/Performance/DVTempoViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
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
};

// What the toolbar needs from above it.
struct DVTopToolbarHooks
{
    // The microphone question; the answer may come later.
    std::function<void(std::function<void(bool granted)>)> requestRecordPermission;
    std::function<void()> routingPlayToggle;
    // The peak number of voices since the previous read (reading resets it).
    std::function<int()> peakVoiceCount;
    // The open project's name ("" for a project never saved).
    std::function<std::string()> projectName;
    // Tells the performance screen a recording starts (true) or ended (false): the count-in display.
    std::function<void(bool recording)> processRecording;
    // Refreshes the left tool panel after the pattern-edit modes were switched off.
    std::function<void()> refreshLeftToolPanel;
};

class DVTopToolbarViewController : public ui::ViewController, public DVTempoDelegate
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

    DVTopToolbarViewController(SessionMgr& session, DVTopToolbarHooks hooks);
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
    void setProjectTitle(const std::string& title);
    void updateVoiceStats();
    void clickTempo();
    void tempoShouldClose() override;
    void setMetronomeEnabled(bool enabled);
    void setMetronomeImage(bool on);

    ui::Button* playButton() const { return m_play.get(); }
    ui::Button* recordButton() const { return m_record.get(); }
    ui::Button* metronomeButton() const { return m_metronome.get(); }
    ui::Button* tempoButton() const { return m_tempo.get(); }
    ui::View* projectWindow() const { return m_projectWindow.get(); }
    const ui::Label& projectName() const { return *m_projectName; }
    const ui::OutlinedLabel& tempoLabel() const { return *m_tempoLabel; }
    const ui::Label& voiceNumLabel() const { return *m_voices; }
    DVTempoViewController* tempoView() const { return m_tempoView.get(); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void clickPlay();
    void clickRecord();
    void clickMetronome();
    void processStopRecording();
    void updateInterAppControls(bool hostPlaying);
    void refreshBPMLabel();
    bool currentGroupIsAudioInput() const;
    void routingPlayToggle();

    SessionMgr& m_session;
    DVTopToolbarHooks m_hooks;
    ui::Ref<ui::Button> m_play, m_record, m_metronome, m_tempo;
    ui::Ref<ui::View> m_projectWindow;
    ui::Ref<ui::Label> m_projectName, m_voices;
    ui::Ref<ui::OutlinedLabel> m_tempoLabel;
    ui::Ref<DVTempoViewController> m_tempoView;
    std::unique_ptr<DVBeatPulsingButtonHelper> m_beatPulsing;
    bool m_metronomeOn = false;
    // The tasks handed to the main loop check it: the toolbar may be gone when they run.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
