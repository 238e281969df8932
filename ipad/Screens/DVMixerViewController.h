#pragma once
// The tablet's mixer screen, below the performance screen in the root's scroll view: the effect units on
// the left, the group strips on the right. The root activates it at the start of every move to it,
// reloads it around the move, deactivates it when it is left and stops its meters when the transport
// stops. Main thread only.
#include "ipad/Screens/DVMixerLeftViewController.h"
#include "ipad/Screens/DVMixerRightViewController.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

class DVMixerViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVMixerViewController";
    DVMixerViewController();
    ~DVMixerViewController() override;

    // Registers the mixer's three layouts.
    static void registerLayout();

    void reload();
    void willActivateView();
    void deactivateView();
    DVMixerRightViewController& rightPanel();
    DVMixerLeftViewController& leftPanel();
    int reloadCount() const { return m_reloads; }
    bool isActive() const { return m_active; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    static void build(ui::LayoutContext& ctx, DVMixerViewController& owner);

    ui::Ref<DVMixerLeftViewController> m_leftView;
    ui::Ref<DVMixerRightViewController> m_rightView;
    int m_reloads = 0;
    bool m_active = false;
    // From the build: the large tablet's layout pass splits the screen as its other screens do.
    bool m_largeTabletSplit = false;
};
