#pragma once
// The effect panel's mix slider: a white thumb over a thin line, filled up to the thumb. Disabled, it shows
// a full inactive line and the disabled thumb and takes no touches.
#include "Common/Views/Controls/Slider/DVSlider.h"

class DVFXSlider : public DVSlider
{
public:
    using DVSlider::DVSlider;

    void prepareSlider() override;
    void setEnabled(bool enabled) override;
    void releaseUI() override;
    bool needsScale() const override { return false; }
    ui::Ref<ui::Image> imageForSlider() override;

protected:
    void resolveTypeAndOrientation() override;
};
