#pragma once
// The host of the Link settings: a header with Back and Done over a settings view for the session's Link
// handle. The settings view is our own small panel (a switch that takes part in the network session and
// the number of programs sharing it), since the desktop Link library brings none. Main thread only.
#include "platform/link/ABLLink.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

class DVAnimatedSwitch;

class DVAbletonLinkViewControllerDelegate
{
public:
    virtual ~DVAbletonLinkViewControllerDelegate() = default;
    virtual void clickAbletonLinkBack() = 0;
    virtual void clickAbletonLinkDone() = 0;
};

// The settings view for one Link handle: "Ableton Link" on or off, and the peers it sees.
class DVLinkSettingsView : public ui::View
{
public:
    explicit DVLinkSettingsView(ABLLinkRef link, ui::Rect frame = {});
    // A settings view with its switch wired.
    static ui::Ref<DVLinkSettingsView> create(ABLLinkRef link, ui::Rect frame);
    void layoutSubviews() override;
    // Reads the handle again (the host calls it when it appears and when the connection changes).
    void refresh();
    DVAnimatedSwitch& enableSwitch() { return *m_enableSwitch; }
    ui::Label& peersLabel() { return *m_peersLabel; }
    // "No peers connected", "1 peer connected", "%d peers connected"; "Disabled" while off.
    static std::string peersText(bool enabled, std::size_t peers);

    // The switch's action: takes part in the network session or leaves it.
    void changeEnabled();

private:
    ABLLinkRef m_link;
    ui::Ref<ui::Label> m_titleLabel, m_peersLabel, m_hintLabel;
    ui::Ref<DVAnimatedSwitch> m_enableSwitch;
};

class DVAbletonLinkViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVAbletonLinkViewController";
    static constexpr double kBottomRadius = 8;

    DVAbletonLinkViewController();
    ~DVAbletonLinkViewController() override;

    static void registerLayout();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void setDelegate(DVAbletonLinkViewControllerDelegate* delegate) { m_delegate = delegate; } // not owned
    void backPressed();
    void donePressed();

    ui::View* linkSubView() const { return m_linkSubView.get(); }
    DVLinkSettingsView* settingsView() const { return m_settingsView.get(); }

private:
    static void build(ui::LayoutContext& ctx, DVAbletonLinkViewController& owner);

    ui::Ref<ui::View> m_linkSubView;
    ui::Ref<ui::Button> m_backButton, m_doneButton;
    ui::Ref<DVLinkSettingsView> m_settingsView;
    DVAbletonLinkViewControllerDelegate* m_delegate = nullptr;
};
