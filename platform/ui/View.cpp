/*
 * Implements the responder chain and the view tree: geometry, repaint marking, subviews,
 * coordinate conversion, hit testing, layout and snapshots. A view stores bounds, centre and
 * transform, and its frame is worked out from them. Animatable setters give the Animator the shown
 * and the target value, then change the model and add the affected area to the window's dirty
 * region. Adding or removing a view passes the window pointer down its subtree; without a window
 * nothing is marked dirty. Layout runs from parent to child, while hit testing asks the frontmost
 * subview first.
 */
#include "platform/ui/View.h"

#include "platform/ui/Animator.h"
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/ImageContext.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// The single slot shared by all responders. It holds a plain pointer and owns nothing, so ~View
// must empty it when the view in it dies.
Responder*& firstResponderSlot()
{
    static Responder* responder = nullptr;
    return responder;
}

// The part of the view's surroundings its layer shadow may paint, in its bounds coordinates.
Rect withShadow(const View& v, Rect r)
{
    const LayerStyle& l = v.layer();
    if (l.shadowOpacity > 0 && l.shadowColor) {
        // The larger offset is added on all four sides, whatever its direction. A radius of 4 with
        // an offset of (0, 3) grows the rectangle by 4 * 2 + 3 = 11 points each way.
        const double grow =
            l.shadowRadius * 2 + std::max(std::abs(l.shadowOffset.width), std::abs(l.shadowOffset.height));
        r = r.insetBy(-grow, -grow);
    }
    return r;
}

// The area the subtree paints, in `v`'s bounds coordinates.
Rect coverage(const View& v)
{
    Rect r = withShadow(v, v.bounds());
    // Clipped subviews cannot paint outside the bounds, so the walk down the tree can stop here.
    if (v.clipsToBounds() || v.layer().masksToBounds) return r;
    for (const auto& sub : v.subviews())
        if (!sub->isHidden()) r = r.unionWith(sub->transformToSuperview().apply(coverage(*sub)));
    return r;
}
} // namespace

// Responder

void Responder::touchesBegan(const TouchSet& touches, const Event& event)
{
    // An event that nobody handles climbs the chain one responder at a time and is dropped at its
    // end. The three handlers below do the same.
    if (auto* next = nextResponder()) next->touchesBegan(touches, event);
}
void Responder::touchesMoved(const TouchSet& touches, const Event& event)
{
    if (auto* next = nextResponder()) next->touchesMoved(touches, event);
}
void Responder::touchesEnded(const TouchSet& touches, const Event& event)
{
    if (auto* next = nextResponder()) next->touchesEnded(touches, event);
}
void Responder::touchesCancelled(const TouchSet& touches, const Event& event)
{
    if (auto* next = nextResponder()) next->touchesCancelled(touches, event);
}

bool Responder::becomeFirstResponder()
{
    if (!canBecomeFirstResponder()) return false;
    Responder*& slot = firstResponderSlot();
    // The present holder must give up the slot first, and its refusal leaves everything as it was.
    // A responder that already holds the slot is not asked to resign and simply succeeds.
    if (slot && slot != this && !slot->resignFirstResponder()) return false;
    slot = this;
    return true;
}

bool Responder::resignFirstResponder()
{
    // Another responder's hold on the slot is left alone, so this call also succeeds for a view
    // that is not the first responder.
    if (firstResponderSlot() == this) firstResponderSlot() = nullptr;
    return true;
}

void Responder::forceResignFirstResponder()
{
    if (firstResponderSlot() == this) firstResponderSlot() = nullptr;
}

bool Responder::isFirstResponder() const
{
    return firstResponderSlot() == this;
}

Responder* Responder::firstResponder()
{
    return firstResponderSlot();
}

// View

View::View(Rect frame)
{
    m_bounds = {0, 0, frame.width(), frame.height()};
    m_center = frame.center();
}

View::~View()
{
    Animator::shared().removeAll(*this);
    if (firstResponderSlot() == this) firstResponderSlot() = nullptr;
    // The flag is set only together with a non-null window, so m_window can be used here without a
    // check.
    if (m_inUncachedList) m_window->noteUncachedView(*this, false);
    for (auto& sub : m_subviews) {
        // Subviews may outlive this view if someone else holds them, so their plain pointers to
        // the parent and the window must not stay behind.
        sub->m_superview = nullptr;
        sub->setWindowRecursive(nullptr);
    }
}

