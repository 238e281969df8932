#pragma once
// The window: the root of a view tree, its root view controller, the dirty region of the next frame and the
// delivery of touches. Hosts (the headless host in tests, the desktop host in the program) feed it touch
// updates and call frame() when a frame is due. Main thread only.
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

#include <map>
#include <set>

namespace ui {

// Rectangles in window points still to repaint: overlapping ones merge; above 16 pieces they become one
// bounding box, and above half the window a full repaint.
class DirtyRegion
{
public:
    static constexpr std::size_t kMaxRects = 16;

    void setBounds(const Rect& windowBounds) { m_windowBounds = windowBounds; }
    void add(const Rect& r);
    void addAll() { m_all = true; }
    void clear();
    bool isEmpty() const { return !m_all && m_rects.empty(); }
    bool isFull() const { return m_all; }
    // The rectangles to repaint (the window bounds when full).
    std::vector<Rect> rects() const;

private:
    Rect m_windowBounds;
    std::vector<Rect> m_rects;
    bool m_all = false;
};

class Window : public View
{
public:
    // `size` in points; `scale` in pixels per point (0: the main screen's).
    explicit Window(Rect frame, double scale = 0);
    ~Window() override;

    void setRootViewController(const Ref<ViewController>& controller);
    ViewController* rootViewController() const { return m_root.get(); }
    void makeKeyAndVisible() { m_visible = true; }
    bool isKeyWindow() const { return m_visible; }
    double scale() const { return m_renderer.scale(); }

    // Frame step: layout pass from the window down, then the display pass and composition of the dirty
    // region. Returns true when pixels changed.
    bool frame();
    bool needsFrame() const;
    // The rectangles (window points) the last frame() repainted.
    const std::vector<Rect>& lastFrameRects() const { return m_lastFrameRects; }
    // What the window shows now (after frame()).
    Ref<Image> image() const { return m_renderer.image(); }
    const Renderer& renderer() const { return m_renderer; }
    Renderer& renderer() { return m_renderer; }

    // Input from the host: a touch with this finger id moved to a window point. Began creates the touch (hit
    // view fixed now), Ended/Cancelled end it.
    void sendTouch(int finger, TouchPhase phase, Point windowPoint, double force, double timestamp);
    // Cancels every touch on the screen (a recogniser or a scroll view took over).
    void cancelAllTouches(double timestamp);
    Touch* touchForFinger(int finger) const;
    // A recogniser began or recognised: the others sharing its touches fail (unless simultaneous) and, with
    // cancels-touches-in-view, the views lose those touches.
    void gestureRecognized(GestureRecognizer& recognizer);

    DirtyRegion& dirtyRegion() { return m_dirty; }
    // A view that draws straight onto the screen (no backing store; a view's cachesContent answer stays the
    // same for its life) joins or leaves this window's tree.
    void noteUncachedView(View& view, bool joins);
    void noteNeedsLayout() { m_layoutPending = true; }

    void setFrame(Rect frame) override;
    void layoutSubviews() override;

private:
    // Adds to the dirty region what the visible views drawing straight onto the screen cover where they
    // meet it.
    void addUncachedCoverage();
    void deliver(TouchPhase phase, const std::vector<Ref<Touch>>& touches);
    void deliverToViews(TouchPhase phase, const std::vector<Touch*>& touches);
    void deliverToRecognizers(TouchPhase phase, const std::vector<Ref<Touch>>& touches);
    // A touch that began in the content of a scroll view delaying content touches reaches its view only
    // after kContentTouchDelay, or at once when it lifts first; a drag taking it before then leaves the
    // view untouched.
    void delayIfInDelayingScrollView(const Ref<Touch>& touch, View* hit);
    void releaseDelayed(Touch* touch);
    // Forgets a held-back touch (false when it was not held) or all of them, with their timers.
    bool dropDelayed(Touch* touch);
    void dropAllDelayed();

    Ref<ViewController> m_root;
    bool m_visible = false;
    DirtyRegion m_dirty;
    std::vector<View*> m_uncached; // in the tree now; they draw what lies under them again each frame
    std::vector<const View*> m_uncachedPending; // a frame's scratch list of those not yet covered
    std::vector<Rect> m_lastFrameRects;
    Renderer m_renderer;
    bool m_layoutPending = true;
    Event m_event;
    std::map<int, Ref<Touch>> m_fingers;
    std::map<Touch*, std::vector<Ref<GestureRecognizer>>> m_touchRecognizers;
    std::set<Touch*> m_takenTouches; // cancelled in their views by a recogniser
    std::map<Touch*, foundation::TimerId> m_delayedTouches;
};

} // namespace ui
