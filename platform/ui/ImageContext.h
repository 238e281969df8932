#pragma once
// An offscreen bitmap to draw into: begin (size in points, opaque or not, scale) -> draw through
// context() -> image(). Artwork caches, forced decoding and headless renders use it. Main thread only.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

#include <memory>

namespace ui {

class ImageContext
{
public:
    // Scale 0 or less means the main screen's scale. The pixel size is the point size times the scale,
    // rounded up; an empty size gives a 1 x 1 pixel bitmap. An opaque context starts black, others clear.
    ImageContext(Size size, bool opaque, double scale = 0);
    // The same, drawing into the pixels of `recycle` (cleared first) when nothing else holds that image
    // and its pixel size, scale and opacity match: a view's redrawn backing reuses its old bitmap instead
    // of allocating and clearing a fresh one. Otherwise a new bitmap, as above.
    ImageContext(Size size, bool opaque, double scale, Ref<Image> recycle);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    GraphicsContext& context() { return *m_context; }
    Size size() const { return m_size; }
    double scale() const { return m_scale; }

    // A copy of what is drawn so far, at the context's scale; later drawing does not change it. Content of
    // transparency layers and image-mask clips still open is not in it yet.
    Ref<Image> image() const;
    // Ends the drawing and hands over its bitmap without a copy (the recycled image when there was one).
    // Open transparency layers and image-mask clips close first. The context is not used afterwards.
    Ref<Image> takeImage();
    // The pixels drawn so far, without a copy (the window host uploads from it).
    cairo_surface_t* surface() const { return m_surface; }

private:
    Size m_size;
    double m_scale;
    bool m_opaque;
    cairo_surface_t* m_surface;
    Ref<Image> m_recycled;
    std::unique_ptr<GraphicsContext> m_context;
};

} // namespace ui