AffineTransform View::transformToSuperview() const
{
    // The bounds' middle goes to the origin, the transform is applied there, and the result moves
    // to the centre, so turning and scaling pivot on the middle. With bounds of 100 by 50, centre
    // (60, 40) and no transform, the corner (0, 0) goes to (-50, -25) and then to (10, 15).
    // Raising the bounds' origin shifts the subviews the other way, which is how content scrolls.
    return AffineTransform::translation(-m_bounds.midX(), -m_bounds.midY())
        .concat(m_transform)
        .concat(AffineTransform::translation(m_center.x, m_center.y));
}

Rect View::frame() const
{
    return transformToSuperview().apply(m_bounds);
}

AffineTransform View::presentationTransformToSuperview() const
{
    const Rect b = presentationBounds();
    const Point c = presentationCenter();
    return AffineTransform::translation(-b.midX(), -b.midY())
        .concat(presentationTransform())
        .concat(AffineTransform::translation(c.x, c.y));
}

Rect View::presentationFrame() const
{
    return presentationTransformToSuperview().apply(presentationBounds());
}

LayerStyle View::presentationLayer() const
{
    // Starts from the model's style and replaces just the values that have an animated counterpart
    // at the moment.
    LayerStyle l = m_layer;
    if (m_presentation.layerOpacity) l.opacity = *m_presentation.layerOpacity;
    if (m_presentation.shadowOpacity) l.shadowOpacity = *m_presentation.shadowOpacity;
    if (m_presentation.borderColor) l.borderColor = *m_presentation.borderColor;
    return l;
}

void View::setLayerOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    // Recorded before the early return below: during an animation the shown value can differ from
    // the model's, so setting the model's present value again may still need a new animation.
    Animator::shared().record(*this, AnimProperty::LayerOpacity, animValue(presentationLayer().opacity),
                              animValue(opacity));
    if (opacity == m_layer.opacity) return;
    m_layer.opacity = opacity;
    invalidateCoverage();
}

void View::addGestureRecognizer(const Ref<GestureRecognizer>& recognizer)
{
    if (!recognizer) return;
    // A recognizer belongs to one view at a time. Adding it again to the same view removes it
    // first, so it is not listed twice and moves to the end.
    if (View* old = recognizer->view()) old->removeGestureRecognizer(*recognizer);
    recognizer->attachTo(this);
    m_recognizers.push_back(recognizer);
}

void View::removeGestureRecognizer(const GestureRecognizer& recognizer)
{
    std::erase_if(m_recognizers, [&](const Ref<GestureRecognizer>& r) {
        if (r.get() != &recognizer) return false;
        r->attachTo(nullptr);
        return true;
    });
}

void View::removeAllAnimations(bool subviewsToo)
{
    Animator::shared().removeAll(*this);
    if (subviewsToo)
        for (auto& sub : m_subviews) sub->removeAllAnimations(true);
}

namespace {

// The bounds size that a frame of `size` gives under `transform`: a quarter turn swaps the sides, and a
// size is never negative whichever way the view is turned.
Size untransformedSize(const AffineTransform& transform, Size size)
{
    // Going back through the inverse undoes scaling too: under a transform that doubles sizes, a
    // frame of 200 by 80 gives bounds of 100 by 40.
    const Size s = transform.inverted().apply(size);
    return {std::abs(s.width), std::abs(s.height)};
}

} // namespace

void View::setFrame(Rect frame)
{
    frame = frame.standardized();
    if (Animator::shared().isRecording()) {
        Rect nb = m_bounds;
        nb.size = m_transform.isIdentity() ? frame.size : untransformedSize(m_transform, frame.size);
        // The frame is not stored, so its change is recorded as two properties, centre and bounds.
        // This must come before the model changes below; the bounds keep their origin.
        Animator::shared().record(*this, AnimProperty::Center, animValue(presentationCenter()),
                                  animValue(frame.center()));
        Animator::shared().record(*this, AnimProperty::Bounds, animValue(presentationBounds()),
                                  animValue(nb));
    }
    const Size size = m_transform.isIdentity() ? frame.size : untransformedSize(m_transform, frame.size);
    // The same frame again (a meter polled at an unchanged level, a layout pass that moves nothing)
    // repaints nothing.
    if (frame.center() == m_center && size == m_bounds.size) return;
    // The dirty area is computed from the current geometry, so it is marked once before the change
    // for the old place and once after it for the new one. The other geometry setters follow the
    // same pattern.
    invalidateCoverage();
    const Size old = m_bounds.size;
    m_center = frame.center();
    m_bounds.size = size;
    // A plain move keeps the drawn content and the layout. A new size makes both stale, and the
    // subviews need the old size to work out how much to grow.
    if (old != m_bounds.size) {
        m_contentValid = false;
        setNeedsLayout();
        resizeSubviews(old);
    }
    invalidateCoverage();
}

