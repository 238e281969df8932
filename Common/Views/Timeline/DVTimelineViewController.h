#pragma once
// The thin strip that shows the selected pattern's time line: beat or bar labels with dividers and a play
// cursor that crosses the strip once per pass through the pattern, or in their place one status line
// ("Count-In", "Rendering Audio...", the bar being recorded into an empty pattern, "No Recording"). It polls
// the session every 0.03 s in the common run-loop modes, so it keeps moving while a scroll view tracks. The
// owner's layout provides the outlets. Main thread only.
#include "platform/foundation/RunLoop.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <string>

class DVTimelineViewController : public ui::ViewController
{
public:
    static constexpr double kPollInterval = 0.03;
    static constexpr int kLabelCount = 8;

    // What the strip shows.
    enum StripeStatus { kStripeInitial = 0, kStripeText = 1, kStripeMetronome = 2 };
    // The status text shown; kTextNone while the labels are up.
    enum TextCode {
        kTextNone = -1,
        kTextNoRecording = 0,
        kTextCountIn = 1,
        kTextRecording = 2,
        kTextRendering = 6
    };

    explicit DVTimelineViewController(std::string layoutName = {});
    ~DVTimelineViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // One poll of the session.
    void runLoop();
    void updateMetronomeStripesWithPatternLength(unsigned bars);
    void updateMetronomeCursor();
    void showMetronome();
    void showTextLabel();
    void hildeMetronomeLabels();
    void showHalfMetronomeLabels(bool show);
    bool showRecordingInfo();
    bool showNoRecordingInfo();

    // The text of label `index` for a pattern of `bars` bars; "" when that label stays hidden. Each cell is
    // labelled with the bar it starts in; one and two bars show beats as "bar.beat".
    static std::string beatLabelText(unsigned bars, int index);

    int stripeStatus() const { return m_eStripeStatus; }
    int currentText() const { return currentText_; }
    int currentPatternLength() const { return m_iCurrentPatternLength; }
    bool isPolling() const { return timer_ != foundation::kInvalidTimerId; }

    // Outlets, set by the owner's layout. beatImages[0] stays empty: divider i sits left of label i.
    ui::Ref<ui::Label> titleLabel;
    std::array<ui::Ref<ui::Label>, kLabelCount> beatLabels;
    std::array<ui::Ref<ui::ImageView>, kLabelCount> beatImages;
    ui::Ref<ui::ImageView> timelineCursor;
    ui::Ref<ui::ImageView> bkgImageView;
    // The device the owner's layout builds the strip for, handed over with the outlets (the tablet's until
    // then): a phone draws the strip from its own images and type, the short phone's strip lower.
    void setProfile(const ui::DeviceProfile& profile);

private:
    enum class Device { Tablet, TallPhone, ShortPhone };

    void setupPhone();
    void setLabelShown(int index, bool shown);

    Device m_device = Device::Tablet;

    foundation::TimerId timer_ = foundation::kInvalidTimerId;
    float m_fViewWidth = 0;
    float cursorWidth = 0;
    float cursorHeight = 0;
    float cursorOffsetY = 0;
    int m_iCurrentPatternLength = -1;
    int m_eStripeStatus = kStripeInitial;
    int currentText_ = kTextNone;
};
