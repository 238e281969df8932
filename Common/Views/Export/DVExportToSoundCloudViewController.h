#pragma once
// The upload form: the user names the track, picks public or private and presses Share; the SoundCloud
// client uploads the exported file while the progress overlay shows its progress, and the form reports
// its end to its container. Main thread only.
#include "Common/Views/Controls/Switch/DVAnimatedSwitch.h"
#include "Common/Views/Controls/TextField/DVTextField.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogSheet.h"
#include "Common/Views/Dialogs/DVProgressOverlayViewController.h"
#include "Common/Views/Export/DVExportProgress.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class DVDialogManager;
class DVNetworkMonitor;
class SoundCloudWebManager;
namespace foundation {
class NotificationCenter;
class UserDefaults;
} // namespace foundation

class DVExportToSoundCloudDelegate
{
public:
    virtual ~DVExportToSoundCloudDelegate() = default;
    // True when the user cancelled or nothing was uploaded.
    virtual void exportToSoundCloudShouldClose(bool cancelled) = 0;
    virtual void exportToSoundCloudDidLogout() = 0;
};

class DVExportToSoundCloudViewController : public ui::ViewController,
                                           private DVTextFieldDelegate,
                                           private DVProgressOverlayDelegate,
                                           private DVAlertViewDelegate
{
public:
    static constexpr const char* kLayoutName = "DVExportToSoundCloudViewController";
    static constexpr const char* kSwitchesKey = "userDefaultsForSCSwitches";
    static constexpr const char* kUploadingText = "Uploading";
    static constexpr const char* kArtworkResource = "SoundCloudArtwork.jpg";
    static constexpr const char* kDoneMessage = "Your track had been uploaded to SoundCloud!";
    static constexpr const char* kUploadEvent = "EXPORT SoundCloud";
    static constexpr const char* kFailedTitle = "Upload Failed";
    static constexpr const char* kUnreachableMessage =
        "SoundCloud could not be reached. Check your connection and try again.";
    static constexpr double kProgressInterval = 0.1;

    struct Environment
    {
        SoundCloudWebManager* client = nullptr;           // null: the shared client
        foundation::NotificationCenter* center = nullptr; // null: the default centre
        foundation::UserDefaults* defaults = nullptr;     // null: the standard defaults
        std::function<double()> bpm;                      // unset: the session's tempo
        std::function<void()> stopAllVoices;              // unset: the dispatcher's
        std::function<bool()> isOnline;                   // unset: the internet monitor's answer
        DVDialogManager* dialogs = nullptr;               // null: the shared dialog stack
        ui::View* overlayParent = nullptr;                // null: the window's root view
    };

    DVExportToSoundCloudViewController();
    explicit DVExportToSoundCloudViewController(Environment env);
    ~DVExportToSoundCloudViewController() override;

    void setDelegate(DVExportToSoundCloudDelegate* delegate) { m_delegate = delegate; } // not owned
    std::string exportFilePath;
    bool exportSuccess = false;

    void setProjectName(const std::string& name);
    bool isExportInProgress() const;
    bool isOnline() const;

    void clickShare();
    void clickCancel();
    void clickSignOut();
    void clickPublic() { updatePublicAvailability(true); }
    void clickPrivate() { updatePublicAvailability(false); }
    void clickConnectTwitter();
    void clickConnectFacebook();
    void runLoop();
    void soundCloudUploadComplete();
    void soundCloudUserNameDidUpdate();
    void soundCloudUserConnectionsDidUpdate() {}
    void cancelButtonDidClick() override;
    // The form is shown: asks the client for the user's name while the label waits for it.
    void viewWillAppear(bool animated) override;

    // The file an upload sends: exportFilePath; nullopt when no export is set.
    std::optional<std::string> uploadFilePath() const;

    DVTextField& trackName() { return *loaded().m_trackName; }
    ui::Button& publicButton() { return *loaded().m_publicButton; }
    ui::Button& privateButton() { return *loaded().m_privateButton; }
    ui::ImageView& publicCheck() { return *loaded().m_publicCheck; }
    ui::ImageView& privateCheck() { return *loaded().m_privateCheck; }
    DVAnimatedSwitch& twitterSwitch() { return *loaded().m_twitterSwitch; }
    DVAnimatedSwitch& facebookSwitch() { return *loaded().m_facebookSwitch; }
    ui::Button& connectTwitterButton() { return *loaded().m_connectTwitterButton; }
    ui::Button& connectFacebookButton() { return *loaded().m_connectFacebookButton; }
    ui::Label& userNameLabel() { return *loaded().m_userNameLabel; }
    ui::Button& shareButton() { return *loaded().m_shareButton; }
    ui::Button& cancelButton() { return *loaded().m_cancelButton; }
    ui::Button& signOutButton() { return *loaded().m_signOutButton; }
    ui::ScrollView& scrollView() { return *loaded().m_scrollView; }
    DVProgressOverlayViewController* exportProgressView() const { return m_progress.overlay(); }

    static void registerLayout();

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    struct Metrics
    {
        ui::Size size;    // the box on the tablet, or the screen on a phone
        ui::Size content; // the scroll view's content
    };
    static constexpr Metrics kPadMetrics{{420, 264}, {325, 346}};
    static constexpr Metrics kPhoneMetrics{DVDialogSheet::kFillsScreen, {320, 585}};
    static void build(ui::LayoutContext& ctx, DVExportToSoundCloudViewController& owner);
    static void buildButtons(ui::LayoutContext& ctx, DVExportToSoundCloudViewController& owner,
                             ui::View& root, ui::View& content, bool fillsScreen, ui::Size size);
    DVExportToSoundCloudViewController& loaded()
    {
        view();
        return *this;
    }

    void textAvailable(DVTextField& field, bool available, int validationError) override;
    void shouldReturn(bool valid) override;
    void alertViewDidOk(DVAlertView& alert) override;
    void updatePublicAvailability(bool isPublic);
    void updateShareButton();
    void connectService(const char* service);
    void exportSucceeded();
    // The upload ended without the track: says why over the form, which stays for another try.
    void exportFailed();
    void closeOverlay();
    SoundCloudWebManager& client() const;
    foundation::NotificationCenter& center() const;
    foundation::UserDefaults& defaults() const;

    Environment m_env;
    DVExportToSoundCloudDelegate* m_delegate = nullptr;
    bool m_isPad = true;
    bool m_observing = false;
    bool m_uploadCancelled = false; // the user stopped the running upload
    DVExportProgress m_progress;
    std::unique_ptr<DVNetworkMonitor> internetReach_;
    ui::Ref<DVTextField> m_trackName;
    ui::Ref<ui::Button> m_publicButton, m_privateButton, m_connectTwitterButton, m_connectFacebookButton,
        m_signOutButton, m_cancelButton, m_shareButton;
    ui::Ref<ui::ImageView> m_publicCheck, m_privateCheck;
    ui::Ref<DVAnimatedSwitch> m_twitterSwitch, m_facebookSwitch;
    ui::Ref<ui::Label> m_userNameLabel;
    ui::Ref<ui::ActivityIndicatorView> m_userNameActivityIndicator, m_userConnectionsActivityIndicator;
    ui::Ref<ui::ScrollView> m_scrollView;
};
