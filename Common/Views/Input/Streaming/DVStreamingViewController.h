#pragma once
// The input page of a group in audio-input mode. While active it switches the audio input capture on, arms
// the sampler's recorder gate at the user's threshold, monitors the input through the group's mix settings
// on headphones only, shows the input level on a glowing microphone and in the threshold slider, and while
// the transport records runs a ring that fills once per bar and a centre flash on every beat. Monitoring is
// never left on a speaker: the output route is applied when the audio layer reports a route change and
// again by a 0.5 s poll. Main thread only.
#include "Common/Views/Controls/Slider/DVLevelMeterSlider.h"
#include "Common/Views/Input/DVBaseInputViewController.h"
#include "Common/Views/Input/Streaming/DVStreamProgressViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"

// Posted by the page, nil object.
namespace streamingnote {
inline constexpr const char* kStreamingViewDidActivate = "DVStreamingViewDidActivate";
inline constexpr const char* kStreamingViewDidDeactivate = "DVStreamingViewDidDeactivate";
// Observed: an export switched monitoring off.
inline constexpr const char* kInputMonitorChange = "DVInputMonitorChange";
} // namespace streamingnote

// The gate and the progress ring per device.
struct DVStreamingGateMetrics
{
    std::int64_t meterGlow;
    std::int64_t activeLineOffset;
    bool remembersMonitor;       // the phone keeps the monitor switch between visits
    bool placesProgressByHeight; // the phones move the ring for the tall screens
};

class DVStreamingViewController : public DVBaseInputViewController, public DVSliderDelegate
{
public:
    static constexpr const char* kLayoutName = "DVStreamingViewController";
    static constexpr double kLevelInterval = 0.08;
    static constexpr double kRouteInterval = 0.5;
    // The output route on which monitoring may run (headphones, line out, Bluetooth, HDMI, AirPlay).
    static constexpr int kRouteExternal = 2;
    // A group output peak times this gives a meter value 0..1.
    static constexpr double kPeakToLevel = 7.450807977538e-8;

    DVStreamingViewController();
    ~DVStreamingViewController() override;
    static void registerLayout();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Activation.
    void activateView() override;
    void willDeactivateView() override;
    void deactivateView() override;
    bool isActivated() const { return isActivated_; }

    // Controls.
    void clickHeadphone();
    void enableHeadphones(bool on);
    void setSpeakerState(int route, bool force);
    void runLoopSpeaker();
    void routeChanged();
    void updateInputMonitor();
    void updateMonitorMuteState(bool recording);
    void updateColors();
    void releaseUI();

    // The level tick.
    void runLoop();
    void updateMicrophoneGlow(double level);
    bool timersRunning() const { return timer_ != foundation::kInvalidTimerId; }

    // Slider delegate.
    void sliderValueChangedShouldAnimate(DVSlider& slider, double value, bool shouldAnimate) override;
    bool isVerticalSlider(DVSlider&) override { return true; }
    std::optional<int> typeForSlider(DVSlider&) override { return 1; }

    ui::ImageView* progressCenterImageView() const { return progressCenterImageView_.get(); }
    ui::ImageView* glowBackImageView() const { return glowBackImageView_.get(); }
    ui::ImageView* glowFrontImageView() const { return glowFrontImageView_.get(); }
    ui::Button* headphoneButton() const { return headphoneButton_.get(); }
    DVLevelMeterSlider* thresholdSlider() const { return thresholdSlider_.get(); }
    DVStreamProgressViewController* streamProgress() const { return streamProgress_.get(); }
    ui::ImageView* bkgImageView() const { return bkgImageView_.get(); }
    ui::ImageView* microphone() const { return microphone_.get(); }
    ui::Label* gateLabel() const { return gateLabel_.get(); }
    bool isMonitor() const { return isMonitor_; }
    bool isRecording() const { return m_bIsRecording; }
    float recordingAnimationTime() const { return m_fRecordingAnimationTime; }
    int metronome() const { return m_iMetronome; }
    int currSpeakerState() const { return currSpeakerState_; }
    int currentGroup() const { return m_iCurrentGroup; }

private:
    static void build(ui::LayoutContext& ctx, DVStreamingViewController& owner);
    void setIsTallPhone(bool tall);
    void stopTimers();

    ui::Ref<ui::ImageView> progressCenterImageView_;
    ui::Ref<ui::ImageView> glowBackImageView_;
    ui::Ref<ui::ImageView> glowFrontImageView_;
    ui::Ref<ui::Button> headphoneButton_;
    ui::Ref<DVLevelMeterSlider> thresholdSlider_;
    ui::Ref<DVStreamProgressViewController> streamProgress_;
    foundation::TimerId timer_ = foundation::kInvalidTimerId;
    foundation::TimerId speakerStateTimer_ = foundation::kInvalidTimerId;
    int m_iCurrentGroup = 0;
    bool isMonitor_ = false;
    bool m_bIsRecording = false;
    float m_fRecordingAnimationTime = 0;
    int m_iMetronome = -1;
    int currSpeakerState_ = 0;
    DVStreamingGateMetrics m_gate{8, 18, false, false}; // the build's profile's
    bool tallPhone_ = false;
    ui::Ref<ui::ImageView> bkgImageView_;
    ui::Ref<ui::ImageView> microphone_;
    ui::Ref<ui::Label> gateLabel_;
};
