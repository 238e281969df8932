/*
 * Drives the frames of a view tree and routes finger input into it. Repaint requests gather in a
 * dirty region and layout requests in a flag; frame() lays out first, widens the region where
 * uncached views meet it, renders it and then clears it. sendTouch() keeps one Touch per finger,
 * fixes its hit view and recognisers at Began, and passes each later phase to the recognisers
 * before the views. What the views get is steered by two collections keyed by raw Touch pointer:
 * touches held back by a timer, and touches a recogniser has taken.
 */
#include "platform/ui/Window.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <utility>

namespace ui {

// DirtyRegion

void DirtyRegion::add(const Rect& r)
{
    if (m_all || r.isEmpty()) return;
    // Clipping to the window drops what lies outside it, so the area test below counts only pixels
    // that can show. setBounds() must therefore come before add().
    Rect piece = r.integral().intersection(m_windowBounds);
    if (piece.isEmpty()) return;
    // Merge with every overlapping piece until none overlaps.
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = m_rects.begin(); it != m_rects.end(); ++it) {
            if (it->intersects(piece) || it->contains(piece)) {
                piece = piece.unionWith(*it);
                m_rects.erase(it);
                merged = true;
                // The scan starts again after a merge: the erase has invalidated the iterator, and
                // the grown piece may now meet rectangles already passed. With spans 0-10 and
                // 20-30 held, adding 5-25 first gives 0-25, then 0-30.
                break;
            }
        }
    }
    m_rects.push_back(piece);
    // The 17th separate piece turns the list into one box, which may also cover clean ground
    // between the pieces.
    if (m_rects.size() > kMaxRects) {
        Rect box = m_rects.front();
        for (const auto& x : m_rects) box = box.unionWith(x);
        m_rects = {box};
    }
    double area = 0;
    for (const auto& x : m_rects) area += x.width() * x.height();
    // The pieces do not overlap, so their areas add up without double counting. In a 100 x 100
    // window the limit is 5000: one piece of 80 x 70 (5600) makes the region full, while exactly
    // 5000 does not.
    if (area > 0.5 * m_windowBounds.width() * m_windowBounds.height()) addAll();
}

void DirtyRegion::clear()
{
    m_rects.clear();
    m_all = false;
}

std::vector<Rect> DirtyRegion::rects() const
{
    if (m_all) return {m_windowBounds};
    return m_rects;
}

// Window

Window::Window(Rect frame, double scale)
    : View(frame), m_renderer(frame.size, scale > 0 ? scale : Screen::main().scale)
{
    setWindowRecursive(this);
    setBackgroundColor(Color::black());
    m_dirty.setBounds(bounds());
    m_dirty.addAll();
}

Window::~Window()
{
    dropAllDelayed();
    // The controller is shared and may outlive the window, so its view is detached rather than
    // left pointing at a dead superview.
    if (m_root && m_root->isViewLoaded()) m_root->view().removeFromSuperview();
    // Subviews must not point back at a window being destroyed.
    for (auto& sub : subviews()) sub->setWindowRecursive(nullptr);
}

void Window::setFrame(Rect frame)
{
    // The base class goes first because the lines below read the new bounds(). The resized
    // renderer needs a full repaint, and a full region makes rectangles noted under the old size
    // irrelevant until clear() removes them.
    View::setFrame(frame);
    m_renderer.resize(bounds().size);
    m_dirty.setBounds(bounds());
    m_dirty.addAll();
}

void Window::layoutSubviews()
{
    // A root view that now sits under some other superview keeps its frame; only one directly in
    // this window is stretched to fill it.
    if (m_root && m_root->isViewLoaded() && m_root->view().superview() == this)
        m_root->view().setFrame(bounds());
}

void Window::setRootViewController(const Ref<ViewController>& controller)
{
    if (m_root == controller) return;
    // Holds the old controller past the assignment, so its view can still be detached even if
    // m_root was its last owner.
    const Ref<ViewController> old = m_root;
    m_root = controller;
    if (old && old->isViewLoaded()) old->view().removeFromSuperview();
    if (controller) {
        controller->view().setFrame(bounds());
        // Index 0 puts the root view beneath subviews added to the window directly.
        insertSubview(controller->viewRef(), 0);
    }
}

