/*
 * Makes the pages, dialogs and export workflow behind the menu's commands and connects their
 * callbacks. A device menu calls startMenu once its table exists, then uses the make functions and
 * presents what they return. Pages are held by reference and point back through plain delegate
 * pointers, so a page being replaced, or outliving the menu, has to be detached first. The export
 * screens and SoundCloud answer to the workflow instead, which in turn answers to the menu.
 * DVMenuPagesState carries the last page and the browser's folder from one menu to the next.
 */
#include "Common/Views/MenuPages/DVMainMenuController.h"

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/ProjectIO/FileRW/DVMissingExpansionRecorder.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Services/SoundCloud/SoundCloudWebManager.h"
#include "Common/Services/SoundPacks/DVNetworkMonitor.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/MenuPages/DVMenuPagesState.h"
#include "Common/Views/Store/DVStoreServices.h"

namespace {

DVMenuPagesState& state()
{
    return DVMenuPagesState::shared();
}

} // namespace

// `phone` goes to the list twice: once for the row marks and heights, once as the choice to keep
// the store cell.
DVMainMenuController::DVMainMenuController(DVAppShell& shell, const char* layoutName, bool phone)
    : ui::ViewController(layoutName), m_list(phone, phone), m_shell(&shell)
{}

// m_shell stays null here, so a command that needs the application ends in requireAppShell with no
// shell to give.
DVMainMenuController::DVMainMenuController(LayoutOnly, const char* layoutName, bool phone)
    : ui::ViewController(layoutName), m_list(phone, phone)
{}

DVMainMenuController::~DVMainMenuController()
{
    // The observer's callback captures this menu, so it has to be removed before the menu's
    // members go.
    foundation::NotificationCenter::defaultCenter().removeObserver(m_missedObserver);
    if (const std::shared_ptr<DVAlertView> alert = m_missingPacksAlert.lock()) alert->setDelegate(nullptr);
    if (m_networkMonitor) m_networkMonitor->stopNotifier();
    // The SoundCloud screen points to the workflow, which is destroyed with this menu; a screen
    // still held elsewhere must not keep those pointers.
    if (m_soundCloud) {
        m_soundCloud->delegate = nullptr;
        m_soundCloud->dataSource = nullptr;
    }
    // Cleared while the workflow is still alive, so nothing it does during its own destruction
    // calls back into a half-destroyed menu.
    if (m_workflow) m_workflow->delegate = nullptr;
    if (m_projectBrowser) m_projectBrowser->setDelegate(nullptr);
    if (m_newFeatures) m_newFeatures->setDelegate(nullptr);
    if (m_help) m_help->setDelegate(nullptr);
    if (m_about) m_about->setDelegate(nullptr);
}

DVAppShell& DVMainMenuController::shell() const
{
    return requireAppShell(m_shell, "the main menu");
}

void DVMainMenuController::startMenu()
{
    m_missedObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        std::string(DVMissingExpansionRecorder::kNotification),
        [this](const foundation::Notification& n) { expansionsMissed(n); });
    m_tableView->setClipsToBounds(false);
    // Starting without a given source takes the same path as a later change of source, so the
    // monitor is created and started in one place.
    setNetworkStatusSource(nullptr);
}

void DVMainMenuController::setNetworkStatusSource(std::function<net::NetworkStatus()> source)
{
    // The old monitor is stopped before the assignment below destroys it.
    if (m_networkMonitor) m_networkMonitor->stopNotifier();
    m_networkMonitor = std::make_unique<DVNetworkMonitor>(std::move(source));
    m_networkMonitor->startNotifier();
}

bool DVMainMenuController::isOnline() const
{
    // Until startMenu has made a monitor, the answer is offline.
    return m_networkMonitor &&
           m_networkMonitor->currentReachabilityStatus() != net::NetworkStatus::NotReachable;
}

// --- Commands -------------------------------------------------------------------------------------------

void DVMainMenuController::showNewProjectDialog()
{
    shell().stopPlaying();
    auto dialog = std::make_shared<DVNewProjectDialog>(shell());
    dialog->setDelegate(this);
    dialog->show();
}

