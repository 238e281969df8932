#pragma once
// The animator. Inside `animate(...)` the animatable setters of views record (view, property, from = the
// value drawn now, to = the new value) while the model value changes at once: frame()/alpha() read right
// after give the target, only the drawn (presentation) value moves. Each frame the host calls
// Animator::shared().tick(now) before the layout and display pass.
//
// Completion rules: one completion per animate call, run on the main loop in end-time order. A new
// animation of the same property of the same view replaces the old one, whose completion gets
// finished = false (as removeAllAnimations). Repeating animations end only by removal. Zero duration (or
// nothing animated) applies at once and completes on the next loop turn. A Transaction's completion runs
// after every animation begun while it was open has completed. Main thread only.
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Ref.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace ui {

class Animator;
class View;

enum class Curve { EaseInOut, EaseIn, EaseOut, Linear };

// A spring in the block animation's duration: damping ratio (1 = no overshoot, below 1 bounces) and the
// initial velocity in whole distances per second.
struct Spring
{
    double damping = 1;
    double initialVelocity = 0;
};

struct AnimationOptions
{
    double duration = 0.2;
    double delay = 0;
    Curve curve = Curve::EaseInOut;
    bool beginFromCurrentState = false; // the drawn value is always the start (the design's convention)
    bool allowUserInteraction = false;  // otherwise animating views are skipped by hit testing
    bool repeat = false;
    bool autoreverse = false;
    std::optional<Spring> spring;
};

using Completion = std::function<void(bool finished)>;

void animate(const AnimationOptions& options, const std::function<void()>& changes, Completion done = {});
// Shorthand: duration and curve EaseInOut.
void animate(double duration, const std::function<void()>& changes, Completion done = {});

// Keyframes: each `add` runs `changes` over [relativeStart, relativeStart + relativeDuration] of the
// whole duration (fractions 0..1); a property changed by several keyframes moves through each value.
class Keyframes
{
public:
    void add(double relativeStart, double relativeDuration, const std::function<void()>& changes);

private:
    friend class Animator;
    double m_duration = 0;
    double m_delay = 0;
};
void animateKeyframes(double duration, double delay, const std::function<void(Keyframes&)>& build,
                      Completion done = {});

// Runs `done` once every animation begun while this object lives has completed (after their own
// completions), or on the next loop turn when none was.
class Transaction
{
public:
    explicit Transaction(std::function<void()> done);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    int m_id;
};

// The properties the animator moves.
enum class AnimProperty {
    Alpha,
    Center,
    Bounds,
    Transform,
    LayerOpacity,
    LayerBorderColor,
    LayerShadowOpacity
};
using AnimValue = std::array<double, 6>;

AnimValue animValue(double v);
AnimValue animValue(Point p);
AnimValue animValue(const Rect& r);
AnimValue animValue(const AffineTransform& t);
AnimValue animValue(const Color& c);

// An explicit layer animation: the model value stays as it is; the drawn value runs from `from` to `to`
// (and back when autoreversing), `repeatCount` times (infinity = until removed), then returns to the model.
struct PropertyAnimation
{
    AnimProperty property = AnimProperty::LayerOpacity;
    AnimValue from{};
    AnimValue to{};
    double duration = 0.25;
    double repeatCount = 1;
    bool autoreverses = false;
    Curve curve = Curve::Linear;
    Completion done;
};
// "opacity", "borderColor", "shadowOpacity", "position", "bounds", "transform"; nullopt for others.
std::optional<AnimProperty> propertyForKeyPath(std::string_view keyPath);
// Adds (or replaces, by key) an explicit animation on the view.
void addAnimation(View& view, const std::string& key, PropertyAnimation animation);
void removeAnimation(View& view, const std::string& key);
bool hasAnimation(const View& view, const std::string& key);

// The eased fraction 0..1 of `t` in 0..1 for a curve; a spring's fraction may overshoot 1.
double curveValue(Curve curve, double t);
double springValue(const Spring& spring, double duration, double t);

} // namespace ui