bool Window::needsFrame() const
{
    // A pending layout alone asks for a frame, though that frame() still returns false if the
    // layout leaves nothing dirty.
    return m_layoutPending || !m_dirty.isEmpty();
}

// The list holds plain pointers and owns nothing, so a view must be reported as leaving before it
// is destroyed.
void Window::noteUncachedView(View& view, bool joins)
{
    if (joins)
        m_uncached.push_back(&view);
    else
        m_uncached.erase(std::remove(m_uncached.begin(), m_uncached.end(), &view), m_uncached.end());
}

namespace {

// Whether the renderer paints the view, as far as the view itself goes: it is not hidden or faded out to
// nothing.
bool showsItself(const View& view)
{
    return !view.isHidden() && view.presentationAlpha() > 0 &&
           view.presentation().layerOpacity.value_or(view.layer().opacity) > 0;
}

// Whether the renderer paints the view: neither it nor a view above it is hidden or faded out to nothing.
bool showsOnScreen(const View& view)
{
    for (const View* v = &view; v != nullptr; v = v->superview())
        if (!showsItself(*v)) return false;
    return true;
}

} // namespace

void Window::addUncachedCoverage()
{
    // Only the views that draw straight onto the screen are looked at, not the whole tree, and only those
    // the renderer paints: an invisible blur over the pads must not repaint the whole grid whenever one pad
    // lights. What one adds may meet another: the pass repeats until nothing more is added. (The lists are
    // kept from frame to frame, so a frame allocates nothing here unless coverage grows.)
    // The views list in tree order, a superview's run of them together (a keyboard's keys, each with its
    // light), so the walk up from the last two superviews met is remembered.
    m_uncachedPending.clear();
    struct Seen
    {
        const View* parent = nullptr;
        bool shows = true; // a view without a superview is the window
    } seen[2];
    for (View* v : m_uncached) {
        if (!showsItself(*v)) continue;
        const View* parent = v->superview();
        // Slot 0 is the superview met last, slot 1 the one before. Views alternating between
        // parents A, B, A, B cost two walks up the tree instead of four; a third parent pushes out
        // the older slot.
        if (seen[0].parent != parent) {
            if (seen[1].parent == parent)
                std::swap(seen[0], seen[1]);
            else
                seen[1] = std::exchange(seen[0], {parent, parent == nullptr || showsOnScreen(*parent)});
        }
        if (seen[0].shows) m_uncachedPending.push_back(v);
    }
    for (bool added = true; added && !m_uncachedPending.empty() && !m_dirty.isFull();) {
        added = false;
        // A snapshot, because meets() changes the region while this list is being searched. A
        // rectangle added in this pass is therefore tested against only in the next: if B touches
        // A alone and A touches the dirt, pass one adds A and pass two adds B.
        const std::vector<Rect> dirty = m_dirty.rects();
        auto meets = [&](const View* v) {
            const Rect r = v->convert(v->bounds(), nullptr);
            if (std::none_of(dirty.begin(), dirty.end(), [&](const Rect& d) { return d.intersects(r); }))
                return false;
            m_dirty.add(r);
            added = true;
            return true;
        };
        // The predicate has side effects, which works because remove_if calls it exactly once per
        // element. A view that was added leaves the list, so the passes must come to an end.
        m_uncachedPending.erase(std::remove_if(m_uncachedPending.begin(), m_uncachedPending.end(), meets),
                                m_uncachedPending.end());
    }
}

bool Window::frame()
{
    checkMainThread("Window::frame");
    if (m_layoutPending) {
        // Lowered before the layout runs, so a layout request made during it survives for the next
        // frame. Layout also precedes the dirty test, since moving views can dirty the region.
        m_layoutPending = false;
        layoutIfNeeded();
    }
    // Emptied before the early return, so a frame that paints nothing does not report the previous
    // frame's rectangles.
    m_lastFrameRects.clear();
    if (m_dirty.isEmpty()) return false;
    if (!m_dirty.isFull()) addUncachedCoverage();
    m_lastFrameRects = m_dirty.rects();
    m_renderer.render(*this, m_lastFrameRects);
    m_dirty.clear();
    return true;
}

// Touches

Touch* Window::touchForFinger(int finger) const
{
    auto it = m_fingers.find(finger);
    return it == m_fingers.end() ? nullptr : it->second.get();
}

