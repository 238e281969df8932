#include "iphone/Views/MenuView.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/ProjectIO/FileRW/DVMissingExpansionRecorder.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Services/SoundPacks/DVNetworkMonitor.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/MenuPages/DVMenuPagesState.h"
#include "Common/Views/Store/DVStoreServices.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"

namespace {

// The rows keep clear of both edges, so the badges at their corners show whole.
constexpr double kTableInset = 8;

DVMenuPagesState& state()
{
    return DVMenuPagesState::shared();
}

ui::AnimationOptions slide()
{
    ui::AnimationOptions o;
    o.duration = MenuView::kSlideSeconds;
    return o;
}

DVDialogManager* dialogs()
{
    return DVDialogManager::shared();
}

ui::Rect applicationRootFrame()
{
    ui::View* root = UIApplicationDVAdditional::rootView();
    return root ? root->frame() : ui::Rect{};
}

} // namespace

void MenuView::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<MenuView>(kLayoutName, &build, {"tableView"});
        return true;
    }();
    (void)registered;
}

void MenuView::build(ui::LayoutContext& ctx, MenuView& owner)
{
    ui::View& root = ctx.root();
    root.setBackgroundColor(ui::Color::from255(20, 21, 24));
    root.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    const ui::Rect b = root.bounds();
    auto& table =
        ctx.outlet("tableView", owner.m_tableView,
                   ui::make<ui::TableView>(ui::Rect{kTableInset, 0, b.width() - 2 * kTableInset, b.height()},
                                           ui::TableStyle::Grouped));
    table.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    table.setBackgroundColor(ui::Color::clear());
    table.separatorColor = std::nullopt;
    root.addSubview(owner.m_tableView);
}

MenuView::MenuView(MenuViewHooks hooks)
    : ui::ViewController(kLayoutName), m_hooks(std::move(hooks)), m_list(true, true)
{
    registerLayout();
}

MenuView::~MenuView()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(m_missedObserver);
    if (const std::shared_ptr<DVAlertView> alert = m_missingPacksAlert.lock()) alert->setDelegate(nullptr);
    closeSaveDialog();
    if (m_soundCloud) {
        m_soundCloud->delegate = nullptr;
        m_soundCloud->dataSource = nullptr;
    }
    if (m_workflow) m_workflow->delegate = nullptr;
    if (m_projectBrowser) m_projectBrowser->setDelegate(nullptr);
    if (m_newFeatures) m_newFeatures->setDelegate(nullptr);
    if (m_help) m_help->setDelegate(nullptr);
    if (m_about) m_about->setDelegate(nullptr);
    if (m_networkMonitor) m_networkMonitor->stopNotifier();
}

void MenuView::viewDidLoad()
{
    m_list.canSelect = [this] { return view().window() != nullptr; };
    m_list.onSelect = [this](int item) { performAction(item); };
    m_list.attach(*m_tableView);
    m_missedObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        std::string(DVMissingExpansionRecorder::kNotification),
        [this](const foundation::Notification& n) { expansionsMissed(n); });
    m_tableView->setClipsToBounds(false);
    if (UIDevicePlatform::isPhone() && !UIDevicePlatform::isTallPhoneScreen())
        m_tableView->setScrollEnabled(true);
    m_networkMonitor = std::make_unique<DVNetworkMonitor>();
    m_networkMonitor->startNotifier();
    m_tableView->reloadData();
}

bool MenuView::isOnline() const
{
    return m_networkMonitor &&
           m_networkMonitor->currentReachabilityStatus() != net::NetworkStatus::NotReachable;
}

void MenuView::unlockList()
{
    if (!m_tableView) return;
    m_tableView->setUserInteractionEnabled(true);
    if (const auto selected = m_tableView->indexPathForSelectedRow())
        m_tableView->deselectRow(*selected, false);
}

void MenuView::performAction(int item)
{
    m_tableView->setUserInteractionEnabled(false);
    std::weak_ptr<char> alive = m_alive;
    auto finished = [this, alive] {
        if (!alive.expired()) unlockList();
    };
    switch (item) {
    case DVMainMenuItemNew:
        clickNewWithOnFinishHandler(finished);
        break;
    case DVMainMenuItemOpen:
        clickLoadWithOnFinishHandler(finished);
        break;
    case DVMainMenuItemSave:
        clickSaveAsWithOnFinishHandler(finished);
        break;
    case DVMainMenuItemExportAudio:
        clickExportAudioWithOnFinishHandler(finished);
        break;
    case DVMainMenuItemExportProject:
        clickExportProjectWithOnFinishHandler(finished);
        break;
    case DVMainMenuItemFeatures:
        clickNewFeaturesWithOnFinishHandler(finished);
        break;
    case DVMainMenuItemHelp:
        clickHelpWithOnFinishHandler(finished);
        break;
    case DVMainMenuItemStore:
        clickExpansionWithOnFinishHandler(finished);
        break;
    case DVMainMenuItemAbout:
        clickAboutWithOnFinishHandler(finished);
        break;
    default:
        finished();
        break;
    }
}

