/*
 * Draws and drives a draggable slider, a progress bar, a spinning activity indicator and a panel
 * that blurs what lies behind it. Setters store their value and mark the view for redrawing, and
 * draw turns that state into images where they are set or plain shapes otherwise. In the slider a
 * touch becomes a value through valueForX and a value becomes a place through thumbRect; both
 * depend on thumbSize, so they must change together. The indicator is stepped by a repeating timer
 * on the main run loop. The blur reads the surface it draws on, so the views beneath it have to be
 * painted first.
 */
#include "platform/ui/Slider.h"

#include "platform/ui/UiConstants.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

// Slider

Slider::Slider(Rect frame) : Control(frame) {}

// The upper limit is never below m_min, which std::clamp requires: with a minimum of 5 and a
// maximum still at 1, the value becomes 5. No action is sent from here; the tracking methods do
// that.
void Slider::setValue(double value, bool)
{
    value = std::clamp(value, m_min, std::max(m_min, m_max));
    if (value == m_value) return;
    m_value = value;
    setNeedsDisplay();
}

void Slider::setMinimumValue(double v)
{
    m_min = v;
    // Pulls the value into the new range: raising the minimum from 0 to 3 turns a value of 2 into
    // 3.
    setValue(m_value);
    setNeedsDisplay();
}

void Slider::setMaximumValue(double v)
{
    m_max = v;
    setValue(m_value);
    // Needed even when the value stays: 5 sits in the middle of 0 to 10 but a quarter along 0 to
    // 20. A value lowered by a smaller maximum doesn't come back when the maximum grows, so set
    // the range before the value.
    setNeedsDisplay();
}

void Slider::setMinimumTrackImage(Ref<Image> image)
{
    m_minTrack = std::move(image);
    setNeedsDisplay();
}

void Slider::setMaximumTrackImage(Ref<Image> image)
{
    m_maxTrack = std::move(image);
    setNeedsDisplay();
}

// A null image removes the state's entry, which lets the lookup fall back to the normal thumb; a
// stored null would hide it.
void Slider::setThumbImage(Ref<Image> image, unsigned state)
{
    if (image)
        m_thumbs[state] = std::move(image);
    else
        m_thumbs.erase(state);
    setNeedsDisplay();
}

// The state must match exactly; any other falls back to the normal image, and null tells the
// callers to use the plain thumb.
Ref<Image> Slider::thumbImageForState(unsigned state) const
{
    auto it = m_thumbs.find(state);
    if (it == m_thumbs.end()) it = m_thumbs.find(kStateNormal);
    return it == m_thumbs.end() ? nullptr : it->second;
}

void Slider::setMinimumTrackTintColor(std::optional<Color> c)
{
    m_minTint = c;
    setNeedsDisplay();
}

void Slider::setMaximumTrackTintColor(std::optional<Color> c)
{
    m_maxTint = c;
    setNeedsDisplay();
}

Size Slider::thumbSize() const
{
    if (auto t = thumbImageForState(state())) return t->size();
    const double d = std::min(28.0, bounds().height());
    return {d, d};
}

// The thumb's left edge travels the width less the thumb, so it stays inside: 200 wide with a
// thumb of 28 leaves 172, and a value halfway gives 86. An empty range puts it at the left.
Rect Slider::thumbRect(double value) const
{
    const Rect b = bounds();
    const Size t = thumbSize();
    const double span = m_max > m_min ? (value - m_min) / (m_max - m_min) : 0;
    const double x = b.x() + span * (b.width() - t.width);
    return {x, b.midY() - t.height / 2, t.width, t.height};
}

// The inverse of thumbRect: x is the thumb's left edge, not the finger. With a travel of 172, 43
// from the left is a quarter of the range. A thumb as wide as the view leaves no travel, and the
// early return avoids dividing by it.
double Slider::valueForX(double x) const
{
    const Rect b = bounds();
    const double travel = b.width() - thumbSize().width;
    if (travel <= 0) return m_min;
    return m_min + std::clamp((x - b.x()) / travel, 0.0, 1.0) * (m_max - m_min);
}

bool Slider::beginTracking(const Touch& touch, const Event&)
{
    const Point p = touch.locationIn(this);
    const Rect thumb = thumbRect(m_value);
    // A touch on the thumb keeps its grip; one on the track jumps the thumb there.
    if (thumb.insetBy(-10, -10).contains(p)) {
        // The distance from the thumb's left edge to the finger, which continueTracking subtracts
        // again: a thumb at 86 touched at 90 keeps 4 and doesn't move.
        m_grabOffset = p.x - thumb.x();
    } else {
        // Half the thumb centres it under the finger.
        m_grabOffset = thumb.width() / 2;
        setValue(valueForX(p.x - m_grabOffset));
        if (m_continuous) sendActions(kValueChanged);
    }
    return true;
}

