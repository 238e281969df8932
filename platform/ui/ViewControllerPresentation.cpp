// Modal presentation: full screen, over full screen, form sheet (tablets) and popover (tablets; full screen
// on phones), with will/did appear and disappear in the platform's order around the animation.
#include "platform/ui/ViewController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/UiConstants.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

// Settles the arrow side first, then puts the popover one arrow length from that edge of the
// anchor, centred on it in the other direction. Only that other coordinate is clamped to the
// window margins. For an anchor spanning x 100 to 200 and y 300 to 340, arrow Left and size 300 by
// 400, the tip is (200, 320) and y before clamping is 120.
PopoverPlacement placePopover(const Rect& anchor, Size size, const Rect& window, PopoverArrow permitted)
{
    const double m = kPopoverScreenMargin, a = kPopoverArrowLength;
    PopoverArrow arrow = permitted;
    if (arrow == PopoverArrow::Any) {
        const double right = window.maxX() - anchor.maxX(), left = anchor.minX() - window.minX();
        const double below = window.maxY() - anchor.maxY(), above = anchor.minY() - window.minY();
        // Ties fall in the order right, left, below, above. In a 1024 by 768 window an empty
        // anchor at the centre has 512 to each side and 384 above and below, so the popover goes
        // to the right with arrow Left.
        const double best = std::max({right, left, below, above});
        arrow = best == right   ? PopoverArrow::Left
                : best == left  ? PopoverArrow::Right
                : best == below ? PopoverArrow::Up
                                : PopoverArrow::Down;
    }
    // std::clamp needs a low bound that is not above the high one. When the popover is wider than
    // the space between the margins, the inner max raises the high bound to the low one and the
    // popover starts at the left margin.
    auto clampX = [&](double x) {
        return std::clamp(x, window.minX() + m, std::max(window.minX() + m, window.maxX() - m - size.width));
    };
    auto clampY = [&](double y) {
        return std::clamp(y, window.minY() + m, std::max(window.minY() + m, window.maxY() - m - size.height));
    };
    PopoverPlacement p;
    p.arrow = arrow;
    switch (arrow) {
    case PopoverArrow::Left:
        p.arrowTip = {anchor.maxX(), anchor.midY()};
        p.frame = {anchor.maxX() + a, clampY(anchor.midY() - size.height / 2), size.width, size.height};
        break;
    case PopoverArrow::Right:
        p.arrowTip = {anchor.minX(), anchor.midY()};
        p.frame = {anchor.minX() - a - size.width, clampY(anchor.midY() - size.height / 2), size.width,
                   size.height};
        break;
    case PopoverArrow::Up:
        p.arrowTip = {anchor.midX(), anchor.maxY()};
        p.frame = {clampX(anchor.midX() - size.width / 2), anchor.maxY() + a, size.width, size.height};
        break;
    case PopoverArrow::Down:
    // Any was replaced by a real side above, so this label only completes the switch.
    case PopoverArrow::Any:
        p.arrowTip = {anchor.midX(), anchor.minY()};
        p.frame = {clampX(anchor.midX() - size.width / 2), anchor.minY() - a - size.height, size.width,
                   size.height};
        break;
    }
    return p;
}

void ViewController::setPopoverSource(View* view, Rect rect, PopoverArrow permitted)
{
    // Held weakly, so a popover does not keep its source view alive; a view gone by the time of
    // placing counts as no source.
    m_popoverSource = view ? view->weak_from_this() : std::weak_ptr<View>();
    m_popoverRect = rect;
    m_popoverPermitted = permitted;
}

// Runs on the presented controller once m_presentation is set; present() adds the view to the
// window afterwards.
void ViewController::placePresented(Window& window)
{
    View& v = view();
    const Rect wb = window.bounds();
    auto sized = [&](Size fallback) {
        // One side that is not positive is enough to fall back to the style's default size.
        return preferredContentSize.width > 0 && preferredContentSize.height > 0 ? preferredContentSize
                                                                                 : fallback;
    };
    switch (m_presentation) {
    case Presentation::FullScreen:
    case Presentation::OverFullScreen:
        v.setFrame(wb);
        break;
    case Presentation::FormSheet: {
        const Size s = sized(kFormSheetSize);
        // Centred in the window: a 400 by 300 sheet in 1024 by 768 gets its origin at (312, 234).
        v.setFrame({wb.midX() - s.width / 2, wb.midY() - s.height / 2, s.width, s.height});
        m_dimming = make<View>(wb);
        m_dimming->setBackgroundColor(Color::black().withAlpha(kFormSheetDimming));
        // Added before the sheet's own view, so the sheet lies on top of it.
        window.addSubview(m_dimming);
        break;
    }
    case Presentation::Popover: {
        const auto source = m_popoverSource.lock();
        // Without a live source the anchor is an empty rectangle at the window's centre.
        const Rect anchor = source ? source->convert(m_popoverRect, nullptr) : Rect{wb.center(), {0, 0}};
        m_popover = placePopover(anchor, sized(kPopoverDefaultSize), wb, m_popoverPermitted);
        v.setFrame(m_popover.frame);
        break;
    }
    }
}

