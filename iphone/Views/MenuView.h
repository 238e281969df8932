#pragma once
// The phone's main menu: the nine-row list the tablet shows, as the root's overlay panel between the two
// toolbars. Its pages (open, new features, help, about) slide in over the root's whole view from the right
// and out again; the export and save dialogs slide in through the dialog stack; the application delegate
// shows the store. While an action runs the list takes no touches, until the action's finish handler has
// run. A project whose packs are missing asks about them, and the browser and the menu stay open under
// the question. Main thread only.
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
#include "platform/ui/Layouts.h"

#include <functional>
#include <memory>

class DVNetworkMonitor;

class MenuViewDelegate
{
public:
    virtual ~MenuViewDelegate() = default;
    // The root closes the menu panel.
    virtual void menuViewShouldClose() = 0;
    virtual bool isDrumvale1InTheAppStore() = 0;
};

// What the menu needs of the root and the application delegate.
struct MenuViewHooks
{
    // The root's whole view: the host the pages slide over.
    std::function<ui::View*()> rootView;
    // The root: it presents the share sheet.
    std::function<ui::ViewController*()> rootController;
    // The top toolbar's stop.
    std::function<void()> stopPlaying;
    std::function<void()> closeMenu;
    std::function<void()> stuffMidiBuffers;
    // The application delegate's store: slides in, then runs the handler; and closes it.
    std::function<void(std::function<void()> finished)> loadAppStore;
    std::function<void()> closeAppStore;
};

class MenuView : public ui::ViewController,
                 public DVAlertViewDelegate,
                 public DVNewProjectDelegate,
                 public DVProjectBrowserDelegate,
                 public DVSaveProjectDelegate,
                 public DVExportWorkflowDelegate,
                 public DVAboutViewDelegate,
                 public DVNewFeaturesDelegate,
                 public DVHelpViewDelegate
{
public:
    static constexpr const char* kLayoutName = "MenuView";
    static constexpr double kSlideSeconds = 0.25;
    static void registerLayout();

    explicit MenuView(MenuViewHooks hooks = {});
    // The application shell (not owned), set by the root; handed to the project screens and dialogs the
    // menu opens.
    void setAppShell(DVAppShell* shell) { m_shell = shell; }
    ~MenuView() override;

    MenuViewDelegate* delegate = nullptr; // not owned

    ui::TableView& tableView() { return (view(), *m_tableView); }
    DVMainMenuList& list() { return m_list; }

    void performAction(int item);
    void clickNewWithOnFinishHandler(std::function<void()> finished);
    void clickLoadWithOnFinishHandler(std::function<void()> finished);
    void clickSaveAsWithOnFinishHandler(std::function<void()> finished);
    void clickExportAudioWithOnFinishHandler(std::function<void()> finished);
    void clickExportProjectWithOnFinishHandler(std::function<void()> finished);
    void clickNewFeaturesWithOnFinishHandler(std::function<void()> finished);
    void clickHelpWithOnFinishHandler(std::function<void()> finished);
    void clickExpansionWithOnFinishHandler(std::function<void()> finished);
    void clickAboutWithOnFinishHandler(std::function<void()> finished);
    void closeAllSubMenus();
    void closeSaveDialog();
    bool isOnline() const;

    // The sub-screens it holds, for the root and tests.
    DVProjectBrowserViewController* projectBrowser() const { return m_projectBrowser.get(); }
    DVNewFeaturesViewController* newFeatures() const { return m_newFeatures.get(); }
    DVHelpViewController* help() const { return m_help.get(); }
    DVAboutViewController* about() const { return m_about.get(); }
    DVExportAudioViewController* exportAudio() const { return m_exportAudio.get(); }
    DVExportToStompdeckViewController* exportProject() const { return m_exportProject.get(); }
    DVSaveProjectDialog* saveDialog() const { return m_saveDialog.get(); }
    DVExportWorkflow* exportWorkflow() const { return m_workflow.get(); }
    bool isLoadingProjectErrorOccurs() const { return isLoadingProjectErrorOccurs_; }
    bool isMissingPacksAlertShown() const { return m_missingPacksAlertShown; }
    const std::vector<std::string>& missingProductIDs() const { return m_missingProductIDs; }

    void viewDidLoad() override;

    // DVAlertViewDelegate
    void alertViewDidOk(DVAlertView& alert) override;
    void alertViewDidCancel(DVAlertView& alert) override;
    // DVNewProjectDelegate
    void newProjectComplete() override;
    void newProjectCancel() override;
    // DVSaveProjectDelegate
    void saveProjectDidSave() override;
    // DVProjectBrowserDelegate
    void projectBrowserDidOpenProject() override;
    bool isDrumvale1InTheAppStore() override;
    void projectBrowserShouldClose() override;
    void projectBrowserDidChangeFolder(bool isUserFolder) override;
    // The pages' way out
    void newFeaturesShouldClose() override;
    void helpViewShouldClose() override;
    void aboutViewShouldClose() override;
    // DVExportWorkflowDelegate
    void exitExportWorkflow(bool cancelled) override;
    void exportWorkflowShowShareSheet(const ui::Ref<ui::ActivityViewController>& sheet,
                                      const ui::Rect& fromRect) override;
    void exportWorkflowTransitionToSoundCloud() override;
    void exportWorkflowCannotConnectToSoundCloud() override;
    ui::View* getExportWorkflowSuperView() override;
    void exportAudioFileShouldClose() override;
    void exportProjectShouldClose() override;
    void exitAudioClipboardWorkflow() override;

private:
    static void build(ui::LayoutContext& ctx, MenuView& owner);
    void expansionsMissed(const foundation::Notification& note);
    // Slides a page in over the root's view; `toHostFrame`: to the host's frame, else to the page's own
    // origin at the host's size.
    void slideIn(ui::ViewController& page, bool toHostFrame, std::function<void()> finished);
    template <class P> void slideOut(ui::Ref<P>& slot);
    void unlockList();
    void prepareExport();
    void hideExportAudio(bool animated);
    void hideSoundCloud(bool vertical);
    void closeMenuLater();

    MenuViewHooks m_hooks;
    DVAppShell* m_shell = nullptr;
    DVMainMenuList m_list;
    ui::Ref<ui::TableView> m_tableView;
    ui::Ref<DVProjectBrowserViewController> m_projectBrowser;
    ui::Ref<DVExportToStompdeckViewController> m_exportProject;
    ui::Ref<DVExportAudioViewController> m_exportAudio;
    ui::Ref<DVAboutViewController> m_about;
    ui::Ref<DVNewFeaturesViewController> m_newFeatures;
    ui::Ref<DVHelpViewController> m_help;
    ui::Ref<DVSoundCloudBaseViewController> m_soundCloud;
    std::shared_ptr<DVSaveProjectDialog> m_saveDialog;
    std::unique_ptr<DVExportWorkflow> m_workflow;
    bool isLoadingProjectErrorOccurs_ = false;
    // The missing-pack question is up: later notifications wait for its answer.
    bool m_missingPacksAlertShown = false;
    std::vector<std::string> m_missingProductIDs;
    // The missing-pack question while it is up: a menu that goes first leaves it no delegate.
    std::weak_ptr<DVAlertView> m_missingPacksAlert;
    std::unique_ptr<DVNetworkMonitor> m_networkMonitor;
    foundation::ObserverToken m_missedObserver = foundation::kInvalidObserverToken;
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};