bool Slider::continueTracking(const Touch& touch, const Event&)
{
    const double old = m_value;
    setValue(valueForX(touch.locationIn(this).x - m_grabOffset));
    // Compared after clamping, so dragging on past either end sends no further actions.
    if (m_continuous && m_value != old) sendActions(kValueChanged);
    return true;
}

void Slider::endTracking(const Touch*, const Event*)
{
    // A slider that isn't continuous reports once, at the end, even if the value is unchanged.
    if (!m_continuous) sendActions(kValueChanged);
}

void Slider::draw(GraphicsContext& ctx, const Rect&)
{
    const Rect b = bounds();
    const Rect thumb = thumbRect(m_value);
    const double split = thumb.midX();
    const double trackH = m_minTrack ? m_minTrack->size().height : 4;
    const Rect track{b.x(), b.midY() - trackH / 2, b.width(), trackH};
    // Each side draws the whole track and clips it to its part, so the rounded ends appear only at
    // the outer edges and the two sides meet squarely under the thumb's middle.
    auto drawPart = [&](const Ref<Image>& img, const std::optional<Color>& tint, const Color& fallback,
                        const Rect& clip) {
        ctx.save();
        ctx.clipToRect(clip);
        if (img)
            ctx.drawImage(*img, track);
        else {
            ctx.setFillColor(tint.value_or(fallback));
            ctx.fill(Path::roundedRect(track, trackH / 2));
        }
        ctx.restore();
    };
    drawPart(m_minTrack, m_minTint, Color::from255(0, 122, 255), {b.x(), b.y(), split - b.x(), b.height()});
    drawPart(m_maxTrack ? m_maxTrack : m_minTrack, m_maxTint, Color::fromWhite(0.72),
             {split, b.y(), b.maxX() - split, b.height()});
    if (auto t = thumbImageForState(state())) {
        ctx.drawImage(*t, thumb);
    } else {
        ctx.save();
        ctx.setShadow({0, 1}, 2, Color::black().withAlpha(0.35));
        ctx.setFillColor(isHighlighted() ? Color::fromWhite(0.9) : Color::white());
        ctx.fill(Path::oval(thumb.insetBy(1, 1)));
        ctx.restore();
    }
}

// ProgressView

ProgressView::ProgressView(Rect frame) : View(frame) {}

void ProgressView::setProgress(double progress, bool)
{
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == m_progress) return;
    m_progress = progress;
    setNeedsDisplay();
}

void ProgressView::setTrackImage(Ref<Image> image)
{
    m_track = std::move(image);
    setNeedsDisplay();
}

void ProgressView::setProgressImage(Ref<Image> image)
{
    m_bar = std::move(image);
    setNeedsDisplay();
}

void ProgressView::setTrackTintColor(std::optional<Color> c)
{
    m_trackTint = c;
    setNeedsDisplay();
}

void ProgressView::setProgressTintColor(std::optional<Color> c)
{
    m_barTint = c;
    setNeedsDisplay();
}

void ProgressView::draw(GraphicsContext& ctx, const Rect&)
{
    const Rect b = bounds();
    const Rect bar{b.x(), b.y(), b.width() * m_progress, b.height()};
    if (m_track)
        ctx.drawImage(*m_track, b);
    else {
        ctx.setFillColor(m_trackTint.value_or(Color::fromWhite(0.72)));
        ctx.fill(Path::roundedRect(b, b.height() / 2));
    }
    // At zero progress only the track is drawn.
    if (bar.width() <= 0) return;
    if (m_bar)
        ctx.drawImage(*m_bar, bar);
    else {
        ctx.setFillColor(m_barTint.value_or(Color::from255(0, 122, 255)));
        ctx.fill(Path::roundedRect(bar, b.height() / 2));
    }
}

// ActivityIndicatorView

ActivityIndicatorView::ActivityIndicatorView(Rect frame) : View(frame)
{
    setHidden(true);
    setUserInteractionEnabled(false);
}

ActivityIndicatorView::~ActivityIndicatorView()
{
    // The timer's callback holds this view's address, so the timer must go with it.
    foundation::RunLoop::main().invalidateTimer(m_timer);
}