void View::setBounds(Rect bounds)
{
    Animator::shared().record(*this, AnimProperty::Bounds, animValue(presentationBounds()),
                              animValue(bounds));
    invalidateCoverage();
    const Size old = m_bounds.size;
    m_bounds = bounds;
    // A change of origin alone, as in scrolling, moves the subviews without redrawing this view's
    // content or laying it out again.
    if (old != bounds.size) {
        m_contentValid = false;
        setNeedsLayout();
        resizeSubviews(old);
    }
    invalidateCoverage();
}

void View::setCenter(Point center)
{
    Animator::shared().record(*this, AnimProperty::Center, animValue(presentationCenter()),
                              animValue(center));
    if (center == m_center) return;
    invalidateCoverage();
    m_center = center;
    invalidateCoverage();
}

void View::setTransform(const AffineTransform& t)
{
    Animator::shared().record(*this, AnimProperty::Transform, animValue(presentationTransform()),
                              animValue(t));
    if (t == m_transform) return;
    invalidateCoverage();
    m_transform = t;
    invalidateCoverage();
}

void View::setHidden(bool hidden)
{
    if (hidden == m_hidden) return;
    // Hidden views mark nothing, so just one of the two calls has an effect: this one when hiding,
    // the one after the assignment when showing.
    invalidateCoverage();
    m_hidden = hidden;
    invalidateCoverage();
}

void View::setAlpha(double alpha)
{
    alpha = std::clamp(alpha, 0.0, 1.0);
    Animator::shared().record(*this, AnimProperty::Alpha, animValue(presentationAlpha()), animValue(alpha));
    if (alpha == m_alpha) return;
    m_alpha = alpha;
    invalidateCoverage();
}

void View::setBackgroundColor(std::optional<Color> color)
{
    if (color == m_background) return;
    m_background = color;
    invalidateCoverage();
}

void View::setClipsToBounds(bool clips)
{
    if (clips == m_clips) return;
    invalidateCoverage();
    m_clips = clips;
}

void View::setContentMode(ContentMode mode)
{
    if (mode == m_contentMode) return;
    m_contentMode = mode;
    setNeedsDisplay();
}

void View::layerChanged()
{
    invalidateCoverage();
}

void View::invalidateCoverage()
{
    if (!m_window || m_hidden) return;
    // When the view is the window itself, the whole region is marked and no conversion is needed.
    if (m_window == this) {
        m_window->dirtyRegion().addAll();
        return;
    }
    m_window->dirtyRegion().add(convert(coverage(*this), nullptr));
}

// Marks both the place the model gives and the place an animation currently shows. The subtree's
// area goes through the presentation transform into the superview's coordinates, and from there to
// the window by the ancestors' model geometry.
void View::invalidatePresentedCoverage()
{
    invalidateCoverage();
    if (!m_window || m_hidden || !m_superview || m_window == this) return;
    Rect r = coverage(*this);
    const Rect pb = presentationBounds();
    // The coverage was measured with the model's bounds, so bounds that are animating in size are
    // added separately.
    if (pb.size != m_bounds.size) r = r.unionWith(withShadow(*this, pb));
    m_window->dirtyRegion().add(m_superview->convert(presentationTransformToSuperview().apply(r), nullptr));
}

// Tree

void View::addSubview(const Ref<View>& view)
{
    insertSubview(view, m_subviews.size());
}

