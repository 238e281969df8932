/*
 * Takes the user from a SoundCloud login in the browser to the upload form, inside one sheet.
 * viewDidLoad subscribes to the login notifications and then shows either the form or the waiting
 * page; after that the notifications, the form's delegate calls and Cancel switch between the two
 * or end the container. showWaiting keeps m_waitingForLogin in step with the waiting controls, and
 * a late answer from the browser checks that flag before it counts as a failure. The outlets are
 * filled by build, so the methods that change the page need a loaded view.
 */
#include "Common/Views/Export/DVSoundCloudBaseViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Services/SoundCloud/SoundCloudWebManager.h"
#include "Common/Views/Export/DVExportWorkflow.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UrlOpener.h"

namespace scBaseLayout {

constexpr double kInset = 20, kHeaderHeight = 46, kButtonHeight = 54, kSpinnerSize = 20;

} // namespace scBaseLayout

DVSoundCloudBaseViewController::DVSoundCloudBaseViewController()
    : DVSoundCloudBaseViewController(Environment())
{}

DVSoundCloudBaseViewController::DVSoundCloudBaseViewController(Environment env)
    : ui::ViewController(kLayoutName), m_env(std::move(env))
{
    registerLayout();
}

DVSoundCloudBaseViewController::~DVSoundCloudBaseViewController()
{
    // The observers capture a raw this, so they must be gone before the object is. The flag is set
    // only after viewDidLoad has subscribed, so a container whose view never loaded has nothing to
    // remove.
    if (m_observing) center().removeObserver(this);
    // The form holds this object as a plain delegate pointer; clearing it matters if another
    // reference keeps the form alive longer.
    if (soundCloudExportView_) soundCloudExportView_->setDelegate(nullptr);
    delegate = nullptr;
}

SoundCloudWebManager& DVSoundCloudBaseViewController::client() const
{
    return m_env.form.client ? *m_env.form.client : SoundCloudWebManager::sharedSC();
}

// Subscribing and unsubscribing both go through here, so the destructor removes the observers from
// the same centre that viewDidLoad added them to.
foundation::NotificationCenter& DVSoundCloudBaseViewController::center() const
{
    return m_env.form.center ? *m_env.form.center : foundation::NotificationCenter::defaultCenter();
}

// The function-local static runs the registration once, however many containers are constructed.
// The names listed must match those build passes to ctx.outlet.
void DVSoundCloudBaseViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVSoundCloudBaseViewController>(
            kLayoutName, &DVSoundCloudBaseViewController::build,
            {"titleLabel", "waitingLabel", "cancelButton", "connectionActivity", "targetView"});
        return true;
    }();
    (void)registered;
}

