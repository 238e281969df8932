/*
 * Shows the form that uploads an exported track to SoundCloud and follows the upload to its end.
 * build creates the outlets, viewDidLoad restores the choices and registers for three
 * notifications, and clickShare gathers the parameters, raises the overlay and starts the upload.
 * From then on a timer calls runLoop to refresh the progress, while the completion notification
 * decides between success and failure. The presence of the overlay marks a running upload: Share,
 * Cancel, Sign Out and the connect buttons do nothing while it is up, so each way out has to close
 * it.
 */
#include "Common/Views/Export/DVExportToSoundCloudViewController.h"

#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Services/SoundCloud/SoundCloudWebManager.h"
#include "Common/Services/SoundPacks/DVNetworkMonitor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"

#include <filesystem>

namespace scFormLayout {

// Shared by build and buildButtons, which have to agree on them: the phone's Share position is
// summed from these values and not passed on from build.
constexpr double kInset = 20, kHeaderHeight = 46, kFieldHeight = 36, kOptionHeight = 44, kCheckSize = 22,
                 kRowHeight = 31, kSwitchWidth = 51, kButtonHeight = 54, kLabelHeight = 22;

} // namespace scFormLayout

DVExportToSoundCloudViewController::DVExportToSoundCloudViewController()
    : DVExportToSoundCloudViewController(Environment())
{}

DVExportToSoundCloudViewController::DVExportToSoundCloudViewController(Environment env)
    : ui::ViewController(kLayoutName), m_env(std::move(env))
{
    registerLayout();
}

DVExportToSoundCloudViewController::~DVExportToSoundCloudViewController()
{
    if (internetReach_) internetReach_->stopNotifier();
    if (isViewLoaded()) {
        // Written in the order viewDidLoad reads: public, Twitter, Facebook. The private choice is
        // not stored, being the opposite of the first flag.
        defaults().setArray(kSwitchesKey, foundation::Array{foundation::Value(m_publicButton->isSelected()),
                                                            foundation::Value(m_twitterSwitch->isOn()),
                                                            foundation::Value(m_facebookSwitch->isOn())});
        m_trackName->setDelegate(nullptr);
    }
    // The observers capture this as a plain pointer, so a notification after the destructor would
    // reach a dead object.
    if (m_observing) center().removeObserver(this);
    m_delegate = nullptr;
}

// This and the next two accessors use what the environment supplies and otherwise the shared
// instance, so the rest of the class need not know which it has.
SoundCloudWebManager& DVExportToSoundCloudViewController::client() const
{
    return m_env.client ? *m_env.client : SoundCloudWebManager::sharedSC();
}

foundation::NotificationCenter& DVExportToSoundCloudViewController::center() const
{
    return m_env.center ? *m_env.center : foundation::NotificationCenter::defaultCenter();
}

foundation::UserDefaults& DVExportToSoundCloudViewController::defaults() const
{
    return m_env.defaults ? *m_env.defaults : foundation::UserDefaults::standard();
}

void DVExportToSoundCloudViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVExportToSoundCloudViewController>(
            kLayoutName, &DVExportToSoundCloudViewController::build,
            {"scrollView", "trackName", "publicButton", "privateButton", "publicCheck", "privateCheck",
             "twitterSwitch", "facebookSwitch", "connectTwitterButton", "connectFacebookButton",
             "userNameLabel", "userNameActivityIndicator", "userConnectionsActivityIndicator",
             "signOutButton", "cancelButton", "shareButton"});
        return true;
    }();
    (void)registered;
}

