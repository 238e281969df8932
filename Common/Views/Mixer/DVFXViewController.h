#pragma once
// The panel that plays one effect unit: an XY pad whose square knob the user drags, or taps towards, to set
// the X and Y of the unit's current effect, a mix slider, the effect's name with the unit's badge and the
// arrow that opens the effect list, and the X and Y parameter names. Every change goes straight to the
// unit's effect slot, which sends it to the engine, so the effect sweeps audibly while the finger moves; a
// tap away from the knob glides it there in 5 ms steps, each step sent too. Main thread only.
#include "Common/Views/Controls/Slider/DVFXSlider.h"
#include "Common/Views/Controls/Touch/DVUserInteractionView.h"
#include "Common/Views/Mixer/DVGridView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <cstdint>

class DVFXViewController;
class EffectInfo;

class DVFXControllerDelegate
{
public:
    virtual ~DVFXControllerDelegate() = default;
    // Open the effect list for this panel's unit.
    virtual void showEffectsForController(DVFXViewController& panel) = 0;
};

class DVFXViewController : public ui::ViewController,
                           public DVUserInteractionViewDelegate,
                           public DVSliderDelegate
{
public:
    static constexpr const char* kLayoutName = "DVFXViewController";
    // The glide: a timer step, and the time a move across the whole pad diagonal takes.
    static constexpr double kGlideTickSeconds = 0.005;
    static constexpr double kGlideFullDiagonalMs = 150;
    static constexpr double kLabelKern = 0.32;
    static constexpr double kYLabelX = 17;

    DVFXViewController();
    ~DVFXViewController() override;

    // Binds the panel to effect unit 0 (FX1) or 1 (FX2) and shows the unit's current effect. Binding only
    // shows: it never re-selects the effect, so running tails keep sounding and the project stays as it is.
    void setChannelIndex(std::int64_t unit);
    std::int64_t channelIndex() const { return m_fxChannelIndex; }
    // Selects an effect in the unit (only when it differs from the current one) and shows it.
    void setFxIndex(std::int64_t fx);
    // Shows the unit's current effect; the argument is not used.
    void selectFxIndex(std::int64_t fx);
    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }
    DVFXControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(DVFXControllerDelegate* delegate) { m_delegate = delegate; } // not owned
    void showVariantsSelected();
    // Moves the knob to the frame and sends X and Y to the slot when they changed.
    void setSliderToFrame(ui::Rect frame);
    void releaseUI();

    // DVUserInteractionViewDelegate; points are in the touch area's coordinates.
    void userInteractionTouchBeganAtPoin(DVUserInteractionView* view, ui::Point point) override;
    void userInteractionTouchMovedToPoin(DVUserInteractionView* view, ui::Point point) override;
    void userInteractionTouchEndedAtPoinWithAcceleration(DVUserInteractionView* view, ui::Point point,
                                                         float acceleration) override;
    // DVSliderDelegate, for the mix slider.
    void sliderValueChangedShouldAnimate(DVSlider& slider, double value, bool shouldAnimate) override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Outlets and state, for the hosts and tests.
    ui::View* fxSlider() const { return m_fxSlider.get(); }
    ui::ImageView* fxSliderImageView() const { return m_fxSliderImageView.get(); }
    ui::Label* fxTitleLabel() const { return m_fxTitleLabel.get(); }
    ui::Label* mixLabel() const { return m_mixLabel.get(); }
    DVFXSlider* mixSlider() const { return m_mixSlider.get(); }
    DVUserInteractionView* userInteractionView() const { return m_userInteractionView.get(); }
    ui::Label* xEffectLabel() const { return m_xEffectLabel.get(); }
    ui::Label* yEffectLabel() const { return m_yEffectLabel.get(); }
    ui::ImageView* fxNumberImageView() const { return m_fxNumberImageView.get(); }
    ui::ImageView* fxSelectionArrow() const { return m_fxSelectionArrow.get(); }
    ui::ImageView* gridBackgroundImageView() const { return m_gridBackgroundImageView.get(); }
    ui::ImageView* gridBorderImageView() const { return m_gridBorderImageView.get(); }
    ui::View* gridPlaceholderView() const { return m_gridPlaceholderView.get(); }
    DVGridView* gridBg() const { return m_gridBg.get(); }
    ui::Size userInteractionArea() const { return m_userInteractionArea; }
    std::int64_t sliderMaxXValue() const { return m_sliderMaxXValue; }
    std::int64_t sliderMaxYValue() const { return m_sliderMaxYValue; }
    std::int64_t sliderYOffset() const { return m_sliderYOffset; }
    ui::Rect currentSliderFrame() const { return m_currentSliderFrame; }
    float xValue() const { return m_xValue; }
    float yValue() const { return m_yValue; }
    bool isAnimatedMoving() const { return m_isAnimatedMoving; }
    std::int64_t movingTime() const { return m_movingTime; }
    // The unit's slot; null while unbound.
    EffectInfo* effectSlot() const;

    // Registers the layout "DVFXViewController" (done by the constructor).
    static void registerLayout();

    // One glide step (the timer's callback).
    void processTimerTick();

private:
    static void build(ui::LayoutContext& ctx, DVFXViewController& owner);

    void refreshFxNumber();
    void applyEnabledLook();
    void placeSliderForValues(float x, float y);
    ui::Rect frameForTouch(ui::Point p) const;
    void runAnimationMovingWithDuration(std::int64_t ms);
    void stopGlide();
    void layoutEffectLabels();

    ui::Ref<ui::View> m_fxSlider;
    ui::Ref<ui::ImageView> m_fxSliderImageView;
    ui::Size m_userInteractionArea;
    std::int64_t m_sliderRib = 0;
    std::int64_t m_sliderHalfRib = 0;
    std::int64_t m_sliderYOffset = 0;
    std::int64_t m_sliderXOffset = 0;
    std::int64_t m_sliderMaxXValue = 0;
    std::int64_t m_sliderMaxYValue = 0;
    std::int64_t m_fxChannelIndex = -1;
    float m_xValue = -1;
    float m_yValue = -1;
    bool m_enabled = true;
    ui::Rect m_currentSliderFrame;
    ui::Rect m_startSliderFrame;
    ui::Rect m_moveToSliderFrame;
    bool m_isAnimatedMoving = false;
    std::int64_t m_movingTime = 0;
    std::int64_t m_xDelta = 0;
    std::int64_t m_yDelta = 0;
    foundation::TimerId m_movingTimer = foundation::kInvalidTimerId;
    double m_activatingTime = 0;
    DVFXControllerDelegate* m_delegate = nullptr;
    ui::Ref<ui::Label> m_fxTitleLabel;
    ui::Ref<ui::Label> m_mixLabel;
    ui::Ref<DVFXSlider> m_mixSlider;
    ui::Ref<DVUserInteractionView> m_userInteractionView;
    ui::Ref<ui::Label> m_xEffectLabel;
    ui::Ref<ui::Label> m_yEffectLabel;
    ui::Ref<ui::ImageView> m_fxNumberImageView;
    ui::Ref<ui::ImageView> m_fxSelectionArrow;
    ui::Ref<ui::ImageView> m_gridBackgroundImageView;
    ui::Ref<ui::ImageView> m_gridBorderImageView;
    ui::Ref<ui::View> m_gridPlaceholderView;
    ui::Ref<DVGridView> m_gridBg;
    bool m_isPad = true; // from the build: the tablets' greys, label colours and margins
};
