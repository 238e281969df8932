#pragma once
// The project export dialog: the user confirms the project's name and presses Export; a background
// thread packs the project into a zip for the desktop groovebox product (ExportProject) while the
// progress overlay covers the application, and the delegate (the export workflow) gets the zip's path.
// Main thread only, except the export steps, which touch the dialog only through the cancel flag.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/Controls/TextField/DVTextField.h"
#include "Common/Views/Dialogs/DVDialogSheet.h"
#include "Common/Views/Dialogs/DVProgressOverlayViewController.h"
#include "Common/Views/Export/DVExportDelegates.h"
#include "Common/Views/Export/DVExportProgress.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

#include <atomic>
#include <functional>
#include <string>

class DVDialogManager;
class ExportProject;

class DVExportToStompdeckViewController : public ui::ViewController,
                                          private DVTextFieldDelegate,
                                          private DVProgressOverlayDelegate
{
public:
    static constexpr const char* kLayoutName = "DVExportToStompdeckViewController";
    static constexpr const char* kPhoneExportImage = "ExportExportBG";
    static constexpr const char* kAlertImage = "ExportAlert";
    static constexpr const char* kNoSpaceMessage =
        "There is not enough disk space available to export the project.";
    static constexpr const char* kFailedMessage = "The project could not be exported.";
    static constexpr const char* kCompilingText = "Compiling Project";
    static constexpr float kDiskSpaceFactor = 1.1f;
    static constexpr double kProgressInterval = 0.1;

    struct Environment
    {
        ExportProject* exporter = nullptr;       // null: the shared exporter
        std::function<double()> freeDiskSpaceMB; // unset: the Documents volume's free space
        std::function<double()> projectSizeMB;   // unset: the open project's zip estimate (main thread)
        DVDialogManager* dialogs = nullptr;      // null: the shared dialog stack
        ui::View* overlayParent = nullptr;       // null: the window's root view
    };

    // The shell frees memory and stops the voices before the zip is written.
    explicit DVExportToStompdeckViewController(DVAppShell& shell);
    DVExportToStompdeckViewController(DVAppShell& shell, Environment env);
    DVAppShell& shell() const { return requireAppShell(m_shell, "the zip export"); }
    ~DVExportToStompdeckViewController() override;

    void setDelegate(DVExportToStompdeckDelegate* delegate) { m_delegate = delegate; } // not owned
    bool isExportInProgress() const;

    void clickExport();
    void clickCancel();
    void clickBack();
    void changeAudio() { updateExportButton(); }
    void changeProjectSamples() { updateExportButton(); }
    void cancelButtonDidClick() override;
    // Progress tick while the overlay is up.
    void runLoop();

    DVTextField& trackNameField() { return *loaded().m_trackNameField; }
    ui::Button& exportButton() { return *loaded().m_exportButton; }
    ui::Button& cancelButton() { return *loaded().m_cancelButton; }
    ui::ImageView& alertImage() { return *loaded().m_alertImage; }
    ui::Label& alertLabel() { return *loaded().m_alertLabel; }
    DVProgressOverlayViewController* exportProgressView() const { return m_progress.overlay(); }

    static void registerLayout();

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    explicit DVExportToStompdeckViewController(LayoutOnly);
    struct Metrics
    {
        ui::Size size; // the box on the tablet, or the screen on a phone
    };
    static constexpr Metrics kPadMetrics{{420, 200}};
    static constexpr Metrics kPhoneMetrics{DVDialogSheet::kFillsScreen};
    static void build(ui::LayoutContext& ctx, DVExportToStompdeckViewController& owner);
    DVExportToStompdeckViewController& loaded()
    {
        view();
        return *this;
    }

    void textAvailable(DVTextField& field, bool available, int validationError) override;
    void shouldReturn(bool valid) override;
    void updateExportButton();
    ExportProject& exporter() const;
    // The steps on the export thread; `name` is the field's text when Export was pressed, `estimateMB`
    // the zip's size estimate taken on the main thread.
    void exportToDocument(const std::string& name, double estimateMB);
    void stopExportAnimation(const std::string& zipPath, const std::string& leftOut);
    void cancelExportAnimation();
    // The failure alert, naming the cause when there is one, then the cancelled end.
    void failExportAnimation(const std::string& cause);
    void closeExportOverlay();

    DVAppShell* m_shell = nullptr;
    Environment m_env;
    DVExportToStompdeckDelegate* m_delegate = nullptr;
    bool m_isPad = true;
    std::atomic<bool> shouldCancelExport_{false};
    DVExportProgress m_progress;
    ui::Ref<DVTextField> m_trackNameField;
    ui::Ref<ui::Button> m_cancelButton, m_exportButton;
    ui::Ref<ui::ImageView> m_alertImage;
    ui::Ref<ui::Label> m_alertLabel;
};