// --- Sliding pages --------------------------------------------------------------------------------------

void MenuView::slideIn(ui::ViewController& page, bool toHostFrame, std::function<void()> finished)
{
    ui::View* host = m_hooks.rootView ? m_hooks.rootView() : nullptr;
    if (!host) {
        if (finished) finished();
        return;
    }
    const ui::Rect h = host->bounds();
    const ui::Point origin = page.view().frame().origin;
    page.view().setFrame({h.width(), 0, h.width(), h.height()});
    host->addSubview(page.viewRef());
    const ui::Rect to = toHostFrame ? h : ui::Rect{origin.x, origin.y, h.width(), h.height()};
    std::weak_ptr<char> alive = m_alive;
    ui::animate(
        slide(), [&] { page.view().setFrame(to); },
        [alive, finished = std::move(finished)](bool) {
            if (!alive.expired() && finished) finished();
        });
}

template <class P> void MenuView::slideOut(ui::Ref<P>& slot)
{
    if (m_tableView) m_tableView->setUserInteractionEnabled(true);
    if (!slot) return;
    ui::Ref<P> page = slot;
    slot.reset();
    page->setDelegate(nullptr);
    ui::Rect f = page->view().frame();
    f.origin.x = view().bounds().width();
    ui::animate(
        slide(), [&] { page->view().setFrame(f); }, [page](bool) { page->view().removeFromSuperview(); });
}

// --- Actions --------------------------------------------------------------------------------------------

void MenuView::clickNewWithOnFinishHandler(std::function<void()> finished)
{
    if (m_hooks.stopPlaying) m_hooks.stopPlaying();
    auto dialog = std::make_shared<DVNewProjectDialog>();
    dialog->setAppShell(m_shell);
    dialog->setDelegate(this);
    dialog->show();
    if (finished) finished();
}

void MenuView::clickLoadWithOnFinishHandler(std::function<void()> finished)
{
    m_projectBrowser = ui::make<DVProjectBrowserViewController>();
    m_projectBrowser->setAppShell(m_shell);
    m_projectBrowser->setIsUserFolder(state().isProjectBrowserUserFolderSelected);
    m_projectBrowser->setDelegate(this);
    slideIn(*m_projectBrowser, false, std::move(finished));
    state().lastMenuState = DVMenuPageLoadProject;
}

void MenuView::clickSaveAsWithOnFinishHandler(std::function<void()> finished)
{
    closeSaveDialog();
    if (m_hooks.stopPlaying) m_hooks.stopPlaying();
    m_saveDialog = std::make_shared<DVSaveProjectDialog>();
    m_saveDialog->setAppShell(m_shell);
    m_saveDialog->setDelegate(this);
    m_saveDialog->showWithSlidingAnimationFinishHandler(std::move(finished));
}

void MenuView::prepareExport()
{
    if (m_hooks.stopPlaying) m_hooks.stopPlaying();
    mainmenu::switchInputMonitorOff();
    if (!m_workflow) {
        DVExportWorkflow::Environment env;
        env.isPad = false;
        m_workflow = std::make_unique<DVExportWorkflow>(std::move(env));
    }
    m_workflow->delegate = this;
}

void MenuView::clickExportAudioWithOnFinishHandler(std::function<void()> finished)
{
    prepareExport();
    m_exportAudio = ui::make<DVExportAudioViewController>(requireAppShell(m_shell, "the menu's export"));
    m_exportAudio->setDelegate(m_workflow.get());
    m_exportAudio->view().setFrame(applicationRootFrame());
    if (DVDialogManager* d = dialogs())
        d->showDialogWithSlidingAnimation(m_exportAudio->viewRef(), false, false, std::move(finished));
    else if (finished)
        finished();
    state().lastMenuState = DVMenuPageExportAudio;
}

void MenuView::clickExportProjectWithOnFinishHandler(std::function<void()> finished)
{
    prepareExport();
    m_exportProject =
        ui::make<DVExportToStompdeckViewController>(requireAppShell(m_shell, "the menu's export"));
    m_exportProject->setDelegate(m_workflow.get());
    m_exportProject->view().setFrame(applicationRootFrame());
    if (DVDialogManager* d = dialogs())
        d->showDialogWithSlidingAnimation(m_exportProject->viewRef(), false, false, std::move(finished));
    else if (finished)
        finished();
    state().lastMenuState = DVMenuPageExportProject;
}

