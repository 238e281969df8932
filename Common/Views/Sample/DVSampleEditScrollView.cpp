/*
 * Keeps the page still while a slider inside it has its thumb held, by refusing to begin the pan
 * or to take that slider's touch.
 */
#include "Common/Views/Sample/DVSampleEditScrollView.h"

#include "Common/Views/Controls/Slider/DVSlider.h"

namespace {

bool holdsThumb(const ui::View& view)
{
    if (const auto* slider = dynamic_cast<const DVSlider*>(&view); slider && slider->isTouchingThumb())
        return true;
    // Searches nested views too, since sliders may sit deeper than the direct subviews.
    for (const auto& sub : view.subviews())
        if (holdsThumb(*sub)) return true;
    return false;
}

} // namespace

DVSampleEditScrollView::DVSampleEditScrollView(ui::Rect frame) : ui::ScrollView(frame)
{
    panGestureRecognizer().delegate = this;
}

bool DVSampleEditScrollView::touchesShouldCancelInContentView(ui::View& view) const
{
    const auto* slider = dynamic_cast<const DVSlider*>(&view);
    return !(slider && slider->isTouchingThumb());
}

bool DVSampleEditScrollView::shouldBegin(ui::GestureRecognizer&)
{
    return !holdsThumb(*this);
}
