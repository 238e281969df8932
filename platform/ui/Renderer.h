#pragma once
// Composites a view tree into the window's surface: for every dirty rectangle, the views that meet it are
// painted back to front (background colour, layer shadow, the cached content of `draw`, subviews, border),
// with alpha, transforms, clipping and z-position honoured. A view's `draw` output is kept in a backing
// store at the window's scale until the view is invalidated or changes size, so an unchanged view costs one
// image blit. Main thread only.
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageContext.h"

#include <memory>
#include <vector>

namespace ui {

class View;

class Renderer
{
public:
    Renderer(Size size, double scale);

    double scale() const { return m_scale; }
    Size size() const { return m_size; }
    void resize(Size size);

    // Repaints the rectangles (window points) of the tree under `root`.
    void render(View& root, const std::vector<Rect>& dirty);
    Ref<Image> image() const { return m_target->image(); }
    cairo_surface_t* surface() const { return m_target->surface(); }

    // Draws `view` and its subtree into `ctx`, whose user space is the view's bounds coordinates. `clip` is
    // the area to paint in those coordinates.
    void drawTree(GraphicsContext& ctx, View& view, const Rect& clip);

    // Counters for tests and benchmarks: views whose `draw` ran, and views composited, since the last reset.
    int drawCount() const { return m_drawCount; }
    int compositeCount() const { return m_compositeCount; }
    void resetCounters() { m_drawCount = m_compositeCount = 0; }

private:
    void drawView(GraphicsContext& ctx, View& view, const Rect& clip);
    // The view's transform to its superview, its translation rounded to device pixels while it is in flight.
    static AffineTransform inFlightOnPixels(const GraphicsContext& ctx, const View& view);
    // Whether the root's own background replaces every pixel of the rectangle (no clear needed first).
    bool paintsOver(const View& root, const Rect& r) const;
    void drawBody(GraphicsContext& ctx, View& view, const Rect& clip);
    void updateBacking(View& view);

    Size m_size;
    double m_scale;
    std::unique_ptr<ImageContext> m_target;
    int m_drawCount = 0;
    int m_compositeCount = 0;
};

} // namespace ui