void MenuView::clickNewFeaturesWithOnFinishHandler(std::function<void()> finished)
{
    if (m_hooks.stuffMidiBuffers) m_hooks.stuffMidiBuffers();
    m_newFeatures = ui::make<DVNewFeaturesViewController>();
    m_newFeatures->setDelegate(this);
    slideIn(*m_newFeatures, true, std::move(finished));
    state().lastMenuState = DVMenuPageNewFeatures;
}

void MenuView::clickHelpWithOnFinishHandler(std::function<void()> finished)
{
    m_help = ui::make<DVHelpViewController>();
    m_help->setDelegate(this);
    Analytics::passCheckpoint(mainmenu::kHelpEvent);
    slideIn(*m_help, true, std::move(finished));
    state().lastMenuState = DVMenuPageHelp;
}

void MenuView::clickAboutWithOnFinishHandler(std::function<void()> finished)
{
    m_about = ui::make<DVAboutViewController>();
    m_about->setDelegate(this);
    slideIn(*m_about, false, std::move(finished));
    state().lastMenuState = DVMenuPageAbout;
}

void MenuView::clickExpansionWithOnFinishHandler(std::function<void()> finished)
{
    if (m_hooks.stuffMidiBuffers) m_hooks.stuffMidiBuffers();
    ExpansionManager& manager = DVStoreServices::shared().expansionManager();
    if (!mainmenu::catalogueHasSource(manager)) {
        mainmenu::showStoreUnavailableAlert(manager.onlineStatus());
        if (finished) finished();
        return;
    }
    manager.clearNewExpansionPacks();
    if (DVMainMenuExpansionsCell* cell = m_list.storeCell()) cell->setNotificationCount(0);
    if (m_hooks.loadAppStore)
        m_hooks.loadAppStore(std::move(finished));
    else if (finished)
        finished();
    state().lastMenuState = DVMenuPageStore;
}

void MenuView::closeAllSubMenus()
{
    switch (state().lastMenuState) {
    case DVMenuPageLoadProject:
        projectBrowserShouldClose();
        break;
    case DVMenuPageExportAudio:
        exportAudioFileShouldClose();
        break;
    case DVMenuPageExportProject:
        exportProjectShouldClose();
        break;
    case DVMenuPageNewFeatures:
        newFeaturesShouldClose();
        break;
    case DVMenuPageHelp:
        helpViewShouldClose();
        break;
    case DVMenuPageStore:
        if (m_hooks.closeAppStore) m_hooks.closeAppStore();
        break;
    case DVMenuPageAbout:
        aboutViewShouldClose();
        break;
    }
}

void MenuView::closeSaveDialog()
{
    if (!m_saveDialog) return;
    m_saveDialog->setDelegate(nullptr);
    m_saveDialog->close();
    m_saveDialog.reset();
}

// --- Delegates ------------------------------------------------------------------------------------------

void MenuView::newProjectComplete()
{
    if (m_hooks.closeMenu) m_hooks.closeMenu();
}

void MenuView::newProjectCancel()
{
    m_tableView->setUserInteractionEnabled(true);
}

void MenuView::saveProjectDidSave()
{
    if (m_hooks.closeMenu) m_hooks.closeMenu();
}

void MenuView::projectBrowserDidOpenProject()
{
    if (isLoadingProjectErrorOccurs_) return;
    if (m_projectBrowser) {
        // The browser may be the caller: it lives until its call has returned.
        foundation::RunLoop::main().post([keep = m_projectBrowser] {});
        m_projectBrowser->setDelegate(nullptr);
        m_projectBrowser->view().removeFromSuperview();
        m_projectBrowser.reset();
    }
    // Closing drops this menu: nothing after it.
    if (delegate) delegate->menuViewShouldClose();
}

bool MenuView::isDrumvale1InTheAppStore()
{
    return delegate && delegate->isDrumvale1InTheAppStore();
}

void MenuView::projectBrowserShouldClose()
{
    slideOut(m_projectBrowser);
}

void MenuView::projectBrowserDidChangeFolder(bool isUserFolder)
{
    state().isProjectBrowserUserFolderSelected = isUserFolder;
}

void MenuView::newFeaturesShouldClose()
{
    if (m_newFeatures) m_newFeatures->showDetails(false, false, nullptr);
    slideOut(m_newFeatures);
}

void MenuView::helpViewShouldClose()
{
    slideOut(m_help);
}

void MenuView::aboutViewShouldClose()
{
    slideOut(m_about);
}

// --- Missing sound packs --------------------------------------------------------------------------------