void View::insertSubview(const Ref<View>& view, std::size_t index)
{
    checkMainThread("View::insertSubview");
    if (!view || view.get() == this) return;
    // The parameter may refer to an element of m_subviews itself, as it does when
    // bringSubviewToFront calls this. The erase below would change or destroy that element, so a
    // copy is held.
    const Ref<View> keep = view;
    if (view->m_superview == this) {
        // Reordering among siblings: no appearance calls.
        invalidateCoverage();
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        const auto oldIndex = static_cast<std::size_t>(it - m_subviews.begin());
        m_subviews.erase(it);
        // Erasing shifts the later siblings down by one. Moving A to index 3 in [A, B, C] leaves
        // [B, C], and the index becomes 2, giving [B, C, A].
        if (index > oldIndex) --index;
        m_subviews.insert(m_subviews.begin() + static_cast<long>(std::min(index, m_subviews.size())), keep);
        keep->invalidateCoverage();
        return;
    }
    // Leaving the old parent runs its full course, with its own appearance and move calls, before
    // the calls for the new place start.
    keep->removeFromSuperview();
    keep->willMoveToSuperview(this);
    if (m_window) notifyAppearance(*keep, true, false);
    // The index is limited at this point, after the calls above, and one past the end means
    // appending.
    m_subviews.insert(m_subviews.begin() + static_cast<long>(std::min(index, m_subviews.size())), keep);
    keep->m_superview = this;
    keep->setWindowRecursive(m_window);
    keep->setNeedsLayout();
    // Must follow the two assignments above, since marking needs the window and the path to it
    // through the superviews.
    keep->invalidateCoverage();
    keep->didMoveToSuperview();
    didAddSubview(*keep);
    if (m_window) notifyAppearance(*keep, true, true);
}

void View::insertSubview(const Ref<View>& view, const View& sibling, Order order)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(),
                           [&](const Ref<View>& v) { return v.get() == &sibling; });
    // If the sibling is not a subview here, the view goes on top of the others.
    if (it == m_subviews.end()) {
        addSubview(view);
        return;
    }
    auto index = static_cast<std::size_t>(it - m_subviews.begin());
    // The index is the one before any removal; insertSubview corrects it. Putting A above B in [A,
    // B, C] asks for 2, which becomes 1 and gives [B, A, C].
    insertSubview(view, order == Order::Below ? index : index + 1);
}

void View::removeFromSuperview()
{
    View* parent = m_superview;
    if (!parent) return;
    auto it = std::find_if(parent->m_subviews.begin(), parent->m_subviews.end(),
                           [&](const Ref<View>& v) { return v.get() == this; });
    const Ref<View> keep = *it; // this view lives until the end of the call
    const bool inWindow = m_window != nullptr;
    if (inWindow) notifyAppearance(*this, false, false);
    // Done while the view still has its window and superview, without which its area could not be
    // marked.
    invalidateCoverage();
    willMoveToSuperview(nullptr);
    // Searched again because the appearance and move calls above may have changed the parent's
    // list and made the earlier iterator invalid.
    parent->m_subviews.erase(std::find(parent->m_subviews.begin(), parent->m_subviews.end(), keep));
    m_superview = nullptr;
    // The links inside the removed subtree are still whole, so a first responder deep within it is
    // found too. It resigns before the window pointer is cleared. A first responder that is not a
    // view is left alone.
    if (auto* fr = dynamic_cast<View*>(firstResponderSlot()); fr && (fr == this || fr->isDescendantOf(*this)))
        fr->resignFirstResponder();
    setWindowRecursive(nullptr);
    didMoveToSuperview();
    if (inWindow) notifyAppearance(*this, false, true);
}

void View::bringSubviewToFront(View& view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(),
                           [&](const Ref<View>& v) { return v.get() == &view; });
    if (it != m_subviews.end()) insertSubview(*it, m_subviews.size());
}

void View::sendSubviewToBack(View& view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(),
                           [&](const Ref<View>& v) { return v.get() == &view; });
    if (it != m_subviews.end()) insertSubview(*it, 0);
}

// A view counts as its own descendant, which endEditing relies on when the view itself is the
// first responder.
bool View::isDescendantOf(const View& other) const
{
    for (const View* v = this; v; v = v->m_superview)
        if (v == &other) return true;
    return false;
}

// Searches depth first, the view itself before its subviews, and returns the first match.
View* View::viewWithTag(int t)
{
    if (tag == t) return this;
    for (auto& sub : m_subviews)
        if (View* found = sub->viewWithTag(t)) return found;
    return nullptr;
}

