#pragma once
// The project browser: the factory projects or the user's own, the loaded one checked. A tap opens a
// project (asking first about unsaved work; during playback the browser stays and playback resumes with
// the new song); on the user side Edit or a swipe renames and deletes projects. A chosen project loads
// once no voice sounds any more, or after kLoadTimeout at the latest, whether the browser is still shown
// or not. When the first-generation application still holds projects to bring over, the user side ends
// with a row that leads there. Main thread only.
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/Controls/Cells/DVTableViewHeader.h"
#include "Common/Views/Dialogs/DVUnsavedWorkDelegate.h"
#include "Common/Views/Projects/DVProjectsArray.h"
#include "Common/Views/Projects/DVRenameProjectDialog.h"
#include "Common/Views/Projects/DVUnsavedWorkViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class DVProjectBrowserDelegate
{
public:
    virtual ~DVProjectBrowserDelegate() = default;
    // A project was opened: the owner closes the browser.
    virtual void projectBrowserDidOpenProject() = 0;
    virtual bool isDrumvale1InTheAppStore() = 0;
    // The user tapped Back.
    virtual void projectBrowserShouldClose() {}
    // The side shown as the screen goes away.
    virtual void projectBrowserDidChangeFolder(bool isUserFolder) { (void)isUserFolder; }
};