// Lays out the waiting page around the middle of the sheet. On the 420 by 310 tablet box the
// middle is 155, so the spinner sits at x (420 - 20) / 2 = 200, y 105, and the label at y 135 with
// width 420 - 40 = 380. Cancel goes into the header when the sheet fills the screen, and otherwise
// along the bottom edge, at y 310 - 54 = 256.
void DVSoundCloudBaseViewController::build(ui::LayoutContext& ctx, DVSoundCloudBaseViewController& owner)
{
    const auto [sheet, m] = DVDialogSheet::build(ctx, ui::tabletAndPhones(kPadMetrics, kPhoneMetrics));
    const ui::Size size = sheet.size;
    const double width = size.width;
    const ui::Ref<ui::View>& root = sheet.root;

    auto& title = ctx.outlet("titleLabel", owner.m_titleLabel,
                             ui::make<ui::Label>(ui::Rect(0, 0, width, scBaseLayout::kHeaderHeight)));
    title.setText(kConnectTitle);
    title.setTextAlignment(ui::TextAlignment::Center);
    title.setTextColor(UIColorDVAdditional::textViewHeaderColor());
    title.setFont(ui::Font::named("HelveticaNeue", 18));
    title.setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(owner.m_titleLabel);

    // The form takes this frame: the tablet keeps the title above it, a phone's form has its own.
    const double formTop = sheet.fillsScreen ? 0 : scBaseLayout::kHeaderHeight;
    // This view stays hidden and only lends its frame to the form. On the tablet that frame runs
    // from 46 to 310 and so covers Cancel's strip, which is why Cancel has to be hidden while the
    // form shows.
    auto& target = ctx.outlet("targetView", owner.m_targetView,
                              ui::make<ui::View>(ui::Rect(0, formTop, width, size.height - formTop)));
    target.setHidden(true);
    target.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root->addSubview(owner.m_targetView);

    const double middle = size.height / 2;
    auto& spinner = ctx.outlet("connectionActivity", owner.m_connectionActivity,
                               ui::make<ui::ActivityIndicatorView>(
                                   ui::Rect((width - scBaseLayout::kSpinnerSize) / 2, middle - 50,
                                            scBaseLayout::kSpinnerSize, scBaseLayout::kSpinnerSize)));
    spinner.setHidesWhenStopped(true);
    spinner.setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin);
    root->addSubview(owner.m_connectionActivity);
    auto& waiting = ctx.outlet("waitingLabel", owner.m_waitingLabel,
                               ui::make<ui::Label>(ui::Rect(scBaseLayout::kInset, middle - 20,
                                                            width - 2 * scBaseLayout::kInset, 60)));
    waiting.setText(kWaitingText);
    waiting.setNumberOfLines(3);
    waiting.setTextAlignment(ui::TextAlignment::Center);
    waiting.setTextColor(UIColorDVAdditional::buttonGreyTextColor());
    waiting.setFont(ui::Font::named("HelveticaNeue", 15));
    waiting.setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(owner.m_waitingLabel);

    ui::Button* cancel = nullptr;
    if (sheet.fillsScreen) {
        cancel = &ctx.outlet("cancelButton", owner.m_cancelButton,
                             ui::make<ui::Button>(ui::Rect(6, 0, 70, scBaseLayout::kHeaderHeight)));
        cancel->setTitle("Cancel", ui::kStateNormal);
        cancel->setTitleFont(ui::Font::named("HelveticaNeue", 14));
        cancel->setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
        cancel->setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
        DVDialogSheet::placeHeaderTitle(title, *cancel, width);
    } else {
        cancel = &ctx.outlet("cancelButton", owner.m_cancelButton,
                             ui::make<ui::Button>(ui::Rect(0, size.height - scBaseLayout::kButtonHeight,
                                                           width, scBaseLayout::kButtonHeight)));
        UIButtonDVAdditional::setDialogStyle(*cancel, "DialogSingleBtn", "Cancel", 6, "Light");
        cancel->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleTopMargin);
    }
    cancel->accessibilityLabel = "Cancel";
    cancel->addTarget(ui::action(&owner, &DVSoundCloudBaseViewController::clickCancel), ui::kTouchUpInside);
    root->addSubview(owner.m_cancelButton);
    owner.setView(root);
}

void DVSoundCloudBaseViewController::viewDidLoad()
{
    // Wraps a member function without parameters as an observer. Passing this as the last argument
    // is what lets the destructor remove all three with one call.
    auto observe = [this](const char* name, void (DVSoundCloudBaseViewController::*handler)()) {
        center().addObserver(
            name, [this, handler](const foundation::Notification&) { (this->*handler)(); }, this);
    };
    observe(kDVSoundCloudLoginChanged, &DVSoundCloudBaseViewController::processSoundCloudLogin);
    observe(kDVSoundCloudNeedsConnectToServiceView,
            &DVSoundCloudBaseViewController::showSoundCloudServiceConnectView);
    observe(kDVSoundCloudLoginCanceled, &DVSoundCloudBaseViewController::cancelLogin);
    m_observing = true;
    // Comes after the subscriptions, so that no login notification sent from here on is missed.
    showSoundCloudConnectView();
}

// The one place that changes m_waitingForLogin. Cancel belongs to the waiting page alone, so it
// disappears together with the label and the spinner.
void DVSoundCloudBaseViewController::showWaiting(bool waiting)
{
    m_waitingForLogin = waiting;
    m_waitingLabel->setHidden(!waiting);
    m_cancelButton->setHidden(!waiting);
    if (waiting)
        m_connectionActivity->startAnimating();
    else
        m_connectionActivity->stopAnimating();
}

void DVSoundCloudBaseViewController::openInBrowser(const std::optional<std::string>& url)
{
    if (!url) {
        failedToConnect();
        return;
    }
    // Set before the page is handed over, because the answer counts as a failure only while this
    // flag is still true.
    showWaiting(true);
    // The opener waits for the browser to take the page: off the main thread, answering on it.
    std::function<bool(const std::string&)> open = m_env.openInBrowser;
    if (!open) open = [](const std::string& u) { return foundation::openUrl(u); };
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The task gets its own copies of the opener and the address, so it reads no member off the
    // main thread. It carries only a weak reference, so a slow browser does not keep a closed
    // container alive.
    foundation::dispatch::globalQueue().async([open, page = *url, weak] {
        const bool opened = open(page);
        foundation::dispatch::mainQueue().async([opened, weak] {
            auto self = std::static_pointer_cast<DVSoundCloudBaseViewController>(weak.lock());
            // By now the user may have cancelled or finished logging in; a failed opening is then
            // of no interest and must not report a second end to the delegate.
            if (self && !opened && self->m_waitingForLogin) self->failedToConnect();
        });
    });
}

