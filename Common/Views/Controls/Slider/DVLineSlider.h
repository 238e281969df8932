#pragma once
// A horizontal slider with a line from a zero mark to the thumb's centre, on whichever side the thumb is
// (pitch and pan use the middle as zero).
#include "Common/Views/Controls/Slider/DVSlider.h"

class DVLineSlider : public DVSlider
{
public:
    using DVSlider::DVSlider;

    void prepareSlider() override;
    void moveSlider(float position, bool animated) override;
    using DVSlider::moveSlider;
    // The zero mark at `base` × the width. Call it after prepareSlider.
    void setZeroBase(float base);
    void setEnabled(bool enabled) override;
    void updateColors() override;

    const ui::Ref<ui::ImageView>& lineImage() const { return m_lineImage; }

protected:
    void resolveTypeAndOrientation() override;

private:
    ui::Ref<ui::Image> enabledLineImage() const;

    ui::Ref<ui::ImageView> m_lineImage;
    float m_lineHeight = 0;
    float m_zeroBaseOffset = 0;
};