void ActivityIndicatorView::startAnimating()
{
    if (isAnimating()) return;
    setHidden(false);
    // Start only once a shared_ptr owns the view, not in a constructor: the weak pointer would be
    // empty and each step would return without turning.
    std::weak_ptr<View> weak = weak_from_this();
    m_timer = foundation::RunLoop::main().scheduleTimer(
        kActivityStepInterval, true,
        [this, weak] {
            if (weak.expired()) return;
            m_step = (m_step + 1) % kActivitySpokes;
            setNeedsDisplay();
        },
        foundation::TimerMode::Common);
}

void ActivityIndicatorView::stopAnimating()
{
    if (!isAnimating()) return;
    foundation::RunLoop::main().invalidateTimer(m_timer);
    m_timer = foundation::kInvalidTimerId;
    if (m_hidesWhenStopped) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool on)
{
    m_hidesWhenStopped = on;
    // Takes effect at once on a stopped indicator: turning it off shows the spokes standing still.
    if (!isAnimating()) setHidden(on);
}

void ActivityIndicatorView::setColor(const Color& c)
{
    m_color = c;
    setNeedsDisplay();
}

void ActivityIndicatorView::draw(GraphicsContext& ctx, const Rect&)
{
    const Rect b = bounds();
    const double r = std::min(b.width(), b.height()) / 2;
    ctx.save();
    ctx.translate(b.midX(), b.midY());
    ctx.setLineWidth(r * 0.18);
    for (int i = 0; i < kActivitySpokes; ++i) {
        // Steps since the spoke was the leading one; adding the count keeps the remainder from
        // going negative. If there were 12 spokes and the step were 2, spoke 2 would have age 0
        // and full alpha, and spoke 3 age 11 and about 0.31 of it.
        const int age = (m_step - i + kActivitySpokes) % kActivitySpokes;
        ctx.setStrokeColor(m_color.withAlpha(m_color.alpha * (1.0 - 0.75 * age / kActivitySpokes)));
        // The quarter turn back puts spoke 0 at the top.
        const double a = 2 * M_PI * i / kActivitySpokes - M_PI / 2;
        Path spoke;
        spoke.moveTo({std::cos(a) * r * 0.45, std::sin(a) * r * 0.45});
        spoke.lineTo({std::cos(a) * r * 0.9, std::sin(a) * r * 0.9});
        ctx.stroke(spoke);
    }
    ctx.restore();
}

// BlurView

BlurView::BlurView(Rect frame) : View(frame) {}

void BlurView::draw(GraphicsContext& ctx, const Rect&)
{
    // The backdrop is what the window holds under the view now; it is shrunk by 8 and drawn back with
    // bilinear filtering, which blurs it, then lightened.
    cairo_t* cr = ctx.cairo();
    // Borrowed from the context, so it isn't destroyed here, unlike the small surface.
    cairo_surface_t* target = cairo_get_target(cr);
    // The target may carry a device scale: work in its units (device pixels / scale).
    double tsx = 1, tsy = 1;
    cairo_surface_get_device_scale(target, &tsx, &tsy);
    const Rect b = bounds();
    double x0 = b.x(), y0 = b.y(), x1 = b.maxX(), y1 = b.maxY();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    // A flipping transform can swap the corners, hence the minimum and the absolute differences.
    const double px = std::min(x0, x1), py = std::min(y0, y1);
    const double pw = std::abs(x1 - x0), ph = std::abs(y1 - y0);
    constexpr double kShrink = 8;
    // Rounded up and at least 1, so an empty view still gets a valid surface: 100 gives 13, 0
    // gives 1.
    const int sw = std::max(1, int(std::ceil(pw / kShrink))), sh = std::max(1, int(std::ceil(ph / kShrink)));
    cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
    cairo_t* sc = cairo_create(small);
    cairo_scale(sc, tsx / kShrink, tsy / kShrink);
    cairo_set_source_surface(sc, target, -px / tsx, -py / tsy);
    cairo_pattern_set_filter(cairo_get_source(sc), CAIRO_FILTER_GOOD);
    cairo_paint(sc);
    cairo_destroy(sc);
    cairo_save(cr);
    // The rectangle was already taken through the view's transform, which must not apply twice.
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, px / tsx, py / tsy, pw / tsx, ph / tsy);
    cairo_clip(cr);
    cairo_translate(cr, px / tsx, py / tsy);
    cairo_scale(cr, pw / tsx / sw, ph / tsy / sh);
    cairo_set_source_surface(cr, small, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // Repeats the edge pixels outward; otherwise the filter would mix in transparency and fade the
    // rim.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // Replaces the sharp backdrop instead of blending over it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(small);
    // Follows the restore because the bounds are in the view's own coordinates again.
    ctx.setFillColor(Color::white().withAlpha(kLighten));
    ctx.fill(Path::rect(b));
}

} // namespace ui
