/*
 * Plays touches, keys and time into a window and reads its pixels back. Time passes on a manual
 * clock in the main run loop, where a repeating timer ticks the animator and makes a frame. The
 * gestures are built from touchDown, move and up with advance between them, so timers and frames
 * run in the middle of a gesture, and they finish with runUntilIdle to let posted completions run.
 * The last point of each finger is kept between calls, because up, cancel and setForce take no
 * point.
 */
#include "platform/ui/HeadlessHost.h"

#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/UiConstants.h"

#include <algorithm>
#include <stdexcept>

namespace ui::test {

HeadlessHost::HeadlessHost(const DeviceProfile& profile) : m_profile(profile)
{
    auto& loop = foundation::RunLoop::main();
    setMainThreadChecks(true);
    DeviceProfile::setCurrent(profile);
    m_savedClock = loop.clock();
    // Starts at the replaced clock's reading, or at 0 without one, so the loop's time does not
    // jump at the swap.
    m_clock = std::make_shared<foundation::ManualClock>(m_savedClock ? m_savedClock->now() : 0.0);
    loop.setClock(m_clock);
    m_window = make<Window>(profile.bounds(), profile.scale);
    m_window->makeKeyAndVisible();
    // The animator ticks before the frame, so the frame draws the values of the same instant. The
    // callback uses this and m_window, so the destructor invalidates the timer before it releases
    // the window.
    m_frameTimer = loop.scheduleTimer(
        kFrameInterval, true,
        [this] {
            Animator::shared().tick(now());
            m_window->frame();
        },
        foundation::TimerMode::Common);
}

HeadlessHost::~HeadlessHost()
{
    auto& loop = foundation::RunLoop::main();
    loop.invalidateTimer(m_frameTimer);
    Animator::shared().reset();
    m_window->setRootViewController(nullptr);
    m_window.reset();
    // Tasks posted for this host's views (completions) must not reach the next test.
    loop.runOnce();
    // Put back last, so that the final run above still goes by the manual clock.
    loop.setClock(m_savedClock);
}

void HeadlessHost::setRoot(const Ref<ViewController>& controller)
{
    m_window->setRootViewController(controller);
}

int HeadlessHost::touchDown(Point p, TouchOptions options)
{
    const int finger = m_nextFinger++;
    m_lastPoint[finger] = p;
    m_window->sendTouch(finger, TouchPhase::Began, p, options.force, now());
    // The touch is looked up after Began has been sent; when there is none, no force limit is set.
    if (Touch* t = m_window->touchForFinger(finger)) t->setMaximumPossibleForce(kMaximumPossibleForce);
    return finger;
}

void HeadlessHost::move(int finger, Point p, TouchOptions options)
{
    m_lastPoint[finger] = p;
    m_window->sendTouch(finger, TouchPhase::Moved, p, options.force, now());
}

void HeadlessHost::setForce(int finger, double force)
{
    // A change of force is sent as a move to the point where the finger already is. The finger
    // must be down, since operator[] makes an entry at a default point for an unknown id.
    m_window->sendTouch(finger, TouchPhase::Moved, m_lastPoint[finger], force, now());
}

void HeadlessHost::up(int finger)
{
    m_window->sendTouch(finger, TouchPhase::Ended, m_lastPoint[finger], 0, now());
    m_lastPoint.erase(finger);
}

void HeadlessHost::cancel(int finger)
{
    m_window->sendTouch(finger, TouchPhase::Cancelled, m_lastPoint[finger], 0, now());
    m_lastPoint.erase(finger);
}

Point HeadlessHost::center(const View& view) const
{
    return view.convert(view.bounds().center(), nullptr);
}

Point HeadlessHost::center(const std::string& accessibilityLabel)
{
    View* v = m_window->viewWithAccessibilityLabel(accessibilityLabel);
    if (!v) throw std::runtime_error("no view labelled \"" + accessibilityLabel + "\"");
    return center(*v);
}

void HeadlessHost::tap(View& view, bool allowCovered)
{
    // Layout comes first because both the centre and the hit test depend on it.
    m_window->layoutIfNeeded();
    const Point p = center(view);
    if (!allowCovered) {
        View* hit = m_window->hitTest(p, nullptr);
        // A hit on a subview of the view counts as well. The check throws before any touch is
        // sent, so a failed tap leaves no finger down.
        if (!hit || !hit->isDescendantOf(view))
            throw std::runtime_error("tap: the view \"" + view.accessibilityLabel +
                                     "\" is not hit at its centre");
    }
    const int f = touchDown(p);
    advance(0.05);
    up(f);
    runUntilIdle();
}

void HeadlessHost::tap(const std::string& accessibilityLabel)
{
    m_window->layoutIfNeeded();
    View* v = m_window->viewWithAccessibilityLabel(accessibilityLabel);
    if (!v) throw std::runtime_error("tap: no view labelled \"" + accessibilityLabel + "\"");
    tap(*v);
}

void HeadlessHost::longPress(View& view, double seconds)
{
    m_window->layoutIfNeeded();
    const int f = touchDown(center(view));
    advance(seconds);
    up(f);
    runUntilIdle();
}

void HeadlessHost::pinch(View& view, double fromScale, double toScale, double seconds, int steps)
{
    constexpr double kHalfSpread = 40; // points from the centre at scale 1
    m_window->layoutIfNeeded();
    const Point c = center(view);
    // From scale 1 to 2 the fingers start 40 points either side of the centre, 80 apart, and end
    // 160 apart, a ratio of 2.
    const auto at = [&](double scale, double side) { return Point{c.x + side * kHalfSpread * scale, c.y}; };
    const int a = touchDown(at(fromScale, -1));
    const int b = touchDown(at(fromScale, 1));
    // At least one step avoids a division by zero and makes sure the end scale is reached.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        advance(seconds / steps);
        const double scale = fromScale + (toScale - fromScale) * double(i) / steps;
        // The fingers move one after the other at the same clock time, so the window sees a
        // half-changed spread in between: 85, then 90 points in the first of 8 steps from 1 to 2.
        move(a, at(scale, -1));
        move(b, at(scale, 1));
    }
    up(a);
    up(b);
    runUntilIdle();
}