DVProjectBrowserViewController& DVMainMenuController::makeProjectBrowser()
{
    // The earlier browser may still be held by whoever shows it, so it is detached before its
    // successor takes the member.
    if (m_projectBrowser) m_projectBrowser->setDelegate(nullptr);
    m_projectBrowser = ui::make<DVProjectBrowserViewController>(shell());
    // The folder is set before the delegate, so this initial choice cannot come back as a
    // projectBrowserDidChangeFolder call.
    m_projectBrowser->setIsUserFolder(state().isProjectBrowserUserFolderSelected);
    m_projectBrowser->setDelegate(this);
    state().lastMenuState = DVMenuPageLoadProject;
    return *m_projectBrowser;
}

std::shared_ptr<DVSaveProjectDialog> DVMainMenuController::makeSaveDialog()
{
    shell().stopPlaying();
    auto dialog = std::make_shared<DVSaveProjectDialog>(shell());
    dialog->setDelegate(this);
    return dialog;
}

void DVMainMenuController::prepareExport()
{
    DVAppShell& app = shell();
    app.stopPlaying();
    app.setIsMonitorOn(false);
    mainmenu::switchInputMonitorOff();
    // The workflow is made on the first export and reused afterwards; its environment is therefore
    // fixed then, while the delegate is set on each export.
    if (!m_workflow) {
        DVExportWorkflow::Environment env;
        env.isPad = !m_list.isPhone();
        m_workflow = std::make_unique<DVExportWorkflow>(std::move(env));
    }
    m_workflow->delegate = this;
}

DVExportAudioViewController& DVMainMenuController::makeExportAudio()
{
    prepareExport();
    // A render left from an earlier dialog is dropped before the new one exists, so it cannot be
    // taken for the new dialog's result. prepareExport has to run first, since it creates the
    // workflow used here.
    m_workflow->dropKeptRender();
    m_exportAudio = ui::make<DVExportAudioViewController>(shell());
    m_exportAudio->setDelegate(m_workflow.get());
    return *m_exportAudio;
}

void DVMainMenuController::releaseExportAudio()
{
    // With the member empty, exportWorkflowAudioDialogStaysOpen already answers false when the
    // render is dropped. The workflow is null if no export was ever started.
    m_exportAudio.reset();
    if (m_workflow) m_workflow->dropKeptRender();
}

DVExportToStompdeckViewController& DVMainMenuController::makeExportProject()
{
    // Unlike makeExportAudio, this leaves a kept render alone.
    prepareExport();
    m_exportProject = ui::make<DVExportToStompdeckViewController>(shell());
    m_exportProject->setDelegate(m_workflow.get());
    return *m_exportProject;
}

DVNewFeaturesViewController& DVMainMenuController::makeNewFeatures()
{
    // The sequencer is planned ahead before the page is built, because playback goes on here,
    // unlike in the save and export commands.
    shell().stuffMidiBuffers(kMIDIBufferStuffEventHeavy);
    if (m_newFeatures) m_newFeatures->setDelegate(nullptr);
    m_newFeatures = ui::make<DVNewFeaturesViewController>();
    m_newFeatures->setDelegate(this);
    state().lastMenuState = DVMenuPageNewFeatures;
    return *m_newFeatures;
}

DVHelpViewController& DVMainMenuController::makeHelp()
{
    if (m_help) m_help->setDelegate(nullptr);
    Analytics::passCheckpoint(mainmenu::kHelpEvent);
    m_help = ui::make<DVHelpViewController>();
    m_help->setDelegate(this);
    state().lastMenuState = DVMenuPageHelp;
    return *m_help;
}

DVAboutViewController& DVMainMenuController::makeAbout()
{
    if (m_about) m_about->setDelegate(nullptr);
    m_about = ui::make<DVAboutViewController>();
    state().lastMenuState = DVMenuPageAbout;
    return *m_about;
}

bool DVMainMenuController::storeCanOpen()
{
    shell().stuffMidiBuffers(kMIDIBufferStuffEventHeavy);
    ExpansionManager& manager = DVStoreServices::shared().expansionManager();
    // The source of the catalogue decides, not the connection: a cached list opens the store even
    // when offline. The online status only picks the alert's wording.
    if (mainmenu::catalogueHasSource(manager)) return true;
    mainmenu::showStoreUnavailableAlert(manager.onlineStatus());
    return false;
}

