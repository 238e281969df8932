/*
 * Draws paths, gradients, images and text on a Cairo context in points. Drawing calls other than
 * clearRect() and innerShadow() go through paint(), which applies the state's alpha, blend mode
 * and shadow to whatever the callback draws. save() and restore() keep m_state in step with
 * Cairo's own stack. Mask clips and transparency layers are open Cairo groups whose content
 * reaches the target only when they close, and since groups and saves share one stack, they must
 * close in the reverse of the order they were opened.
 */
#include "platform/ui/GraphicsContext.h"

#include "platform/ui/BoxBlur.h"
#include "platform/ui/ImageDecoders.h"
#include "platform/ui/ImageDrawing.h"
#include "platform/ui/TextEngine.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui {

namespace {

cairo_operator_t operatorFor(BlendMode m)
{
    switch (m) {
    case BlendMode::Multiply:
        return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::SourceOut:
        return CAIRO_OPERATOR_OUT;
    case BlendMode::Clear:
        return CAIRO_OPERATOR_CLEAR;
    default:
        return CAIRO_OPERATOR_OVER;
    }
}

void appendPath(cairo_t* cr, const Path& path)
{
    // Starts afresh so that leftover segments don't join this path. The fill rule set at the end
    // also governs cairo_clip().
    cairo_new_path(cr);
    for (const Path::Element& e : path.elements()) {
        switch (e.op) {
        case Path::Op::Move:
            cairo_move_to(cr, e.p[0].x, e.p[0].y);
            break;
        case Path::Op::Line:
            cairo_line_to(cr, e.p[0].x, e.p[0].y);
            break;
        case Path::Op::Curve:
            cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
            break;
        case Path::Op::Close:
            cairo_close_path(cr);
            break;
        }
    }
    cairo_set_fill_rule(cr, path.fillRule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                               : CAIRO_FILL_RULE_WINDING);
}

void setSource(cairo_t* cr, const Color& c)
{
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

// The gradient's stops on a Cairo pattern.
void addStops(cairo_pattern_t* p, const Gradient& g)
{
    for (std::size_t i = 0; i < g.colors().size(); ++i) {
        const Color& c = g.colors()[i];
        cairo_pattern_add_color_stop_rgba(p, g.locations()[i], c.red, c.green, c.blue, c.alpha);
    }
    // Beyond the end stops nothing is painted; a caller wanting the end colours to continue must
    // set the pad mode after this call.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
}

} // namespace

Gradient::Gradient(std::vector<Color> colors, std::vector<double> locations)
    : m_colors(std::move(colors)), m_locations(std::move(locations))
{
    // A location list that doesn't match is replaced by even spacing: three colours get 0, 0.5 and
    // 1, a single one gets 0.
    if (m_locations.size() != m_colors.size()) {
        m_locations.clear();
        const std::size_t n = m_colors.size();
        for (std::size_t i = 0; i < n; ++i)
            m_locations.push_back(n > 1 ? static_cast<double>(i) / (n - 1) : 0.0);
    }
}

// Holds its own reference, so the caller may release the target's. The scale is added to any
// transform the target already has and is kept for work done in device pixels.
GraphicsContext::GraphicsContext(cairo_t* target, double scale)
    : m_cr(cairo_reference(target)), m_scale(scale)
{
    cairo_scale(m_cr, scale, scale);
}

GraphicsContext::~GraphicsContext()
{
    while (!m_layers.empty()) endTransparencyLayer();
    while (!m_saved.empty()) restore();
    endMasks(m_state);
    cairo_destroy(m_cr);
}

void GraphicsContext::save()
{
    cairo_save(m_cr);
    m_saved.push_back(m_state);
    // The saved copy keeps the outer masks; the inner level starts with none, so restore() closes
    // and frees only its own.
    m_state.masks.clear();
}

void GraphicsContext::restore()
{
    if (m_saved.empty()) return;
    // The mask groups were pushed after cairo_save(), so they must be popped before
    // cairo_restore().
    endMasks(m_state);
    cairo_restore(m_cr);
    m_state = std::move(m_saved.back());
    m_saved.pop_back();
}

// Closes the level's masks, newest first, painting each group through its mask. The entry owns the
// mask surface, which is released here.
void GraphicsContext::endMasks(State& state)
{
    while (!state.masks.empty()) {
        MaskClip clip = state.masks.back();
        state.masks.pop_back();
        cairo_pattern_t* content = cairo_pop_group(m_cr);
        // Setting the source before the transform ties the content to the original coordinates;
        // the scaling below affects only the mask. A mask 100 pixels wide over a 50-point
        // rectangle is scaled by 0.5.
        cairo_set_source(m_cr, content);
        cairo_save(m_cr);
        const double w = cairo_image_surface_get_width(clip.mask),
                     h = cairo_image_surface_get_height(clip.mask);
        cairo_translate(m_cr, clip.rect.x(), clip.rect.y());
        cairo_scale(m_cr, clip.rect.width() / w, clip.rect.height() / h);
        cairo_mask_surface(m_cr, clip.mask, 0, 0);
        cairo_restore(m_cr);
        cairo_pattern_destroy(content);
        cairo_surface_destroy(clip.mask);
    }
}

void GraphicsContext::translate(double x, double y)
{
    cairo_translate(m_cr, x, y);
}
void GraphicsContext::scale(double sx, double sy)
{
    cairo_scale(m_cr, sx, sy);
}
void GraphicsContext::rotate(double angle)
{
    cairo_rotate(m_cr, angle);
}

void GraphicsContext::concat(const AffineTransform& t)
{
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_transform(m_cr, &m);
}

AffineTransform GraphicsContext::ctm() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    // Takes the device scale back out so the result is in points: at scale 2, a translation of 10
    // is stored as 20.
    const double k = 1 / m_scale;
    return {m.xx * k, m.yx * k, m.xy * k, m.yy * k, m.x0 * k, m.y0 * k};
}

