#pragma once
// The tablet menu's list: the nine rows and everything they do. Page rows (open, new features, help, the
// store, about) open their page in the content panel beside the list and stay selected while it is the page
// on top, refusing a second tap; dialog rows (new, save, both exports) open a dialog and lose their
// selection at once. It is the delegate of every page and dialog it opens, keeps one export workflow from
// the first export on, and asks about the missing sound packs of a project loaded from the browser.
// Main thread only.
#include "Common/Views/Dialogs/DVAlertView.h"
#include "Common/Views/Export/DVExportAudioViewController.h"
#include "Common/Views/Export/DVExportToStompdeckViewController.h"
#include "Common/Views/Export/DVExportWorkflow.h"
#include "Common/Views/Export/DVSoundCloudBaseViewController.h"
#include "Common/Views/MenuPages/DVAboutViewController.h"
#include "Common/Views/MenuPages/DVHelpViewController.h"
#include "Common/Views/MenuPages/DVMainMenuTableData.h"
#include "Common/Views/MenuPages/DVNewFeaturesViewController.h"
#include "Common/Views/Projects/DVNewProjectDialog.h"
#include "Common/Views/Projects/DVProjectBrowserViewController.h"
#include "Common/Views/Projects/DVSaveProjectDialog.h"
#include "Common/Views/Root/DVRootBase.h"
#include "Common/Views/Store/DVExpansionStoreDetails.h"
#include "Common/Views/Store/DVExpansionStoreViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"

#include <memory>

class DVNetworkMonitor;

// What the menu screen answers for its list.
class DVMenuLeftDelegate
{
public:
    virtual ~DVMenuLeftDelegate() = default;
    virtual void menuLeftShouldClose() = 0;
    virtual bool isDrumvale1InTheAppStore() = 0;
};

// What the menu needs of the root screen around it.
struct DVMenuHooks
{
    // The screen the root shows (taps act only while it is the menu).
    std::function<DVScreen()> currentScreen;
    // The top toolbar's stop, which keeps its buttons in step.
    std::function<void()> stopPlaying;
    std::function<void()> refreshProjectTitle;
    // The root screen: the export dialogs' and the share sheet's host.
    std::function<ui::ViewController*()> rootController;
    // Raises the sequencer's look-ahead before heavy drawing.
    std::function<void()> stuffMidiBuffers;
    std::function<void()> moveToPerformance;
    std::function<bool()> isDrumvale1InTheAppStore;
};

