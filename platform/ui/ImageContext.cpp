#include "platform/ui/ImageContext.h"

#include "platform/ui/Screen.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
int pixels(double points, double scale)
{
    const double px = std::ceil(points * scale - 1e-9);
    return std::clamp(std::isfinite(px) ? static_cast<int>(px) : 1, 1, 32768);
}
} // namespace

ImageContext::ImageContext(Size size, bool opaque, double scale)
    : m_size(size), m_scale(scale > 0 ? scale : Screen::main().scale), m_opaque(opaque)
{
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels(size.width, m_scale),
                                           pixels(size.height, m_scale));
    cairo_t* cr = cairo_create(m_surface);
    if (opaque) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    m_context = std::make_unique<GraphicsContext>(cr, m_scale);
    cairo_destroy(cr);
}

ImageContext::~ImageContext()
{
    m_context.reset();
    cairo_surface_destroy(m_surface);
}

Ref<Image> ImageContext::image() const
{
    cairo_surface_flush(m_surface);
    const int w = cairo_image_surface_get_width(m_surface), h = cairo_image_surface_get_height(m_surface);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, m_surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return std::make_shared<Image>(copy, m_scale, m_opaque);
}

} // namespace ui
