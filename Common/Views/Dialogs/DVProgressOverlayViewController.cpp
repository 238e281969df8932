#include "Common/Views/Dialogs/DVProgressOverlayViewController.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kWidth = 1024, kHeight = 768;
constexpr double kPanelWidth = 320;

ui::View* windowRootControllerView()
{
    ui::ApplicationDelegate* d = UIApplicationDVAdditional::baseAppDelegate();
    ui::Window* w = d ? d->window() : nullptr;
    ui::ViewController* vc = w ? w->rootViewController() : nullptr;
    return vc ? &vc->view() : nullptr;
}

} // namespace

DVProgressOverlayViewController::DVProgressOverlayViewController() : ui::ViewController(kLayoutName) {}

void DVProgressOverlayViewController::loadView()
{
    auto root = ui::make<ui::View>(ui::Rect(0, 0, kWidth, kHeight));
    root->setBackgroundColor(ui::Color::black().withAlpha(0.7));
    root->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    const double x = (kWidth - kPanelWidth) / 2, y = kHeight / 2 - 60;
    m_spinner = ui::make<ui::ActivityIndicatorView>(ui::Rect(kWidth / 2 - 18, y, 36, 36));
    m_progress = ui::make<ui::ProgressView>(ui::Rect(x, y + 16, kPanelWidth, 4));
    m_label = ui::make<ui::Label>(ui::Rect(x, y + 44, kPanelWidth, 44));
    m_label->setTextColor(ui::Color::white());
    m_label->setTextAlignment(ui::TextAlignment::Center);
    m_label->setNumberOfLines(0);
    m_label->setFont(ui::Font::named("HelveticaNeue", 17));
    m_cancel = ui::make<ui::Button>(ui::Rect(kWidth / 2 - 60, y + 100, 120, 44));
    m_cancel->setTitle("Cancel", ui::kStateNormal);
    m_cancel->setTitleColor(ui::Color::white(), ui::kStateNormal);
    m_cancel->accessibilityLabel = "Cancel";
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_cancel->addTarget(
        [weak](ui::Control&, const ui::Event*) {
            if (auto self = std::static_pointer_cast<DVProgressOverlayViewController>(weak.lock()))
                self->clickCancel();
        },
        ui::kTouchUpInside);
    for (ui::View* v : {static_cast<ui::View*>(m_spinner.get()), static_cast<ui::View*>(m_progress.get()),
                        static_cast<ui::View*>(m_label.get()), static_cast<ui::View*>(m_cancel.get())})
        v->setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin | ui::kFlexibleTopMargin |
                               ui::kFlexibleBottomMargin);
    root->addSubview(m_spinner);
    root->addSubview(m_progress);
    root->addSubview(m_label);
    root->addSubview(m_cancel);
    m_progress->setHidden(true);
    m_spinner->setHidesWhenStopped(false);
    m_spinner->startAnimating();
    m_isPhone = UIDevicePlatform::isPhone();
    setView(root);
}

void DVProgressOverlayViewController::viewWillAppear(bool)
{
    view().setAlpha(0);
}

void DVProgressOverlayViewController::viewDidAppear(bool)
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::animate(kFadeDuration, [weak] {
        if (auto self = weak.lock()) self->view().setAlpha(1);
    });
}

void DVProgressOverlayViewController::setActivityText(const std::string& text)
{
    view();
    std::string shown;
    for (char c : text) {
        shown += c;
        if (c == ':' && m_isPhone) shown += '\n';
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
    m_cancel->setHidden(true);
    if (m_delegate) m_delegate->cancelButtonDidClick();
}

void DVProgressOverlayViewController::showOver(ui::View* parent)
{
    if (!parent) parent = windowRootControllerView();
    if (!parent) return;
    view();
    // Phones and large tablets take the root view's frame; other tablets keep the layout's full screen.
    if (m_isPhone || UIDevicePlatform::isPadPro()) {
        ui::View* root = UIApplicationDVAdditional::rootView();
        view().setFrame(root ? root->frame() : parent->bounds());
    }
    parent->addSubview(viewRef());
}

void DVProgressOverlayViewController::dismiss(std::function<void()> done)
{
    // The controller may be freed by `done`: hold it until the end.
    auto self = std::static_pointer_cast<DVProgressOverlayViewController>(shared_from_this());
    ui::animate(
        kFadeDuration, [self] { self->view().setAlpha(0); },
        [self, done = std::move(done)](bool) {
            self->m_spinner->stopAnimating();
            self->view().removeFromSuperview();
            if (done) done();
        });
}
