#pragma once
// The tablet's main menu screen, which the root slides down over the other screens: the list on the left
// and the content panel, where the list's pages show, on the right. It answers the list for the root that
// owns it: closing the menu brings the performance screen. Main thread only.
#include "ipad/Screens/DVMenuLeftViewController.h"
#include "ipad/Screens/DVMenuRightViewController.h"
#include "platform/ui/Layouts.h"

class DVRootViewController;

class DVMenuViewController : public ui::ViewController, public DVMenuLeftDelegate
{
public:
    static constexpr const char* kLayoutName = "DVMenuViewController";
    static void registerLayout();

    // `root`: the root screen that owns the menu (it outlives it); the list reaches the program through
    // the root's application shell. Only the layout check makes one without a root; every use needs it.
    explicit DVMenuViewController(DVRootViewController* root);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    DVMenuLeftViewController& leftView() { return (view(), *m_left); }
    DVMenuRightViewController& rightView() { return (view(), *m_right); }

    // DVMenuLeftDelegate
    void menuLeftShouldClose() override;
    bool isDrumvale1InTheAppStore() override;

    // Shows that have begun and not yet finished their slide; a hide releases the menu only at 0.
    int isBeingShown = 0;

private:
    static void build(ui::LayoutContext& ctx, DVMenuViewController& owner);
    DVRootViewController& root() const;

    DVRootViewController* m_root;
    // From the build: the large tablet's layout pass splits the screen as its other screens do.
    bool m_largeTabletSplit = false;
    ui::Ref<DVMenuLeftViewController> m_left;
    ui::Ref<DVMenuRightViewController> m_right;
};
