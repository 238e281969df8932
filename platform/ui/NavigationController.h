#pragma once
// The navigation controller: a stack of controllers (its children) whose top one fills the area under a
// bar; push and pop slide, set replaces the stack without animation, and a delegate hears will/did show.
// The bar has a background image, a title in a chosen font and colour, and the top item's left and right
// custom views. Main thread only.
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <vector>

namespace ui {

class NavigationController;

class NavigationBar : public View
{
public:
    explicit NavigationBar(Rect frame = {});
    void setBackgroundImage(Ref<Image> image);
    Label& titleLabel() { return *m_title; }
    void setTitleFont(const Font& font) { m_title->setFont(font); }
    void setTitleColor(const Color& color) { m_title->setTextColor(color); }
    // Shows an item (title, left and right views).
    void showItem(const NavigationItem& item);
    View* leftView() const { return m_left.get(); }
    View* rightView() const { return m_right.get(); }
    void layoutSubviews() override;

private:
    Ref<ImageView> m_background;
    Ref<Label> m_title;
    Ref<View> m_left, m_right;
};

class NavigationControllerDelegate
{
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShow(NavigationController&, ViewController&, bool animated) { (void)animated; }
    virtual void didShow(NavigationController&, ViewController&, bool animated) { (void)animated; }
};

class NavigationController : public ViewController
{
public:
    explicit NavigationController(Ref<ViewController> root = nullptr);

    const std::vector<Ref<ViewController>>& viewControllers() const { return m_stack; }
    ViewController* topViewController() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    // Replaces the stack; shows the new top without animation.
    void setViewControllers(std::vector<Ref<ViewController>> controllers);
    void push(const Ref<ViewController>& controller, bool animated);
    // The popped controller, or nullptr when only the root is left.
    Ref<ViewController> pop(bool animated);
    void popToRoot(bool animated);
    bool isTransitioning() const { return m_transitioning; }

    NavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden);
    NavigationControllerDelegate* delegate = nullptr;

    void loadView() override;
    void viewWillLayoutSubviews() override;
    // The area the top controller's view fills.
    Rect contentFrame() const;

private:
    // Shows `to` in place of `from` (either may be null), sliding from the right when pushing.
    void transition(const Ref<ViewController>& from, const Ref<ViewController>& to, bool push, bool animated,
                    std::vector<Ref<ViewController>> leaving);

    std::vector<Ref<ViewController>> m_stack;
    Ref<NavigationBar> m_bar;
    Ref<View> m_content;
    bool m_barHidden = false;
    bool m_transitioning = false;
};

} // namespace ui