View* View::viewWithAccessibilityLabel(const std::string& label)
{
    if (accessibilityLabel == label) return this;
    for (auto& sub : m_subviews)
        if (View* found = sub->viewWithAccessibilityLabel(label)) return found;
    return nullptr;
}

// The subtree is walked even if this view's window stays the same. Subviews finish first, so their
// didMoveToWindow runs before their parent's.
void View::setWindowRecursive(Window* window)
{
    const bool changed = window != m_window;
    if (changed) {
        // The old window must be told while m_window still points to it.
        if (m_inUncachedList) m_window->noteUncachedView(*this, false);
        m_inUncachedList = window != nullptr && !cachesContent();
        if (m_inUncachedList) window->noteUncachedView(*this, true);
    }
    m_window = window;
    for (auto& sub : m_subviews) sub->setWindowRecursive(window);
    if (changed) {
        if (window) window->noteNeedsLayout();
        didMoveToWindow();
    }
}

// Coordinates

namespace {
AffineTransform toRoot(const View* v)
{
    AffineTransform t;
    // Stops at the view without a superview and leaves out that view's own transform, so the
    // result is in the root's bounds coordinates. For a view in a window these are what the
    // callers use as window coordinates.
    for (; v && v->superview(); v = v->superview()) t = t.concat(v->transformToSuperview());
    return t;
}
} // namespace

// Goes up to the root and down again. With untransformed views at (10, 20) and (30, 5) in the
// root, the point (1, 1) of the first is (11, 21) in the root and (-19, 16) in the second. A null
// target stops at the root.
Point View::convert(Point p, const View* to) const
{
    const Point inRoot = toRoot(this).apply(p);
    return to ? toRoot(to).inverted().apply(inRoot) : inRoot;
}

Rect View::convert(const Rect& r, const View* to) const
{
    // Both steps are joined into one transform, so the rectangle is mapped once and not by way of
    // an intermediate rectangle in the root.
    const AffineTransform t = to ? toRoot(this).concat(toRoot(to).inverted()) : toRoot(this);
    return t.apply(r);
}

Point View::convertFrom(Point p, const View* from) const
{
    const Point inRoot = from ? toRoot(from).apply(p) : p;
    return toRoot(this).inverted().apply(inRoot);
}

Rect View::convertFrom(const Rect& r, const View* from) const
{
    const AffineTransform t = from ? toRoot(from).concat(toRoot(this).inverted()) : toRoot(this).inverted();
    return t.apply(r);
}

// Hit testing

bool View::pointInside(Point p, const Event* event) const
{
    (void)event;
    return m_bounds.contains(p);
}

View* View::hitTest(Point p, const Event* event)
{
    // Each of these conditions rules out the whole subtree, since the subviews are not asked
    // either. The model's alpha counts here, not the one an animation shows.
    if (m_hidden || !m_interaction || m_alpha < 0.01 || m_hitMode == HitMode::Never ||
        m_interactionBlocks > 0)
        return nullptr;
    // A subview that sticks out of its parent gets no hits there, because the parent turns the
    // point down first.
    if (!pointInside(p, event)) return nullptr;
    std::vector<View*> order;
    order.reserve(m_subviews.size());
    for (auto& sub : m_subviews) order.push_back(sub.get());
    // A stable sort keeps subview order among equal zPosition values, and the walk below goes
    // backwards. With A and B at 0 and C at -1 the order is C, A, B, so B is asked first and C
    // last.
    std::stable_sort(order.begin(), order.end(), [](const View* a, const View* b) {
        return a->m_layer.zPosition < b->m_layer.zPosition;
    });
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Point q = (*it)->transformToSuperview().inverted().apply(p);
        if (View* hit = (*it)->hitTest(q, event)) return hit;
    }
    // A pass-through view lets its subviews be hit but never answers for itself, so the search
    // goes on behind it.
    return m_hitMode == HitMode::PassThrough ? nullptr : this;
}

// Layout

void View::setNeedsLayout()
{
    checkMainThread("View::setNeedsLayout");
    m_needsLayout = true;
    if (m_window) m_window->noteNeedsLayout();
}

