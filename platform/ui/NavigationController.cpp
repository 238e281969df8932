/*
 * Keeps a stack of controllers and shows the top one's view in a clipped content area below a
 * title bar. When the top changes, transition swaps the two views, updates the bar, tells the
 * delegate, and finishes either at once or after a slide. Until the view is loaded only the stack
 * and the parent links change, and loadView then shows whatever is on top. m_transitioning is set
 * while a swap is under way and keeps layout from moving the top view.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiConstants.h"

#include <algorithm>

namespace ui {

NavigationBar::NavigationBar(Rect frame)
    : View(frame), m_background(make<ImageView>(bounds())), m_title(make<Label>(bounds()))
{
    m_title->setTextAlignment(TextAlignment::Center);
    m_title->setFont(Font::bold(17));
    addSubview(m_background);
    addSubview(m_title);
}

void NavigationBar::setBackgroundImage(Ref<Image> image)
{
    m_background->setImage(std::move(image));
}

void NavigationBar::showItem(const NavigationItem& item)
{
    m_title->setText(item.title);
    // The old side views must leave before the members are overwritten, or they would stay in the
    // bar with nothing here pointing at them. A view used by both items is removed and then added
    // again.
    for (auto* slot : {&m_left, &m_right})
        if (*slot) (*slot)->removeFromSuperview();
    m_left = item.leftView;
    m_right = item.rightView;
    if (m_left) addSubview(m_left);
    if (m_right) addSubview(m_right);
    setNeedsLayout();
}

void NavigationBar::layoutSubviews()
{
    const Rect b = bounds();
    m_background->setFrame(b);
    // The title takes the middle half: a bar 320 wide leaves 80 free on each side. The side views
    // keep their own size and are centred vertically, 8 in from the edges.
    m_title->setFrame(b.insetBy(b.width() / 4, 0));
    if (m_left) {
        const Rect f = m_left->frame();
        m_left->setFrame({8, b.midY() - f.height() / 2, f.width(), f.height()});
    }
    if (m_right) {
        const Rect f = m_right->frame();
        m_right->setFrame({b.maxX() - 8 - f.width(), b.midY() - f.height() / 2, f.width(), f.height()});
    }
}

NavigationController::NavigationController(Ref<ViewController> root)
{
    // With no view loaded yet, transition returns before it reaches weak_from_this, which would be
    // empty during construction.
    if (root) setViewControllers({std::move(root)});
}

void NavigationController::loadView()
{
    auto root = make<View>(Rect{{0, 0}, Screen::main().bounds});
    m_bar = make<NavigationBar>(Rect(0, 0, root->bounds().width(), kNavigationBarHeight));
    m_content = make<View>(Rect(0, kNavigationBarHeight, root->bounds().width(),
                                root->bounds().height() - kNavigationBarHeight));
    m_content->setClipsToBounds(true);
    root->addSubview(m_content);
    root->addSubview(m_bar);
    setView(root);
    if (auto* top = topViewController()) {
        top->view().setFrame(m_content->bounds());
        m_content->addSubview(top->viewRef());
        m_bar->showItem(top->navigationItem);
    }
}

NavigationBar& NavigationController::navigationBar()
{
    // m_bar is created by loadView, so the view has to be loaded before the bar is dereferenced.
    view();
    return *m_bar;
}

void NavigationController::setNavigationBarHidden(bool hidden)
{
    m_barHidden = hidden;
    view().setNeedsLayout();
    viewWillLayoutSubviews();
}

Rect NavigationController::contentFrame() const
{
    const Rect b = m_content ? m_content->superview()->bounds() : Rect{};
    const double top = m_barHidden ? 0 : kNavigationBarHeight;
    return {0, top, b.width(), b.height() - top};
}

void NavigationController::viewWillLayoutSubviews()
{
    if (!m_content) return;
    const Rect b = view().bounds();
    m_bar->setHidden(m_barHidden);
    m_bar->setFrame({0, 0, b.width(), kNavigationBarHeight});
    m_content->setFrame(contentFrame());
    // During a slide the animation owns the top view's frame, and setting it here would make the
    // view jump to its final place.
    if (!m_transitioning)
        if (auto* top = topViewController()) top->view().setFrame(m_content->bounds());
}

void NavigationController::setViewControllers(std::vector<Ref<ViewController>> controllers)
{
    const Ref<ViewController> from = m_stack.empty() ? nullptr : m_stack.back();
    std::vector<Ref<ViewController>> leaving;
    // Collected while the old stack is still in place. Controllers found in both lists are not in
    // it, so they keep their parent.
    for (auto& c : m_stack)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) leaving.push_back(c);
    for (auto& c : controllers) addChild(c);
    m_stack = std::move(controllers);
    const Ref<ViewController> to = m_stack.empty() ? nullptr : m_stack.back();
    if (from != to) transition(from, to, true, false, std::move(leaving));
}

void NavigationController::push(const Ref<ViewController>& controller, bool animated)
{
    // A controller has one view, so the same controller cannot stand in the stack twice.
    if (!controller || std::find(m_stack.begin(), m_stack.end(), controller) != m_stack.end()) return;
    const Ref<ViewController> from = m_stack.empty() ? nullptr : m_stack.back();
    addChild(controller);
    m_stack.push_back(controller);
    transition(from, controller, true, animated, {});
}

Ref<ViewController> NavigationController::pop(bool animated)
{
    if (m_stack.size() < 2) return nullptr;
    // This copy keeps the controller alive after pop_back, for the transition and for the caller.
    Ref<ViewController> gone = m_stack.back();
    m_stack.pop_back();
    transition(gone, m_stack.back(), false, animated, {gone});
    return gone;
}

void NavigationController::popToRoot(bool animated)
{
    if (m_stack.size() < 2) return;
    Ref<ViewController> from = m_stack.back();
    // Holds everything above the root, including the visible top. Only that top slides; the ones
    // between are just detached from their parent when the transition finishes.
    std::vector<Ref<ViewController>> leaving(m_stack.begin() + 1, m_stack.end());
    m_stack.resize(1);
    transition(from, m_stack.front(), false, animated, std::move(leaving));
}

void NavigationController::transition(const Ref<ViewController>& from, const Ref<ViewController>& to,
                                      bool push, bool animated, std::vector<Ref<ViewController>> leaving)
{
    if (!isViewLoaded()) {
        for (auto& c : leaving) c->removeFromParent();
        return;
    }
    const bool shown = view().window() != nullptr;
    if (to && delegate) delegate->willShow(*this, *to, animated);
    if (from && from->isViewLoaded() && shown) notifyAppearance(from->view(), false, false);
    const Rect area = m_content->bounds();
    if (to) {
        // Raised before the view enters the tree and lowered in finish, just before the appearance
        // is reported there. Each path below must therefore run finish once.
        to->holdAppearance(1);
        to->view().setFrame(area);
        if (push)
            m_content->addSubview(to->viewRef());
        else
            m_content->insertSubview(to->viewRef(), 0); // the popped one slides off above it
        m_bar->showItem(to->navigationItem);
    }
    m_transitioning = true;
    // The weak pointer lets the controller die during a slide. The views and children are still
    // cleaned up then, since the closure holds them itself, and only the flag and the delegate
    // call are skipped.
    std::weak_ptr<ViewController> weak = weak_from_this();
    auto finish = [weak, from, to, animated, leaving = std::move(leaving)](bool) {
        auto self = std::static_pointer_cast<NavigationController>(weak.lock());
        if (from && from->isViewLoaded() && from != to) from->view().removeFromSuperview();
        for (auto& c : leaving) c->removeFromParent();
        if (to) {
            to->holdAppearance(-1);
            if (to->isViewLoaded() && to->view().window()) notifyAppearance(to->view(), true, true);
        }
        if (!self) return;
        // Cleared before didShow, so the delegate already sees isTransitioning() as false.
        self->m_transitioning = false;
        if (to && self->delegate) self->delegate->didShow(*self, *to, animated);
    };
    if (!animated || !from || !to) {
        finish(true);
        return;
    }
    const double w = area.width();
    // The lower page moves a third as far as the upper one. With a width of 300, a push brings the
    // new view from x 300 to 0 while the old one goes from 0 to -100; a pop runs the same
    // distances backwards.
    to->view().setFrame(area.offsetBy(push ? w : -w / 3, 0));
    AnimationOptions o;
    o.duration = kNavigationTransitionDuration;
    animate(
        o,
        [&] {
            to->view().setFrame(area);
            from->view().setFrame(area.offsetBy(push ? -w / 3 : w, 0));
        },
        std::move(finish));
}

} // namespace ui
