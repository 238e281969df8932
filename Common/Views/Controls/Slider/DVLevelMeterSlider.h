#pragma once
// A vertical slider with a level meter inside it: the mixer's group fader (type 2, smoothing and clip light,
// polled) and the input threshold of the audio-input page (type 1, glow). The meter settings and the
// active-line offset survive rebuilds; a rebuild stops the meter's poll, which its owner starts again.
#include "Common/Views/Controls/Slider/DVLevelMeter.h"
#include "Common/Views/Controls/Slider/DVSlider.h"

class DVLevelMeterSlider : public DVSlider, public DVLevelMeterDelegate
{
public:
    using DVSlider::DVSlider;

    void prepareSlider() override;
    void releaseUI() override;
    void updateColors() override;

    const ui::Ref<DVLevelMeter>& levelMeter() const { return m_levelMeter; }
    void setLevelMeterValue(double value);
    void setLevelMeterGlow(std::int64_t glow);
    std::int64_t levelMeterGlow() const { return m_glow; }
    void setSmoothingEnabled(bool on);
    void setClipIndicatorEnabled(bool on);
    void setActiveLineOffset(std::int64_t offset);
    std::int64_t activeLineOffset() const { return m_activeLineOffset; }
    void setGroupIndex(int group) { m_groupIndex = group; }
    int groupIndex() const { return m_groupIndex; }

    ui::Ref<ui::Image> imageForLine(DVLevelMeter& meter) override;
    ui::Ref<ui::Image> imageForBackground(DVLevelMeter& meter) override;

private:
    ui::Ref<DVLevelMeter> m_levelMeter;
    std::int64_t m_activeLineOffset = 0;
    int m_groupIndex = 0;
    std::int64_t m_glow = 0;
    bool m_smoothing = false;
    bool m_clip = false;
};
