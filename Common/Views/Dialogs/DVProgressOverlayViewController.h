#pragma once
// The full-screen busy panel long exports and imports put over the application: one line of state, a
// spinner or a progress bar, and a Cancel button that can be pressed once. It has no logic of its own:
// its owner writes into it, reacts to Cancel and dismisses it. Main thread only.
#include "Common/Views/Controls/DVSpinnerView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <string>

class DVProgressOverlayDelegate
{
public:
    virtual ~DVProgressOverlayDelegate() = default;
    virtual void cancelButtonDidClick() = 0;
};

class DVProgressOverlayViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVProgressOverlayViewController";
    static constexpr double kFadeDuration = 0.1;

    DVProgressOverlayViewController();

    void setDelegate(DVProgressOverlayDelegate* delegate) { m_delegate = delegate; } // not owned
    DVProgressOverlayDelegate* delegate() const { return m_delegate; }

    // On phones each ":" starts a new line after it.
    void setActivityText(const std::string& text);
    void setProgress(float progress);
    // True: the progress bar instead of the spinner.
    void setLineIndicator(bool line);
    // Fades out, leaves its superview, then runs `done` (may be empty).
    void dismiss(std::function<void()> done);
    void clickCancel();

    // Puts the overlay over the application the way every owner does: the root view's frame on phones
    // and large tablets, added to the window's root controller's view. parent: that view; the window's
    // root controller's when null.
    void showOver(ui::View* parent = nullptr);

    ui::Label* currentStateLabel() const { return m_label.get(); }
    DVSpinnerView* activityIndicator() const { return m_spinner.get(); }
    ui::ProgressView* progressView() const { return m_progress.get(); }
    ui::Button* cancelButton() const { return m_cancel.get(); }

    // Registers the layout "DVProgressOverlayViewController" (done by the constructor).
    static void registerLayout();
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    static void build(ui::LayoutContext& ctx, DVProgressOverlayViewController& owner);

    DVProgressOverlayDelegate* m_delegate = nullptr;
    bool m_breaksAfterColon = false;
    ui::Ref<ui::Label> m_label;
    ui::Ref<DVSpinnerView> m_spinner;
    ui::Ref<ui::ProgressView> m_progress;
    ui::Ref<ui::Button> m_cancel;
};
