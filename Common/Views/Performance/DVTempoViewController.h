#pragma once
// The tempo popup: the three tempo wheels, tap tempo, the swing slider, the record-quantize, metronome and
// metronome auto-enable switches, and the entry to the Link settings. On the tablet the settings slide in
// inside the panel's box; on phones the presenter shows them on the panel's request. One undo point covers
// every tempo change made while the panel is shown. Main thread only.
#include "Common/Views/Controls/Slider/DVSlider.h"
#include "Common/Views/Controls/Tempo/BpmPicker.h"
#include "Common/Views/Performance/DVAbletonLinkViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"

#include <cstdint>
#include <functional>
#include <limits>

class DVAnimatedSwitch;
class DVLineSlider;
class DVPatternEditButton;

class DVTempoDelegate
{
public:
    virtual ~DVTempoDelegate() = default;
    virtual void tempoShouldClose() = 0;
    virtual void didOpenAbletonLink() {}
    virtual void didAbletonLinkDone() {}
    virtual void didAbletonLinkBack() {}
};

class DVTempoViewController : public ui::ViewController,
                              public BpmPickerDelegate,
                              public DVSliderDelegate,
                              public DVAbletonLinkViewControllerDelegate
{
public:
    static constexpr const char* kLayoutName = "DVTempoViewController";
    static constexpr double kFramesPerSecond = 44100;
    // Taps further apart than this start a new series.
    static constexpr float kMaxTapInterval = 3;
    static constexpr float kMinBpm = 20;
    static constexpr float kMaxBpm = 999;
    static constexpr double kLinkSlideDuration = 0.2;

    // The rendered-frame count tap tempo clocks taps with.
    using FrameClock = std::function<std::uint32_t()>;

    // layoutName: "DVTempoViewController", or on phones the "5" / "6" variant the presenter picks.
    explicit DVTempoViewController(std::string layoutName = kLayoutName);
    ~DVTempoViewController() override;

    static void registerLayout();
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void setDelegate(DVTempoDelegate* delegate) { delegate_ = delegate; } // not owned
    // The clock of tap tempo; none: the session's voice engine.
    void setFrameClock(FrameClock clock) { m_frameClock = std::move(clock); }

    // Actions.
    void clickTap();
    void clickAbletonLink();
    void changeQuantize();
    void changeMetronome();
    void changeAutoEnable();

    // BpmPickerDelegate, DVSliderDelegate.
    void bpmPickerDidChangeValue(BpmPicker& picker, float value) override;
    std::optional<int> typeForSlider(DVSlider& slider) override;
    void sliderValueChangedShouldAnimate(DVSlider& slider, double value, bool shouldAnimate) override;

    // Link settings: back and done reach the panel on both device kinds.
    void clickAbletonLinkBack() override;
    void clickAbletonLinkDone() override;

    // Metronome state.
    void setMetronomeEnabled(bool enabled);
    void processChangeMetronome(const foundation::Notification& n);
    void updateAbletonLinkLabel();

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

    // What the panel shows (tests and the presenters).
    BpmPicker& bpmPicker() { return *bpmPicker_; }
    ui::View* tempoView() const { return tempoView_.get(); }
    ui::View* tempoControlsView() const { return tempoControlsView_.get(); }
    ui::View* linkControlsView() const { return linkControlsView_.get(); }
    ui::View* clippingView() const { return clippingView_.get(); }
    ui::Button* tapButton() const { return tapButton_.get(); }
    DVLineSlider* swingSlider() const { return swingSlider_.get(); }
    DVAnimatedSwitch* quantizeSwitch() const { return quantizeSwitch_.get(); }
    DVAnimatedSwitch* metronomeSwitch() const { return metronomeSwitch_.get(); }
    DVAnimatedSwitch* autoEnableSwitch() const { return autoEnableSwitch_.get(); }
    ui::Label* metronomeLabel() const { return metronomeLabel_.get(); }
    ui::Label* autoEnableLable() const { return autoEnableLable_.get(); }
    ui::Label* abletonLinkLabel() const { return abletonLinkLabel_.get(); }
    DVAbletonLinkViewController* abletonLinkViewController() const
    {
        return abletonLinkViewController_.get();
    }
    std::uint32_t tapCounter() const { return tapCounter_; }

    struct Metrics;

private:
    static void build(ui::LayoutContext& ctx, DVTempoViewController& owner, const Metrics& m);
    std::uint32_t frameCount() const;
    void silentChangeMetronomeSwitch(bool on);
    void attach(DVAnimatedSwitch& control, ui::ActionId& id, void (DVTempoViewController::*handler)());
    void detach(DVAnimatedSwitch& control, ui::ActionId& id);
    void slideLink(bool in);

    ui::Ref<ui::View> bpmPlaceholder_, tempoView_, tempoControlsView_, linkControlsView_, clippingView_,
        linkSubView_, horizontalShadow_;
    ui::Ref<ui::Button> tapButton_;
    ui::Ref<DVLineSlider> swingSlider_;
    ui::Ref<DVAnimatedSwitch> quantizeSwitch_, metronomeSwitch_, autoEnableSwitch_;
    ui::Ref<DVPatternEditButton> abletonLinkButton_;
    ui::Ref<ui::Label> swingLabel_, quantizeLabel_, metronomeLabel_, autoEnableLable_, abletonLinkLabel_;

    ui::Ref<BpmPicker> bpmPicker_;
    ui::Ref<DVAbletonLinkViewController> abletonLinkViewController_;
    std::uint32_t tapCounter_ = 0;
    float tapTime_ = 0;
    std::uint32_t lastSampleTimer_ = 0;
    float m_prevBPM = 0;
    DVTempoDelegate* delegate_ = nullptr;
    FrameClock m_frameClock;
    ui::ActionId m_quantizeAction = 0, m_metronomeAction = 0, m_autoEnableAction = 0;
    // The panel was built for a phone: its presenter shows the Link settings, which the tablet's panel
    // slides in inside its own box.
    bool m_linkByPresenter = false;
};
