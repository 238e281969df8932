#pragma once
// What the tablet's and the phone's main menus do, whichever way each lays out and presents it: the nine
// rows' commands (each stops the transport or plans the sequencer ahead where its row asks, makes the page
// or dialog with the menu as its delegate, and notes the page as the last one opened), the export
// workflow kept from the first export on, the missing-pack question of a project being opened, SoundCloud
// in and out, and the network monitor behind `isOnline`. A device menu derives from it, lays the list
// out, and puts the pages and dialogs it makes where its device shows them. Main thread only.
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

#include "platform/net/NetworkStatus.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DVAppShell;
class DVNetworkMonitor;

class DVMainMenuController : public ui::ViewController,
                             public DVAlertViewDelegate,
                             public DVNewProjectDelegate,
                             public DVProjectBrowserDelegate,
                             public DVSaveProjectDelegate,
                             public DVExportWorkflowDelegate,
                             public DVNewFeaturesDelegate,
                             public DVHelpViewDelegate
{
public:
    ~DVMainMenuController() override;

    ui::TableView& tableView() { return (view(), *m_tableView); }
    DVMainMenuList& list() { return m_list; }
    // Carries out the item's command as the device presents it.
    virtual void performAction(int item) = 0;
    bool isOnline() const;
    // Where `isOnline` reads the network's state: the kernel's routes unless given (tests give their own).
    void setNetworkStatusSource(std::function<net::NetworkStatus()> source);

    // The pages and dialogs it holds, for the root and tests.
    DVProjectBrowserViewController* projectBrowser() const { return m_projectBrowser.get(); }
    DVNewFeaturesViewController* newFeatures() const { return m_newFeatures.get(); }
    DVHelpViewController* help() const { return m_help.get(); }
    DVAboutViewController* about() const { return m_about.get(); }
    DVExportAudioViewController* exportAudio() const { return m_exportAudio.get(); }
    DVExportToStompdeckViewController* exportProject() const { return m_exportProject.get(); }
    DVSoundCloudBaseViewController* soundCloud() const { return m_soundCloud.get(); }
    DVExportWorkflow* exportWorkflow() const { return m_workflow.get(); }
    const std::vector<std::string>& missingProductIDs() const { return m_missingProductIDs; }

    // DVProjectBrowserDelegate: the folder shown is the one the next browser opens on.
    void projectBrowserDidChangeFolder(bool isUserFolder) override;
    // DVExportWorkflowDelegate: the export screens lie over the root; SoundCloud comes only when online.
    ui::View* getExportWorkflowSuperView() override;
    void exportWorkflowTransitionToSoundCloud() override;
    void exportWorkflowCannotConnectToSoundCloud() override;
    // The audio export dialog is open while the menu holds it (the tablet lets it go as the sheet shows).
    bool exportWorkflowAudioDialogStaysOpen() override { return m_exportAudio != nullptr; }

protected:
    // `shell` (not owned): the application every command reaches the program through. `phone`: the
    // phone's rows (marks and heights), whose store cell is made once and kept.
    DVMainMenuController(DVAppShell& shell, const char* layoutName, bool phone);
    DVMainMenuController(LayoutOnly, const char* layoutName, bool phone);

    DVAppShell& shell() const;
    // Once the list exists: the missing-pack notices are heard, the table draws its badges past its edges
    // and the network monitor starts.
    void startMenu();

    // The commands. Each page or dialog gets the shell and the menu as its delegate.
    // New project: the transport stops, the dialog shows.
    void showNewProjectDialog();
    // A new project browser on the folder last chosen, in place of any earlier one.
    DVProjectBrowserViewController& makeProjectBrowser();
    // Save: the transport stops; the dialog is made, not shown.
    std::shared_ptr<DVSaveProjectDialog> makeSaveDialog();
    // Both exports: the transport stops, input monitoring goes off, the workflow exists and answers here.
    // A new audio export dialog has no render kept for it.
    DVExportAudioViewController& makeExportAudio();
    // The audio export dialog goes: the menu lets it go, and the render kept for it is deleted.
    void releaseExportAudio();
    DVExportToStompdeckViewController& makeExportProject();
    DVNewFeaturesViewController& makeNewFeatures();
    DVHelpViewController& makeHelp();
    DVAboutViewController& makeAbout();
    // The store opens only on a catalogue from the cache or the server; otherwise the alert says why and
    // this answers false. Plans the sequencer ahead either way.
    bool storeCanOpen();
    // The store was opened: its badge and the new-pack count go to nothing.
    void markStoreSeen();

    // A missing-pack notice: the ids are kept; true when the question was asked (the notice names packs).
    bool askAboutMissingPacks(const foundation::Notification& note);
    // "Download" on the missing-pack question: the store opens and the packs are asked for; either answer
    // has the store list read again.
    void downloadMissingPacks(const DVAlertView& alert);
    // Hides the SoundCloud screen (sliding out vertically, else at once) and lets it go.
    void closeSoundCloud(bool slide);
    // Shows the SoundCloud screen, made and handed to the workflow; the device places it.
    virtual void presentSoundCloud(DVSoundCloudBaseViewController& screen) = 0;
    // Reads a missing-pack notice as the device does.
    virtual void expansionsMissed(const foundation::Notification& note) = 0;

    DVMainMenuList m_list;
    ui::Ref<ui::TableView> m_tableView;
    ui::Ref<DVProjectBrowserViewController> m_projectBrowser;
    ui::Ref<DVExportToStompdeckViewController> m_exportProject;
    ui::Ref<DVExportAudioViewController> m_exportAudio;
    ui::Ref<DVAboutViewController> m_about;
    ui::Ref<DVNewFeaturesViewController> m_newFeatures;
    ui::Ref<DVHelpViewController> m_help;
    ui::Ref<DVSoundCloudBaseViewController> m_soundCloud;
    std::unique_ptr<DVExportWorkflow> m_workflow;
    // Expires with the menu, so slides and posted calls that end later touch nothing.
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);

private:
    void prepareExport();

    DVAppShell* m_shell = nullptr;
    std::vector<std::string> m_missingProductIDs;
    // The missing-pack question while it is up: a menu that goes first leaves it no delegate.
    std::weak_ptr<DVAlertView> m_missingPacksAlert;
    std::unique_ptr<DVNetworkMonitor> m_networkMonitor;
    foundation::ObserverToken m_missedObserver = foundation::kInvalidObserverToken;
};
