#pragma once
// The SoundCloud container the menu opens when the user shares to SoundCloud: while the user is not
// logged in it sends the login page to the system browser and waits, with Cancel, for the client's login
// or cancel notification; once logged in it shows the upload form. It reports its end to the export
// workflow. Main thread only.
#include "Common/Views/Dialogs/DVDialogSheet.h"
#include "Common/Views/Export/DVExportDelegates.h"
#include "Common/Views/Export/DVExportToSoundCloudViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <string>

class DVExportWorkflowDataSource;

class DVSoundCloudBaseViewController : public ui::ViewController, private DVExportToSoundCloudDelegate
{
public:
    static constexpr const char* kLayoutName = "DVSoundCloudBaseViewController";
    static constexpr const char* kConnectTitle = "Connect to SoundCloud";
    static constexpr const char* kUploadTitle = "Upload to SoundCloud";
    static constexpr const char* kWaitingText = "Log in to SoundCloud in your browser, then come back here.";

    struct Environment
    {
        // The form's needs (client, centre, defaults, tempo, dialogs, overlay parent).
        DVExportToSoundCloudViewController::Environment form;
        // Opens a page in the system browser; true when the browser took it. Called off the main thread.
        // Unset: the desktop's opener.
        std::function<bool(const std::string& url)> openInBrowser;
    };

    DVSoundCloudBaseViewController();
    explicit DVSoundCloudBaseViewController(Environment env);
    ~DVSoundCloudBaseViewController() override;

    DVSoundCloudBaseDelegate* delegate = nullptr;     // not owned
    DVExportWorkflowDataSource* dataSource = nullptr; // not owned

    void clickCancel();
    void cancelLogin();
    void connectToSoundCloudShouldClose();
    void processSoundCloudLogin();
    void showSoundCloudConnectView();
    void showSoundCloudServiceConnectView();
    void showSoundCloudExportView();
    void hideSoundCloudExport();

    bool isWaitingForLogin() const { return m_waitingForLogin; }
    ui::Label& titleLabel() { return *loaded().m_titleLabel; }
    ui::Label& waitingLabel() { return *loaded().m_waitingLabel; }
    ui::Button& cancelButton() { return *loaded().m_cancelButton; }
    DVExportToSoundCloudViewController* soundCloudExportView() const { return soundCloudExportView_.get(); }

    static void registerLayout();

protected:
    void viewDidLoad() override;

private:
    struct Metrics
    {
        ui::Size size; // the box on the tablet, or the screen on a phone
    };
    static constexpr Metrics kPadMetrics{{420, 310}};
    static constexpr Metrics kPhoneMetrics{DVDialogSheet::kFillsScreen};
    static void build(ui::LayoutContext& ctx, DVSoundCloudBaseViewController& owner);
    DVSoundCloudBaseViewController& loaded()
    {
        view();
        return *this;
    }

    void exportToSoundCloudShouldClose(bool cancelled) override;
    void exportToSoundCloudDidLogout() override;
    // Shows the waiting page and hands `url` to the browser; a page that cannot be opened ends the
    // container as a failed connection.
    void openInBrowser(const std::optional<std::string>& url);
    void showWaiting(bool waiting);
    void failedToConnect();
    SoundCloudWebManager& client() const;
    foundation::NotificationCenter& center() const;

    Environment m_env;
    bool m_waitingForLogin = false;
    bool m_webViewForServiceConnection = false;
    bool m_observing = false;
    ui::Ref<DVExportToSoundCloudViewController> soundCloudExportView_;
    ui::Ref<ui::Label> m_titleLabel, m_waitingLabel;
    ui::Ref<ui::Button> m_cancelButton;
    ui::Ref<ui::ActivityIndicatorView> m_connectionActivity;
    ui::Ref<ui::View> m_targetView;
};
