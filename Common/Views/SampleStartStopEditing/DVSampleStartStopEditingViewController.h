#pragma once
// The full-screen editor in which the user trims a sound: the sound's waveform with a start and an end
// cursor and a bar between them that moves the whole selection, a preview of the selected part, and Apply.
// Three sources: a pad channel (Apply moves the start and end of the channel's sound), a music-library
// song and an audio file pasted from another program (Apply imports the selected part as a new user-library
// sample through the save-cropped-sample dialog). A selection is at most 10 s long and never shorter than
// the time one point of the track shows.
//
// Selection positions are points along the track (m is the margin at each end, A = L - 2m the part over
// which the visible duration D is spread, Z the time at the waveform's left edge): a time t sits at
// (t - Z) * A / D + m. The start position is kept m to the left of its time's point, the end position at
// it. Main thread only; the opener shows it and lets go of it, and it keeps itself alive while shown.
#include "Common/AudioEngine/ChannelClasses/PooledSampleFile.h"
#include "Common/Views/Controls/Touch/DVInfoBarControl.h"
#include "Common/Views/Controls/Touch/DVUserInteractionView.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/UserLibrarySave/DVSaveCroppedSampleDialog.h"
#include "Common/Views/Waveform/WaveformView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/LocalFilePlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class DViTunesSongData;
class MidiChannel;

class DVSampleStartStopEditingViewDelegate
{
public:
    virtual ~DVSampleStartStopEditingViewDelegate() = default;
    // The name a new sample was saved under, or nothing.
    virtual void didFinishEditFile(const std::optional<std::string>& name) { (void)name; }
};