void ViewController::present(const Ref<ViewController>& controller, Presentation style, bool animated,
                             std::function<void()> done)
{
    // A controller presents one other at a time, and one that is already presented must be
    // dismissed before it can be presented again.
    if (!controller || m_presented || controller->m_presenting) return;
    // Phones show sheets and popovers full screen, as the platform adapts them.
    if (!DeviceProfile::current().isPad() &&
        (style == Presentation::FormSheet || style == Presentation::Popover))
        style = Presentation::FullScreen;
    m_presented = controller;
    controller->m_presenting = this;
    controller->m_presentation = style;
    Window* window = view().window();
    if (!window) {
        if (done) foundation::RunLoop::main().post(std::move(done));
        return;
    }
    const bool covers = style == Presentation::FullScreen;
    controller->placePresented(*window); // loads its view first
    if (covers) notifyAppearance(view(), false, false);
    const Rect to = controller->view().frame();
    // Must come before addSubview, as entering the window would otherwise send did-appear before
    // the animation ends.
    controller->holdAppearance(1);
    window->addSubview(controller->viewRef());
    std::weak_ptr<ViewController> self = weak_from_this(), presented = controller;
    auto finish = [self, presented, covers, done = std::move(done)](bool) {
        auto p = presented.lock();
        if (p) {
            // The hold is released first, since appearanceTransition drops a did while one is in
            // force.
            p->holdAppearance(-1);
            if (p->isViewLoaded() && p->view().window()) notifyAppearance(p->view(), true, true);
        }
        // The covered presenter stays in the tree as it was (hit tests of its own views still answer).
        if (auto s = self.lock(); s && covers && s->m_presented == p)
            notifyAppearance(s->view(), false, true);
        if (done) done();
    };
    if (!animated) {
        finish(true);
        return;
    }
    View& v = controller->view();
    if (style == Presentation::Popover) {
        v.setAlpha(0);
    } else {
        // Starts with its top at the window's bottom edge: for a height of 768 and a target y of
        // 234 the offset is 534.
        v.setFrame(to.offsetBy(0, window->bounds().height() - to.y()));
    }
    AnimationOptions o;
    o.duration = kPresentationDuration;
    animate(
        o,
        [&] {
            v.setFrame(to);
            v.setAlpha(1);
        },
        std::move(finish));
}

// A controller that presents nothing passes the call to its presenter; with neither link it
// returns without calling done.
void ViewController::dismiss(bool animated, std::function<void()> done)
{
    if (!m_presented) {
        if (m_presenting) m_presenting->dismiss(animated, std::move(done));
        return;
    }
    // Taking the reference out first means the callbacks below already see this controller as
    // presenting nothing.
    Ref<ViewController> gone = std::move(m_presented);
    m_presented.reset();
    // Whatever the dismissed controller presents goes too, without animation, and the recursion
    // carries this down the chain.
    if (gone->m_presented) gone->dismiss(false);
    gone->m_presenting = nullptr;
    const bool covered = gone->m_presentation == Presentation::FullScreen;
    if (gone->isViewLoaded()) notifyAppearance(gone->view(), false, false);
    if (covered && isViewLoaded()) notifyAppearance(view(), true, false);
    std::weak_ptr<ViewController> self = weak_from_this();
    // The dismissed controller lives until its completion has run.
    auto finish = [self, gone, covered, done = std::move(done)](bool) {
        // Leaving the window is what sends did-disappear, so this comes before the presenter's
        // did-appear.
        if (gone->isViewLoaded()) gone->view().removeFromSuperview();
        if (gone->m_dimming) gone->m_dimming->removeFromSuperview();
        gone->m_dimming.reset();
        if (auto s = self.lock(); s && covered && s->isViewLoaded()) notifyAppearance(s->view(), true, true);
        if (done) done();
    };
    Window* window = gone->isViewLoaded() ? gone->view().window() : nullptr;
    if (!animated || !window) {
        // Posted rather than called, so the view leaves the tree and done runs on a later run-loop
        // turn.
        foundation::RunLoop::main().post([finish = std::move(finish)] { finish(true); });
        return;
    }
    View& v = gone->view();
    const Rect from = v.frame();
    const bool popover = gone->m_presentation == Presentation::Popover;
    AnimationOptions o;
    o.duration = kPresentationDuration;
    animate(
        o,
        [&] {
            // The reverse of present(): a popover fades out, other styles slide down until their
            // top reaches the window's bottom edge.
            if (popover)
                v.setAlpha(0);
            else
                v.setFrame(from.offsetBy(0, window->bounds().height() - from.y()));
        },
        std::move(finish));
}

} // namespace ui
