/*
 * Draws a horizontal slider as two stacked line images under the base slider's thumb: a
 * full-length track and an active line that starts empty. prepareSlider builds the views, then
 * runs setEnabled and refresh so that the new views take on the current state. Disabling moves the
 * value to 1 as well as changing the images.
 */
#include "Common/Views/Controls/Slider/DVFXSlider.h"

#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/Views/Artwork/DVDrawing.h"

#include <cmath>

using namespace ui;

void DVFXSlider::resolveTypeAndOrientation()
{
    m_type = 3;
    m_isVertical = false;
}

Ref<Image> DVFXSlider::imageForSlider()
{
    return DVDrawing::imageOfHorizontalPadSliderDefault();
}

void DVFXSlider::prepareSlider()
{
    if (!shouldRelayout()) return;
    buildSlider();
    m_activeSliderImage = DVDrawing::imageOfHorizontalPadSliderDefault();
    const double w = bounds().width();
    const double h = bounds().height();
    const double half = static_cast<double>(m_sliderLength / 2);
    // The track runs between the thumb's centre positions at either end. With a width of 200 and a
    // thumb length of 30 it starts at 15 and is 170 wide.
    m_lineImageView =
        make<ImageView>(Rect{half, std::trunc((h - 4) / 2), w - static_cast<double>(m_sliderLength), 4});
    m_lineImageView->setImage(UIImageDVAdditional::stretchableImageNamed("FXSliderLine"));
    m_lineImageView->setUserInteractionEnabled(false);
    addSubview(m_lineImageView);
    m_activeLineImageView = make<ImageView>(Rect{half, std::trunc((h - 6) / 2), 0, 6});
    m_activeLineImageView->setImage(
        UIImageDVAdditional::stretchableImageFromImage(DVDrawing::imageOfHorizontalSliderLineDefault()));
    m_activeLineImageView->setUserInteractionEnabled(false);
    addSubview(m_activeLineImageView);
    // Both lines were added after buildSlider, so without this they would cover the thumb.
    if (m_sliderImageView) bringSubviewToFront(*m_sliderImageView);
    setEnabled(m_enabled);
    refresh();
}

void DVFXSlider::setEnabled(bool enabled)
{
    DVSlider::setEnabled(enabled);
    if (enabled) {
        setUserInteractionEnabled(true);
        if (m_sliderImageView) m_sliderImageView->setImage(m_sliderImage);
        if (m_activeLineImageView)
            m_activeLineImageView->setImage(UIImageDVAdditional::stretchableImageFromImage(
                DVDrawing::imageOfHorizontalSliderLineDefault()));
    } else {
        // Value 1 makes the inactive line full. The earlier value is not stored here, and the
        // enabling branch sets none.
        setValue(1);
        setUserInteractionEnabled(false);
        if (m_sliderImageView) m_sliderImageView->setImage(Image::named("HorizontalPadSliderDisabled"));
        if (m_activeLineImageView)
            m_activeLineImageView->setImage(
                UIImageDVAdditional::stretchableImageNamed("FXSliderInactiveLine"));
    }
}

void DVFXSlider::releaseUI()
{
    m_activeSliderImage.reset();
    DVSlider::releaseUI();
}
