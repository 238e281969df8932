/*
 * Draws a count over a badge image and sizes the view to that image. The constructor runs setup
 * once, which makes the image view and the label and then passes the initial state through the two
 * public setters. From then on setNumberOfItems owns the text, its placing and the view's
 * visibility, while setSmallNotificationType owns the image and whether the label shows.
 */
#include "Common/Views/Controls/DVNotificonView.h"

#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Image.h"

#include <string>

namespace {

const char* imageName(bool small)
{
    return small ? "master_notif.png" : "notif.png";
}

} // namespace

DVNotificonView::DVNotificonView(ui::Rect frame) : ui::View(frame)
{
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    setup();
}

void DVNotificonView::setup()
{
    if (!m_background) {
        m_background = ui::make<ui::ImageView>(ui::Image::named(imageName(false)));
        // The view takes the image's size here, before the label is made, so the label's first
        // frame covers the whole badge.
        if (const auto& image = m_background->image()) setFrame({frame().origin, image->size()});
        addSubview(m_background);
    }
    if (!m_countLabel) {
        m_countLabel = ui::make<ui::Label>(ui::Rect({0, 0}, frame().size));
        m_countLabel->setBackgroundColor(ui::Color::clear());
        m_countLabel->setOpaque(false);
        m_countLabel->setFont(ui::Font::named("HelveticaNeue-Medium", 14));
        m_countLabel->setTextColor(ui::Color::fromWhite(228.0 / 255.0));
        m_countLabel->setTextAlignment(ui::TextAlignment::Center);
        addSubview(m_countLabel);
    }
    setNumberOfItems(m_count);
    setSmallNotificationType(m_small);
    setUserInteractionEnabled(false);
}

void DVNotificonView::applyBackground()
{
    const auto image = ui::Image::named(imageName(m_small));
    m_background->setImage(image);
    // Without an image the view and its background keep their earlier frames.
    if (image) {
        setFrame({frame().origin, image->size()});
        m_background->setFrame({{0, 0}, image->size()});
    }
}

void DVNotificonView::setSmallNotificationType(bool small)
{
    m_small = small;
    applyBackground();
    m_countLabel->setHidden(small);
}

void DVNotificonView::setNumberOfItems(std::int32_t count)
{
    m_count = count;
    // Two digits need tighter letters to fit the badge; "11" is the narrowest pair and keeps its place.
    double kern = 0, x = 0;
    // For example, 15 gets kern -1 and moves one point left, 11 gets kern -1.2 at x 0, and 9 or 20
    // keep the plain spacing.
    if (count == 11) {
        kern = -1.2;
    } else if (count == 10 || (count >= 12 && count <= 19)) {
        kern = -1.0;
        x = -1;
    }
    const double scale = ui::DeviceProfile::current().scale;
    // At scale 2 the label sits at y 0; at scale 1 or 3 it sits one point higher.
    const double y = scale >= 1.5 && scale < 2.5 ? 0 : -1;
    m_countLabel->setFrame({x, y, bounds().width(), bounds().height()});
    m_countLabel->setText(std::to_string(count), kern);
    setHidden(count < 1);
}
