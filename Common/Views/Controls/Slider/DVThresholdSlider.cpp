/*
 * Puts a level meter between the track and the thumb of the base slider. The meter shares the
 * lifetime of the built views: releaseUI, which buildSlider calls, stops and drops it, and
 * prepareSlider makes a new one.
 */
#include "Common/Views/Controls/Slider/DVThresholdSlider.h"

#include "Common/Views/Artwork/DVDrawing.h"

using namespace ui;

Ref<Image> DVThresholdSlider::imageForSlider()
{
    return DVDrawing::imageOfThresholdSlider();
}

void DVThresholdSlider::prepareSlider()
{
    // Tested before buildSlider, which records the new frame and would make the test fail
    // afterwards.
    if (!shouldRelayout()) return;
    buildSlider();
    m_levelMeter = make<DVLevelMeter>();
    m_levelMeter->setIsVertical(m_isVertical);
    // Spans the thumb centre's path: a 30-point thumb in a width of 300 gives 15 to 285.
    m_levelMeter->setFrame({static_cast<double>(m_sliderLength / 2), 0,
                            bounds().width() - static_cast<double>(m_sliderLength), bounds().height()});
    addSubview(m_levelMeter);
    if (m_sliderImageView) bringSubviewToFront(*m_sliderImageView);
}

void DVThresholdSlider::releaseUI()
{
    if (m_levelMeter) {
        m_levelMeter->stop();
        m_levelMeter->removeFromSuperview();
        m_levelMeter.reset();
    }
    DVSlider::releaseUI();
}

void DVThresholdSlider::updateColors()
{
    DVSlider::updateColors();
    if (m_levelMeter) m_levelMeter->updateColors();
}

void DVThresholdSlider::setLevelMeterValue(double value)
{
    if (m_levelMeter) m_levelMeter->setValue(value);
}
