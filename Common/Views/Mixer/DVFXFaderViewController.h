#pragma once
// The mixer strip of one group: a vertical volume fader with the group's level meter inside it, the two
// send buttons that switch the group's sends to FX1 and FX2, and the group's mute. Every control acts on the
// live sound setup at once, without undo. The meter polls while the strip is started and for 8 s after it
// is stopped, so a stop and quick restart of the sequencer shows no gap. Main thread only.
#include "Common/Views/Controls/Slider/DVLevelMeterSlider.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstant.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <string>

class DVFXFaderDelegate
{
public:
    virtual ~DVFXFaderDelegate() = default;
    // The group's mute changed; the strip always passes true.
    virtual void muteDidChange(bool changed) = 0;
};

class DVFXFaderViewController : public ui::ViewController, public DVSliderDelegate
{
public:
    static constexpr const char* kLayoutName = "DVFXFaderViewController";
    static constexpr double kStopDelaySeconds = 8.0;
    // The large tablet's fader: moved left and widened, with its own insets.
    static constexpr double kProFaderShift = 6;
    static constexpr double kProFaderWidth = 96;
    static constexpr double kProFaderTop = 15;
    static constexpr double kProFaderBottom = 18;

    // Stores the group (0..3) and builds from the named layout.
    DVFXFaderViewController(const std::string& nibName, int groupIndex);
    ~DVFXFaderViewController() override;

    int groupIndex() const { return m_groupIndex; }
    DVFXFaderDelegate* delegate() const { return m_delegate; }
    void setDelegate(DVFXFaderDelegate* delegate) { m_delegate = delegate; } // not owned

    void clickFx1();
    void clickFx2();
    void clickMute();
    // Shows the live state of the sends, the mute and the volume.
    void refresh();
    void startLoop();
    // Stops the meter after 8 s; a second call keeps the first pending stop.
    void stopLoop();
    void stopFaderRunLoop();
    void hideControlsExceptFXButtons(bool hide);
    void updateColors();
    void releaseUI();

    // DVSliderDelegate for the fader.
    std::optional<int> typeForSlider(DVSlider& slider) override;
    bool isVerticalSlider(DVSlider& slider) override;
    void sliderValueChangedShouldAnimate(DVSlider& slider, double value, bool shouldAnimate) override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    ui::Button* fx1Button() const { return m_fx1Button.get(); }
    ui::Button* fx2Button() const { return m_fx2Button.get(); }
    ui::Button* muteButton() const { return m_muteButton.get(); }
    DVLevelMeterSlider* fader() const { return m_fader.get(); }
    ui::View* fxBackground() const { return m_fxBackground.get(); }
    ui::View* fullBackground() const { return m_fullBackground.get(); }
    ui::LayoutConstant& faderTopConstraint() { return m_faderTopConstraint; }
    ui::LayoutConstant& faderBottomConstraint() { return m_faderBottomConstraint; }
    bool isStarted() const { return m_isStarted; }
    bool isStopPending() const { return m_stopTimer != foundation::kInvalidTimerId; }

    // Registers the layout "DVFXFaderViewController" (done by the constructor).
    static void registerLayout();

private:
    static void build(ui::LayoutContext& ctx, DVFXFaderViewController& owner);
    void prepareFader();
    void cancelStop();

    ui::Ref<ui::Button> m_fx1Button;
    ui::Ref<ui::Button> m_fx2Button;
    ui::Ref<ui::Button> m_muteButton;
    ui::Ref<DVLevelMeterSlider> m_fader;
    int m_groupIndex;
    foundation::TimerId m_stopTimer = foundation::kInvalidTimerId;
    bool m_isStarted = false;
    DVFXFaderDelegate* m_delegate = nullptr;
    ui::Ref<ui::View> m_fxBackground;
    ui::Ref<ui::View> m_fullBackground;
    ui::LayoutConstant m_faderTopConstraint;
    ui::LayoutConstant m_faderBottomConstraint;
    ui::Rect m_faderLayoutFrame; // x and width where the layout puts the fader
    bool m_widensFader = false;  // from the build: the large tablet's fader, moved and widened
};
