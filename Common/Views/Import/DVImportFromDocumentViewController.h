#pragma once
// The list dialog of the file-sharing import: the zipped projects, or the WAV files (importable ones and,
// in a second section, the unsupported ones), with check marks, All, Delete, Import and Cancel. Projects
// go to the user library's projects folder on the importer's thread; WAV files go to a folder the user
// picks, at once for a few, on a thread behind the progress overlay for many. Every space check runs
// before anything is queued, so a refusal imports nothing. Main thread only.
#include "Common/ProjectIO/Operations/ImportProject.h"
#include "Common/Views/Controls/Cells/DVTableViewHeader.h"
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Dialogs/DVDialogSheet.h"
#include "Common/Views/Dialogs/DVProgressOverlayViewController.h"
#include "Common/Views/Dialogs/DVSelectFolderViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DVDialogManager;
class DVImportFromDocumentViewController;

namespace foundation {
class UserDefaults;
}

class DVImportFromDocDelegate
{
public:
    virtual ~DVImportFromDocDelegate() = default;
    // The list is done; message: an error to show, or none.
    virtual void importViewShouldClose(DVImportFromDocumentViewController& list,
                                       const std::optional<std::string>& message) = 0;
};

// What the list reaches outside itself; empty members mean the program's own.
struct DVImportEnvironment
{
    DVDialogManager* dialogManager = nullptr;     // the shared dialog stack
    foundation::UserDefaults* defaults = nullptr; // the standard defaults
    std::function<ui::View*()> overlayParent;     // the window's root controller's view
};

class DVImportFromDocumentViewController : public ui::ViewController,
                                           private ui::TableViewDataSource,
                                           private ui::TableViewDelegate,
                                           private DVAlertViewDelegate,
                                           private DVSelectFolderDelegate,
                                           private DVProgressOverlayDelegate,
                                           private ImportProjectDelegate
{
public:
    static constexpr const char* kLayoutName = "DVImportFromDocumentViewController";
    // From this many queued WAV files on, the import runs on a thread behind the overlay.
    static constexpr int kBackgroundWaveCount = 11;
    static constexpr const char* kProjectsSpaceMessage =
        "There is not enough disk space available to import the project.";
    static constexpr const char* kWavesSpaceMessage =
        "There is not enough disk space available to import wave file.";
    // Followed by one "<name>: <cause>" line per zip, or per WAV file, that could not be imported.
    static constexpr const char* kProjectFailedMessage = "These projects could not be imported:\n";
    static constexpr const char* kWavesFailedMessage = "These samples could not be imported:\n";
    static constexpr const char* kInvalidWavesMessage =
        "Some samples cannot be imported. Only 16-bit, 44.1k files are supported.";
    static constexpr const char* kUserLibraryMissing = "User library not found in db";

    enum ImportMode : std::int32_t { kImportModeProject = 0, kImportModeWav = 1 };

    explicit DVImportFromDocumentViewController(DVImportEnvironment environment = {});
    ~DVImportFromDocumentViewController() override;

    // Set up in this order: delegate, mode, importer; then startImport once the list shows.
    void setDelegate(DVImportFromDocDelegate* delegate) { m_delegate = delegate; } // not owned
    DVImportFromDocDelegate* delegate() const { return m_delegate; }
    void setImportModeProject() { m_importMode = kImportModeProject; }
    void setImportModeWav() { m_importMode = kImportModeWav; }
    ImportMode importMode() const { return m_importMode; }
    // Not owned; the list becomes its delegate. Null lets go of it.
    void setImporter(ImportProject* importer);
    void startImport();
    // Lets go of everything that points back at the list (importer, alert, chooser, overlay), so the
    // owner may free the importer before the list.
    void detach();

    void clickCancel();
    void clickAll();
    void clickDelete();
    void clickImport();

    void reloadData();
    void refreshSelectAllButton();
    bool isImportEmpty() const;
    int rowsInSection(int section) const;

    // State, for the owner's checks and for tests.
    const std::vector<bool>& checkedRows() const { return m_collCheckedBox; }
    ui::TableView& tableView() { return *m_tableView; }
    ui::Label& headline() { return *m_headline; }
    ui::Button& allButton() { return *m_allButton; }
    ui::Button& deleteButton() { return *m_deleteButton; }
    ui::Button& importButton() { return *m_importButton; }
    ui::Button& cancelButton() { return *m_cancelButton; }
    DVSelectFolderViewController* selectFolderView() const { return m_selectFolderView.get(); }
    DVProgressOverlayViewController* importProgressView() const { return m_importProgressView.get(); }

    // Registers the layout "DVImportFromDocumentViewController" (done by the constructor).
    static void registerLayout();

private:
    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int section) override;
    ui::Ref<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath path) override;
    std::optional<double> heightForRow(ui::TableView&, ui::IndexPath) override;
    std::optional<double> heightForHeader(ui::TableView&, int section) override;
    ui::Ref<ui::View> viewForHeader(ui::TableView&, int section) override;
    void didSelectRow(ui::TableView&, ui::IndexPath path) override;
    // DVAlertViewDelegate
    void alertViewDidOk(DVAlertView& alert) override;
    // DVSelectFolderDelegate
    void selectFolderSelectedNode(CDUserPathNode& node) override;
    void selectFolderShouldClose() override;
    // ImportProjectDelegate
    void importProjectDidFinishImporting(ImportProject& importer) override;
    void importProjectDidCancelImporting(ImportProject& importer) override;
    // DVProgressOverlayDelegate
    void cancelButtonDidClick() override;

    struct Metrics
    {
        ui::Size size;    // the sheet, or the screen on a phone (its parts following it)
        bool rectButtons; // the phone's separate framed buttons
    };
    static constexpr Metrics kPadMetrics{{540, 560}, false};
    static constexpr Metrics kPhoneMetrics{DVDialogSheet::kFillsScreen, true};
    static void build(ui::LayoutContext& ctx, DVImportFromDocumentViewController& owner);
    void buildButtons(ui::LayoutContext& ctx, ui::View& root, const Metrics& m);
    void setEditButtonsEnabled(bool enabled);
    bool anyChecked() const;
    // Queues the checked rows to the destination in the list's mode; false, with nothing queued, when
    // any of them lacks the disk space.
    bool queueCheckedRows(const std::string& destination);
    // Tells the owner the list is done; the owner frees the list, so nothing may follow the call.
    void endList(const std::optional<std::string>& message);
    // The same, on the next turn of the main queue: for the importer's reports.
    void endListAfterReport(std::optional<std::string> message = std::nullopt);
    void showOverlay();
    void closeOverlay();
    void closeSelectFolder();
    DVDialogManager* dialogManager() const;
    bool isHiddenUnderDialog();

    DVImportEnvironment m_env;
    DVImportFromDocDelegate* m_delegate = nullptr;
    ImportMode m_importMode = kImportModeProject;
    ImportProject* m_importProject = nullptr;
    std::vector<bool> m_collCheckedBox;
    std::weak_ptr<DVAlertView> m_invalidWavesAlert;
    ui::Ref<DVSelectFolderViewController> m_selectFolderView;
    ui::Ref<DVProgressOverlayViewController> m_importProgressView;

    ui::Ref<ui::Label> m_headline;
    ui::Ref<ui::TableView> m_tableView;
    ui::Ref<ui::Button> m_cancelButton, m_allButton, m_deleteButton, m_importButton;
    // The list's header and touched-row colours of the profile the layout is built for.
    DVTableViewHeader::Metrics m_headerMetrics;
    ui::Color m_rowHighlightColour;
};