// Places the controls with a running y that starts at 50, below the header, on a phone and at 10
// on a tablet. On the phone the user row is at 50, the name field at 82, the option buttons at 132
// and 176, and the share rows start at 232.
void DVExportToSoundCloudViewController::build(ui::LayoutContext& ctx,
                                               DVExportToSoundCloudViewController& owner)
{
    using namespace UIButtonDVAdditional;
    const auto [sheet, m] = DVDialogSheet::build(ctx, ui::tabletAndPhones(kPadMetrics, kPhoneMetrics));
    // Remembered for viewDidLoad, which picks the content size by it.
    owner.m_isPad = !sheet.fillsScreen;
    const ui::Size size = sheet.size;
    const double width = size.width;
    const double inner = width - 2 * scFormLayout::kInset;
    const ui::Ref<ui::View>& root = sheet.root;

    // The tablet's buttons stand below the scroll view, so it ends 54 points early; on a phone
    // they scroll with the form and nothing is held back.
    const double bottom = sheet.fillsScreen ? 0 : scFormLayout::kButtonHeight;
    auto& scroll = ctx.outlet("scrollView", owner.m_scrollView,
                              ui::make<ui::ScrollView>(ui::Rect(0, 0, width, size.height - bottom)));
    scroll.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    scroll.setContentSize(m.content);
    root->addSubview(owner.m_scrollView);
    ui::View& content = scroll;

    double y = sheet.fillsScreen ? scFormLayout::kHeaderHeight + 4 : 10;
    auto& user = ctx.outlet(
        "userNameLabel", owner.m_userNameLabel,
        ui::make<ui::Label>(ui::Rect(scFormLayout::kInset, y, inner - 90, scFormLayout::kLabelHeight)));
    user.setTextColor(UIColorDVAdditional::buttonGreyTextColor());
    user.setFont(ui::Font::named("HelveticaNeue", 13));
    content.addSubview(owner.m_userNameLabel);
    auto& spinner = ctx.outlet(
        "userNameActivityIndicator", owner.m_userNameActivityIndicator,
        ui::make<ui::ActivityIndicatorView>(ui::Rect(scFormLayout::kInset + inner - 120, y, 20, 20)));
    spinner.setHidesWhenStopped(true);
    content.addSubview(owner.m_userNameActivityIndicator);
    // Starting 4 above the 22-high label, the 30-high button shares its centre line: y - 4 + 15 =
    // y + 11.
    auto& signOut =
        ctx.outlet("signOutButton", owner.m_signOutButton,
                   ui::make<ui::Button>(ui::Rect(scFormLayout::kInset + inner - 80, y - 4, 80, 30)));
    signOut.setTitle("Sign Out", ui::kStateNormal);
    signOut.setTitleFont(ui::Font::named("HelveticaNeue", 14));
    signOut.setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
    signOut.setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
    signOut.accessibilityLabel = "Sign Out";
    signOut.setAutoresizingMask(ui::kFlexibleLeftMargin);
    signOut.addTarget(ui::action(&owner, &DVExportToSoundCloudViewController::clickSignOut),
                      ui::kTouchUpInside);
    content.addSubview(owner.m_signOutButton);
    y += scFormLayout::kLabelHeight + 10;

    auto& field = ctx.outlet(
        "trackName", owner.m_trackName,
        ui::make<DVTextField>(ui::Rect(scFormLayout::kInset, y, inner, scFormLayout::kFieldHeight)));
    field.setAutoresizingMask(ui::kFlexibleWidth);
    content.addSubview(owner.m_trackName);
    y += scFormLayout::kFieldHeight + 14;

    auto option = [&](const char* outletName, ui::Ref<ui::Button>& button, const char* checkName,
                      ui::Ref<ui::ImageView>& check, const char* title, const char* background,
                      void (DVExportToSoundCloudViewController::*click)()) {
        // Each call takes the current y and the last line moves it on, by the button's height and
        // no gap, so the two buttons of a pair touch.
        auto& b = ctx.outlet(
            outletName, button,
            ui::make<ui::Button>(ui::Rect(scFormLayout::kInset, y, inner, scFormLayout::kOptionHeight)));
        setResizeableImagesForAllStatesBackground(b, background);
        b.setTitle(title, ui::kStateNormal);
        b.setTitleFont(ui::Font::named("HelveticaNeue", 15));
        b.setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
        b.setTitleColor(ui::Color::white(), ui::kStateSelected);
        b.accessibilityLabel = title;
        b.setAutoresizingMask(ui::kFlexibleWidth);
        b.addTarget(ui::action(&owner, click), ui::kTouchUpInside);
        content.addSubview(button);
        auto& c = ctx.outlet(
            checkName, check,
            ui::make<ui::ImageView>(ui::Rect(scFormLayout::kInset + inner - scFormLayout::kCheckSize - 12,
                                             y + (scFormLayout::kOptionHeight - scFormLayout::kCheckSize) / 2,
                                             scFormLayout::kCheckSize, scFormLayout::kCheckSize)));
        c.setImage(ui::Image::named("ExportCheck"));
        c.setAutoresizingMask(ui::kFlexibleLeftMargin);
        content.addSubview(check);
        y += scFormLayout::kOptionHeight;
    };
    option("publicButton", owner.m_publicButton, "publicCheck", owner.m_publicCheck, "Public",
           "ExportOptionTop", &DVExportToSoundCloudViewController::clickPublic);
    option("privateButton", owner.m_privateButton, "privateCheck", owner.m_privateCheck, "Private",
           "ExportOptionBottom", &DVExportToSoundCloudViewController::clickPrivate);
    y += 12;

    // The share rows: a switch and a connect button per service (kept hidden; see viewDidLoad).
    auto shareRow = [&](const char* switchName, ui::Ref<DVAnimatedSwitch>& sw, const char* buttonName,
                        ui::Ref<ui::Button>& button, const char* title,
                        void (DVExportToSoundCloudViewController::*click)()) {
        // The switch and the button share one row of 31 points; the button's width leaves out the
        // switch's 51 and a gap of 8, so they do not overlap.
        ctx.outlet(
            switchName, sw,
            ui::make<DVAnimatedSwitch>(ui::Rect(scFormLayout::kInset + inner - scFormLayout::kSwitchWidth, y,
                                                scFormLayout::kSwitchWidth, scFormLayout::kRowHeight)));
        content.addSubview(sw);
        auto& b = ctx.outlet(
            buttonName, button,
            ui::make<ui::Button>(ui::Rect(scFormLayout::kInset, y, inner - scFormLayout::kSwitchWidth - 8,
                                          scFormLayout::kRowHeight)));
        b.setTitle(title, ui::kStateNormal);
        b.accessibilityLabel = title;
        b.addTarget(ui::action(&owner, click), ui::kTouchUpInside);
        content.addSubview(button);
        y += scFormLayout::kRowHeight + 8;
    };
    shareRow("twitterSwitch", owner.m_twitterSwitch, "connectTwitterButton", owner.m_connectTwitterButton,
             "Connect Twitter", &DVExportToSoundCloudViewController::clickConnectTwitter);
    shareRow("facebookSwitch", owner.m_facebookSwitch, "connectFacebookButton", owner.m_connectFacebookButton,
             "Connect Facebook", &DVExportToSoundCloudViewController::clickConnectFacebook);
    ctx.outlet("userConnectionsActivityIndicator", owner.m_userConnectionsActivityIndicator,
               ui::make<ui::ActivityIndicatorView>(ui::Rect(scFormLayout::kInset, y, 20, 20)));
    content.addSubview(owner.m_userConnectionsActivityIndicator);

    // y is not passed: on a phone, a Share placed at the y reached here would stand below an empty
    // stretch, because the share rows are hidden.
    buildButtons(ctx, owner, *root, content, sheet.fillsScreen, size);
    owner.setView(root);
}

