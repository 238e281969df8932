#pragma once
// The tablet's main menu screen, which the root slides down over the other screens: the list on the left
// and the content panel, where the list's pages show, on the right. It answers the list for the root:
// closing the menu brings the performance screen. Main thread only.
#include "ipad/Screens/DVMenuLeftViewController.h"
#include "ipad/Screens/DVMenuRightViewController.h"

class DVMenuViewController : public ui::ViewController, public DVMenuLeftDelegate
{
public:
    static constexpr const char* kLayoutName = "DVMenuViewController";
    static void registerLayout();

    explicit DVMenuViewController(DVMenuHooks hooks = {});
    // The application shell (not owned), set by the root before the view loads; the list hands it to the
    // project screens and dialogs it opens.
    void setAppShell(DVAppShell* shell) { m_shell = shell; }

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
    DVMenuHooks m_hooks;
    DVAppShell* m_shell = nullptr;
    ui::Ref<DVMenuLeftViewController> m_left;
    ui::Ref<DVMenuRightViewController> m_right;
};
