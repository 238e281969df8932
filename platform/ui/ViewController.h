#pragma once
// View controllers: a root view built lazily by the controller's layout (see Layouts.h), the life cycle
// (did load, will/did appear and disappear, will/did lay out, memory warning), child controllers and the
// presenting link. Ownership: a controller owns its root view (which points back without owning), a parent
// its children, a presenter the controller it presents until dismissed. Main thread only.
#include "platform/ui/View.h"

#include <functional>
#include <string>

namespace ui {

class Window;

// Which orientations a screen allows (stored only: the desktop window does not rotate).
enum InterfaceOrientationMask : unsigned {
    kOrientationPortrait = 2,
    kOrientationLandscapeRight = 8,
    kOrientationLandscapeLeft = 16,
    kOrientationLandscape = 24,
    kOrientationAll = 30,
};

enum class Presentation { FullScreen, OverFullScreen, FormSheet, Popover };

// The side of a popover its arrow is on: Left puts the popover to the right of its anchor, pointing left
// at it; Any picks the side with the most room.
enum class PopoverArrow { Any, Left, Right, Up, Down };

// Where a popover of `size` goes for an anchor rectangle (window points) inside the window's bounds: its
// frame and the side its arrow is on.
struct PopoverPlacement
{
    Rect frame;
    PopoverArrow arrow = PopoverArrow::Left;
    Point arrowTip;
};
PopoverPlacement placePopover(const Rect& anchor, Size size, const Rect& window, PopoverArrow permitted);

// What a navigation bar shows for a controller on top of a navigation stack.
struct NavigationItem
{
    std::string title;
    Ref<View> leftView; // custom views, as the screens use them
    Ref<View> rightView;
};

class ViewController : public Responder, public std::enable_shared_from_this<ViewController>
{
public:
    // The layout the view is built from, by its registered name (device variant included); "" means the
    // class's default: a plain view the size of the main screen, or what loadView makes.
    explicit ViewController(std::string layoutName = {});
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    const std::string& layoutName() const { return m_layoutName; }

    // The root view, loaded on first use (then viewDidLoad runs).
    View& view();
    const Ref<View>& viewRef();
    bool isViewLoaded() const { return m_view != nullptr; }

    // Life cycle, for screens to override. Overrides need not call the base.
    // loadView makes a root view the size of the main screen and builds the controller's layout into it; an
    // override sets its own root with setView.
    virtual void loadView();
    void setView(const Ref<View>& view);
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}
    // Force-touch capability or size class changed.
    virtual void traitCollectionDidChange() {}
    virtual unsigned supportedInterfaceOrientations() const { return kOrientationAll; }

    // True between will-appear and will-disappear.
    bool isAppearing() const
    {
        return m_appearance == Appearance::Appearing || m_appearance == Appearance::Shown;
    }

    // Children: the parent owns them; the child's view is the parent's to place.
    void addChild(const Ref<ViewController>& child);
    void removeFromParent();
    const std::vector<Ref<ViewController>>& children() const { return m_children; }
    ViewController* parent() const { return m_parent; }

    // Presentation over the window's content. The presented controller's view covers the window until
    // dismissed; the completion runs on the next run-loop turn.
    void present(const Ref<ViewController>& controller, Presentation style, bool animated,
                 std::function<void()> done = {});
    // Dismisses what this controller presents, or this controller when it is presented.
    void dismiss(bool animated, std::function<void()> done = {});
    ViewController* presentedViewController() const { return m_presented.get(); }
    // The size a form sheet or popover shows this controller at; empty means the style's default.
    Size preferredContentSize;
    // A popover's anchor: a rectangle in a view's coordinates and the permitted arrow side. Set on the
    // controller to be presented.
    void setPopoverSource(View* view, Rect rect, PopoverArrow permitted);
    // Where the popover went (valid while presented as one).
    const PopoverPlacement& popoverPlacement() const { return m_popover; }
    ViewController* presentingViewController() const { return m_presenting; }
    Presentation presentationStyle() const { return m_presentation; }

    Responder* nextResponder() const override;

    NavigationItem navigationItem;

    // Appearance bookkeeping called by the view tree when a controller's view enters or leaves a window.
    void appearanceTransition(bool appearing, bool did);
    // Containers that animate a transition hold back the did-appear/did-disappear the tree would send at
    // once, and send it when their animation ends.
    void holdAppearance(int delta) { m_appearanceHold += delta; }

protected:
    // The argument of a screen's constructor for the layout check alone: the controller that the factory
    // of its layout registration makes where no program runs, without the services a running program
    // hands the screen in its other constructors, which every other use needs. A screen declares it
    // privately, beside those: `explicit C(LayoutOnly);` (with the further arguments its layout needs).
    struct LayoutOnly
    {};

private:
    enum class Appearance { Hidden, Appearing, Shown, Disappearing };

    std::string m_layoutName;
    Ref<View> m_view;
    std::vector<Ref<ViewController>> m_children;
    ViewController* m_parent = nullptr;
    Ref<ViewController> m_presented;
    ViewController* m_presenting = nullptr;
    Presentation m_presentation = Presentation::FullScreen;
    Appearance m_appearance = Appearance::Hidden;
    int m_appearanceHold = 0;
    std::weak_ptr<View> m_popoverSource;
    Rect m_popoverRect;
    PopoverArrow m_popoverPermitted = PopoverArrow::Any;
    PopoverPlacement m_popover;
    Ref<View> m_dimming; // behind a form sheet
    void placePresented(Window& window);
};

// Calls will (did = false) or did (did = true) appear or disappear on every controller whose root view lies
// in the subtree, in tree order. The view tree calls it when the subtree enters or leaves a window.
void notifyAppearance(View& subtree, bool appearing, bool did);

} // namespace ui