// Reached when the client has no page to offer or the browser refuses it. The waiting page is
// cleared first and the delegate told last.
void DVSoundCloudBaseViewController::failedToConnect()
{
    foundation::logMessage("SoundCloud: the browser could not open the login page");
    showWaiting(false);
    if (delegate) delegate->soundCloudControllerFailedToConnect();
}

// Entry point for a fresh view, for a logout and for the form's sign-out. A user who is already
// logged in goes straight to the form and no browser is opened.
void DVSoundCloudBaseViewController::showSoundCloudConnectView()
{
    if (client().isLoggedIn()) {
        showSoundCloudExportView();
        return;
    }
    m_webViewForServiceConnection = false;
    m_titleLabel->setText(kConnectTitle);
    openInBrowser(client().getLoginUrl());
}

// Unlike the login path this does not ask whether the user is logged in. The form must come off
// first, since it would otherwise lie over the waiting controls.
void DVSoundCloudBaseViewController::showSoundCloudServiceConnectView()
{
    m_webViewForServiceConnection = true;
    m_titleLabel->setText(kConnectTitle);
    hideSoundCloudExport();
    openInBrowser(client().getServiceConnectURL());
}

// The notification reports a change in either direction, so the client is asked which state holds
// now.
void DVSoundCloudBaseViewController::processSoundCloudLogin()
{
    if (client().isLoggedIn()) {
        showSoundCloudExportView();
        return;
    }
    // A logout while the login already waits (the form's sign-out brings it back itself) starts no
    // second login.
    if (!m_waitingForLogin) showSoundCloudConnectView();
}

// The form is created on first use and kept, so later logins reuse it. File path and project name
// are read from the data source on every call, and before viewWillAppear, so the form appears with
// current values.
void DVSoundCloudBaseViewController::showSoundCloudExportView()
{
    if (!soundCloudExportView_) {
        soundCloudExportView_ = ui::make<DVExportToSoundCloudViewController>(m_env.form);
        soundCloudExportView_->setDelegate(this);
    }
    soundCloudExportView_->view().setFrame(m_targetView->frame());
    if (dataSource) {
        soundCloudExportView_->exportFilePath = dataSource->getExportedFilePath();
        soundCloudExportView_->setProjectName(dataSource->getExportedName());
    }
    m_webViewForServiceConnection = false;
    showWaiting(false);
    m_titleLabel->setText(kUploadTitle);
    // The form's view is added by hand, so its viewWillAppear has to be called by hand too. The
    // superview test keeps a repeated login notification from doing either twice.
    if (!soundCloudExportView_->view().superview()) {
        soundCloudExportView_->viewWillAppear(false);
        view().addSubview(soundCloudExportView_->viewRef());
    }
}

void DVSoundCloudBaseViewController::hideSoundCloudExport()
{
    // Asking for view() would load it, so an unloaded form is left alone. The form object itself
    // stays for the next login.
    if (soundCloudExportView_ && soundCloudExportView_->isViewLoaded())
        soundCloudExportView_->view().removeFromSuperview();
}

// Also serves the login-cancelled notification and connectToSoundCloudShouldClose. Waiting ends
// before the delegate is told, so a browser answer that arrives later is ignored.
void DVSoundCloudBaseViewController::clickCancel()
{
    showWaiting(false);
    if (delegate) delegate->soundCloudControllerShouldClose(true);
}

void DVSoundCloudBaseViewController::cancelLogin()
{
    clickCancel();
}

void DVSoundCloudBaseViewController::connectToSoundCloudShouldClose()
{
    clickCancel();
}

// Passes on the form's own verdict, whereas clickCancel always reports a cancelled export.
void DVSoundCloudBaseViewController::exportToSoundCloudShouldClose(bool cancelled)
{
    hideSoundCloudExport();
    if (delegate) delegate->soundCloudControllerShouldClose(cancelled);
}

void DVSoundCloudBaseViewController::exportToSoundCloudDidLogout()
{
    hideSoundCloudExport();
    showSoundCloudConnectView();
}
