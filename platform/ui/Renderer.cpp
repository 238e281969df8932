#include "platform/ui/Renderer.h"

#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

namespace ui {

Renderer::Renderer(Size size, double scale) : m_size(size), m_scale(scale) {}

void Renderer::resize(Size size)
{
    if (size == m_size) return;
    m_size = size;
    m_target.reset();
}

void Renderer::render(View& root, const std::vector<Rect>& dirty)
{
    if (!m_target) m_target = std::make_unique<ImageContext>(m_size, true, m_scale);
    GraphicsContext& ctx = m_target->context();
    for (const Rect& r : dirty) {
        ctx.save();
        ctx.clipToRect(r);
        if (!paintsOver(root, r)) ctx.clearRect(r);
        drawView(ctx, root, r);
        ctx.restore();
    }
}

bool Renderer::paintsOver(const View& root, const Rect& r) const
{
    // An opaque, untransformed, unmasked background over whole device pixels replaces every pixel of the
    // rectangle, so clearing it first would only cost a pass over the buffer.
    const auto aligned = [&](double v) { return std::abs(v * m_scale - std::round(v * m_scale)) < 1e-9; };
    if (!aligned(r.minX()) || !aligned(r.minY()) || !aligned(r.maxX()) || !aligned(r.maxY())) return false;
    const LayerStyle layer = root.presentationLayer();
    const auto& bg = root.backgroundColor();
    return !root.isHidden() && root.presentationAlpha() >= 1 && layer.opacity >= 1 && bg && bg->alpha >= 1 &&
           layer.cornerRadius <= 0 && !layer.mask && root.presentationTransformToSuperview().isIdentity() &&
           root.presentationBounds().contains(r);
}

void Renderer::drawTree(GraphicsContext& ctx, View& view, const Rect& clip)
{
    drawBody(ctx, view, clip);
}

void Renderer::updateBacking(View& view)
{
    if (view.m_drawsNothing) return;
    const Rect b = view.bounds();
    const bool sizeMatches =
        view.m_backing && view.m_backing->scale() == m_scale && view.m_backing->size() == b.size;
    if (view.m_contentValid && sizeMatches) return;
    view.m_contentValid = true;
    if (b.isEmpty()) {
        view.m_backing.reset();
        return;
    }
    // The old bitmap is redrawn in place when nothing else holds it.
    ImageContext ic(b.size, false, m_scale, std::move(view.m_backing));
    GraphicsContext& ctx = ic.context();
    ctx.translate(-b.x(), -b.y());
    ++m_drawCount;
    view.draw(ctx, b);
    if (!view.m_drawsNothing) view.m_backing = ic.takeImage();
}

AffineTransform Renderer::inFlightOnPixels(const GraphicsContext& ctx, const View& view)
{
    AffineTransform toParent = view.presentationTransformToSuperview();
    if (!view.presentation().center && !view.presentation().bounds) return toParent;
    // A view moving under an animation lands on whole device pixels: its subtree then shows the very
    // pixels it shows at rest, shifted, and the bitmaps are copied rather than resampled (a slide across
    // the screen would otherwise filter every image of every page on every frame).
    const AffineTransform base = ctx.ctm();
    const AffineTransform device = toParent.concat(base);
    const double k = ctx.deviceScale();
    if (base.b != 0 || base.c != 0 || base.a == 0 || base.d == 0 || device.b != 0 || device.c != 0)
        return toParent;
    toParent.tx += (std::round(device.tx * k) - device.tx * k) / (k * base.a);
    toParent.ty += (std::round(device.ty * k) - device.ty * k) / (k * base.d);
    return toParent;
}

void Renderer::drawView(GraphicsContext& ctx, View& view, const Rect& clip)
{
    const LayerStyle layer = view.presentationLayer();
    if (view.isHidden() || view.presentationAlpha() <= 0 || layer.opacity <= 0) return;
    const AffineTransform toParent = inFlightOnPixels(ctx, view);
    const Rect localClip = toParent.inverted().apply(clip);
    const bool shadow = layer.shadowOpacity > 0 && layer.shadowColor.has_value();
    const bool staysInside =
        (view.clipsToBounds() || layer.masksToBounds || view.subviews().empty()) && !shadow;
    // A view that keeps its drawing inside its bounds and lies outside the clip is skipped.
    if (staysInside && !localClip.intersects(view.presentationBounds())) return;
    ++m_compositeCount;
    ctx.save();
    ctx.concat(toParent);
    const double alpha = view.presentationAlpha() * layer.opacity;
    const Color shadowColor =
        shadow ? layer.shadowColor->withAlpha(layer.shadowColor->alpha * layer.shadowOpacity)
               : Color::clear();
    if (shadow && layer.shadowPath) {
        ctx.save();
        ctx.setAlpha(alpha);
        ctx.setShadow(layer.shadowOffset, layer.shadowRadius, shadowColor);
        ctx.translate(layer.shadowOffset.width, layer.shadowOffset.height);
        ctx.setFillColor(shadowColor);
        ctx.fill(*layer.shadowPath);
        ctx.restore();
    }
    const bool group = alpha < 1 || (shadow && !layer.shadowPath);
    if (group) {
        // The transparency layer covers the clip; for drawing that stays inside the bounds, only those.
        if (staysInside) ctx.clipToRect(view.presentationBounds());
        ctx.setAlpha(alpha);
        if (shadow && !layer.shadowPath) ctx.setShadow(layer.shadowOffset, layer.shadowRadius, shadowColor);
        ctx.beginTransparencyLayer();
    }
    drawBody(ctx, view, localClip);
    if (group) ctx.endTransparencyLayer();
    ctx.restore();
}

void Renderer::drawBody(GraphicsContext& ctx, View& view, const Rect& clip)
{
    const LayerStyle layer = view.presentationLayer();
    const Rect b = view.presentationBounds();
    const Path shape = layer.cornerRadius > 0 ? Path::roundedRect(b, layer.cornerRadius, layer.maskedCorners)
                                              : Path::rect(b);
    ctx.save();
    if (view.clipsToBounds() || layer.masksToBounds) ctx.clip(shape);
    if (layer.mask) ctx.clip(*layer.mask);
    if (const auto& bg = view.backgroundColor(); bg && bg->alpha > 0) {
        ctx.setFillColor(*bg);
        ctx.fill(shape);
    }
    if (view.cachesContent()) {
        updateBacking(view);
        if (view.m_backing) ctx.drawImage(*view.m_backing, b);
    } else {
        ctx.save();
        ++m_drawCount;
        view.draw(ctx, clip);
        ctx.restore();
    }
    // Siblings draw in z-position order, then in tree order.
    const auto& subs = view.subviews();
    bool zOrdered =
        std::all_of(subs.begin(), subs.end(), [](const Ref<View>& s) { return s->layer().zPosition == 0; });
    if (zOrdered) {
        for (const auto& sub : subs) drawView(ctx, *sub, clip);
    } else {
        std::vector<View*> order;
        for (const auto& sub : subs) order.push_back(sub.get());
        std::stable_sort(order.begin(), order.end(), [](const View* a, const View* c) {
            return a->layer().zPosition < c->layer().zPosition;
        });
        for (View* sub : order) drawView(ctx, *sub, clip);
    }
    ctx.restore();
    if (layer.borderWidth > 0 && layer.borderColor.alpha > 0) {
        const double w = layer.borderWidth;
        const Rect inner = b.insetBy(w / 2, w / 2);
        ctx.setStrokeColor(layer.borderColor);
        ctx.setLineWidth(w);
        ctx.stroke(
            layer.cornerRadius > 0
                ? Path::roundedRect(inner, std::max(0.0, layer.cornerRadius - w / 2), layer.maskedCorners)
                : Path::rect(inner));
    }
}

} // namespace ui
