/*
 * Draws a horizontal slider whose line runs from a zero mark to the thumb, in either direction.
 * setZeroBase stores the mark as a thumb position, and moveSlider stretches the line between the
 * two before the base class moves the thumb. The enabled line is either the tintable or the
 * default drawing, and updateColors fetches it again by way of setEnabled.
 */
#include "Common/Views/Controls/Slider/DVLineSlider.h"

#include "Common/Additional/UIImage+DVAdditional.h"
#include "Common/Views/Artwork/DVDrawing.h"
#include "platform/ui/Animation.h"

#include <cmath>

using namespace ui;

namespace {

// A line whose width is negative (thumb left of the zero mark) runs leftwards from its origin.
Rect normalised(Rect r)
{
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    return r;
}

} // namespace

// The line's look is fixed: a horizontal type 3 slider, whatever the owner answers.
void DVLineSlider::resolveTypeAndOrientation()
{
    m_type = 3;
    m_isVertical = false;
}

Ref<Image> DVLineSlider::enabledLineImage() const
{
    return UIImageDVAdditional::stretchableImageFromImage(
        m_isTintable ? DVDrawing::imageOfHorizontalSliderLine()
                     : DVDrawing::imageOfHorizontalSliderLineDefault());
}

void DVLineSlider::prepareSlider()
{
    if (!shouldRelayout()) return;
    // A rebuild would otherwise leave the previous line in the view.
    if (m_lineImage) m_lineImage->removeFromSuperview();
    auto image = enabledLineImage();
    m_lineImage = make<ImageView>(image);
    m_lineImage->setUserInteractionEnabled(false);
    m_lineHeight = image ? static_cast<float>(image->size().height) : 0;
    addSubview(m_lineImage);
    // Runs after the line is added, so that whatever it adds lies above the line.
    buildSlider();
}

void DVLineSlider::moveSlider(float position, bool animated)
{
    if (m_lineImage) {
        const double half = static_cast<double>(m_sliderLength / 2);
        // Positions are the thumb's left edge, so half its length is added to reach its centre.
        // With a thumb of 30, a mark at 85 and a position of 40, the line starts at 100 with width
        // -45, which normalised turns into 55 and 45.
        const Rect line = normalised({half + m_zeroBaseOffset, (bounds().height() - m_lineHeight) / 2,
                                      static_cast<double>(position - m_zeroBaseOffset), m_lineHeight});
        auto view = m_lineImage;
        if (animated) {
            AnimationOptions options;
            options.duration = 0.1;
            options.curve = Curve::Linear;
            ui::animate(options, [view, line] { view->setFrame(line); });
        } else {
            view->setFrame(line);
        }
    }
    DVSlider::moveSlider(position, animated);
}

void DVLineSlider::setZeroBase(float base)
{
    // The mark is stored in points, not as a fraction, so it must be set again when the width
    // changes. Base 0.5 on a width of 200 with a thumb of 30 gives 85, which puts the thumb's
    // centre at 100.
    m_zeroBaseOffset = base * static_cast<float>(bounds().width()) - static_cast<float>(m_sliderLength / 2);
    refresh();
}

void DVLineSlider::setEnabled(bool enabled)
{
    if (m_lineImage)
        m_lineImage->setImage(
            enabled ? enabledLineImage()
                    : UIImageDVAdditional::stretchableImageNamed("HorizontalSliderLineDisable"));
    DVSlider::setEnabled(enabled);
}

void DVLineSlider::updateColors()
{
    setEnabled(m_enabled);
    DVSlider::updateColors();
}