// Cancel and Share: in the header and under the options on a phone's full-screen form, along the bottom of
// the tablet's popover.
void DVExportToSoundCloudViewController::buildButtons(ui::LayoutContext& ctx,
                                                      DVExportToSoundCloudViewController& owner,
                                                      ui::View& root, ui::View& content, bool fillsScreen,
                                                      ui::Size size)
{
    using namespace UIButtonDVAdditional;
    const double width = size.width;
    const double inner = width - 2 * scFormLayout::kInset;
    if (fillsScreen) {
        auto header = ui::make<ui::Label>(ui::Rect(0, 0, width, scFormLayout::kHeaderHeight));
        header->setText("Upload to SoundCloud");
        header->setTextAlignment(ui::TextAlignment::Center);
        header->setTextColor(UIColorDVAdditional::textViewHeaderColor());
        header->setFont(ui::Font::named("HelveticaNeue", 18));
        header->setAutoresizingMask(ui::kFlexibleWidth);
        content.addSubview(header);
        auto& cancel = ctx.outlet("cancelButton", owner.m_cancelButton,
                                  ui::make<ui::Button>(ui::Rect(6, 0, 70, scFormLayout::kHeaderHeight)));
        // A phone's form fills the screen: its Cancel is a plain title in the header.
        cancel.setTitle("Cancel", ui::kStateNormal);
        cancel.setTitleFont(ui::Font::named("HelveticaNeue", 14));
        cancel.setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
        cancel.setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
        content.addSubview(owner.m_cancelButton);
        DVDialogSheet::placeHeaderTitle(*header, cancel, width);
        // Repeats build's steps down to the end of the option pair: 46 + 4 + 22 + 10 + 36 + 14 + 2
        // * 44 + 12 = 232. That is where the share rows begin, and Share can stand there because
        // viewDidLoad hides them. A height or gap changed in build has to be changed here too.
        const double shareY = scFormLayout::kHeaderHeight + 4 + scFormLayout::kLabelHeight + 10 +
                              scFormLayout::kFieldHeight + 14 + 2 * scFormLayout::kOptionHeight + 12;
        auto& share = ctx.outlet("shareButton", owner.m_shareButton,
                                 ui::make<ui::Button>(ui::Rect(scFormLayout::kInset, shareY, inner,
                                                               scFormLayout::kButtonHeight - 10)));
        setResizeableImagesForAllStates(share, "ExportShareFG", "ExportShareBG");
        share.setAutoresizingMask(ui::kFlexibleWidth);
        content.addSubview(owner.m_shareButton);
    } else {
        // These buttons go into root and not content, so they stay in place while the form
        // scrolls.
        const double buttonsY = size.height - scFormLayout::kButtonHeight;
        auto& cancel =
            ctx.outlet("cancelButton", owner.m_cancelButton,
                       ui::make<ui::Button>(ui::Rect(0, buttonsY, width / 2, scFormLayout::kButtonHeight)));
        setDialogStyle(cancel, "DialogLeftBtn", "Cancel", 6, "Light");
        root.addSubview(owner.m_cancelButton);
        auto& share = ctx.outlet(
            "shareButton", owner.m_shareButton,
            ui::make<ui::Button>(ui::Rect(width / 2, buttonsY, width / 2, scFormLayout::kButtonHeight)));
        setDialogStyle(share, "DialogRightBtn", "Share", 2, "Bold");
        root.addSubview(owner.m_shareButton);
    }
    owner.m_cancelButton->accessibilityLabel = "Cancel";
    owner.m_cancelButton->addTarget(ui::action(&owner, &DVExportToSoundCloudViewController::clickCancel),
                                    ui::kTouchUpInside);
    owner.m_shareButton->accessibilityLabel = "Share";
    owner.m_shareButton->addTarget(ui::action(&owner, &DVExportToSoundCloudViewController::clickShare),
                                   ui::kTouchUpInside);
}

