/*
 * Builds a controller's root view when it is first asked for, keeps the parent and child links,
 * and turns window events into life-cycle callbacks. view() goes through viewRef(), which runs
 * loadView and then viewDidLoad, while setView keeps the view's back pointer in step with m_view.
 * notifyAppearance walks a view subtree and passes the event to each controller it finds, whose
 * m_appearance decides whether a callback fires.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

ViewController::ViewController(std::string layoutName) : m_layoutName(std::move(layoutName)) {}

ViewController::~ViewController()
{
    // Children and the presented controller may have other owners and outlive this one, so their
    // raw pointers back to it are cleared.
    for (auto& child : m_children) child->m_parent = nullptr;
    if (m_presented) m_presented->m_presenting = nullptr;
    if (m_view && m_view->m_controller == this) m_view->m_controller = nullptr;
}

View& ViewController::view()
{
    return *viewRef();
}

const Ref<View>& ViewController::viewRef()
{
    if (!m_view) {
        loadView();
        if (!m_view) setView(make<View>(Rect{{0, 0}, Screen::main().bounds}));
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(const Ref<View>& view)
{
    if (m_view && m_view->m_controller == this) m_view->m_controller = nullptr;
    m_view = view;
    if (m_view) m_view->m_controller = this;
}

void ViewController::loadView()
{
    // The view is set before the layout is built, so a view() call during the build returns it
    // instead of starting another load.
    setView(make<View>(Rect{{0, 0}, Screen::main().bounds}));
    layouts().buildController(m_layoutName, *this);
}

void ViewController::addChild(const Ref<ViewController>& child)
{
    if (!child || child.get() == this) return;
    if (child->m_parent) child->removeFromParent();
    m_children.push_back(child);
    child->m_parent = this;
}

void ViewController::removeFromParent()
{
    ViewController* parent = m_parent;
    if (!parent) return;
    // The erase below may drop the last other reference; keep holds this object alive until the
    // return.
    const Ref<ViewController> keep = shared_from_this();
    m_parent = nullptr;
    parent->m_children.erase(std::find(parent->m_children.begin(), parent->m_children.end(), keep));
}

Responder* ViewController::nextResponder() const
{
    return m_view ? m_view->superview() : nullptr;
}

// A did counts only after its matching will: after will-appear and then will-disappear, a late
// did-appear finds Disappearing and calls nothing. A did that arrives during a hold is dropped,
// not queued.
void ViewController::appearanceTransition(bool appearing, bool did)
{
    if (did && m_appearanceHold > 0) return;
    if (appearing && !did &&
        (m_appearance == Appearance::Hidden || m_appearance == Appearance::Disappearing)) {
        m_appearance = Appearance::Appearing;
        viewWillAppear(false);
    } else if (appearing && did && m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Shown;
        viewDidAppear(false);
    } else if (!appearing && !did &&
               (m_appearance == Appearance::Shown || m_appearance == Appearance::Appearing)) {
        m_appearance = Appearance::Disappearing;
        viewWillDisappear(false);
    } else if (!appearing && did && m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Hidden;
        viewDidDisappear(false);
    }
}

void notifyAppearance(View& subtree, bool appearing, bool did)
{
    // Copies: a callback may change the tree.
    if (ViewController* vc = subtree.viewController()) vc->appearanceTransition(appearing, did);
    const auto subs = subtree.subviews();
    for (auto& sub : subs) notifyAppearance(*sub, appearing, did);
}

} // namespace ui