void Window::sendTouch(int finger, TouchPhase phase, Point windowPoint, double force, double timestamp)
{
    m_event.setTimestamp(timestamp);
    Ref<Touch> touch;
    if (phase == TouchPhase::Began) {
        if (m_fingers.count(finger)) return; // already down
        touch = std::make_shared<Touch>();
        View* hit = hitTest(windowPoint, &m_event);
        // A view without multiple touch takes no second touch while one is on it.
        if (hit && !hit->isMultipleTouchEnabled())
            for (const auto& other : m_event.touches())
                if (other->view() == hit) hit = nullptr;
        // With no hit view the touch is still tracked until its finger lifts, but it gathers no
        // recognisers and no view hears of it.
        touch->attach(this, hit ? hit->weak_from_this().lock() : nullptr);
        touch->apply({phase, windowPoint, timestamp, force});
        m_fingers[finger] = touch;
        m_event.touches().push_back(touch);
        // The list is fixed here, from the hit view up to the window, and serves the touch's later
        // phases; recognisers added to the views afterwards do not join it.
        auto& recs = m_touchRecognizers[touch.get()];
        for (View* v = hit; v; v = v->superview())
            for (const auto& r : v->gestureRecognizers())
                if (r->isEnabled() && (!r->delegate || r->delegate->shouldReceiveTouch(*r, *touch))) {
                    r->addTouch(touch.get());
                    recs.push_back(r);
                }
        // Must run before deliver(), which looks in m_delayedTouches to decide whether the view
        // gets this Began now.
        delayIfInDelayingScrollView(touch, hit);
    } else {
        auto it = m_fingers.find(finger);
        if (it == m_fingers.end()) return;
        touch = it->second;
        touch->apply({phase, windowPoint, timestamp, force});
    }
    deliver(phase, {touch});
    // Cleanup waits until delivery is over, as delivery uses these maps. The raw-pointer keys must
    // go with the touch, or a later Touch at the same address would inherit its state.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        m_fingers.erase(finger);
        auto& all = m_event.touches();
        all.erase(std::remove(all.begin(), all.end(), touch), all.end());
        m_touchRecognizers.erase(touch.get());
        m_takenTouches.erase(touch.get());
        dropDelayed(touch.get());
    }
}

void Window::delayIfInDelayingScrollView(const Ref<Touch>& touch, View* hit)
{
    // The walk starts above the hit view, so a touch on the scroll view's own surface is not held
    // back. The nearest enclosing scroll view alone decides; outer ones are not asked.
    for (View* v = hit ? hit->superview() : nullptr; v; v = v->superview()) {
        auto* scroll = dynamic_cast<ScrollView*>(v);
        if (!scroll) continue;
        if (!scroll->delaysContentTouches || !scroll->isScrollEnabled()) return;
        // Weak references let the timer fire harmlessly after the touch or the window has gone.
        std::weak_ptr<Touch> weakTouch = touch;
        std::weak_ptr<View> weakWindow = weak_from_this();
        m_delayedTouches[touch.get()] = foundation::RunLoop::main().performAfterDelay(
            kContentTouchDelay,
            [weakTouch, weakWindow] {
                auto t = weakTouch.lock();
                auto w = weakWindow.lock();
                if (t && w) static_cast<Window&>(*w).releaseDelayed(t.get());
            },
            foundation::TimerMode::Common);
        return;
    }
}

void Window::releaseDelayed(Touch* touch)
{
    // Dropping the entry first makes the handover happen once, whether the timer or the lift comes
    // first.
    if (dropDelayed(touch) && !m_takenTouches.count(touch)) deliverToViews(TouchPhase::Began, {touch});
}

bool Window::dropDelayed(Touch* touch)
{
    auto it = m_delayedTouches.find(touch);
    if (it == m_delayedTouches.end()) return false;
    foundation::RunLoop::main().invalidateTimer(it->second);
    m_delayedTouches.erase(it);
    return true;
}

void Window::dropAllDelayed()
{
    for (auto& [touch, timer] : m_delayedTouches) foundation::RunLoop::main().invalidateTimer(timer);
    m_delayedTouches.clear();
}

