#pragma once
// The headless host every interface test runs on: a window of a device profile on the main run loop with a
// manual clock. Tests set a root controller, inject touches by point or by view (with force), step the clock
// (timers, then a frame every 1/60 s when something changed) and render the window to an image or a PNG.
// Construction makes the profile current and puts a manual clock into the main run loop; destruction
// restores the previous clock. Main thread only; one host at a time.
#include "platform/foundation/RunLoop.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <memory>
#include <string>

namespace ui::test {

struct TouchOptions
{
    double force = 0; // 0 to kMaximumPossibleForce
};

class HeadlessHost
{
public:
    explicit HeadlessHost(const DeviceProfile& profile = DeviceProfile::named("ipad"));
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    Window& window() { return *m_window; }
    const DeviceProfile& profile() const { return m_profile; }
    double now() const { return m_clock->now(); }

    void setRoot(const Ref<ViewController>& controller);

    // Touches: finger ids are the host's; points are window points.
    int touchDown(Point p, TouchOptions options = {});
    void move(int finger, Point p, TouchOptions options = {});
    void up(int finger);
    void cancel(int finger);
    void setForce(int finger, double force);

    // The centre of a view (or of the view with that accessibility label) in window points; throws
    // std::runtime_error naming a label no view carries.
    Point center(const View& view) const;
    Point center(const std::string& accessibilityLabel);
    // Down and up at the view's centre. Throws std::runtime_error when something else is hit there, unless
    // `allowCovered`.
    void tap(View& view, bool allowCovered = false);
    // Taps the view carrying the accessibility label (a button's title, the design's name for a control).
    void tap(const std::string& accessibilityLabel);
    // Down at the view's centre, held for `seconds` of the clock, then up.
    void longPress(View& view, double seconds);
    // Two fingers mirrored about the view's centre, spread from `fromScale` to `toScale` over `seconds`
    // (a pinch recogniser then reports toScale / fromScale).
    void pinch(View& view, double fromScale, double toScale, double seconds = 0.3, int steps = 8);
    // Down at `from`, moves in steps over `seconds`, up at `to` (window points).
    void drag(Point from, Point to, double seconds, int steps = 8);

    // Text and editing keys to the first responder (a text field); throws std::runtime_error when no
    // responder takes text.
    void type(std::string_view text);
    void key(Key key);

    // Steps the clock: timers fire in time order, frames are made when due.
    void advance(double seconds);
    // Runs posted tasks and due timers, then a frame if anything changed.
    void runUntilIdle();
    // Steps the clock frame by frame until every animation that ends by itself has ended and its
    // completion has run; throws std::runtime_error when they are still running after a minute.
    void flushAnimations();
    // The application's life cycle as the window host drives it: minimised (resign, background), restored
    // (foreground, active).
    void enterBackground();
    void enterForeground();
    // Lays out and repaints what is dirty now; true when pixels changed.
    bool frame();

    // The window's pixels after a frame.
    Ref<Image> render();
    // One view's subtree.
    Ref<Image> render(const View& view);
    bool renderPNG(const std::string& path);

private:
    DeviceProfile m_profile;
    std::shared_ptr<foundation::Clock> m_savedClock;
    std::shared_ptr<foundation::ManualClock> m_clock;
    Ref<Window> m_window;
    foundation::TimerId m_frameTimer = foundation::kInvalidTimerId;
    int m_nextFinger = 1;
    std::map<int, Point> m_lastPoint;
};

} // namespace ui::test
