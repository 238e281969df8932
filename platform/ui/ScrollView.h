#pragma once
// The scroll view: its bounds origin is the content offset. A built-in pan drags the content (half speed
// beyond the ends when bouncing), a flick coasts with the deceleration rate and comes back inside the ends,
// paging settles on whole pages, and a delegate may move the resting point when the finger lifts (wheels
// settle on rows that way). While dragging or decelerating the main run loop is in tracking mode, so
// default-mode timers and display links pause. Content touches are cancelled when the drag takes over.
// Main thread only.
#include "platform/ui/Animator.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/UiConstants.h"
#include "platform/ui/View.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate
{
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    // `target` is where the content would come to rest; the delegate may change it.
    virtual void scrollViewWillEndDragging(ScrollView&, Point velocity, Point& target)
    {
        (void)velocity;
        (void)target;
    }
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) { (void)willDecelerate; }
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

class ScrollView : public View
{
public:
    explicit ScrollView(Rect frame = {});
    ~ScrollView() override;

    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    // Animated: moves over kScrollAnimationDuration, then "did end scrolling animation".
    void setContentOffset(Point offset, bool animated);
    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size size) { m_contentSize = size; }
    EdgeInsets contentInset() const { return m_inset; }
    void setContentInset(EdgeInsets inset) { m_inset = inset; }
    void setScrollEnabled(bool on);
    bool isScrollEnabled() const { return m_scrollEnabled; }
    bool pagingEnabled = false;
    bool bounces = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool showsIndicators = true;
    // Touches in the content reach it after kContentTouchDelay unless a drag takes them first. Off unless
    // a screen asks: content that reacts at once (pads, keys) is the common case here.
    bool delaysContentTouches = false;
    // Shows the indicators for a moment.
    void flashScrollIndicators();
    View* verticalIndicator() const { return m_indicators[1].get(); }
    View* horizontalIndicator() const { return m_indicators[0].get(); }
    double decelerationRate = kDecelerationNormal;
    ScrollViewDelegate* delegate = nullptr;

    bool isTracking() const { return m_dragging; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    // The smallest and largest resting offsets.
    Point minimumOffset() const;
    Point maximumOffset() const;
    PanGestureRecognizer& panGestureRecognizer();

    void setBounds(Rect bounds) override;

private:
    class Pan;
    void onPan();
    void startMotion(Point target, double rate);
    void step(double now);
    void stopMotion(bool notify);
    void holdTracking(bool on);
    Point clampOffset(Point p) const;
    void showIndicators();
    void placeIndicators();
    void scheduleIndicatorFade();
    void cancelIndicatorFade();

    Ref<Pan> m_pan;
    Size m_contentSize;
    EdgeInsets m_inset;
    bool m_scrollEnabled = true;
    bool m_dragging = false;
    bool m_decelerating = false;
    bool m_trackingHeld = false;
    Point m_dragStart;
    // The running motion: offset(t) = from + (to - from) * (1 - e^(-rate * (t - start))).
    Point m_from, m_to;
    double m_start = 0, m_rate = 0;
    Ref<DisplayLink> m_link;
    Ref<View> m_indicators[2]; // horizontal, vertical
    foundation::TimerId m_indicatorTimer = foundation::kInvalidTimerId;
};

} // namespace ui
