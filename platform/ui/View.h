#pragma once
// Views: a tree of rectangles that draw, lay out and take touches. A superview owns its subviews (Ref);
// back pointers (superview, window, controller) are raw and cleared when the owner lets go.
// Geometry follows the platform's model: `center` in the superview, `bounds` in the view's own
// coordinates, `transform` about the centre; `frame` is derived from the three. Everything reads and
// hit-tests model values. Drawing is cached: `draw` runs into a backing store at screen scale that stays
// until `setNeedsDisplay` or a size or scale change (see Renderer.h). Main thread only.
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"
#include "platform/ui/Ref.h"
#include "platform/ui/Touch.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

class GestureRecognizer;
class View;
class ViewController;
class Window;

template <class T, class... A> Ref<T> make(A&&... args)
{
    return std::make_shared<T>(std::forward<A>(args)...);
}

// Anything that takes touches: views and view controllers. The defaults pass touches to the next responder
// (a controller's root view -> the controller -> the view's superview).
class Responder
{
public:
    virtual ~Responder() = default;
    virtual Responder* nextResponder() const { return nullptr; }
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    // Gives up first responder without asking anyone (endEditing with force).
    virtual void forceResignFirstResponder();
    bool isFirstResponder() const;
    // The responder holding first-responder status, if any.
    static Responder* firstResponder();
};

// The layer appearance of a view: one record, no layer tree.
struct LayerStyle
{
    double cornerRadius = 0;
    unsigned maskedCorners = kAllCorners;
    bool masksToBounds = false;
    double borderWidth = 0;
    Color borderColor = Color::black();
    std::optional<Color> shadowColor;
    Size shadowOffset{0, -3};
    double shadowRadius = 3;
    double shadowOpacity = 0;
    std::optional<Path> shadowPath;
    double opacity = 1;
    double zPosition = 0;         // render order among siblings (higher on top)
    bool shouldRasterize = false; // hint only
    std::optional<Path> mask;     // a path the view is clipped to, in its bounds coordinates
};

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

// Autoresizing bits, applied when the superview's bounds size changes.
enum Autoresizing : unsigned {
    kResizeNone = 0,
    kFlexibleLeftMargin = 1,
    kFlexibleWidth = 2,
    kFlexibleRightMargin = 4,
    kFlexibleTopMargin = 8,
    kFlexibleHeight = 16,
    kFlexibleBottomMargin = 32,
};

// How hit testing treats a view: normally, pass-through (only its subviews can be hit) or never.
enum class HitMode { Normal, PassThrough, Never };

enum class Order { Below, Above };

// The values drawn while animations run (set by the animator); unset members draw the model value.
struct PresentationValues
{
    std::optional<double> alpha, layerOpacity, shadowOpacity;
    std::optional<Point> center;
    std::optional<Rect> bounds;
    std::optional<AffineTransform> transform;
    std::optional<Color> borderColor;
    bool isEmpty() const
    {
        return !alpha && !layerOpacity && !shadowOpacity && !center && !bounds && !transform && !borderColor;
    }
};

class View : public Responder, public std::enable_shared_from_this<View>
{
public:
    explicit View(Rect frame = {});
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry. The setters are virtual: meters and pickers recompute on setFrame.
    Rect frame() const;
    virtual void setFrame(Rect frame);
    Rect bounds() const { return m_bounds; }
    virtual void setBounds(Rect bounds);
    Point center() const { return m_center; }
    virtual void setCenter(Point center);
    const AffineTransform& transform() const { return m_transform; }
    void setTransform(const AffineTransform& t);

