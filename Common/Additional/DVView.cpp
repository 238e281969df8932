/*
 * Passes view changes on to the platform base class and traces them to the log. The numbers
 * written are the arguments as given, not values read back from the view. Both classes use the
 * same texts for hidden and alpha, so such a line does not tell which class wrote it.
 */
#include "Common/Additional/DVView.h"

#include "platform/foundation/Log.h"

void DVImageView::setFrame(ui::Rect frame)
{
    ui::ImageView::setFrame(frame);
}

void DVImageView::setCenter(ui::Point center)
{
    ui::ImageView::setCenter(center);
}

void DVImageView::setHidden(bool hidden)
{
    ui::ImageView::setHidden(hidden);
    foundation::logMessage("setHidden: %d", hidden ? 1 : 0);
}

void DVImageView::setAlpha(double alpha)
{
    ui::ImageView::setAlpha(alpha);
    foundation::logMessage("setAlpha: %f", alpha);
}

void DVView::setFrame(ui::Rect frame)
{
    ui::View::setFrame(frame);
    foundation::logMessage("setFrame: %g, %g", frame.x(), frame.y());
}

void DVView::setCenter(ui::Point center)
{
    ui::View::setCenter(center);
    foundation::logMessage("setCenter: %g, %g", center.x, center.y);
}

void DVView::setHidden(bool hidden)
{
    ui::View::setHidden(hidden);
    foundation::logMessage("setHidden: %d", hidden ? 1 : 0);
}

void DVView::setAlpha(double alpha)
{
    ui::View::setAlpha(alpha);
    foundation::logMessage("setAlpha: %f", alpha);
}
