#pragma once
// The sample-record screen's input threshold: a threshold thumb over a horizontal level meter.
#include "Common/Views/Controls/Slider/DVLevelMeter.h"
#include "Common/Views/Controls/Slider/DVSlider.h"

class DVThresholdSlider : public DVSlider
{
public:
    using DVSlider::DVSlider;

    void prepareSlider() override;
    void releaseUI() override;
    void updateColors() override;
    ui::Ref<ui::Image> imageForSlider() override;
    void setLevelMeterValue(double value);
    const ui::Ref<DVLevelMeter>& levelMeter() const { return m_levelMeter; }

private:
    ui::Ref<DVLevelMeter> m_levelMeter;
};
