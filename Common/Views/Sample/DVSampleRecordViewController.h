#pragma once
// The record page of the sample screen. The user sets an input threshold and arms the input sampler; the
// sampler captures one take once the input passes the threshold and ends it after half a second of quiet
// or four seconds. Each take is written as "Sample N.wav" into "User Library/Unsaved Recordings",
// registered in the content database, loaded into the channel and kept in the channel's sampling history.
// Up to five takes show in a strip; the user auditions, erases or saves one, or trims the current take in
// the start/stop editor. Main thread only.
//
// Record states (the panel's flag and the sampler's state): Idle (0) -> a record tap arms (1) -> the input
// passes the threshold and the sampler captures (2) -> it ends by itself (3) or a stop trigger ends it ->
// the take is stored, Idle. Stopping while armed returns to Idle without a take.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/Controls/Slider/DVThresholdSlider.h"
#include "Common/Views/Sample/DVSamplePanelChannel.h"
#include "Common/Views/SampleStartStopEditing/DVSampleStartStopEditingViewController.h"
#include "Common/Views/UserLibrarySave/DVSaveSampleDialog.h"
#include "Common/Views/Waveform/DVWaveformPreviewStripViewController.h"
#include "Common/Views/Waveform/WaveformView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MidiChannel;

class DVSampleRecordDelegate
{
public:
    virtual ~DVSampleRecordDelegate() = default;
    // Open the start/stop editor on the channel.
    virtual void shouldShowSampleEditingBySampleRecord() = 0;
};

// The notifications the record page posts (nil object).
namespace samplerecordnote {
inline constexpr const char* kRecordedSampleSaved = "DVRecordedSampleSaved";
} // namespace samplerecordnote