void Window::cancelAllTouches(double timestamp)
{
    m_event.setTimestamp(timestamp);
    // A copy that keeps the touches alive and the list steady while handlers run. Held-back
    // entries are dropped only after deliver(), which needs them to spare their views a cancel for
    // a touch they never saw.
    std::vector<Ref<Touch>> all = m_event.touches();
    for (auto& t : all) t->apply({TouchPhase::Cancelled, t->locationIn(nullptr), timestamp, 0});
    deliver(TouchPhase::Cancelled, all);
    m_fingers.clear();
    m_event.touches().clear();
    m_touchRecognizers.clear();
    m_takenTouches.clear();
    dropAllDelayed();
}

void Window::deliver(TouchPhase phase, const std::vector<Ref<Touch>>& touches)
{
    // Recognisers go first because one may call gestureRecognized() from here; the loop below then
    // already finds its touches taken and keeps them from the views.
    deliverToRecognizers(phase, touches);
    std::vector<Touch*> forViews;
    for (const auto& t : touches) {
        if (m_takenTouches.count(t.get())) continue;
        if (m_delayedTouches.count(t.get())) {
            // Held back: a lift hands over the touch's beginning first; a cancel or a move stays unseen.
            if (phase != TouchPhase::Ended) continue;
            releaseDelayed(t.get());
        }
        forViews.push_back(t.get());
    }
    deliverToViews(phase, forViews);
}

void Window::deliverToRecognizers(TouchPhase phase, const std::vector<Ref<Touch>>& touches)
{
    // Grouping is finished before the first handle() call, so a handler may change the touch maps.
    // Two touches cancelled together that share a recogniser arrive as one call with both.
    std::vector<std::pair<Ref<GestureRecognizer>, TouchSet>> groups;
    for (const auto& t : touches) {
        auto it = m_touchRecognizers.find(t.get());
        if (it == m_touchRecognizers.end()) continue;
        for (const auto& r : it->second) {
            auto g = std::find_if(groups.begin(), groups.end(), [&](auto& e) { return e.first == r; });
            if (g == groups.end())
                groups.push_back({r, {t.get()}});
            else
                g->second.push_back(t.get());
        }
    }
    for (auto& [r, set] : groups) r->handle(phase, set, m_event);
}

void Window::gestureRecognized(GestureRecognizer& recognizer)
{
    std::vector<Ref<GestureRecognizer>> others;
    std::vector<Touch*> mine;
    for (auto& [touch, recs] : m_touchRecognizers) {
        const bool shares =
            std::any_of(recs.begin(), recs.end(), [&](auto& r) { return r.get() == &recognizer; });
        if (!shares) continue;
        mine.push_back(touch);
        for (auto& r : recs)
            if (r.get() != &recognizer && std::find(others.begin(), others.end(), r) == others.end())
                others.push_back(r);
    }
    for (auto& o : others) {
        // Consent from either delegate is enough for both to go on.
        const bool together =
            (recognizer.delegate && recognizer.delegate->shouldRecognizeSimultaneously(recognizer, *o)) ||
            (o->delegate && o->delegate->shouldRecognizeSimultaneously(*o, recognizer));
        if (!together) o->preventedByOther();
    }
    if (!recognizer.cancelsTouchesInView) return;
    std::vector<Touch*> cancel;
    for (Touch* t : mine) {
        // A touch already taken by an earlier recogniser is skipped, so its view is not cancelled
        // twice.
        if (!m_takenTouches.insert(t).second) continue;
        if (!dropDelayed(t)) cancel.push_back(t); // a held-back touch's view never saw it begin
    }
    deliverToViews(TouchPhase::Cancelled, cancel);
}

// Groups are built before any view is called and hold strong references, so a handler may remove a
// view whose turn is still to come.
void Window::deliverToViews(TouchPhase phase, const std::vector<Touch*>& touches)
{
    // Group by the view each touch began on; a touch whose view is gone is dropped.
    std::vector<std::pair<Ref<View>, TouchSet>> groups;
    for (Touch* t : touches) {
        View* v = t->view();
        if (!v) continue;
        auto it = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first.get() == v; });
        if (it == groups.end())
            groups.push_back({v->shared_from_this(), {t}});
        else
            it->second.push_back(t);
    }
    for (auto& [view, set] : groups) {
        switch (phase) {
        case TouchPhase::Began:
            view->touchesBegan(set, m_event);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            view->touchesMoved(set, m_event);
            break;
        case TouchPhase::Ended:
            view->touchesEnded(set, m_event);
            break;
        case TouchPhase::Cancelled:
            view->touchesCancelled(set, m_event);
            break;
        }
    }
}

} // namespace ui