class DVMenuLeftViewController : public ui::ViewController,
                                 public DVProjectBrowserDelegate,
                                 public DVSaveProjectDelegate,
                                 public DVExportWorkflowDelegate,
                                 public DVNewProjectDelegate,
                                 public DVExpansionStoreDelegate,
                                 public DVExpansionStoreDetailsDelegate,
                                 public DVAlertViewDelegate
{
public:
    static constexpr const char* kLayoutName = "DVMenuLeftViewController";
    // Beside the 576-point panel on the tablet's menu (1024 less the 80-point left control panel).
    static constexpr double kWidth = 368;
    static constexpr double kTitleKern = 2.1;
    static constexpr double kSlideSeconds = 0.25;
    // The share sheet's anchor: the export row moved this far left of the table.
    static constexpr double kShareSheetShift = -100;
    static void registerLayout();

    // `rightPanel`: the content panel the pages go into (the panel controller's view; not owned).
    DVMenuLeftViewController(DVMenuHooks hooks, ui::View* rightPanel);
    // The application shell (not owned), handed to the project screens and dialogs the list opens.
    void setAppShell(DVAppShell* shell) { m_shell = shell; }
    ~DVMenuLeftViewController() override;

    DVMenuLeftDelegate* delegate = nullptr; // not owned

    ui::TableView& tableView() { return (view(), *m_tableView); }
    ui::Label& titleLabel() { return (view(), *m_titleLabel); }
    DVMainMenuList& list() { return m_list; }

    void performAction(int item);
    void clickNewProject();
    void clickLoadProject();
    void clickSaveProject();
    void clickExportAudio();
    void clickExportProject();
    void clickNewFeatures();
    void clickHelp();
    void clickExpansion();
    void clickAbout();
    void openLastMenuView();
    void selectLastMenuItem();
    void deselectPopupMenuItems();
    void deselectExpandedMenuItemsExcept(int item);
    void showExpansionsList();
    bool isOnline() const;

    // The pages and dialogs it holds, for the root and tests.
    DVProjectBrowserViewController* projectBrowser() const { return m_projectBrowser.get(); }
    DVNewFeaturesViewController* newFeatures() const { return m_newFeatures.get(); }
    DVHelpViewController* help() const { return m_help.get(); }
    DVAboutViewController* about() const { return m_about.get(); }
    DVExpansionStoreViewController* expansionStoreView() const { return m_store.get(); }
    DVExpansionStoreDetails* singleDetails() const { return m_singleDetails.get(); }
    DVExpansionStoreDetails* bundleDetails() const { return m_bundleDetails.get(); }
    DVExportAudioViewController* exportAudio() const { return m_exportAudio.get(); }
    DVExportToStompdeckViewController* exportProject() const { return m_exportProject.get(); }
    DVSoundCloudBaseViewController* soundCloud() const { return m_soundCloud.get(); }
    DVExportWorkflow* exportWorkflow() const { return m_workflow.get(); }
    bool needsShowExpansion() const { return needsShowExpansion_; }
    const std::vector<std::string>& missingProductIDs() const { return m_missingProductIDs; }

    void viewDidLoad() override;

    // DVProjectBrowserDelegate
    void projectBrowserDidOpenProject() override;
    bool isDrumvale1InTheAppStore() override;
    void projectBrowserDidChangeFolder(bool isUserFolder) override;
    // DVSaveProjectDelegate
    void saveProjectDidSave() override;
    void saveProjectDidCancel() override;
    // DVNewProjectDelegate
    void newProjectComplete() override;
    // DVExportWorkflowDelegate
    void exitExportWorkflow(bool cancelled) override;
    void exportWorkflowShowShareSheet(const ui::Ref<ui::ActivityViewController>& sheet,
                                      const ui::Rect& fromRect) override;
    void exportWorkflowTransitionToSoundCloud() override;
    void exportWorkflowCannotConnectToSoundCloud() override;
    ui::View* getExportWorkflowSuperView() override;
    void exportAudioFileShouldClose() override;
    void exportProjectShouldClose() override;
    std::optional<ui::Rect> getExportWorkflowShareSheetRectAudio() override;
    std::optional<ui::Rect> getExportWorkflowShareSheetRectProject() override;
    // DVExpansionStoreDelegate and DVExpansionStoreDetailsDelegate
    void didSelectExpansionItem(const DVExpansionStoreItemPtr& item, bool animated) override;
    void expansionStoreDetailsShouldClose() override;
    // DVAlertViewDelegate
    void alertViewDidOk(DVAlertView& alert) override;
    void alertViewDidCancel(DVAlertView& alert) override;

private:
    static void build(ui::LayoutContext& ctx, DVMenuLeftViewController& owner);
    void expansionsMissed(const foundation::Notification& note);
    void addPage(ui::ViewController& page);
    void removePage(ui::Ref<ui::ViewController> page);
    void prepareExport();
    std::optional<ui::Rect> shareSheetRect(int item);
    void releaseDetails(ui::Ref<DVExpansionStoreDetails>& slot);

    DVMenuHooks m_hooks;
    DVAppShell* m_shell = nullptr;
    ui::View* m_rightPanel;
    DVMainMenuList m_list;
    ui::Ref<ui::TableView> m_tableView;
    ui::Ref<ui::Label> m_titleLabel;
    ui::Ref<DVProjectBrowserViewController> m_projectBrowser;
    ui::Ref<DVExportToStompdeckViewController> m_exportProject;
    ui::Ref<DVExportAudioViewController> m_exportAudio;
    ui::Ref<DVAboutViewController> m_about;
    ui::Ref<DVNewFeaturesViewController> m_newFeatures;
    ui::Ref<DVHelpViewController> m_help;
    ui::Ref<DVExpansionStoreDetails> m_singleDetails;
    ui::Ref<DVExpansionStoreDetails> m_bundleDetails;
    ui::Ref<DVExpansionStoreViewController> m_store;
    ui::Ref<DVSoundCloudBaseViewController> m_soundCloud;
    std::unique_ptr<DVExportWorkflow> m_workflow;
    bool needsShowExpansion_ = false;
    std::vector<std::string> m_missingProductIDs;
    // The missing-pack question while it is up: a menu that goes first leaves it no delegate.
    std::weak_ptr<DVAlertView> m_missingPacksAlert;
    std::unique_ptr<DVNetworkMonitor> m_networkMonitor;
    foundation::ObserverToken m_missedObserver = foundation::kInvalidObserverToken;
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};