// Brings the outlets to their starting state. The field's type and text are set before
// updateShareButton, which judges the name by them.
void DVExportToSoundCloudViewController::viewDidLoad()
{
    m_userNameActivityIndicator->setHidden(true);
    m_userConnectionsActivityIndicator->setHidden(true);
    m_trackName->setDelegate(this);
    // A track's title is any name a file could have, not only the restricted names.
    m_trackName->setType(DVTextField::General);
    // The share rows stay hidden: connecting other services is not offered.
    for (ui::View* v :
         {static_cast<ui::View*>(m_twitterSwitch.get()), static_cast<ui::View*>(m_facebookSwitch.get()),
          static_cast<ui::View*>(m_connectTwitterButton.get()),
          static_cast<ui::View*>(m_connectFacebookButton.get())})
        v->setHidden(true);
    // With nothing usable stored the track is public and the two switches keep their initial
    // state.
    bool isPublic = true;
    if (const std::optional<foundation::Array> stored = defaults().arrayForKey(kSwitchesKey);
        stored && stored->size() == 3) {
        const auto flag = [&](std::size_t i) {
            // An entry that is not a flag gives a null pointer and counts as false, so such a
            // first entry means private, unlike a missing array, which means public.
            const bool* b = (*stored)[i].getBool();
            return b && *b;
        };
        isPublic = flag(0);
        m_twitterSwitch->setOn(flag(1));
        m_facebookSwitch->setOn(flag(2));
    }
    m_trackName->setText(ProjectInfo::get().getProjectName());
    m_scrollView->setContentSize(m_isPad ? kPadMetrics.content : kPhoneMetrics.content);
    updateShareButton();
    updatePublicAvailability(isPublic);
    m_trackName->setPlaceholder("Enter track name");
    // Lives as long as the form; isOnline asks it unless the environment brings its own answer.
    internetReach_ = std::make_unique<DVNetworkMonitor>();
    internetReach_->startNotifier();
    // this is passed twice: captured for the call to the handler, and as the owner by which the
    // destructor's removeObserver finds the three registrations.
    auto observe = [this](const char* name, void (DVExportToSoundCloudViewController::*handler)()) {
        center().addObserver(
            name, [this, handler](const foundation::Notification&) { (this->*handler)(); }, this);
    };
    observe(kDVSoundCloudUploadComplete, &DVExportToSoundCloudViewController::soundCloudUploadComplete);
    observe(kDVSoundCloudUserNameChanged, &DVExportToSoundCloudViewController::soundCloudUserNameDidUpdate);
    observe(kDVSoundCloudUserConnectionsChanged,
            &DVExportToSoundCloudViewController::soundCloudUserConnectionsDidUpdate);
    m_observing = true;
}