class DVProjectBrowserViewController : public ui::ViewController,
                                       private ui::TableViewDataSource,
                                       private ui::TableViewDelegate,
                                       private DVUnsavedWorkDelegate,
                                       private DVRenameProjectDelegate
{
public:
    static constexpr const char* kLayoutName = "DVProjectBrowserViewController";
    static constexpr const char* kDrumvale1CellIdentifier = "Drumvale1Cell";
    static constexpr const char* kDrumvale1MigrationFinished = "DVDrumvale1MigrationFinished";
    static constexpr double kPollInterval = 0.2;
    // A chosen project loads at the latest this long after the tap, sounding voices or not.
    static constexpr double kLoadTimeout = 2.0;
    static constexpr double kMigrationRowHeight = 165;
    static constexpr int kLegacyProjectFeature = 17;
    static constexpr const char* kUserLibraryTitle = "User Library";
    static constexpr const char* kUserLibrary2Title = "Drumvale 2 User Library";
    static constexpr const char* kUserLibrary1Title = "Drumvale 1 User Library";
    static constexpr const char* kFactoryLibrary2Title = "Drumvale 2 Library";
    static constexpr const char* kFactoryLibrary1Title = "Drumvale 1 Library";
    static constexpr const char* kOpenDrumvale1Message =
        "To open Drumvale 1 Projects, you must first open the App.";
    static constexpr const char* kOpenDrumvale1Button = "Open Drumvale 1";
    static constexpr const char* kUpdateDrumvale1MessagePad =
        "To open Drumvale 1 Projects, you must update\nDrumvale 1 to the latest version";
    static constexpr const char* kUpdateDrumvale1MessagePhone =
        "To open Drumvale 1 Projects, you must update Drumvale 1 to the latest version";
    static constexpr const char* kUpdateDrumvale1Button = "Go to the App Store";

    // `shell` (not owned) is the application the projects are opened through.
    explicit DVProjectBrowserViewController(DVAppShell& shell);
    ~DVProjectBrowserViewController() override;

    void setDelegate(DVProjectBrowserDelegate* delegate) { m_delegate = delegate; } // not owned
    // The side to open on, before the view loads; a loaded library project overrides it.
    void setIsUserFolder(bool isUserFolder) { m_isUserFolder = isUserFolder; }
    bool isUserFolder() const { return m_isUserFolder; }

    void clickUser();
    void clickFactory();
    void clickEdit();
    void clickBack();
    void refresh();
    // Safe from any thread: runs on the main thread and returns when it has run there.
    void refreshProjectsList();
    void scrollToCurrent();

    // The load steps: lock and silence, the poll, the load itself, and its end.
    void openProject();
    void runLoop();
    void openProjectWithMemberPath();
    void openProjectWithMemberPathFinished();
    bool showDrumvale1Cell();

    // State and outlets, for the owner and tests.
    ui::TableView& tableView() { return (view(), *m_tableView); }
    ui::Button& userButton() { return (view(), *m_userButton); }
    ui::Button& factoryButton() { return (view(), *m_factoryButton); }
    ui::Button& editButton() { return (view(), *m_editButton); }
    ui::Button& backButton() { return (view(), *m_backButton); }
    const std::string& currentProjectPath() const { return m_currentProjectPath; }
    const std::optional<std::string>& pathForOpen() const { return m_pathForOpen; }
    bool isLoadPending() const { return m_loadPending; }
    bool backEnabled() const { return m_backEnabled; }
    bool isDeleteWithSwipe() const { return m_isDeleteWithSwipe; }
    DVProjectsArray& projectsArray() { return m_projectsArray; }
    DVUnsavedWorkViewController* unsavedWorkView() const { return m_unsavedWorkView.get(); }

    static void registerLayout();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    explicit DVProjectBrowserViewController(LayoutOnly);
    DVAppShell& shell() const { return requireAppShell(m_shell, "the project browser"); }

    DVAppShell* m_shell = nullptr;
    struct Metrics
    {
        double barHeight;
        double sideButtonWidth;
        double cornerButtonWidth;
    };
    static constexpr Metrics kPadMetrics{50, 120, 80};
    static constexpr Metrics kPhoneMetrics{44, 90, 64};
    static void build(ui::LayoutContext& ctx, DVProjectBrowserViewController& owner);

    void updateButtons();
    void setEditImages(bool editing);
    void resetEditingModeOnSwipe();
    void startPolling();
    void stopPolling();
    void releaseUnsavedWorkView();
    std::string headerTitle(int section);
    bool isMigrationSection(int section);

    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int section) override;
    ui::Ref<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath path) override;
    bool canEditRow(ui::TableView&, ui::IndexPath path) override;
    void commitEditing(ui::TableView&, ui::EditingStyle style, ui::IndexPath path) override;
    std::optional<double> heightForRow(ui::TableView&, ui::IndexPath path) override;
    std::optional<double> heightForHeader(ui::TableView&, int section) override;
    ui::Ref<ui::View> viewForHeader(ui::TableView&, int section) override;
    void willDisplayCell(ui::TableView&, ui::TableViewCell& cell, ui::IndexPath path) override;
    bool shouldHighlightRow(ui::TableView&, ui::IndexPath path) override;
    void didSelectRow(ui::TableView&, ui::IndexPath path) override;
    ui::EditingStyle editingStyleForRow(ui::TableView&, ui::IndexPath path) override;
    void willBeginEditingRow(ui::TableView&, ui::IndexPath path) override;
    void didEndEditingRow(ui::TableView&, std::optional<ui::IndexPath> path) override;

    void unsavedWorkDidCancel() override;
    void unsavedWorkDidDiscard() override;
    void unsavedWorkDidSave() override;
    void projectDidRename(const std::string& newPath) override;

    DVProjectBrowserDelegate* m_delegate = nullptr;
    ui::Ref<ui::TableView> m_tableView;
    ui::Ref<ui::Button> m_userButton, m_factoryButton, m_editButton, m_backButton;
    foundation::TimerId m_timer = foundation::kInvalidTimerId;
    std::string m_currentProjectPath;
    bool m_isUserFolder = false;
    DVProjectsArray m_projectsArray;
    std::optional<std::string> m_pathForOpen;
    bool m_shouldStartSequencerAfterLoading = false;
    bool m_loadPending = false;
    double m_loadStart = 0;
    std::optional<ui::IndexPath> m_indexPathToScroll;
    ui::Ref<DVUnsavedWorkViewController> m_unsavedWorkView;
    // From the profile the layout is built for: the phone's buttons, message and way back; the rows' and
    // headers' colours and type.
    bool m_isPhone = false;
    ui::Color m_rowHighlightColour = ui::Color::clear();
    DVTableViewHeader::Metrics m_headerMetrics;
    bool m_isVisible = false;
    bool m_isCurrentProjectRenamed = false;
    bool m_isDeleteWithSwipe = false;
    bool m_backEnabled = true;
    std::vector<foundation::ObserverToken> m_observers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