Rect GraphicsContext::clipBounds() const
{
    double x0, y0, x1, y1;
    cairo_clip_extents(m_cr, &x0, &y0, &x1, &y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void GraphicsContext::paint(const Rect& bounds, const std::function<void(cairo_t*)>& draw)
{
    if (m_state.shadow && m_state.shadow->color.alpha > 0) return paintShadowed(bounds, draw);
    cairo_save(m_cr);
    if (m_state.alpha >= 1) {
        cairo_set_operator(m_cr, operatorFor(m_state.blend));
        draw(m_cr);
    } else {
        // Drawing into a group first applies the alpha once to the finished result, so overlapping
        // parts of one drawing don't show through each other.
        cairo_push_group(m_cr);
        cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
        draw(m_cr);
        cairo_pop_group_to_source(m_cr);
        cairo_set_operator(m_cr, operatorFor(m_state.blend));
        cairo_paint_with_alpha(m_cr, std::max(m_state.alpha, 0.0));
    }
    cairo_restore(m_cr);
}

void GraphicsContext::paintShadowed(const Rect& bounds, const std::function<void(cairo_t*)>& draw)
{
    const Shadow& sh = *m_state.shadow;
    // Gather what is drawn, clipped as the state clips it, in a group no larger than its bounds.
    cairo_save(m_cr);
    // The extra point on each side keeps antialiased edges inside the clip, which in turn limits
    // the size of the group.
    const Rect box = bounds.standardized().insetBy(-1, -1);
    cairo_rectangle(m_cr, box.x(), box.y(), box.width(), box.height());
    cairo_clip(m_cr);
    cairo_push_group(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
    draw(m_cr);
    cairo_pattern_t* content = cairo_pop_group(m_cr);
    cairo_restore(m_cr);

    cairo_surface_t* group = nullptr;
    cairo_pattern_get_surface(content, &group);
    cairo_surface_flush(group);
    double offX = 0, offY = 0;
    // The group's first pixel lies at the negated device offset: a group starting at device x 40
    // has offX -40.
    cairo_surface_get_device_offset(group, &offX, &offY);
    const int gw = cairo_image_surface_get_width(group), gh = cairo_image_surface_get_height(group);

    // The shape's alpha with room for the blur, moved and blurred in device pixels.
    const double sigma = sh.blur * m_scale * 0.5;
    // Three sigmas hold nearly all of the blur. A blur of 8 at scale 2 gives sigma 8 and a margin
    // of 25.
    const int margin = static_cast<int>(std::ceil(sigma * 3)) + 1;
    const int mw = gw + 2 * margin, mh = gh + 2 * margin;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh);
    cairo_surface_flush(mask);
    unsigned char* md = cairo_image_surface_get_data(mask);
    const int ms = cairo_image_surface_get_stride(mask);
    const unsigned char* gd = cairo_image_surface_get_data(group);
    const int gs = cairo_image_surface_get_stride(group);
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) {
            std::uint32_t v;
            std::memcpy(&v, gd + y * gs + 4 * x, 4);
            // Cairo stores ARGB32 as native-endian words, so alpha is in the top eight bits on
            // either byte order.
            md[(y + margin) * ms + x + margin] = static_cast<unsigned char>(v >> 24);
        }
    boxBlurA8(md, mw, mh, ms, sigma);
    cairo_surface_mark_dirty(mask);

    const cairo_operator_t op = operatorFor(m_state.blend);
    const double alpha = std::clamp(m_state.alpha, 0.0, 1.0);
    cairo_save(m_cr);
    // The mask is already in device pixels, so the transform is dropped. The shadow offset is
    // therefore scaled but not rotated: 3 points at scale 2 move it 6 pixels.
    cairo_identity_matrix(m_cr);
    cairo_set_operator(m_cr, op);
    cairo_set_source_rgba(m_cr, sh.color.red, sh.color.green, sh.color.blue, sh.color.alpha * alpha);
    cairo_mask_surface(m_cr, mask, -offX - margin + sh.offset.width * m_scale,
                       -offY - margin + sh.offset.height * m_scale);
    cairo_restore(m_cr);
    cairo_surface_destroy(mask);

    cairo_save(m_cr);
    cairo_set_source(m_cr, content);
    cairo_set_operator(m_cr, op);
    cairo_paint_with_alpha(m_cr, alpha);
    cairo_restore(m_cr);
    cairo_pattern_destroy(content);
}

void GraphicsContext::fill(const Path& path)
{
    if (path.isEmpty()) return;
    const Color c = m_state.fill;
    paint(path.bounds(), [&](cairo_t* cr) {
        appendPath(cr, path);
        setSource(cr, c);
        cairo_fill(cr);
    });
}

void GraphicsContext::stroke(const Path& path)
{
    if (path.isEmpty() || m_state.lineWidth <= 0) return;
    const Color c = m_state.stroke;
    const double w = m_state.lineWidth;
    // Cairo's default mitre limit of 10 lets a sharp corner reach five line widths from the path;
    // with smaller bounds a shadowed stroke could be cut off.
    paint(path.bounds().insetBy(-w * 5, -w * 5), [&](cairo_t* cr) {
        appendPath(cr, path);
        setSource(cr, c);
        cairo_set_line_width(cr, w);
        cairo_stroke(cr);
    });
}

void GraphicsContext::clearRect(const Rect& r)
{
    // Bypasses paint(), so alpha, blend mode and shadow have no effect; the clip still applies.
    cairo_save(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void GraphicsContext::clip(const Path& path)
{
    appendPath(m_cr, path);
    cairo_clip(m_cr);
}

void GraphicsContext::clipToMask(const Rect& rect, const Image& mask, MaskMode mode)
{
    // From here on drawing gathers in a group, which shows only when restore(), the end of the
    // layer or the destructor closes the mask. The rectangle is kept in the coordinates of this
    // moment, which popping the group brings back.
    m_state.masks.push_back({decoders::maskSurface(mask.surface(), mode), rect.standardized()});
    cairo_push_group(m_cr);
}

void GraphicsContext::drawLinearGradient(const Gradient& g, Point start, Point end, GradientExtend extend)
{
    if (g.colors().empty()) return;
    // The gradient covers the whole clip, so a caller limits it to a shape by clipping first.
    paint(clipBounds(), [&](cairo_t* cr) {
        cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
        addStops(p, g);
        if (extend == GradientExtend::Both) cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
    });
}

void GraphicsContext::drawRadialGradient(const Gradient& g, Point c0, double r0, Point c1, double r1,
                                         GradientExtend extend)
{
    if (g.colors().empty()) return;
    paint(clipBounds(), [&](cairo_t* cr) {
        cairo_pattern_t* p =
            cairo_pattern_create_radial(c0.x, c0.y, std::max(r0, 0.0), c1.x, c1.y, std::max(r1, 0.0));
        addStops(p, g);
        if (extend == GradientExtend::Both) cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
    });
}

void GraphicsContext::beginTransparencyLayer()
{
    m_layers.push_back({clipBounds()});
    save();
    // Content is drawn plain inside the layer, since the saved alpha, blend mode and shadow apply
    // once to the whole in endTransparencyLayer(). At alpha 0.5, two overlapping shapes fade as
    // one.
    m_state.alpha = 1;
    m_state.blend = BlendMode::Normal;
    m_state.shadow.reset();
    cairo_push_group(m_cr);
}

void GraphicsContext::endTransparencyLayer()
{
    if (m_layers.empty()) return;
    // Image-mask clips opened inside the layer close with it.
    endMasks(m_state);
    cairo_pattern_t* content = cairo_pop_group(m_cr);
    const Layer layer = m_layers.back();
    m_layers.pop_back();
    restore(); // back to the state the layer began in: its alpha, shadow and blend mode composite it
    paint(layer.bounds, [&](cairo_t* cr) {
        cairo_set_source(cr, content);
        cairo_paint(cr);
    });
    cairo_pattern_destroy(content);
}

// Colours the part of the path that a moved, blurred copy of it leaves uncovered. With offset (0,
// 2) on an upright context the shadow shows mainly along the top edge.
void GraphicsContext::innerShadow(const Path& path, Size offset, double blur, const Color& color)
{
    if (path.isEmpty()) return;
    save();
    clip(path);
    m_state.shadow.reset();
    // Coverage of the moved, softened path in device pixels over the clip, inverted.
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    double x0, y0, x1, y1;
    cairo_clip_extents(m_cr, &x0, &y0, &x1, &y1);
    cairo_user_to_device(m_cr, &x0, &y0);
    cairo_user_to_device(m_cr, &x1, &y1);
    const double sigma = blur * m_scale * 0.5;
    const int margin = static_cast<int>(std::ceil(sigma * 3)) + 1;
    const int ox = static_cast<int>(std::floor(std::min(x0, x1))) - margin;
    const int oy = static_cast<int>(std::floor(std::min(y0, y1))) - margin;
    const int w = static_cast<int>(std::ceil(std::max(x0, x1))) + margin - ox;
    const int h = static_cast<int>(std::ceil(std::max(y0, y1))) + margin - oy;
    if (w > 0 && h > 0) {
        cairo_surface_t* cover = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* cc = cairo_create(cover);
        cairo_matrix_t shifted = m;
        // Maps device pixel (ox, oy) to the buffer's first pixel and adds the shadow offset. With
        // ox 30 and an offset of 2 at scale 2, x0 changes by 4 - 30 = -26.
        shifted.x0 += offset.width * m_scale - ox;
        shifted.y0 += offset.height * m_scale - oy;
        cairo_set_matrix(cc, &shifted);
        appendPath(cc, path);
        cairo_fill(cc);
        cairo_destroy(cc);
        cairo_surface_flush(cover);
        unsigned char* d = cairo_image_surface_get_data(cover);
        const int stride = cairo_image_surface_get_stride(cover);
        boxBlurA8(d, w, h, stride, sigma);
        // Full coverage of 255 becomes 0 and the empty surroundings become 255, so the colour
        // enters from the edges.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                d[y * stride + x] = static_cast<unsigned char>(255 - d[y * stride + x]);
        cairo_surface_mark_dirty(cover);
        cairo_save(m_cr);
        cairo_identity_matrix(m_cr);
        cairo_set_operator(m_cr, operatorFor(m_state.blend));
        cairo_set_source_rgba(m_cr, color.red, color.green, color.blue,
                              color.alpha * std::clamp(m_state.alpha, 0.0, 1.0));
        cairo_mask_surface(m_cr, cover, ox, oy);
        cairo_restore(m_cr);
        cairo_surface_destroy(cover);
    }
    restore();
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect)
{
    paint(rect, [&](cairo_t* cr) { drawing::drawImage(cr, image, rect.standardized()); });
}

void GraphicsContext::drawText(std::string_view str, const Rect& rect, const TextStyle& style)
{
    // A rectangle without a positive width and height gives no usable bounds, so the clip is used
    // instead; the text call still gets the rectangle as passed. A stroke width of 1 grows the
    // bounds by 4 points on each side.
    const Rect bounds = rect.width() > 0 && rect.height() > 0 ? rect : clipBounds();
    paint(bounds.insetBy(-style.strokeWidth * 2 - 2, -style.strokeWidth * 2 - 2),
          [&](cairo_t* cr) { text::drawText(cr, str, rect, style); });
}

} // namespace ui
