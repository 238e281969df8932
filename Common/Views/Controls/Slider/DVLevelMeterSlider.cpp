/*
 * Places a level meter behind the thumb of a slider and acts as that meter's delegate, choosing
 * its images by slider type and group. The glow, smoothing and clip settings are kept here as well
 * as passed on, so they can be set before the meter exists; prepareSlider hands them to each new
 * meter. The meter must get its delegate and orientation before it is placed, since its images
 * decide its width.
 */
#include "Common/Views/Controls/Slider/DVLevelMeterSlider.h"

#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/Views/Artwork/DVDrawing.h"

#include <cmath>

using namespace ui;

void DVLevelMeterSlider::prepareSlider()
{
    if (!shouldRelayout()) return;
    buildSlider();
    const double w = bounds().width();
    const double h = bounds().height();
    const double trackHeight = m_scaleImageView ? m_scaleImageView->frame().height() : h;
    const double f = std::round((h - trackHeight) / 2);
    m_levelMeter = make<DVLevelMeter>(Rect{0, f, 0, trackHeight});
    m_levelMeter->setPeakIndicatorY(faderMetrics().peakIndicatorY);
    m_levelMeter->setDelegate(this);
    m_levelMeter->setIsVertical(m_isVertical);
    m_levelMeter->setGlow(m_glow);
    m_levelMeter->setIsSmoothingEnabled(m_smoothing);
    m_levelMeter->setIsClipIndicatorEnabled(m_clip);
    addSubview(m_levelMeter);
    // The meter was created with width 0 and has since taken the width of its bar image, which is
    // what gets centred below.
    const double mw = m_levelMeter->frame().width();
    const auto o = static_cast<double>(m_activeLineOffset);
    switch (m_type) {
    case 1:
        // The offset is cut from both ends: a height of 300 and an offset of 10 leave a meter 280
        // high.
        m_levelMeter->setFrame({std::round((w - mw) / 2), f + o, mw, h - 2 * o});
        break;
    case 2:
        m_levelMeter->setFrame({0, f, mw, m_levelMeter->frame().height()});
        break;
    default:
        m_levelMeter->setFrame({std::floor((w - mw) / 2), 15, mw, 316});
        break;
    }
    // The meter was added after buildSlider and would otherwise lie over the thumb.
    if (m_sliderImageView) bringSubviewToFront(*m_sliderImageView);
}

void DVLevelMeterSlider::releaseUI()
{
    if (m_levelMeter) {
        // Ends the poll first, so that a meter still referenced elsewhere does not go on running.
        m_levelMeter->stop();
        m_levelMeter->removeFromSuperview();
        m_levelMeter.reset();
    }
    DVSlider::releaseUI();
}

void DVLevelMeterSlider::updateColors()
{
    if (m_levelMeter) m_levelMeter->updateColors();
}

void DVLevelMeterSlider::setLevelMeterValue(double value)
{
    if (m_levelMeter) m_levelMeter->setValue(value);
}

void DVLevelMeterSlider::setLevelMeterGlow(std::int64_t glow)
{
    m_glow = glow;
    if (m_levelMeter) m_levelMeter->setGlow(glow);
}

void DVLevelMeterSlider::setSmoothingEnabled(bool on)
{
    m_smoothing = on;
    if (m_levelMeter) m_levelMeter->setIsSmoothingEnabled(on);
}

void DVLevelMeterSlider::setClipIndicatorEnabled(bool on)
{
    m_clip = on;
    if (m_levelMeter) m_levelMeter->setIsClipIndicatorEnabled(on);
}

void DVLevelMeterSlider::setActiveLineOffset(std::int64_t offset)
{
    // The frame is shortened relative to its current height, so repeating the same offset would
    // shorten it twice: 300 to 280, then to 260 for an offset of 10.
    if (offset == m_activeLineOffset) return;
    if ((offset > 0 || m_activeLineOffset == 0) && m_isVertical && m_levelMeter) {
        const Rect f = m_levelMeter->frame();
        const auto o = static_cast<double>(offset);
        m_levelMeter->setFrame({f.x(), o, f.width(), f.height() - 2 * o});
    }
    m_activeLineOffset = offset;
}

// The group index is read when the meter asks for its image. Setting a new index redraws nothing
// by itself; updateColors makes the meter ask again.
Ref<Image> DVLevelMeterSlider::imageForLine(DVLevelMeter&)
{
    Ref<Image> image;
    if (m_type == 2)
        image = faderMetrics().phoneLevelLine ? DVDrawing::imageOfFaderLevelLineIphoneWithIndex(m_groupIndex)
                                              : DVDrawing::imageOfFaderLevelLineIpadWithIndex(m_groupIndex);
    else if (m_type == 1)
        image = DVDrawing::imageOfStreamingThreshLed();
    else
        image = DVDrawing::imageOfMicrophoneLevelVertical();
    return UIImageDVAdditional::stretchableImageFromImage(image);
}

Ref<Image> DVLevelMeterSlider::imageForBackground(DVLevelMeter&)
{
    return m_type == 2 ? UIImageDVAdditional::stretchableImageNamed("FaderLevelBkg") : nullptr;
}
