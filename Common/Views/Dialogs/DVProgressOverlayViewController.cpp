/*
 * Builds and drives a dimmed overlay that shows the state of a long task. showOver adds its view
 * to a parent, the setters change the text and swap the spinner for the bar, clickCancel passes
 * the press on to the delegate, and dismiss fades the view out and removes it. The outlets exist
 * only once the view is loaded, so the setters call view() before they touch them.
 */
#include "Common/Views/Dialogs/DVProgressOverlayViewController.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

constexpr double kPanelWidth = 320, kPanelMargin = 20;

// Goes from the application delegate to its window and that window's root controller; null as soon
// as one of them is missing.
ui::View* windowRootControllerView()
{
    ui::ApplicationDelegate* d = UIApplicationDVAdditional::baseAppDelegate();
    ui::Window* w = d ? d->window() : nullptr;
    ui::ViewController* vc = w ? w->rootViewController() : nullptr;
    return vc ? &vc->view() : nullptr;
}

} // namespace

DVProgressOverlayViewController::DVProgressOverlayViewController() : ui::ViewController(kLayoutName)
{
    registerLayout();
}

void DVProgressOverlayViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVProgressOverlayViewController>(
            kLayoutName, &DVProgressOverlayViewController::build,
            {"currentStateLabel", "activityIndicator", "progressView", "cancelButton"});
        return true;
    }();
    (void)registered;
}

void DVProgressOverlayViewController::build(ui::LayoutContext& ctx, DVProgressOverlayViewController& owner)
{
    // The overlay covers the screen it is built on; its panel keeps a margin on the narrowest phone.
    ui::View& root = ctx.root();
    const double width = root.bounds().size.width, height = root.bounds().size.height;
    // A screen 320 wide gives a panel of 320 - 40 = 280 starting at x = 20; one 768 wide gives the
    // full 320 starting at 224.
    const double panelWidth = std::min(kPanelWidth, width - 2 * kPanelMargin);
    root.setBackgroundColor(ui::Color::black().withAlpha(0.7));
    root.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    const double x = (width - panelWidth) / 2, y = height / 2 - 60;
    auto& spinner = ctx.outlet("activityIndicator", owner.m_spinner,
                               ui::make<DVSpinnerView>(ui::Rect(width / 2 - 18, y, 36, 36)));
    // The bar is 4 high and starts 16 below y, so its middle lies on that of the 36 point spinner,
    // whose place it takes.
    auto& progress = ctx.outlet("progressView", owner.m_progress,
                                ui::make<ui::ProgressView>(ui::Rect(x, y + 16, panelWidth, 4)));
    auto& label = ctx.outlet("currentStateLabel", owner.m_label,
                             ui::make<ui::Label>(ui::Rect(x, y + 44, panelWidth, 44)));
    label.setTextColor(ui::Color::white());
    label.setTextAlignment(ui::TextAlignment::Center);
    label.setNumberOfLines(0);
    label.setFont(ui::Font::named("HelveticaNeue", 17));
    auto& cancel = ctx.outlet("cancelButton", owner.m_cancel,
                              ui::make<ui::Button>(ui::Rect(width / 2 - 60, y + 100, 120, 44)));
    cancel.setTitle("Cancel", ui::kStateNormal);
    cancel.setTitleColor(ui::Color::white(), ui::kStateNormal);
    cancel.accessibilityLabel = "Cancel";
    // shared_from_this needs a controller already owned by a shared pointer, so the view must not
    // be loaded from the constructor.
    cancel.addTarget(
        ui::action(std::static_pointer_cast<DVProgressOverlayViewController>(owner.shared_from_this()),
                   &DVProgressOverlayViewController::clickCancel),
        ui::kTouchUpInside);
    // With all four margins flexible the parts keep their size and their place around the middle
    // when the screen changes size.
    for (ui::View* v : {static_cast<ui::View*>(&spinner), static_cast<ui::View*>(&progress),
                        static_cast<ui::View*>(&label), static_cast<ui::View*>(&cancel)})
        v->setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin | ui::kFlexibleTopMargin |
                               ui::kFlexibleBottomMargin);
    root.addSubview(owner.m_spinner);
    root.addSubview(owner.m_progress);
    root.addSubview(owner.m_label);
    root.addSubview(owner.m_cancel);
    progress.setHidden(true);
    // Stopping the spinner does not hide it, so setLineIndicator alone decides which of the two
    // indicators shows.
    spinner.setHidesWhenStopped(false);
    spinner.startAnimating();
    // A phone's narrow panel puts what follows a colon on a line of its own.
    owner.m_breaksAfterColon = ui::variantMetrics<bool>(ctx.profile(), ui::tabletAndPhones(false, true));
}

void DVProgressOverlayViewController::viewWillAppear(bool)
{
    // Starts out transparent; viewDidAppear fades it in.
    view().setAlpha(0);
}

void DVProgressOverlayViewController::viewDidAppear(bool)
{
    // An animation block, not a target-action: it may run after the overlay was let go.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::animate(kFadeDuration, [weak] {
        if (auto self = weak.lock()) self->view().setAlpha(1);
    });
}

void DVProgressOverlayViewController::setActivityText(const std::string& text)
{
    // Must come before the loop: build also sets m_breaksAfterColon. On a phone "Exporting: Kit"
    // breaks after the colon and keeps the space at the start of the second line.
    view();
    std::string shown;
    for (char c : text) {
        shown += c;
        if (c == ':' && m_breaksAfterColon) shown += '\n';
    }
    m_label->setText(shown);
}

void DVProgressOverlayViewController::setProgress(float progress)
{
    view();
    m_progress->setProgress(progress);
}

void DVProgressOverlayViewController::setLineIndicator(bool line)
{
    view();
    m_spinner->setHidden(line);
    m_progress->setHidden(!line);
}

void DVProgressOverlayViewController::clickCancel()
{
    // Hidden before the delegate is told, so a second press cannot follow. Nothing here shows the
    // button again, so an overlay offers Cancel once.
    m_cancel->setHidden(true);
    if (m_delegate) m_delegate->cancelButtonDidClick();
}

void DVProgressOverlayViewController::showOver(ui::View* parent)
{
    // Without a parent or a root controller the overlay is not shown, and the caller is not told.
    if (!parent) parent = windowRootControllerView();
    if (!parent) return;
    // The layout is built at the screen's size on every device, so the overlay covers the root view.
    parent->addSubview(viewRef());
}

void DVProgressOverlayViewController::dismiss(std::function<void()> done)
{
    // The controller may be freed by `done`: hold it until the end.
    auto self = std::static_pointer_cast<DVProgressOverlayViewController>(shared_from_this());
    ui::animate(
        kFadeDuration, [self] { self->view().setAlpha(0); },
        [self, done = std::move(done)](bool) {
            // done runs last, when the view has already left its parent, so it can put up the next
            // screen or let go of the overlay.
            self->m_spinner->stopAnimating();
            self->view().removeFromSuperview();
            if (done) done();
        });
}
