#pragma once
// The pad colour panel of the sample screen: the colour grid and, where the layout has room, the group's 16
// pads, so the user picks a pad and gives it a colour. One pads page per group is active at a time: while
// the panel's own pads page shows, the group's page on screen (the application shell's answer) is
// deactivated, and every way the panel closes (Back, its owner hiding it, its release) activates it again.
// Main thread only.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/Performance/DVColorPickerViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstant.h"

#include <memory>
#include <optional>

class DVBaseInputViewController;
class DVPadsViewController;

class DVPadColorDelegate
{
public:
    virtual ~DVPadColorDelegate() = default;
    virtual void padColorPickerShouldClose() = 0;
};

class DVPadColorViewController : public ui::ViewController, public DVColorPickerViewControllerDelegate
{
public:
    static constexpr const char* kLayoutName = "DVPadColorViewController";
    // The palette's place from the bottom on the tablet and on phones that are not tall.
    static constexpr double kPaletteTopFromBottom = -122;
    static constexpr double kPaletteBottomFromBottom = 6;

    // `shell` (not owned): the application around the panel, handed over by the sample screen.
    explicit DVPadColorViewController(DVAppShell& shell);
    ~DVPadColorViewController() override;

    static void registerLayout();
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void setDelegate(DVPadColorDelegate* delegate) { m_delegate = delegate; } // not owned

    void clickBack();
    // Stops the panel's own pads page for good and activates the group's page it stopped, when that page
    // still shows the selected group's pads. Runs on Back and on release; an owner that hides the panel
    // without Back calls it at once rather than when the panel's slide-out ends.
    void releasePads();
    // Gives the group's current pad the colour; only in pads mode.
    void colorPressed(int colorIndex) override;

    DVColorPickerViewController& colorPickerVC() { return *m_colorPickerVC; }
    DVPadsViewController* padsVC() const { return m_padsVC.get(); }
    ui::View* padsContainer() const { return m_padsContainer.get(); }
    ui::View* colorPickerContainer() const { return m_colorPickerContainer.get(); }
    ui::Button* backButton() const { return m_backButton.get(); }
    const std::optional<ui::LayoutConstant>& paletteTopFromBottomConstraint() const { return m_paletteTop; }
    const std::optional<ui::LayoutConstant>& paletteBottomFromBottomConstraint() const
    {
        return m_paletteBottom;
    }

    struct Metrics;

private:
    explicit DVPadColorViewController(LayoutOnly);
    static void build(ui::LayoutContext& ctx, DVPadColorViewController& owner);
    void placePalette();

    ui::Ref<ui::View> m_padsContainer, m_colorPickerContainer;
    ui::Ref<ui::Button> m_backButton;
    std::optional<ui::LayoutConstant> m_paletteTop, m_paletteBottom;
    ui::Ref<DVColorPickerViewController> m_colorPickerVC;
    ui::Ref<DVPadsViewController> m_padsVC;
    DVPadColorDelegate* m_delegate = nullptr;
    DVAppShell* m_shell = nullptr;
    // The group's page this panel deactivated, to activate again when the panel closes; not owned (the
    // main view's page may go first).
    std::weak_ptr<DVBaseInputViewController> m_groupPadsPage;
    bool m_groupPageDeactivated = false;
    bool m_padsReleased = false;
};