    // State.
    bool isHidden() const { return m_hidden; }
    virtual void setHidden(bool hidden);
    double alpha() const { return m_alpha; }
    virtual void setAlpha(double alpha);
    const std::optional<Color>& backgroundColor() const { return m_background; }
    void setBackgroundColor(std::optional<Color> color);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    bool clipsToBounds() const { return m_clips; }
    void setClipsToBounds(bool clips);
    bool isUserInteractionEnabled() const { return m_interaction; }
    void setUserInteractionEnabled(bool on) { m_interaction = on; }
    bool isMultipleTouchEnabled() const { return m_multiTouch; }
    void setMultipleTouchEnabled(bool on) { m_multiTouch = on; }
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);
    unsigned autoresizingMask() const { return m_autoresizing; }
    void setAutoresizingMask(unsigned mask) { m_autoresizing = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool on) { m_autoresizesSubviews = on; }
    HitMode hitMode() const { return m_hitMode; }
    void setHitMode(HitMode mode) { m_hitMode = mode; }
    // Whether the backing store is cleared before `draw` (true) or `draw` paints every pixel.
    bool clearsContextBeforeDrawing() const { return m_clearsBeforeDrawing; }
    void setClearsContextBeforeDrawing(bool on) { m_clearsBeforeDrawing = on; }

    // The layer style. Edit the record, then call layerChanged() so the next frame redraws the view.
    LayerStyle& layer() { return m_layer; }
    const LayerStyle& layer() const { return m_layer; }
    void layerChanged();
    // The layer opacity through a setter, so animate blocks move it.
    void setLayerOpacity(double opacity);

    // Presentation values: what the renderer draws (model values unless an animation runs).
    double presentationAlpha() const { return m_presentation.alpha.value_or(m_alpha); }
    Point presentationCenter() const { return m_presentation.center.value_or(m_center); }
    Rect presentationBounds() const { return m_presentation.bounds.value_or(m_bounds); }
    AffineTransform presentationTransform() const { return m_presentation.transform.value_or(m_transform); }
    LayerStyle presentationLayer() const;
    Rect presentationFrame() const;
    AffineTransform presentationTransformToSuperview() const;
    PresentationValues& presentation() { return m_presentation; }
    const PresentationValues& presentation() const { return m_presentation; }
    // Stops every animation of the view (and its subtree); their completions get finished = false.
    void removeAllAnimations(bool subviewsToo = false);
    // Animations without allow-user-interaction keep the view out of hit testing while they run.
    void blockInteraction(int delta) { m_interactionBlocks += delta; }

    // Tree. Order is behaviour (front-most wins hit testing; later siblings draw on top).
    void addSubview(const Ref<View>& view);
    void insertSubview(const Ref<View>& view, std::size_t index);
    void insertSubview(const Ref<View>& view, const View& sibling, Order order);
    void removeFromSuperview();
    void bringSubviewToFront(View& view);
    void sendSubviewToBack(View& view);
    const std::vector<Ref<View>>& subviews() const { return m_subviews; }
    View* superview() const { return m_superview; }
    Window* window() const { return m_window; }
    bool isDescendantOf(const View& other) const;
    // This view or the first descendant (depth first) with the tag.
    View* viewWithTag(int tag);
    // This view or the first descendant with the accessibility label.
    View* viewWithAccessibilityLabel(const std::string& label);
    // Called around tree changes; overrides call the base.
    virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View& view) { (void)view; }

    // Coordinates; nullptr means the window (the tree's root).
    Point convert(Point p, const View* to) const;
    Rect convert(const Rect& r, const View* to) const;
    Point convertFrom(Point p, const View* from) const;
    Rect convertFrom(const Rect& r, const View* from) const;
    // The map from this view's coordinates to its superview's.
    AffineTransform transformToSuperview() const;

    // Hit testing on model values: hidden views, alpha < 0.01 and non-interactive views are skipped; the
    // front-most subview wins.
    virtual View* hitTest(Point p, const Event* event);
    virtual bool pointInside(Point p, const Event* event) const;

    // Layout.
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return m_needsLayout; }
    // The size the view wants within `size`; the default keeps the current size.
    virtual Size sizeThatFits(Size size) const
    {
        (void)size;
        return bounds().size;
    }
    void sizeToFit();

    // Drawing. `draw` paints the view's own content in its bounds coordinates; the default draws nothing
    // (and then the view has no backing store). `dirty` is the invalidated part.
    virtual void draw(GraphicsContext& ctx, const Rect& dirty);
    // False for views whose drawing depends on what lies below them (blur views): `draw` then runs straight
    // into the window on every frame that repaints them, and any repaint under them repaints all of them.
    virtual bool cachesContent() const { return true; }
    void setNeedsDisplay();
    void setNeedsDisplay(const Rect& rect);
    // The subtree drawn into an image at the screen's scale (scene cell pictures, drag images).
    Ref<Image> snapshot() const;

    // Gesture recognisers see the touches that begin on this view or its subviews before the views do.
    void addGestureRecognizer(const Ref<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer& recognizer);
    const std::vector<Ref<GestureRecognizer>>& gestureRecognizers() const { return m_recognizers; }

    // First responder over a subtree: resigns it when it lies in this view. True when none is left.
    bool endEditing(bool force);

    ViewController* viewController() const { return m_controller; }
    Responder* nextResponder() const override;

    int tag = 0;
    std::string accessibilityLabel;

protected:
    // The backing store of `draw`, managed by the renderer.
    friend class Renderer;
    friend class Window;
    friend class ViewController;
    friend class Animator;

    // Marks the area the view covers (old geometry) dirty in its window.
    void invalidateCoverage();
    // Also the area the drawn (animated) geometry covers.
    void invalidatePresentedCoverage();
    void setWindowRecursive(Window* window);
    void resizeSubviews(Size oldSize);

private:
    Rect m_bounds;
    Point m_center;
    AffineTransform m_transform;
    bool m_hidden = false;
    double m_alpha = 1;
    std::optional<Color> m_background;
    bool m_opaque = false;
    bool m_clips = false;
    bool m_interaction = true;
    bool m_multiTouch = false;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    unsigned m_autoresizing = kResizeNone;
    bool m_autoresizesSubviews = true;
    HitMode m_hitMode = HitMode::Normal;
    bool m_clearsBeforeDrawing = true;
    LayerStyle m_layer;
    PresentationValues m_presentation;
    int m_interactionBlocks = 0;

    std::vector<Ref<GestureRecognizer>> m_recognizers;
    std::vector<Ref<View>> m_subviews;
    View* m_superview = nullptr;
    Window* m_window = nullptr;
    bool m_inUncachedList = false; // listed by m_window as drawing straight onto the screen
    ViewController* m_controller = nullptr;

    bool m_needsLayout = true;
    // Backing store state (Renderer).
    bool m_contentValid = false;
    bool m_drawsNothing = false; // the default draw ran: no backing store needed
    Ref<Image> m_backing;
};

} // namespace ui