// The name comes later: requestUserProfile only asks for it, and the spinner runs until
// soundCloudUserNameDidUpdate fills in the label. Signed out, the row is left as it is.
void DVExportToSoundCloudViewController::viewWillAppear(bool)
{
    if (!client().isLoggedIn()) return;
    client().requestUserProfile();
    m_userNameLabel->setText("Connected as ");
    m_userNameActivityIndicator->setHidden(false);
    m_userNameActivityIndicator->startAnimating();
}

void DVExportToSoundCloudViewController::viewDidLayoutSubviews()
{
    m_trackName->prepareTextField();
}

void DVExportToSoundCloudViewController::soundCloudUserNameDidUpdate()
{
    if (!isViewLoaded()) return;
    // Without a display name the label ends after "Connected as "; the spinner stops in either
    // case.
    m_userNameLabel->setText("Connected as " + client().getUserDisplayName().value_or(""));
    m_userNameActivityIndicator->stopAnimating();
    m_userNameActivityIndicator->setHidden(true);
}

// Share is refreshed here explicitly, so a name set from code enables or disables it as typing
// does.
void DVExportToSoundCloudViewController::setProjectName(const std::string& name)
{
    trackName().setText(name);
    updateShareButton();
}

// True only once the overlay stands in a window. An overlay just created may not, which is why the
// handlers also test m_progress.overlay().
bool DVExportToSoundCloudViewController::isExportInProgress() const
{
    return m_progress.isShown();
}

// The environment's answer goes first. Before the view is loaded there is no monitor, and that
// counts as offline.
bool DVExportToSoundCloudViewController::isOnline() const
{
    if (m_env.isOnline) return m_env.isOnline();
    return internetReach_ && internetReach_->currentReachabilityStatus() != net::NetworkStatus::NotReachable;
}

void DVExportToSoundCloudViewController::updateShareButton()
{
    m_shareButton->setEnabled(m_trackName->isTextAvailable());
}

void DVExportToSoundCloudViewController::textAvailable(DVTextField&, bool, int)
{
    updateShareButton();
}

// Runs for an invalid name too: editing ends and the form returns to its top, undoing any
// scrolling done while typing.
void DVExportToSoundCloudViewController::shouldReturn(bool)
{
    view().endEditing(true);
    m_scrollView->setContentOffset(ui::Point(0, 0));
}