void View::layoutIfNeeded()
{
    if (m_needsLayout) {
        // Cleared before the layout runs, so a request made during layoutSubviews is kept for a
        // later pass and not wiped out.
        m_needsLayout = false;
        if (m_controller) m_controller->viewWillLayoutSubviews();
        layoutSubviews();
        if (m_controller) m_controller->viewDidLayoutSubviews();
    }
    // Subviews may be added or removed by a layout below: walk a copy.
    const auto subs = m_subviews;
    for (auto& sub : subs) sub->layoutIfNeeded();
}

void View::sizeToFit()
{
    const Size s = sizeThatFits(m_bounds.size);
    const Rect f = frame();
    // The frame's origin stays put while the size changes, so the centre moves.
    setFrame({f.origin, s});
}

void View::resizeSubviews(Size oldSize)
{
    if (!m_autoresizesSubviews) return;
    // m_bounds already holds the new size when this runs, so the differences are positive when the
    // view has grown.
    const double dw = m_bounds.width() - oldSize.width;
    const double dh = m_bounds.height() - oldSize.height;
    for (auto& sub : m_subviews) {
        const unsigned m = sub->m_autoresizing;
        if (m == kResizeNone) continue;
        Rect f = sub->frame();
        auto share = [](double delta, bool a, bool b, bool c) {
            // The change is split evenly among the flexible parts of one axis. If the width grows
            // from 100 to 130 and the left margin and width are flexible, each gets 15: the
            // subview moves right by 15 and widens by 15, and its right margin stays the same.
            // With no flexible part nothing changes.
            const int n = int(a) + int(b) + int(c);
            return n == 0 ? 0.0 : delta / n;
        };
        const double sx = share(dw, m & kFlexibleLeftMargin, m & kFlexibleWidth, m & kFlexibleRightMargin);
        const double sy = share(dh, m & kFlexibleTopMargin, m & kFlexibleHeight, m & kFlexibleBottomMargin);
        // A flexible right or bottom margin needs no line of its own: its share is what remains
        // after the others are applied.
        if (m & kFlexibleLeftMargin) f.origin.x += sx;
        if (m & kFlexibleWidth) f.size.width += sx;
        if (m & kFlexibleTopMargin) f.origin.y += sy;
        if (m & kFlexibleHeight) f.size.height += sy;
        // A changed size makes the subview resize its own subviews in turn, so the change travels
        // down the tree.
        sub->setFrame(f);
    }
}

// Drawing

void View::draw(GraphicsContext& ctx, const Rect& dirty)
{
    (void)ctx;
    (void)dirty;
    // Reached when a subclass does not override draw, or calls this version; the flag records that
    // the view painted nothing here.
    m_drawsNothing = true;
}

void View::setNeedsDisplay()
{
    checkMainThread("View::setNeedsDisplay");
    // Set even for a hidden view or one without a window, so the stale content is remembered
    // though no area can be marked yet.
    m_contentValid = false;
    if (m_window && !m_hidden) m_window->dirtyRegion().add(convert(m_bounds, nullptr));
}

void View::setNeedsDisplay(const Rect& rect)
{
    // The content as a whole becomes stale although just the part inside the bounds is marked for
    // repainting.
    m_contentValid = false;
    if (m_window && !m_hidden) m_window->dirtyRegion().add(convert(rect.intersection(m_bounds), nullptr));
}

Ref<Image> View::snapshot() const
{
    const double scale = m_window ? m_window->scale() : Screen::main().scale;
    ImageContext ic(m_bounds.size, false, scale);
    Renderer renderer({1, 1}, scale);
    // Moves the bounds' origin to the image's corner, so a scrolled view is captured from what it
    // currently shows.
    ic.context().translate(-m_bounds.x(), -m_bounds.y());
    renderer.drawTree(ic.context(), const_cast<View&>(*this), m_bounds);
    return ic.image();
}

bool View::endEditing(bool force)
{
    auto* fr = dynamic_cast<View*>(firstResponderSlot());
    // With no first responder in this subtree there is nothing to end, which counts as success.
    if (!fr || !fr->isDescendantOf(*this)) return true;
    if (force) {
        fr->forceResignFirstResponder();
        return true;
    }
    // Without force the first responder may refuse, and its answer is passed on to the caller.
    return fr->resignFirstResponder();
}

Responder* View::nextResponder() const
{
    // A controller's view hands events to its controller before they can go further up; other
    // views go straight to their superview.
    if (m_controller) return m_controller;
    return m_superview;
}

} // namespace ui