void DVMainMenuController::markStoreSeen()
{
    // The store row may not have been made yet. Clearing the manager's count as well matters
    // because makeStoreCell reads the badge from it.
    if (DVMainMenuExpansionsCell* cell = m_list.storeCell()) cell->setNotificationCount(0);
    DVStoreServices::shared().expansionManager().clearNewExpansionPacks();
    state().lastMenuState = DVMenuPageStore;
}

// --- Missing sound packs --------------------------------------------------------------------------------

bool DVMainMenuController::askAboutMissingPacks(const foundation::Notification& note)
{
    mainmenu::MissingPacks packs = mainmenu::readMissingPacks(note);
    // The ids are replaced even when no question follows, so an earlier notice's ids never linger.
    m_missingProductIDs = std::move(packs.productIDs);
    if (!packs.titles) return false;
    m_missingPacksAlert = mainmenu::showMissingPacksAlert(*packs.titles, this);
    return true;
}

void DVMainMenuController::downloadMissingPacks(const DVAlertView& alert)
{
    // The tag tells the download question from other alerts that report to the same delegate. The
    // store is opened before the request is posted, so observers it registers while opening can
    // hear it.
    if (alert.tag() == mainmenu::kMissingPacksAlertTag) {
        performAction(DVMainMenuItemStore);
        mainmenu::requestMissingPacks(m_missingProductIDs);
    }
    mainmenu::postExpansionsListUpdated();
}

// --- Browser and export workflow ------------------------------------------------------------------------

void DVMainMenuController::projectBrowserDidChangeFolder(bool isUserFolder)
{
    state().isProjectBrowserUserFolderSelected = isUserFolder;
}

ui::View* DVMainMenuController::getExportWorkflowSuperView()
{
    return &shell().rootController().view();
}

void DVMainMenuController::exportWorkflowTransitionToSoundCloud()
{
    if (!isOnline()) {
        mainmenu::showSoundCloudOfflineAlert();
        // Nothing goes to SoundCloud: the share ends as cancelled (its sheet has already gone).
        if (m_workflow) m_workflow->soundCloudControllerShouldClose(true);
        return;
    }
    if (!m_soundCloud) m_soundCloud = ui::make<DVSoundCloudBaseViewController>();
    // Both links are set before the view loads, because a login started during loading may already
    // need to report to the workflow.
    m_soundCloud->delegate = m_workflow.get();
    m_soundCloud->dataSource = m_workflow.get();
    // The screen starts the login as it loads, and a login that cannot start closes it there and then. It
    // is loaded here, held while it loads, and shown only when it is still the open one.
    const ui::Ref<DVSoundCloudBaseViewController> screen = m_soundCloud;
    screen->view();
    // closeSoundCloud empties the member, so a screen closed during its own loading no longer
    // matches and is not shown.
    if (m_soundCloud != screen) return;
    presentSoundCloud(*screen);
}

void DVMainMenuController::exportWorkflowCannotConnectToSoundCloud()
{
    // Without a configured login no connection can work, online or not: the alert says so.
    if (SoundCloudWebManager::sharedSC().isLoginConfigured())
        mainmenu::showSoundCloudOfflineAlert();
    else
        mainmenu::showSoundCloudNotConfiguredAlert();
    closeSoundCloud(false);
}

void DVMainMenuController::closeSoundCloud(bool slide)
{
    // A second close finds nothing held and returns. Without a dialog manager the hiding is
    // skipped, but the screen is still released.
    if (!m_soundCloud) return;
    if (DVDialogManager* dialogs = DVDialogManager::shared()) {
        if (slide)
            dialogs->hideDialogWithSlidingAnimation(m_soundCloud->viewRef(), true);
        else
            dialogs->hideDialog(m_soundCloud->viewRef());
    }
    // Cut after hiding, which needs the screen's view, and before the release: a caller such as
    // exportWorkflowTransitionToSoundCloud may still hold the screen, and it must no longer reach
    // the workflow.
    m_soundCloud->delegate = nullptr;
    m_soundCloud->dataSource = nullptr;
    m_soundCloud.reset();
}