// Keeps Public and Private exclusive, with the check on the selected one. The share controls are
// enabled for a public track alone.
void DVExportToSoundCloudViewController::updatePublicAvailability(bool isPublic)
{
    m_publicButton->setSelected(isPublic);
    m_publicCheck->setHidden(!isPublic);
    m_privateButton->setSelected(!isPublic);
    m_privateCheck->setHidden(isPublic);
    m_twitterSwitch->setEnabled(isPublic);
    m_facebookSwitch->setEnabled(isPublic);
    m_connectTwitterButton->setEnabled(isPublic);
    m_connectFacebookButton->setEnabled(isPublic);
}

std::optional<std::string> DVExportToSoundCloudViewController::uploadFilePath() const
{
    // Only the file the export rendered goes: each render writes into a folder of its own, so a file
    // named after the track in the temporary folder would be someone else's.
    if (exportFilePath.empty()) return std::nullopt;
    return exportFilePath;
}

void DVExportToSoundCloudViewController::clickShare()
{
    // A second Share would replace the overlay of the running upload, so it is refused while one
    // is held.
    if (!isViewLoaded() || isExportInProgress() || m_progress.overlay()) return;
    // Both flags belong to one attempt; a cancel left over from the last would silence a real
    // failure of this one.
    exportSuccess = false;
    m_uploadCancelled = false;
    if (m_env.stopAllVoices)
        m_env.stopAllVoices();
    else
        DVDispatcher::sharedInstance().stopAllVoices();
    view().endEditing(true);
    m_progress.show(m_env.overlayParent, this).setActivityText(kUploadingText);

    std::vector<std::int64_t> sharedTo;
    SoundCloudWebManager& sc = client();
    // A service is added when its switch is on and its account connected. The rows are hidden, but
    // their switches still carry the stored values.
    if (m_twitterSwitch->isOn() && sc.isTwitterConnected()) sharedTo.push_back(sc.getTwitterID());
    if (m_facebookSwitch->isOn() && sc.isFacebookConnected()) sharedTo.push_back(sc.getFacebookID());
    // Without a session the tempo falls back to 120.
    const double bpm = m_env.bpm ? m_env.bpm() : (g_sessionMgr ? double(g_sessionMgr->GetBpm()) : 120.0);
    const std::string artwork =
        (std::filesystem::path(ConstStrings::sharedString().mainBundlePath()) / kArtworkResource).string();
    const std::optional<std::string> file = uploadFilePath();
    // A name that cannot be a file name uploads nothing: it ends as an upload that did not happen.
    if (!file || !std::filesystem::is_regular_file(*file)) {
        // The overlay is already up, so this exit and the next have to close it, or the guard at
        // the top would refuse any later Share.
        foundation::logMessage("SoundCloud upload: the track's file is missing");
        closeOverlay();
        return;
    }
    foundation::Dictionary params = SoundCloudWebManager::trackUploadParameters(
        m_trackName->text(), *file, artwork, m_publicButton->isSelected(), bpm, sharedTo);
    // Without its artwork the track still goes; an empty image part would not.
    if (!std::filesystem::is_regular_file(artwork)) params.erase(APINetworking::kArtworkDataKey);
    // false means no upload began, so no timer is started either.
    if (!sc.startUploadWithParameter(params)) {
        closeOverlay();
        return;
    }
    // The timer holds a weak pointer, so it does not keep the form alive, and a tick after its end
    // does nothing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_progress.poll(kProgressInterval, [weak] {
        if (auto self = std::static_pointer_cast<DVExportToSoundCloudViewController>(weak.lock()))
            self->runLoop();
    });
}

// Copies the client's progress to the overlay on each tick; it only reads, so a late tick delays
// the display and not the upload.
void DVExportToSoundCloudViewController::runLoop()
{
    DVProgressOverlayViewController* overlay = m_progress.overlay();
    if (!overlay) return;
    overlay->setLineIndicator(true);
    overlay->setActivityText(kUploadingText);
    overlay->setProgress(client().getUploadProgress());
}