void HeadlessHost::flushAnimations()
{
    constexpr int kMaxFrames = 60 * 60;
    // The cap is 3600 frames, a minute at 60 frames a second. Only finite animations are counted,
    // so an endless one does not hold up the loop.
    for (int i = 0; i < kMaxFrames && Animator::shared().finiteAnimationCount() > 0; ++i)
        advance(kFrameInterval);
    if (Animator::shared().finiteAnimationCount() > 0)
        throw std::runtime_error("flushAnimations: animations still running after a minute");
    runUntilIdle();
}

void HeadlessHost::enterBackground()
{
    Application::shared().enterBackground();
    runUntilIdle();
}

void HeadlessHost::enterForeground()
{
    Application::shared().enterForeground();
    Application::shared().becomeActive();
    runUntilIdle();
}

void HeadlessHost::drag(Point from, Point to, double seconds, int steps)
{
    const int f = touchDown(from);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        advance(seconds / steps);
        const double t = double(i) / steps;
        move(f, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    // Lifts at the last stored point, which is the end point because t is 1 in the last step.
    up(f);
    runUntilIdle();
}

void HeadlessHost::type(std::string_view text)
{
    if (!sendText(text)) throw std::runtime_error("type: no text field is editing");
    runUntilIdle();
}

void HeadlessHost::key(Key k)
{
    if (!sendKey(k)) throw std::runtime_error("key: no text field is editing");
    runUntilIdle();
}

void HeadlessHost::advance(double seconds)
{
    // Frames need no call here, as the constructor's timer is on this loop and fires while the
    // time passes.
    foundation::RunLoop::main().runFor(seconds);
}

void HeadlessHost::runUntilIdle()
{
    auto& loop = foundation::RunLoop::main();
    // Tasks may post further tasks, hence the loop; the limit of 100 rounds keeps a task that
    // reposts itself from hanging the test. The extra run below takes place even when no task was
    // pending, which lets due timers fire.
    for (int i = 0; i < 100 && loop.pendingTaskCount() > 0; ++i) loop.runOnce();
    loop.runOnce();
    m_window->frame();
}

bool HeadlessHost::frame()
{
    return m_window->frame();
}

Ref<Image> HeadlessHost::render()
{
    m_window->frame();
    return m_window->image();
}

Ref<Image> HeadlessHost::render(const View& view)
{
    m_window->frame();
    return view.snapshot();
}

bool HeadlessHost::renderPNG(const std::string& path)
{
    const Ref<Image> img = render();
    return img && img->writePng(path);
}

} // namespace ui::test