class DVSampleRecordViewController : public ui::ViewController,
                                     public DVWaveformPreviewStripDelegate,
                                     public DVSliderDelegate,
                                     public DVSaveSampleDelegate,
                                     public DVSampleStartStopEditingViewDelegate
{
public:
    static constexpr const char* kLayoutName = "DVSampleRecordViewController";
    static constexpr int kMaxTakes = 5;
    static constexpr double kLevelInterval = 0.05;
    static constexpr double kReloadDelay = 0.15;
    static constexpr double kDefaultThreshold = 0.8;
    // A take of 176,400 16-bit frames and its WAV header: no more free space than this refuses a save.
    static constexpr std::uint64_t kMinFreeBytesForSave = 176400ull * 2 + 44;
    static constexpr const char* kNoSampleTitle = "No Sample";
    static constexpr const char* kWaitingText = "Waiting for audio input...";
    static constexpr const char* kRecordingText = "Recording...";
    static constexpr const char* kUpdatingText = "Updating Waveform...";
    static constexpr const char* kDiskFullTitle = "Error";
    static constexpr const char* kDiskFullMessage =
        "There is not enough disk space available to save the sample.";

    // Answers the free bytes for a save; unset asks the volume.
    using FreeSpace = std::function<std::uint64_t()>;

    // `shell` (not owned): the application around the panel, handed over by the sample screen.
    explicit DVSampleRecordViewController(DVAppShell& shell);
    ~DVSampleRecordViewController() override;
    static void registerLayout();

    void setDelegate(DVSampleRecordDelegate* d) { m_delegate = d; } // not owned
    void setFreeSpace(FreeSpace freeSpace) { m_freeSpace = std::move(freeSpace); }

    // ---- the owner's calls ----
    void stopRecording();
    void stopRunLoop();
    void refresh();
    void didFinishEditFile(const std::optional<std::string>& name) override;

    // ---- actions ----
    void clickPlay();
    void leavePlay();
    void clickRecord();
    void clickErase();
    void clickSave();
    void clickEdit();

    // ---- states ----
    void initRec();
    void startRecordingWithPermissionCheck();
    void setRec();
    void startRec();
    void updateAfterRecording();
    void updateRecordButton();
    void updateButtons(int index);
    void refreshWaveformStrip();
    void loadSampleAtIndex(int index);
    bool isUserActionAllowed(const ui::Button& button) const;
    bool isLocked() const { return m_updateWaveformTimer != foundation::kInvalidTimerId; }
    bool isRecording() const { return m_isRecording; }
    void runLoop();
    void waveformTimer();
    void updateColors() { updateColorsAndForceRedraw(true); }
    void updateColorsAndForceRedraw(bool redraw);

    // ---- delegates ----
    void sampleDidPress(int index) override;
    void sampleDidLeave() override;
    void sampleIndexDidChange(int index) override;
    void sliderValueChangedShouldAnimate(DVSlider& slider, double value, bool shouldAnimate) override;
    std::optional<int> typeForSlider(DVSlider&) override { return 3; }
    void didSaveSampleAtPos(std::int32_t pos) override;

    // ---- views ----
    ui::Label* infoLabel() const { return m_infoLabel.get(); }
    ui::Label* soundNameLabel() const { return m_soundNameLabel.get(); }
    ui::Label* multisampleLabel() const { return m_multisampleLabel.get(); }
    ui::View* lockView() const { return m_lockView.get(); }
    ui::ImageView* background() const { return m_background.get(); }
    ui::Button* playButton() const { return m_playButton.get(); }
    ui::Button* recordButton() const { return m_recordButton.get(); }
    ui::Button* deleteButton() const { return m_deleteButton.get(); }
    ui::Button* saveButton() const { return m_saveButton.get(); }
    ui::Button* editButton() const { return m_editButton.get(); }
    DVThresholdSlider* thresholdSlider() const { return m_thresholdSlider.get(); }
    WaveformView* waveformView() const { return m_waveformView.get(); }
    DVWaveformPreviewStripViewController* waveformPreviewStrip() const
    {
        return m_waveformPreviewStrip.get();
    }
    DVSaveSampleDialog* saveSampleDialog() const { return m_saveSampleDialog.get(); }
    int absChannel() const { return m_absChannel; }
    int currentColor() const { return m_currentColor; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    struct Metrics;

private:
    explicit DVSampleRecordViewController(LayoutOnly);
    static void build(ui::LayoutContext& ctx, DVSampleRecordViewController& owner);
    // The layout in three bands, top to bottom: the waveform, the takes, the controls; the last two in the
    // control view.
    static void buildWaveformBand(ui::LayoutContext& ctx, DVSampleRecordViewController& owner, ui::View& root,
                                  const Metrics& m, double width);
    static double buildTakesBand(ui::LayoutContext& ctx, DVSampleRecordViewController& owner, ui::View& root,
                                 const Metrics& m, double width);
    static void buildControls(ui::LayoutContext& ctx, DVSampleRecordViewController& owner, ui::View& controls,
                              const Metrics& m, double width, double y);
    void storeTake();
    void setSampleTitle(const std::string& title);
    void closeSaveDialog();
    void observe(const char* name, void (DVSampleRecordViewController::*handler)());
    void padWillChange();
    void padDidChange(const foundation::Notification& note);

    DVSampleRecordDelegate* m_delegate = nullptr;
    DVAppShell& appShell() const { return requireAppShell(m_shell, "the sample record panel"); }

    DVAppShell* m_shell = nullptr;
    // Save's and Erase's backgrounds, from the device's table.
    const char* m_saveBackground = "SampleRecordSave";
    const char* m_deleteBackground = "SampleRecordErase";
    double m_waveformGrowth = 0;
    bool m_waveformGrown = false;
    FreeSpace m_freeSpace;
    ui::Ref<WaveformView> m_waveformView;
    ui::Ref<DVWaveformPreviewStripViewController> m_waveformPreviewStrip;
    std::shared_ptr<DVSaveSampleDialog> m_saveSampleDialog;
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
    foundation::TimerId m_updateWaveformTimer = foundation::kInvalidTimerId;
    std::vector<foundation::ObserverToken> m_observers;
    int m_absChannel = 0;
    dvsamplepanel::PreviewNote m_playNote;
    int m_previewNote = 60;
    bool m_isMicAvailable = false;
    bool m_isRecording = false;
    int m_editedSamplingPos = -1;
    int m_currentPadIndex = -1;
    int m_currentColor = -1;

    // outlets
    ui::Ref<ui::Label> m_infoLabel, m_soundNameLabel, m_recordLabel, m_thresholdLabel, m_multisampleLabel;
    ui::Ref<ui::View> m_waveformPlaceholder, m_samplePreviewPlaceholder, m_lockView, m_controlView;
    ui::Ref<ui::ImageView> m_background;
    ui::Ref<DVThresholdSlider> m_thresholdSlider;
    ui::Ref<ui::Button> m_playButton, m_recordButton, m_deleteButton, m_saveButton, m_editButton;
};