void DVExportToSoundCloudViewController::soundCloudUploadComplete()
{
    if (!m_progress.overlay()) return; // another screen's upload
    // The handler is given no result, so full progress is the test. It comes before the cancel
    // flag: an upload that finished before the cancel took hold counts as a success.
    if (client().getUploadProgress() >= 1.0f) {
        exportSucceeded();
        return;
    }
    exportSuccess = false;
    closeOverlay();
    // A stop the user asked for needs no word.
    if (!m_uploadCancelled) exportFailed();
}

// Tells two failures apart: no answer at all, which is also logged, and an answer that refused.
// Status 401 reads "SoundCloud refused the upload (HTTP 401). Try again later." The alert has no
// delegate, so the form stays open.
void DVExportToSoundCloudViewController::exportFailed()
{
    const net::HttpResult result = client().getUploadResult();
    if (!result.transportOk) foundation::logMessage("SoundCloud upload: no answer: %s", result.error.c_str());
    const std::string message = result.transportOk ? "SoundCloud refused the upload (HTTP " +
                                                         std::to_string(result.status) + "). Try again later."
                                                   : std::string(kUnreachableMessage);
    DVAlertView::initWithOneButton("OK", message, kFailedTitle, nullptr, m_env.dialogs)->show();
}

void DVExportToSoundCloudViewController::exportSucceeded()
{
    closeOverlay();
    // Set before the alert shows, since alertViewDidOk reads it.
    exportSuccess = true;
    Analytics::passCheckpoint(kUploadEvent,
                              Analytics::ParamMap{{"Twitter", m_twitterSwitch->isOn() ? "true" : "false"},
                                                  {"Facebook", m_facebookSwitch->isOn() ? "true" : "false"}});
    // Here the alert gets this as its delegate, so confirming it leads to alertViewDidOk, which
    // asks m_delegate to close the form.
    DVAlertView::initWithOneButton("Done", kDoneMessage, "Export Complete", this, m_env.dialogs)->showDone();
}

void DVExportToSoundCloudViewController::alertViewDidOk(DVAlertView&)
{
    // The flag is true for a cancel, as in clickCancel, hence the negation: after a success it is
    // false.
    if (m_delegate) m_delegate->exportToSoundCloudShouldClose(!exportSuccess);
}

void DVExportToSoundCloudViewController::closeOverlay()
{
    m_progress.close();
}

void DVExportToSoundCloudViewController::cancelButtonDidClick()
{
    // The flag goes first, so that soundCloudUploadComplete finds it set even if cancelling ends
    // the upload at once. The overlay is not closed here; that is left to the notification.
    m_uploadCancelled = true;
    m_progress.stopPolling();
    client().cancelUpload();
}

void DVExportToSoundCloudViewController::clickCancel()
{
    // While an upload runs this does nothing; the overlay's own Cancel is the way to stop it.
    if (isExportInProgress() || m_progress.overlay()) return;
    m_progress.stopPolling();
    if (m_delegate) m_delegate->exportToSoundCloudShouldClose(true);
}

void DVExportToSoundCloudViewController::clickSignOut()
{
    if (isExportInProgress() || m_progress.overlay()) return;
    // Signing out comes before the report, so the delegate hears of it when the client has already
    // been told.
    client().logOut();
    if (m_delegate) m_delegate->exportToSoundCloudDidLogout();
}

void DVExportToSoundCloudViewController::connectService(const char* service)
{
    if (isExportInProgress() || m_progress.overlay()) return;
    // Offline, the request is not made and an alert says so instead; the alert has no delegate, so
    // the form is unchanged.
    if (!isOnline()) {
        DVAlertView::initWithOneButton("OK", "You are not connected to the Internet.", "Connection Failed",
                                       nullptr, m_env.dialogs)
            ->show();
        return;
    }
    client().connectToService(service);
}

void DVExportToSoundCloudViewController::clickConnectTwitter()
{
    connectService(SoundCloudWebManager::kServiceTwitter);
}

void DVExportToSoundCloudViewController::clickConnectFacebook()
{
    connectService(SoundCloudWebManager::kServiceFacebook);
}