class DVSampleStartStopEditingViewController : public ui::ViewController,
                                               private DVUserInteractionViewDelegate,
                                               private DVInfoBarControlDelegate,
                                               private WaveformDelegate,
                                               private DVSaveCroppedSampleDelegate,
                                               private DVAlertViewDelegate
{
public:
    static constexpr const char* kLayoutName = "DVSampleStartStopEditingViewController";
    // Posted after an import was saved (sessionnote::kSampleDidLoadNotification); its object is the selected
    // group's current channel number, as the engine's own post after a load.
    static constexpr double kMaxSelectionSeconds = 10.0;
    // Shorter selections are previewed from a copy of their own.
    static constexpr double kShortPartSeconds = 0.05;
    static constexpr double kTimerInterval = 0.01;
    static constexpr std::int64_t kInteractionAreaLength = 100;
    static constexpr const char* kPastedAudioLabel = "Pasted Audio";
    static constexpr const char* kPrepareFailedMessage = "Failed to prepare data file";
    static constexpr const char* kErrorTitle = "Save sample error";

    // Makes the preview's player; tests hand in one on a stepped null device.
    using PlayerFactory = std::function<std::unique_ptr<media::LocalFilePlayer>()>;

    static ui::Ref<DVSampleStartStopEditingViewController>
    initWithChannel(MidiChannel* channel, DVSampleStartStopEditingViewDelegate* d);
    static ui::Ref<DVSampleStartStopEditingViewController>
    initWithAudioFile(const std::string& path, const std::optional<std::string>& sender,
                      const std::optional<std::string>& name, DVSampleStartStopEditingViewDelegate* d);
    static ui::Ref<DVSampleStartStopEditingViewController>
    initWithiTunesSongData(std::shared_ptr<const DViTunesSongData> song,
                           DVSampleStartStopEditingViewDelegate* d);

    DVSampleStartStopEditingViewController();
    ~DVSampleStartStopEditingViewController() override;
    static void registerLayout();

    DVSampleStartStopEditingViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(DVSampleStartStopEditingViewDelegate* d) { m_delegate = d; } // not owned
    float previewVolume() const { return m_previewVolume; }
    void setPreviewVolume(float volume) { m_previewVolume = volume; }
    void setPlayerFactory(PlayerFactory factory) { m_playerFactory = std::move(factory); }

    // ---- showing, loading, preview, finishing ----
    void show();
    void startImportWave();
    void play();
    void stop();
    void processTimerTick();
    bool bufferizeSmallSountPart();
    void playButtonPressed();
    void stopButtonPressed();
    void applyButtonPressed();
    void backButtonPressed();
    void closeViewWithNewPath(const std::optional<std::string>& name, bool reopen);
    void close();
    void closeSaveDialog();
    void showErrorMessage(const std::string& text);
    std::optional<std::string> samplePath() const;
    static int currentChannelIndex();
    bool isLoaded() const { return m_isLoaded; }
    void setIsLoaded(bool loaded);
    void setControlBarHidden(bool hidden);
    bool isPlaying() const { return m_isPlaying; }
    bool isTooSmallPart() const { return m_isTooSmallPart; }
    bool isShown() const { return m_selfHold != nullptr; }
    const media::LocalFilePlayer* player() const { return m_audioPlayer.get(); }
    const std::string& exportFileName() const { return m_exportFileName; }

    // ---- the selection ----
    double startTime() const { return m_startTime; }
    double endTime() const { return m_endTime; }
    double trackDuration() const { return m_trackDuration; }
    std::int64_t startXPosition() const { return m_startXPosition; }
    std::int64_t endXPosition() const { return m_endXPosition; }
    std::int64_t viewLength() const { return m_viewLength; }
    std::int64_t margin() const { return m_interactionViewLength; }
    double zeroPointTime() const { return m_zeroPointTime; }
    double visibleDuration() const { return m_duration; }
    double minStep() const { return m_minStep; }
    std::int64_t xPosByTime(double t) const;
    double startTimeByX(double x) const;
    double endTimeByX(double x) const;
    void setStartXPosition(std::int64_t position);
    void setEndXPosition(std::int64_t position);
    void setStartTime(double t);
    void setEndTime(double t);
    void updateStartStopPositions();
    void setSelectedSampleDuration(double seconds);
    void deactivateStartCursor();
    void deactivateEndCursor();
    void processDoubleTap();
    void layoutSubviews();

    // ---- views (outlets of the layout) ----
    ui::View* dialogView() const { return m_dialogView.get(); }
    ui::View* waveformPlaceholder() const { return m_waveformPlaceholder.get(); }
    WaveformView* waveformView() const { return m_waveformView.get(); }
    DVInfoBarControl* infoBarControl() const { return m_infoBarControl.get(); }
    DVUserInteractionView* startInteractionView() const { return m_startInteractionView.get(); }
    DVUserInteractionView* endInteractionView() const { return m_endInteractionView.get(); }
    ui::ImageView* startLineImageView() const { return m_startLineImageView.get(); }
    ui::ImageView* endLineImageView() const { return m_endLineImageView.get(); }
    ui::ImageView* playCursorImageView() const { return m_playCursorImageView.get(); }
    ui::Button* playButton() const { return m_playButton.get(); }
    ui::Button* stopButton() const { return m_stopButton.get(); }
    ui::Button* applyButton() const { return m_applyButton.get(); }
    ui::Button* backButton() const { return m_backButton.get(); }
    ui::Button* cancelButton() const { return m_cancelButton.get(); }
    ui::Label* screenTitleLabel() const { return m_screenTitleLabel.get(); }
    ui::Label* sampleNameLabel() const { return m_sampleNameLabel.get(); }
    ui::Label* sampleDurationLabel() const { return m_sampleDurationLabel.get(); }
    ui::Label* selectionDurationLabel() const { return m_selectionDurationLabel.get(); }

    // The root is a pass-through view: on the tablet the top toolbar's Play stays in reach while the editor
    // covers the screen.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    // Tablets: every orientation. Phones: landscape-left, or portrait while the program presents a screen.
    unsigned supportedInterfaceOrientations() const override;

    // The delegates' messages, public so the views (and tests standing in for them) can send them.
    void userInteractionTouchBeganAtPoin(DVUserInteractionView* view, ui::Point point) override;
    void userInteractionTouchMovedToPoin(DVUserInteractionView* view, ui::Point point) override;
    void userInteractionTouchEndedAtPoinWithAcceleration(DVUserInteractionView* view, ui::Point point,
                                                         float acceleration) override;
    ui::Ref<ui::Image> barImage() override;
    ui::Ref<ui::Image> barDisabledImage() override;
    ui::Ref<ui::Image> centerImage() override;
    ui::Ref<ui::Image> centerDisabledImage() override;
    std::int64_t activeZoneArea() override { return 25; }
    void movingStarted() override;
    void moveWithOffset(std::int64_t offset) override;
    void movingEnded() override {}
    void waveDidScroll(float offsetMs) override;
    void waveDidZoom(float offsetMs, float durationMs) override;
    void waveDidLoad() override;
    void waveDidAbort() override;
    void waveDidFailWithError(const std::string& error) override;
    void setEditPosition(float start, float duration, float zoom) override;
    void didSaveCroppedSample(const std::string& name) override;
    void didFailWithError(const std::string& error) override;
    void saveCroppedSampleDidClose() override {}
    void alertViewDidOk(DVAlertView& alert) override;

private:
    static void build(ui::LayoutContext& ctx, DVSampleStartStopEditingViewController& owner);
    // The layout in three bands over the dialog view: the title bar, the waveform with its cursors, and the
    // selection bar with Play and Stop.
    struct BuildGeometry;
    static void buildTitleBar(ui::LayoutContext& ctx, DVSampleStartStopEditingViewController& owner,
                              ui::View& dialog, const BuildGeometry& g);
    static void buildWaveform(ui::LayoutContext& ctx, DVSampleStartStopEditingViewController& owner,
                              ui::View& dialog, const BuildGeometry& g);
    static void buildTransport(ui::LayoutContext& ctx, DVSampleStartStopEditingViewController& owner,
                               ui::View& dialog, const BuildGeometry& g);
    // Touches reach the tablet toolbar's Play through the editor (nothing on a screen without one).
    void letTouchesThroughOverPlay();
    void recomputeSpeed();
    void placeCursorsAndBar();
    void preparePreviewCopy();
    void setPlayCursorInTime(double t);
    void releaseUI();
    float rateForFrames();

    DVSampleStartStopEditingViewDelegate* m_delegate = nullptr;
    MidiChannel* m_channel = nullptr;
    std::shared_ptr<const DViTunesSongData> m_song;
    std::optional<std::string> m_audioFilePath;
    std::string m_exportFileName;
    bool m_hasSampleData = false;
    float m_sampleRate = 44100.0f;
    std::uint32_t m_sampleLength = 0, m_sampleStart = 0, m_sampleEnd = 0;
    PooledSampleFile m_pastedSample; // the pasted file in the sample pool, given back on closing
    ui::Ref<WaveformView> m_waveformView;
    std::shared_ptr<DVSaveCroppedSampleDialog> m_saveCroppedSample;
    std::unique_ptr<media::LocalFilePlayer> m_audioPlayer;
    PlayerFactory m_playerFactory;
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
    double m_activatingTime = 0, m_activatingPlayTime = 0;
    bool m_isPlaying = false, m_isTooSmallPart = false, m_isLoaded = true, m_viewShouldClose = false;
    float m_previewVolume = 1.0f;
    std::uint64_t m_backgroundObserver = 0;
    ui::Ref<DVSampleStartStopEditingViewController> m_selfHold;
    ui::Ref<ui::GestureRecognizer> m_doubleTap;

    // selection
    std::int64_t m_interactionViewLength = 27;
    std::int64_t m_interactionAreaOffset = kInteractionAreaLength - 27;
    std::int64_t m_viewLength = 0;
    double m_activeViewLength = 0;
    std::int64_t m_startLineOffset = 0;
    std::int64_t m_startLineBuiltWidth = 0; // the start line's width in the layout
    std::int64_t m_minStartXValue = 0, m_maxStartXValue = 0, m_minEndXValue = 0, m_maxEndXValue = 0;
    std::int64_t m_minPlayCursorXValue = 0, m_maxPlayCursorXValue = 0;
    double m_zeroPointTime = 0, m_duration = 0, m_velocity = 0, m_minStep = 0, m_trackDuration = 0;
    double m_startTime = 0, m_endTime = 0;
    std::int64_t m_startXPosition = 0, m_endXPosition = 0;
    double m_startPoint = 0, m_endPoint = 0;
    bool m_isActiveStartCursor = false, m_isActiveEndCursor = false;
    double m_startMovingTime = 0, m_endMovingTime = 0;
    bool m_forcedUpdate = false;
    ui::Rect m_prevFrame;

    // outlets
    ui::Ref<ui::View> m_dialogView, m_waveformPlaceholder;
    ui::Ref<ui::ImageView> m_bkgImageView, m_topShadow, m_bottomShadow, m_startLineImageView,
        m_endLineImageView, m_playCursorImageView;
    ui::Ref<ui::Button> m_backButton, m_cancelButton, m_applyButton, m_playButton, m_stopButton;
    ui::Ref<ui::Label> m_screenTitleLabel, m_sampleNameLabel, m_sampleDurationLabel, m_selectionDurationLabel;
    ui::Ref<DVUserInteractionView> m_startInteractionView, m_endInteractionView;
    ui::Ref<DVInfoBarControl> m_infoBarControl;
};
