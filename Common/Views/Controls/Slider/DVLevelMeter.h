#pragma once
// A level from 0 to 1 shown as a bar image growing from one end of the view, with a clip light. Fed by its
// owner or by its own 0.05 s poll of a group's output peak (default run-loop mode: it pauses while a scroll
// view tracks). Smoothed mode blends the values fast up and slow down; glow mode draws them as they come,
// extended by `glow` points at both ends. Main thread only.
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"

#include <cstdint>

namespace ui {
struct DeviceProfile;
}

class DVLevelMeter;

class DVLevelMeterDelegate
{
public:
    virtual ~DVLevelMeterDelegate() = default;
    // The bar image; null keeps the default microphone-level drawing.
    virtual ui::Ref<ui::Image> imageForLine(DVLevelMeter& meter)
    {
        (void)meter;
        return nullptr;
    }
    virtual ui::Ref<ui::Image> imageForBackground(DVLevelMeter& meter)
    {
        (void)meter;
        return nullptr;
    }
};

class DVLevelMeter : public ui::View
{
public:
    static constexpr double kPollInterval = 0.05;
    // A group peak is a 16-bit sample scaled by the engine's gain of 409.6: this maps it to 0..1.
    static constexpr float kPeakScale = 7.450808e-8f;
    static constexpr float kClipThreshold = 0.96f;
    static constexpr int kClipHoldUpdates = 10;

    explicit DVLevelMeter(ui::Rect frame = {});
    ~DVLevelMeter() override;

    void setFrame(ui::Rect frame) override;
    void setValue(double value);
    double value() const { return m_value; }
    // Polls the group's output peak every 0.05 s; a second call only changes the group.
    void startWithGroup(int group);
    void stop();
    void runLoop();
    bool isPolling() const { return m_timer != foundation::kInvalidTimerId; }
    int groupIndex() const { return m_groupIndex; }

    void setDelegate(DVLevelMeterDelegate* delegate);
    void setIsVertical(bool vertical);
    bool isVertical() const { return m_isVertical; }
    void setGlow(std::int64_t glow) { m_glow = glow; }
    std::int64_t glow() const { return m_glow; }
    void setIsSmoothingEnabled(bool on) { m_isSmoothingEnabled = on; }
    bool isSmoothingEnabled() const { return m_isSmoothingEnabled; }
    void setIsClipIndicatorEnabled(bool on) { m_isClipIndicatorEnabled = on; }
    // The clip light's top on the device of `profile`: inside the phone's short meter, above the tablet's.
    static double peakIndicatorY(const ui::DeviceProfile& profile);
    // The layout that makes the meter gives it its device's (the tablet's until then).
    void setPeakIndicatorY(double y);
    bool isClipIndicatorEnabled() const { return m_isClipIndicatorEnabled; }
    void updateColors();
    void releaseUI();

    // What is drawn, for owners and tests.
    float smoothedLevel() const { return m_oldLevelSmooth; }
    const ui::Ref<ui::ImageView>& levelImage() const { return m_levelImage; }
    const ui::Ref<ui::ImageView>& peakIndicator() const { return m_peakIndicator; }
    const ui::Ref<ui::ImageView>& levelBackground() const { return m_levelBkgImage; }
    bool isClipLightOn() const { return m_peakIndicator && !m_peakIndicator->isHidden(); }

private:
    void prepareLevelMeter();
    void calculateSizes();
    void setLevelImage();
    void setLevelBackground();
    ui::Ref<ui::Image> lineImage();
    void drawSmoothed(float level);
    void drawGlow(double level);

    DVLevelMeterDelegate* m_delegate = nullptr;
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
    double m_value = 0;
    bool m_isVertical = false;
    int m_groupIndex = 0;
    float m_oldLevelSmooth = 0;
    std::int64_t m_glow = 0;
    float m_smoothFactor = 0.9f;
    float m_smoothFactorFast = 0.3f;
    int m_clipCounter = -1;
    bool m_isSmoothingEnabled = false;
    bool m_isClipIndicatorEnabled = false;
    float m_viewHeight = 0;
    float m_viewWidth = 0;
    float m_highValueWithoutClip = 0;
    ui::Ref<ui::ImageView> m_levelImage;
    ui::Ref<ui::ImageView> m_peakIndicator;
    double m_peakIndicatorY = -3;
    ui::Ref<ui::ImageView> m_levelBkgImage;
    double m_levelWidth = 0;
    double m_levelHeight = 0;
};

// Red ruler ticks on both sides of a level frame.
class DVScaleView : public ui::View
{
public:
    explicit DVScaleView(ui::Rect frame = {});
    void setLevelFrameBorderOffsetLevelOffsetLineCountLineThick(ui::Rect levelFrame,
                                                                std::int64_t borderOffset,
                                                                std::int64_t levelOffset,
                                                                std::int64_t lineCount,
                                                                std::int64_t lineThick);
    void draw(ui::GraphicsContext& ctx, const ui::Rect& dirty) override;

private:
    ui::Rect m_levelFrame;
    std::int64_t m_borderOffset = 0;
    std::int64_t m_levelOffset = 0;
    std::int64_t m_lineCount = 0;
    double m_lineThick = 1;
};
