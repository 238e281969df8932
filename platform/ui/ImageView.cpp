/*
 * Places and draws one of two images in a view. The setters store state and request a redraw when
 * the visible result may change; draw then picks the image, works out its rectangle and applies
 * the tint to templates.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

namespace ui {

Rect contentRect(ContentMode mode, Size image, const Rect& b)
{
    if (image.width <= 0 || image.height <= 0) return b;
    switch (mode) {
    case ContentMode::ScaleToFill:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        const double sx = b.width() / image.width, sy = b.height() / image.height;
        // A 200 x 100 image in 100 x 100 bounds at the origin has ratios 0.5 and 1: fit takes 0.5
        // for 100 x 50 at y 25, fill takes 1 for 200 x 100 at x -50.
        const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        const Size sz{image.width * s, image.height * s};
        return {b.midX() - sz.width / 2, b.midY() - sz.height / 2, sz.width, sz.height};
    }
    case ContentMode::Center:
        return {b.midX() - image.width / 2, b.midY() - image.height / 2, image.width, image.height};
    }
    return b;
}

ImageView::ImageView(Rect frame) : View(frame)
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(Ref<Image> image) : ImageView(Rect{{0, 0}, image ? image->size() : Size{}})
{
    // Moved only here, after the delegated constructor has used the image's size for the frame.
    m_image = std::move(image);
}

void ImageView::setImage(Ref<Image> image)
{
    if (image == m_image) return;
    m_image = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(Ref<Image> image)
{
    m_highlightedImage = std::move(image);
    if (m_highlighted) setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    // Without a highlighted image draw falls back to m_image, so the flag changes nothing visible.
    if (m_highlightedImage) setNeedsDisplay();
}

void ImageView::setTintColor(std::optional<Color> tint)
{
    m_tint = tint;
    setNeedsDisplay();
}

Size ImageView::sizeThatFits(Size) const
{
    return m_image ? m_image->size() : Size{};
}

void ImageView::draw(GraphicsContext& ctx, const Rect&)
{
    const Ref<Image>& img = m_highlighted && m_highlightedImage ? m_highlightedImage : m_image;
    if (!img) return;
    // Resizable images fill the bounds whatever the content mode.
    const Rect r = img->isResizable() ? bounds() : contentRect(contentMode(), img->size(), bounds());
    if (img->isTemplate() && m_tint)
        ctx.drawImage(*img->withTemplateTint(*m_tint), r);
    else
        ctx.drawImage(*img, r);
}

} // namespace ui