void MenuView::expansionsMissed(const foundation::Notification& note)
{
    // The flag keeps the browser and the menu open under the question, so it goes up only with the
    // question; a second notice while the question is up waits for its answer.
    if (m_missingPacksAlertShown) return;
    mainmenu::MissingPacks packs = mainmenu::readMissingPacks(note);
    m_missingProductIDs = std::move(packs.productIDs);
    if (!packs.titles) return;
    m_missingPacksAlert = mainmenu::showMissingPacksAlert(*packs.titles, this);
    m_missingPacksAlertShown = true;
    isLoadingProjectErrorOccurs_ = true;
}

void MenuView::alertViewDidOk(DVAlertView& alert)
{
    m_missingPacksAlertShown = false;
    if (m_projectBrowser) {
        m_projectBrowser->setDelegate(nullptr);
        m_projectBrowser->view().removeFromSuperview();
        m_projectBrowser.reset();
    }
    if (alert.tag() == mainmenu::kMissingPacksAlertTag) {
        performAction(DVMainMenuItemStore);
        mainmenu::requestMissingPacks(m_missingProductIDs);
    }
    mainmenu::postExpansionsListUpdated();
}

void MenuView::alertViewDidCancel(DVAlertView&)
{
    m_missingPacksAlertShown = false;
    isLoadingProjectErrorOccurs_ = false;
    projectBrowserDidOpenProject();
}

// --- Export workflow ------------------------------------------------------------------------------------

ui::View* MenuView::getExportWorkflowSuperView()
{
    ui::ViewController* root = m_hooks.rootController ? m_hooks.rootController() : nullptr;
    return root ? &root->view() : nullptr;
}

void MenuView::exportWorkflowShowShareSheet(const ui::Ref<ui::ActivityViewController>& sheet, const ui::Rect&)
{
    ui::ViewController* root = m_hooks.rootController ? m_hooks.rootController() : nullptr;
    if (root && sheet) root->present(sheet, ui::Presentation::OverFullScreen, true);
}

void MenuView::exportWorkflowTransitionToSoundCloud()
{
    if (!isOnline()) {
        mainmenu::showSoundCloudOfflineAlert();
        return;
    }
    if (!m_soundCloud) m_soundCloud = ui::make<DVSoundCloudBaseViewController>();
    m_soundCloud->delegate = m_workflow.get();
    m_soundCloud->dataSource = m_workflow.get();
    m_soundCloud->view().setFrame(applicationRootFrame());
    if (DVDialogManager* d = dialogs())
        d->showDialogWithSlidingAnimation(m_soundCloud->viewRef(), true, false, [] {});
}

void MenuView::hideSoundCloud(bool vertical)
{
    if (!m_soundCloud) return;
    if (DVDialogManager* d = dialogs()) {
        if (vertical)
            d->hideDialogWithSlidingAnimation(m_soundCloud->viewRef(), true);
        else
            d->hideDialog(m_soundCloud->viewRef());
    }
    m_soundCloud->delegate = nullptr;
    m_soundCloud->dataSource = nullptr;
    m_soundCloud.reset();
}

void MenuView::exportWorkflowCannotConnectToSoundCloud()
{
    mainmenu::showSoundCloudOfflineAlert();
    hideSoundCloud(false);
}

void MenuView::hideExportAudio(bool animated)
{
    if (!m_exportAudio) return;
    if (DVDialogManager* d = dialogs()) {
        if (animated)
            d->hideDialogWithSlidingAnimation(m_exportAudio->viewRef(), false);
        else
            d->hideDialog(m_exportAudio->viewRef());
    }
    m_exportAudio.reset();
}

void MenuView::exportAudioFileShouldClose()
{
    hideExportAudio(true);
}

void MenuView::exportProjectShouldClose()
{
    if (!m_exportProject) return;
    if (DVDialogManager* d = dialogs()) d->hideDialogWithSlidingAnimation(m_exportProject->viewRef(), false);
    m_exportProject.reset();
}

void MenuView::exitExportWorkflow(bool cancelled)
{
    // A cancelled share leaves the menu and the export dialog open.
    if (!cancelled) {
        hideExportAudio(m_soundCloud == nullptr);
        closeAllSubMenus();
    }
    hideSoundCloud(true);
    if (!cancelled) closeMenuLater();
}

void MenuView::closeMenuLater()
{
    // The workflow that called is the menu's own: the menu goes only once that call has returned.
    std::weak_ptr<char> alive = m_alive;
    foundation::RunLoop::main().post([this, alive] {
        if (!alive.expired() && delegate) delegate->menuViewShouldClose();
    });
}

void MenuView::exitAudioClipboardWorkflow()
{
    hideExportAudio(false);
    if (m_workflow) m_workflow->delegate = nullptr;
    closeAllSubMenus();
    closeMenuLater();
}
