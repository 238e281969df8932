#pragma once
// A stand-alone vertical level meter for one group: a bar with a top and a bottom cap, a peak-hold marker
// and a clip light. Started for a group it polls the group's output peak every 0.05 s, shapes it (fourth
// root), smooths it (fast up, slow down) and moves the bar; the marker holds for 18 polls after its last
// rise and then falls in growing steps; the clip light stays on for 10 polls after the last level above
// 0.96. Each update only moves existing views. The developer overlay holds one per group. Main thread.
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

class LevelMeterView;

class LevelMeterViewDeletage
{
public:
    virtual ~LevelMeterViewDeletage() = default;
    // The height fraction the bar shows, after every update.
    virtual void levelMeterDidSetValue(LevelMeterView& meter, float value) = 0;
};

class LevelMeterView : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "LevelMeterView";
    static constexpr double kPollInterval = 0.05;
    // The engine's group peak to 0..1: 1 / (32767 × 409.6).
    static constexpr double kPeakScale = 7.450807977538e-08;

    LevelMeterView();
    ~LevelMeterView() override;

    // Polls the group's level from now on; a second call moves the one timer to the new group.
    void startWithGroup(int group);
    void stop();
    bool isRunning() const { return m_Timer != foundation::kInvalidTimerId; }
    // Sets the meter's frame and lays its parts out for that size.
    void setFrame(ui::Rect r);
    // One update with a level 0..1 (clamped).
    void setValue(float value);
    // One poll: the group's level from the engine.
    void runLoop();
    void updateCurLevel(float x);
    void updateMaxLevel(float x);
    float decayMaxLevel();

    void setSmoothingValue(float value);
    float getSmoothingValue() const { return fCurLevelSmoothFactor; }
    void setPeakIndicatorEnabled(bool enabled);
    bool getPeakIndicatorEnabled() const { return peakIndicatorEnabled; }
    void setClipIndicatorEnabled(bool enabled) { clipIndicatorEnabled = enabled; }
    bool getClipIndicatorEnabled() const { return clipIndicatorEnabled; }
    void setSmoothingEnabled(bool enabled) { smoothingEnabled = enabled; }
    bool getSmoothingEnabled() const { return smoothingEnabled; }
    void setLevelColor(ui::Color color);
    void setLevelCenterImage(ui::Ref<ui::Image> center, ui::Ref<ui::Image> top, ui::Ref<ui::Image> bottom);

    LevelMeterViewDeletage* delegate() const { return m_delegate; }
    void setDelegate(LevelMeterViewDeletage* delegate) { m_delegate = delegate; } // not owned

    void viewDidLoad() override;
    void viewDidUnload();

    // State, for the overlay and tests.
    int group() const { return m_iGroup; }
    float oldLevel() const { return m_fOldLevel; }
    float oldLevelSmooth() const { return m_fOldLevelSmooth; }
    float oldLevelMax() const { return m_fOldLevelMax; }
    float decayValue() const { return m_fDecayValue; }
    int maxLevelCounter() const { return m_iMaxLevelCounter; }
    int clipIndicatorOnCounter() const { return m_iClipIndicatorOnCounter; }
    ui::ImageView* curValueTop() const { return m_ivCurValueTop.get(); }
    ui::ImageView* curValueBottom() const { return m_ivCurValueBottom.get(); }
    ui::ImageView* curValue() const { return m_ivCurValue.get(); }
    ui::View* maxValue() const { return m_ivMaxValue.get(); }
    ui::ImageView* clip() const { return m_ivClip.get(); }

    static void registerLayout();

private:
    static void build(ui::LayoutContext& ctx, LevelMeterView& owner);

    LevelMeterViewDeletage* m_delegate = nullptr;
    foundation::TimerId m_Timer = foundation::kInvalidTimerId;
    int m_iGroup = 0;
    float m_fOldLevelMax = 0;
    float m_fOldLevel = 0;
    float m_fOldLevelSmooth = 0;
    int m_iMaxLevelCounter = 0;
    int m_iMaxLevelCounterMax = 18;
    float m_fDecayValue = 0.001f;
    float m_fDecayValueInit = 0.001f;
    float m_fDecayValueMax = 0.06f;
    float fCurLevelSmoothFactor = 0.9f;
    float fCurLevelSmoothFactorFast = 0.3f;
    ui::Ref<ui::ImageView> m_ivCurValueTop;
    ui::Ref<ui::ImageView> m_ivCurValueBottom;
    ui::Ref<ui::ImageView> m_ivCurValue;
    ui::Ref<ui::View> m_ivMaxValue;
    float m_fViewHeight = 0;
    float m_fViewWidth = 0;
    float m_fhighValueWithoutClip = 0;
    float m_fMaxImageHeight = 0;
    float m_fMaxImageWidth = 0;
    ui::Ref<ui::ImageView> m_ivClip;
    float m_fClipThreshold = 0.96f;
    int m_iClipIndicatorOnCounter = -1;
    int m_iClipIndicatorOnCounterMax = 10;
    bool peakIndicatorEnabled = false;
    bool clipIndicatorEnabled = false;
    bool smoothingEnabled = true;
};
