/*
 * Computes eased fractions for curves and springs, packs animatable values into six doubles, and
 * forwards the public animation calls to the shared Animator, which holds the running animations.
 * Keyframes and Transaction are thin handles: one sets the time window for the changes that
 * follow, the other carries an id from its constructor to its destructor. DisplayLink keeps its
 * own mode, pace and added flag, and registers itself with the Animator to be called on ticks.
 */
#include "platform/ui/Animation.h"

#include "platform/ui/Animator.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// A cubic Bézier timing curve from (0,0) to (1,1) through control points (x1,y1), (x2,y2).
double bezier(double x1, double y1, double x2, double y2, double x)
{
    auto coord = [](double p1, double p2, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // The curve gives x and y for a parameter t, not y for x, so t is searched for first. For
    // EaseInOut at x = 0.5 the first guess t = 0.5 already gives x = 0.5, and y is 0.5 too. For
    // EaseIn the same guess gives 0.6575, so the search moves on to t = 0.25.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) { // bisection: monotonic in x for these control points
        const double cx = coord(x1, x2, t);
        if (std::abs(cx - x) < 1e-7) break;
        if (cx < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return coord(y1, y2, t);
}

} // namespace

double curveValue(Curve curve, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    case Curve::Linear:
        return t;
    case Curve::EaseIn:
        return bezier(0.42, 0, 1, 1, t);
    case Curve::EaseOut:
        return bezier(0, 0, 0.58, 1, t);
    case Curve::EaseInOut:
        return bezier(0.42, 0, 0.58, 1, t);
    }
    return t;
}

double springValue(const Spring& spring, double duration, double t)
{
    // Ending on exactly 1 removes the small remainder the decay leaves, and a zero duration never
    // reaches the division below.
    if (t >= 1 || duration <= 0) return 1;
    if (t <= 0) return 0;
    const double zeta = std::clamp(spring.damping, 0.01, 1.0);
    // Chosen so the motion has died down to a thousandth of its distance by the end of the duration.
    const double omega = std::log(1000.0) / (zeta * duration);
    const double v0 = spring.initialVelocity;
    const double s = t * duration;
    // Critical damping needs its own formula, since wd would be zero and the general one divides
    // by it. Both start at 0 with a slope of v0.
    if (zeta >= 1) return 1 - std::exp(-omega * s) * (1 + (omega - v0) * s);
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * s) * (std::cos(wd * s) + (zeta * omega - v0) / wd * std::sin(wd * s));
}

AnimValue animValue(double v)
{
    // Unused slots are zero at both ends, so interpolation leaves them zero. The slot order here
    // has to match the one Animator::applyPresentation reads.
    return {v, 0, 0, 0, 0, 0};
}
AnimValue animValue(Point p)
{
    return {p.x, p.y, 0, 0, 0, 0};
}
AnimValue animValue(const Rect& r)
{
    return {r.x(), r.y(), r.width(), r.height(), 0, 0};
}
AnimValue animValue(const AffineTransform& t)
{
    return {t.a, t.b, t.c, t.d, t.tx, t.ty};
}
AnimValue animValue(const Color& c)
{
    return {c.red, c.green, c.blue, c.alpha, 0, 0};
}

std::optional<AnimProperty> propertyForKeyPath(std::string_view keyPath)
{
    if (keyPath == "opacity") return AnimProperty::LayerOpacity;
    if (keyPath == "borderColor") return AnimProperty::LayerBorderColor;
    if (keyPath == "shadowOpacity") return AnimProperty::LayerShadowOpacity;
    if (keyPath == "position") return AnimProperty::Center;
    if (keyPath == "bounds") return AnimProperty::Bounds;
    if (keyPath == "transform") return AnimProperty::Transform;
    return std::nullopt;
}

void animate(const AnimationOptions& options, const std::function<void()>& changes, Completion done)
{
    Animator::shared().runBlock(options, changes, std::move(done));
}

void animate(double duration, const std::function<void()>& changes, Completion done)
{
    AnimationOptions o;
    o.duration = duration;
    animate(o, changes, std::move(done));
}

void Keyframes::add(double relativeStart, double relativeDuration, const std::function<void()>& changes)
{
    // The window must be set before the changes run, because their setters record into it. With a
    // duration of 2 and a delay of 0.5, add(0.25, 0.5) starts 1.0 s after the recording's start
    // and lasts 1.0 s.
    Animator::shared().beginKeyframe(m_delay + relativeStart * m_duration, relativeDuration * m_duration);
    if (changes) changes();
}

void animateKeyframes(double duration, double delay, const std::function<void(Keyframes&)>& build,
                      Completion done)
{
    Animator::shared().runKeyframes(duration, delay, build, std::move(done));
}

Transaction::Transaction(std::function<void()> done)
    : m_id(Animator::shared().openTransaction(std::move(done)))
{}

Transaction::~Transaction()
{
    Animator::shared().closeTransaction(m_id);
}

void addAnimation(View& view, const std::string& key, PropertyAnimation animation)
{
    Animator::shared().addExplicit(view, key, std::move(animation));
}

void removeAnimation(View& view, const std::string& key)
{
    Animator::shared().removeExplicit(view, key);
}

bool hasAnimation(const View& view, const std::string& key)
{
    return Animator::shared().hasExplicit(view, key);
}

// Display links

Ref<DisplayLink> DisplayLink::create(Callback callback)
{
    return Ref<DisplayLink>(new DisplayLink(std::move(callback)));
}

void DisplayLink::add(foundation::TimerMode mode, foundation::TimerPace pace)
{
    if (!m_valid) return;
    m_mode = mode;
    m_pace = pace;
    // Adding again only updates mode and pace; an invalidated link cannot come back.
    if (!m_added) Animator::shared().addLink(shared_from_this());
    m_added = true;
}

void DisplayLink::remove()
{
    if (!m_added) return;
    m_added = false;
    Animator::shared().removeLink(this);
}

void DisplayLink::invalidate()
{
    remove();
    m_valid = false;
    m_callback = nullptr;
}

} // namespace ui
