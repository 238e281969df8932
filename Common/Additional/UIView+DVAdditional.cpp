/*
 * Centres views and animates their alpha or frame. The show functions work out start and end
 * values and hand run a step and an optional done callback; a repeating main-loop timer then
 * drives the step until finish removes the entry. Running changes sit in one unlocked map keyed by
 * view and property, so a fade and a spring can overlap on one view, while a second change of the
 * same property cancels the first.
 */
#include "Common/Additional/UIView+DVAdditional.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UiConstants.h"

#include <cmath>
#include <map>
#include <memory>

namespace UIViewDVAdditional {

namespace {

// A running change of one property of one view, stepped by a common-mode timer once per frame. Values are
// set on the view itself as they go, so the screen shows the motion and reads the end value once done.
struct Tween
{
    // Weak, so an animation does not keep its view alive.
    std::weak_ptr<ui::View> view;
    double start = 0;
    double duration = 0;
    std::function<void(ui::View&, double t)> step; // t = time fraction 0..1
    std::function<void(ui::View&, bool finished)> done;
    foundation::TimerId timer = foundation::kInvalidTimerId;
};

enum class Property { Alpha, Frame };

std::map<std::pair<const ui::View*, Property>, std::shared_ptr<Tween>>& running()
{
    static std::map<std::pair<const ui::View*, Property>, std::shared_ptr<Tween>> tweens;
    return tweens;
}

// Ends a change, either completed or cancelled. A completed one is stepped to exactly 1, whereas a
// cancelled one leaves the view where it stands; done is called in both cases if the view still
// exists.
void finish(const std::pair<const ui::View*, Property>& key, bool finished)
{
    auto it = running().find(key);
    if (it == running().end()) return;
    // This copy keeps the tween alive after its map entry goes. Erasing before the callbacks lets
    // done start a new change under the same key.
    const std::shared_ptr<Tween> tw = it->second;
    running().erase(it);
    // The key may be a reference into the timer's own closure, so it must not be used after this
    // call.
    foundation::RunLoop::main().invalidateTimer(tw->timer);
    if (auto v = tw->view.lock()) {
        if (finished) tw->step(*v, 1);
        if (tw->done) tw->done(*v, finished);
    }
}

void run(ui::View& view, Property property, double duration, double delay,
         std::function<void(ui::View&, double)> step, std::function<void(ui::View&, bool)> done)
{
    const auto key = std::make_pair(static_cast<const ui::View*>(&view), property);
    finish(key, false);
    auto& loop = foundation::RunLoop::main();
    auto tw = std::make_shared<Tween>();
    // The view must be owned by a shared_ptr; otherwise this is empty and the change is dropped at
    // the first tick without a step.
    tw->view = view.weak_from_this();
    // The timer runs during the delay too, but its ticks do nothing until this moment.
    tw->start = loop.now() + delay;
    tw->duration = duration;
    tw->step = std::move(step);
    tw->done = std::move(done);
    running()[key] = tw;
    // The map is the lasting owner of the tween; the timer holds only a weak reference.
    std::weak_ptr<Tween> weak = tw;
    tw->timer = loop.scheduleTimer(
        ui::kFrameInterval, true,
        [key, weak] {
            auto t = weak.lock();
            if (!t) return;
            auto v = t->view.lock();
            if (!v) {
                finish(key, false);
                return;
            }
            const double now = foundation::RunLoop::main().now();
            if (now < t->start) return;
            // Starting at 10 with a duration of 0.4, a tick at 10.1 gives 0.25. A duration of zero
            // or less completes at the first tick after the delay.
            const double f = t->duration > 0 ? (now - t->start) / t->duration : 1;
            if (f >= 1)
                finish(key, true);
            else
                t->step(*v, f);
        },
        foundation::TimerMode::Common);
}

// p may exceed 1, and the result then goes beyond b, which is how a spring overshoots.
ui::Rect lerp(const ui::Rect& a, const ui::Rect& b, double p)
{
    auto mix = [p](double x, double y) { return x + (y - x) * p; };
    return {mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height())};
}

} // namespace

double easeInOut(double t)
{
    t = std::fmin(std::fmax(t, 0.0), 1.0);
    // Two parabolas meeting at 0.5: 0.25 gives 0.125 and 0.75 gives 0.875.
    return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
}

double springProgress(double t, double damping, double initialVelocity)
{
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // A damped oscillator that has settled to a thousandth by the end of the time.
    const double zeta = std::fmin(std::fmax(damping, 0.05), 0.999);
    // Makes zeta * omega equal ln 1000, so the decay factor is 0.001 at t = 1. Keeping zeta below
    // 1 keeps omegaD above zero for the division below.
    const double omega = std::log(1000.0) / zeta;
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    const double y = std::exp(-zeta * omega * t) * (std::cos(omegaD * t) + (zeta * omega - initialVelocity) /
                                                                               omegaD * std::sin(omegaD * t));
    // y is the distance still to go. With damping 0.8 and velocity 1, progress peaks near 1.015 at
    // about t = 0.61.
    return 1 - y;
}

void alignToCenterOf(ui::View& view, const ui::View& other)
{
    const ui::Size mine = view.bounds().size;
    const ui::Size theirs = other.bounds().size;
    // A 75-wide view in a 100-wide one lands at 12, not 12.5; a 105-wide one lands at -2.
    const double x = std::trunc((theirs.width - mine.width) / 2);
    const double y = std::trunc((theirs.height - mine.height) / 2);
    view.setFrame({x, y, mine.width, mine.height});
}

void showViewWithFade(ui::View& view, bool show, double duration, double delay)
{
    const double target = show ? 1 : 0;
    const bool targetHidden = !show;
    if (view.alpha() == target && view.isHidden() == targetHidden) return;
    view.setHidden(false);
    // Starting from the current alpha lets a reversed fade continue without a jump.
    const double from = view.alpha();
    run(
        view, Property::Alpha, duration, delay,
        [from, target](ui::View& v, double t) { v.setAlpha(from + (target - from) * easeInOut(t)); },
        [targetHidden](ui::View& v, bool) {
            // A cancelled fade also gets here, and the alpha test keeps a half-faded view visible.
            if (v.alpha() == 0) v.setHidden(targetHidden);
        });
}

void showViewWithSpring(ui::View& view, bool show, double duration, double delay)
{
    // Showing grows to the frame held at this call, so the caller must have set the full size,
    // also after an earlier hide.
    const ui::Rect f = view.frame();
    // Single-precision floors, as the layouts were measured.
    const ui::Rect frame{std::floor(float(f.x())), std::floor(float(f.y())), std::floor(float(f.width())),
                         std::floor(float(f.height()))};
    const ui::Point c{std::floor(float(f.midX())), std::floor(float(f.midY()))};
    const ui::Rect zero{c, {0, 0}};
    const ui::Rect start = show ? zero : frame;
    const ui::Rect end = show ? frame : zero;
    // Applied at once, so the view waits out the delay at its starting frame.
    view.setFrame(start);
    view.setHidden(false);
    view.setAlpha(1);
    run(view, Property::Frame, duration, delay,
        [start, end](ui::View& v, double t) { v.setFrame(lerp(start, end, springProgress(t, 0.8, 1))); }, {});
}

} // namespace UIViewDVAdditional
