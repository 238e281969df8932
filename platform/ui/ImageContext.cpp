/*
 * Owns a cairo image surface and the GraphicsContext that draws on it, from allocation or reuse
 * until the bitmap is handed out as an Image. Both constructors meet in the four-argument one,
 * which sets m_recycled only when old pixels are reused. Reading with image() may happen
 * repeatedly, whereas takeImage() empties the object.
 */
#include "platform/ui/ImageContext.h"

#include "platform/ui/Screen.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
int pixels(double points, double scale)
{
    // The small subtraction absorbs floating-point error: a product of 201.0000000001 gives 201
    // pixels, not 202.
    const double px = std::ceil(points * scale - 1e-9);
    return std::clamp(std::isfinite(px) ? static_cast<int>(px) : 1, 1, 32768);
}
} // namespace

ImageContext::ImageContext(Size size, bool opaque, double scale) : ImageContext(size, opaque, scale, nullptr)
{}

ImageContext::ImageContext(Size size, bool opaque, double scale, Ref<Image> recycle)
    : m_size(size), m_scale(scale > 0 ? scale : Screen::main().scale), m_opaque(opaque)
{
    const int w = pixels(size.width, m_scale), h = pixels(size.height, m_scale);
    // Only a plain bitmap nobody else can see may be drawn over: anyone still holding it keeps its pixels.
    const bool reusable = recycle && recycle.use_count() == 1 && recycle->scale() == m_scale &&
                          recycle->isOpaque() == opaque && !recycle->isTemplate() &&
                          !recycle->isResizable() && recycle->pixelWidth() == w &&
                          recycle->pixelHeight() == h;
    if (reusable) {
        m_recycled = std::move(recycle);
        // A second reference, so m_surface can be released on its own while m_recycled keeps the
        // image alive.
        m_surface = cairo_surface_reference(m_recycled->surface());
    } else {
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    }
    cairo_t* cr = cairo_create(m_surface);
    if (opaque) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    } else if (m_recycled) {
        // The clearing operator must not outlive the clearing: drawing that reaches Cairo directly (a web
        // page's text, the waveform) would erase instead of paint.
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    m_context = std::make_unique<GraphicsContext>(cr, m_scale);
    // Drops only the local reference; m_context needs its own to keep drawing.
    cairo_destroy(cr);
}

ImageContext::~ImageContext()
{
    m_context.reset();
    if (m_surface) cairo_surface_destroy(m_surface);
}

Ref<Image> ImageContext::image() const
{
    cairo_surface_flush(m_surface);
    const int w = cairo_image_surface_get_width(m_surface), h = cairo_image_surface_get_height(m_surface);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, m_surface, 0, 0);
    // SOURCE replaces the destination pixels, alpha included, rather than blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return std::make_shared<Image>(copy, m_scale, m_opaque);
}

Ref<Image> ImageContext::takeImage()
{
    m_context.reset();
    cairo_surface_flush(m_surface);
    Ref<Image> out;
    if (m_recycled) {
        out = std::move(m_recycled);
        cairo_surface_destroy(m_surface);
    } else {
        // The surface reference passes to the new Image, so it is not destroyed here; nulling
        // m_surface below keeps the destructor from releasing it again.
        out = std::make_shared<Image>(m_surface, m_scale, m_opaque);
    }
    m_surface = nullptr;
    return out;
}

} // namespace ui
