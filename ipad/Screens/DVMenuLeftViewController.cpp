#include "ipad/Screens/DVMenuLeftViewController.h"

#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/ProjectIO/FileRW/DVMissingExpansionRecorder.h"
#include "Common/Services/Analytics/Analytics.h"
#include "Common/Services/SoundPacks/DVNetworkMonitor.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/MenuPages/DVMenuPagesState.h"
#include "Common/Views/Store/DVStoreServices.h"
#include "platform/ui/Animation.h"

#include <algorithm>

namespace {

const ui::Color kListColor = ui::Color::from255(20, 21, 24);
constexpr double kTitleHeight = 64;
// The rows keep clear of both edges, so the badges at their corners show whole.
constexpr double kTableInset = 12;

DVMenuPagesState& state()
{
    return DVMenuPagesState::shared();
}

} // namespace

void DVMenuLeftViewController::registerLayout()
{
    static const bool registered = [] {
        ui::layouts().add<DVMenuLeftViewController>(kLayoutName, &build, {"tableView", "titleLabel"},
                                                    [](const std::string&) -> ui::Ref<ui::ViewController> {
                                                        return ui::make<DVMenuLeftViewController>(
                                                            DVMenuHooks{}, nullptr);
                                                    });
        return true;
    }();
    (void)registered;
}

void DVMenuLeftViewController::build(ui::LayoutContext& ctx, DVMenuLeftViewController& owner)
{
    ui::View& root = ctx.root();
    const double h = ctx.profile().screen.height;
    const double w = std::min(kWidth, ctx.profile().screen.width);
    root.setFrame({0, 0, w, h});
    root.setBackgroundColor(kListColor);
    root.setAutoresizingMask(ui::kFlexibleHeight);
    auto& title =
        ctx.outlet("titleLabel", owner.m_titleLabel, ui::make<ui::Label>(ui::Rect{20, 18, w - 40, 30}));
    title.setText("MAIN MENU");
    title.setFont(ui::Font::named("HelveticaNeue-Bold", 16));
    title.setTextColor(ui::Color::fromWhite(0.78));
    root.addSubview(owner.m_titleLabel);
    auto& table = ctx.outlet(
        "tableView", owner.m_tableView,
        ui::make<ui::TableView>(ui::Rect{kTableInset, kTitleHeight, w - 2 * kTableInset, h - kTitleHeight},
                                ui::TableStyle::Grouped));
    table.setAutoresizingMask(ui::kFlexibleHeight);
    table.setBackgroundColor(ui::Color::clear());
    table.separatorColor = std::nullopt;
    root.addSubview(owner.m_tableView);
}

DVMenuLeftViewController::DVMenuLeftViewController(DVMenuHooks hooks, ui::View* rightPanel)
    : ui::ViewController(kLayoutName), m_hooks(std::move(hooks)), m_rightPanel(rightPanel),
      m_list(false, false)
{
    registerLayout();
}

DVMenuLeftViewController::~DVMenuLeftViewController()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(m_missedObserver);
    if (const std::shared_ptr<DVAlertView> alert = m_missingPacksAlert.lock()) alert->setDelegate(nullptr);
    if (m_networkMonitor) m_networkMonitor->stopNotifier();
    if (m_soundCloud) {
        m_soundCloud->delegate = nullptr;
        m_soundCloud->dataSource = nullptr;
    }
    if (m_workflow) m_workflow->delegate = nullptr;
    for (const auto& page : {m_projectBrowser})
        if (page) page->setDelegate(nullptr);
    if (m_store) m_store->setDelegate(nullptr);
    for (const auto& d : {m_singleDetails, m_bundleDetails})
        if (d) d->setDelegate(nullptr);
    for (const auto& d : {m_newFeatures})
        if (d) d->setDelegate(nullptr);
    if (m_help) m_help->setDelegate(nullptr);
    if (m_about) m_about->setDelegate(nullptr);
}

void DVMenuLeftViewController::viewDidLoad()
{
    UILabelDVAdditional::setTextWithKern(*m_titleLabel, m_titleLabel->text(), kTitleKern);
    m_list.canSelect = [this] { return !m_hooks.currentScreen || m_hooks.currentScreen() == DVScreenMenu; };
    m_list.onSelect = [this](int item) { performAction(item); };
    m_list.attach(*m_tableView);
    m_tableView->reloadData();
    openLastMenuView();
    m_missedObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        std::string(DVMissingExpansionRecorder::kNotification),
        [this](const foundation::Notification& n) { expansionsMissed(n); });
    m_tableView->setClipsToBounds(false);
    m_networkMonitor = std::make_unique<DVNetworkMonitor>();
    m_networkMonitor->startNotifier();
}

bool DVMenuLeftViewController::isOnline() const
{
    return m_networkMonitor &&
           m_networkMonitor->currentReachabilityStatus() != net::NetworkStatus::NotReachable;
}

// --- Rows -----------------------------------------------------------------------------------------------

void DVMenuLeftViewController::openLastMenuView()
{
    selectLastMenuItem();
    performAction(state().lastMenuState);
}

void DVMenuLeftViewController::selectLastMenuItem()
{
    m_tableView->selectRow(mainmenu::indexPathForMenuItem(state().lastMenuState), true,
                           ui::ScrollPosition::None);
}

void DVMenuLeftViewController::deselectPopupMenuItems()
{
    for (int item :
         {DVMainMenuItemNew, DVMainMenuItemSave, DVMainMenuItemExportProject, DVMainMenuItemExportAudio})
        m_tableView->deselectRow(mainmenu::indexPathForMenuItem(item), true);
}

void DVMenuLeftViewController::deselectExpandedMenuItemsExcept(int except)
{
    for (ui::TableViewCell* cell : m_tableView->visibleCells()) cell->setUserInteractionEnabled(true);
    for (int item : {DVMainMenuItemOpen, DVMainMenuItemFeatures, DVMainMenuItemHelp, DVMainMenuItemAbout,
                     DVMainMenuItemStore, DVMainMenuItemExportAudio})
        if (item != except) m_tableView->deselectRow(mainmenu::indexPathForMenuItem(item), true);
    if (ui::TableViewCell* cell = m_tableView->cellForRow(mainmenu::indexPathForMenuItem(except)))
        cell->setUserInteractionEnabled(false);
}

void DVMenuLeftViewController::performAction(int item)
{
    if (m_singleDetails) m_singleDetails->processViewWillHide();
    switch (item) {
    case DVMainMenuItemNew:
        deselectPopupMenuItems();
        clickNewProject();
        break;
    case DVMainMenuItemOpen:
        deselectExpandedMenuItemsExcept(item);
        clickLoadProject();
        break;
    case DVMainMenuItemSave:
        deselectPopupMenuItems();
        clickSaveProject();
        break;
    case DVMainMenuItemExportAudio:
        deselectPopupMenuItems();
        clickExportAudio();
        break;
    case DVMainMenuItemExportProject:
        deselectPopupMenuItems();
        clickExportProject();
        break;
    case DVMainMenuItemFeatures:
        deselectExpandedMenuItemsExcept(item);
        clickNewFeatures();
        break;
    case DVMainMenuItemHelp:
        deselectExpandedMenuItemsExcept(item);
        clickHelp();
        break;
    case DVMainMenuItemStore:
        clickExpansion();
        break;
    case DVMainMenuItemAbout:
        deselectExpandedMenuItemsExcept(item);
        clickAbout();
        break;
    default:
        break;
    }
}

// --- Pages ----------------------------------------------------------------------------------------------

void DVMenuLeftViewController::addPage(ui::ViewController& page)
{
    if (!m_rightPanel) return;
    const ui::Rect b = m_rightPanel->bounds();
    page.view().setFrame({0, 0, b.width(), b.height()});
    page.view().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    m_rightPanel->addSubview(page.viewRef());
}

void DVMenuLeftViewController::removePage(ui::Ref<ui::ViewController> page)
{
    if (page && page->isViewLoaded()) page->view().removeFromSuperview();
}

void DVMenuLeftViewController::clickNewProject()
{
    if (m_hooks.stopPlaying) m_hooks.stopPlaying();
    auto dialog = std::make_shared<DVNewProjectDialog>();
    dialog->setAppShell(m_shell);
    dialog->setDelegate(this);
    dialog->show();
}

void DVMenuLeftViewController::clickLoadProject()
{
    removePage(m_projectBrowser);
    if (m_projectBrowser) m_projectBrowser->setDelegate(nullptr);
    m_projectBrowser = ui::make<DVProjectBrowserViewController>();
    m_projectBrowser->setAppShell(m_shell);
    m_projectBrowser->setIsUserFolder(state().isProjectBrowserUserFolderSelected);
    addPage(*m_projectBrowser);
    m_projectBrowser->setDelegate(this);
    state().lastMenuState = DVMenuPageLoadProject;
}

void DVMenuLeftViewController::clickSaveProject()
{
    if (m_hooks.stopPlaying) m_hooks.stopPlaying();
    auto dialog = std::make_shared<DVSaveProjectDialog>();
    dialog->setAppShell(m_shell);
    dialog->setDelegate(this);
    dialog->show();
}

void DVMenuLeftViewController::prepareExport()
{
    if (m_hooks.stopPlaying) m_hooks.stopPlaying();
    mainmenu::switchInputMonitorOff();
    if (!m_workflow) m_workflow = std::make_unique<DVExportWorkflow>();
    m_workflow->delegate = this;
}

void DVMenuLeftViewController::clickExportAudio()
{
    prepareExport();
    m_exportAudio = ui::make<DVExportAudioViewController>(requireAppShell(m_shell, "the menu's export"));
    m_exportAudio->setDelegate(m_workflow.get());
    if (DVDialogManager* dialogs = DVDialogManager::shared()) dialogs->showDialog(m_exportAudio->viewRef());
}

void DVMenuLeftViewController::clickExportProject()
{
    prepareExport();
    m_exportProject =
        ui::make<DVExportToStompdeckViewController>(requireAppShell(m_shell, "the menu's export"));
    m_exportProject->setDelegate(m_workflow.get());
    if (DVDialogManager* dialogs = DVDialogManager::shared()) dialogs->showDialog(m_exportProject->viewRef());
}

void DVMenuLeftViewController::clickNewFeatures()
{
    if (m_hooks.stuffMidiBuffers) m_hooks.stuffMidiBuffers();
    removePage(m_newFeatures);
    if (m_newFeatures) m_newFeatures->setDelegate(nullptr);
    m_newFeatures = ui::make<DVNewFeaturesViewController>();
    m_newFeatures->setDelegate(this);
    addPage(*m_newFeatures);
    state().lastMenuState = DVMenuPageNewFeatures;
}

void DVMenuLeftViewController::clickHelp()
{
    removePage(m_help);
    if (m_help) m_help->setDelegate(nullptr);
    Analytics::passCheckpoint(mainmenu::kHelpEvent);
    m_help = ui::make<DVHelpViewController>();
    m_help->setDelegate(this);
    addPage(*m_help);
    state().lastMenuState = DVMenuPageHelp;
}

void DVMenuLeftViewController::clickAbout()
{
    removePage(m_about);
    m_about = ui::make<DVAboutViewController>();
    addPage(*m_about);
    state().lastMenuState = DVMenuPageAbout;
}

void DVMenuLeftViewController::clickExpansion()
{
    if (m_hooks.stuffMidiBuffers) m_hooks.stuffMidiBuffers();
    ExpansionManager& manager = DVStoreServices::shared().expansionManager();
    const ui::IndexPath storeRow = mainmenu::indexPathForMenuItem(DVMainMenuItemStore);
    if (!mainmenu::catalogueHasSource(manager)) {
        // The tap moved the selection to the store row; the page shown stays the last one, and so does
        // its row's selection.
        m_tableView->deselectRow(storeRow, true);
        selectLastMenuItem();
        mainmenu::showStoreUnavailableAlert(manager.onlineStatus());
        return;
    }
    deselectExpandedMenuItemsExcept(DVMainMenuItemStore);
    m_tableView->selectRow(storeRow, false, ui::ScrollPosition::None);
    deselectExpandedMenuItemsExcept(DVMainMenuItemStore);
    showExpansionsList();
    if (const DVExpansionStoreItemPtr last = state().lastSelectedExpansion)
        didSelectExpansionItem(last, false);
    if (DVMainMenuExpansionsCell* cell = m_list.storeCell()) cell->setNotificationCount(0);
    manager.clearNewExpansionPacks();
    state().lastMenuState = DVMenuPageStore;
}

// --- Store ----------------------------------------------------------------------------------------------

void DVMenuLeftViewController::showExpansionsList()
{
    if (m_store && m_store->view().superview() == m_rightPanel) m_store->view().removeFromSuperview();
    if (!m_store) {
        m_store = DVExpansionStoreViewController::create();
        if (m_rightPanel) m_store->view().setFrame(m_rightPanel->bounds());
    }
    m_store->setDelegate(this);
    if (m_rightPanel) m_rightPanel->addSubview(m_store->viewRef());
}

void DVMenuLeftViewController::didSelectExpansionItem(const DVExpansionStoreItemPtr& item, bool animated)
{
    if (!item || !m_rightPanel) return;
    const bool bundle = item->getIsBundle();
    if ((bundle && m_bundleDetails) || (!bundle && m_singleDetails)) return;
    state().lastSelectedExpansion = item;
    auto details = DVExpansionStoreDetails::create();
    details->setExpansionStoreItem(item);
    details->setDelegate(this);
    m_rightPanel->addSubview(details->viewRef());
    if (m_store) m_store->hideHeader(animated);
    if (m_bundleDetails && !m_singleDetails) m_bundleDetails->hideHeader(animated);
    const ui::Rect b = m_rightPanel->bounds();
    const ui::Rect in{0, 0, b.width(), b.height()};
    if (animated) {
        details->view().setFrame({b.width(), 0, b.width(), b.height()});
        ui::AnimationOptions o;
        o.duration = kSlideSeconds;
        ui::animate(o, [&] { details->view().setFrame(in); });
    } else {
        details->view().setFrame(in);
    }
    (bundle ? m_bundleDetails : m_singleDetails) = details;
    details->enablePlayback(true);
    if (DVExpansionStoreDetails* other = bundle ? m_singleDetails.get() : m_bundleDetails.get())
        other->enablePlayback(false);
}

void DVMenuLeftViewController::releaseDetails(ui::Ref<DVExpansionStoreDetails>& slot)
{
    if (!slot) return;
    slot->setDelegate(nullptr);
    slot->view().removeFromSuperview();
    slot.reset();
}

void DVMenuLeftViewController::expansionStoreDetailsShouldClose()
{
    const bool single = m_singleDetails != nullptr;
    ui::Ref<DVExpansionStoreDetails> closing = single ? m_singleDetails : m_bundleDetails;
    if (!closing || !m_rightPanel) return;
    if (m_store) m_store->showHeader(true);
    if (single && m_bundleDetails) m_bundleDetails->showHeader(true);
    const ui::Rect b = m_rightPanel->bounds();
    ui::AnimationOptions o;
    o.duration = kSlideSeconds;
    std::weak_ptr<char> alive = m_alive;
    ui::animate(
        o,
        [&] {
            closing->view().setFrame({b.width(), 0, b.width(), b.height()});
        },
        [this, alive, closing, single](bool) {
            if (alive.expired()) return;
            ui::Ref<DVExpansionStoreDetails>& slot = single ? m_singleDetails : m_bundleDetails;
            if (slot == closing) releaseDetails(slot);
            state().lastSelectedExpansion.reset();
        });
    if (single && m_bundleDetails) m_bundleDetails->enablePlayback(true);
}

// --- Help and new features -----------------------------------------------------------------------------

void DVMenuLeftViewController::helpViewShouldClose()
{
    if (delegate) delegate->menuLeftShouldClose();
}

void DVMenuLeftViewController::newFeaturesShouldClose()
{
    if (delegate) delegate->menuLeftShouldClose();
}

// --- Project browser, save and new project --------------------------------------------------------------

void DVMenuLeftViewController::projectBrowserDidOpenProject()
{
    if (needsShowExpansion_) {
        needsShowExpansion_ = false;
        return;
    }
    if (delegate) delegate->menuLeftShouldClose();
}

bool DVMenuLeftViewController::isDrumvale1InTheAppStore()
{
    return delegate && delegate->isDrumvale1InTheAppStore();
}

void DVMenuLeftViewController::projectBrowserDidChangeFolder(bool isUserFolder)
{
    state().isProjectBrowserUserFolderSelected = isUserFolder;
}

void DVMenuLeftViewController::saveProjectDidSave()
{
    if (m_hooks.refreshProjectTitle) m_hooks.refreshProjectTitle();
    if (m_projectBrowser) m_projectBrowser->openProjectWithMemberPath();
    projectBrowserDidOpenProject();
}

void DVMenuLeftViewController::saveProjectDidCancel()
{
    if (m_hooks.refreshProjectTitle) m_hooks.refreshProjectTitle();
    if (m_projectBrowser) m_projectBrowser->openProjectWithMemberPath();
    selectLastMenuItem();
}

void DVMenuLeftViewController::newProjectComplete()
{
    if (m_hooks.refreshProjectTitle) m_hooks.refreshProjectTitle();
    if (delegate) delegate->menuLeftShouldClose();
}

// --- Missing sound packs --------------------------------------------------------------------------------

void DVMenuLeftViewController::expansionsMissed(const foundation::Notification& note)
{
    // One question at a time: the project open that raised it keeps the menu until it is answered.
    if (needsShowExpansion_) return;
    mainmenu::MissingPacks packs = mainmenu::readMissingPacks(note);
    m_missingProductIDs = std::move(packs.productIDs);
    if (!packs.titles) return;
    m_missingPacksAlert = mainmenu::showMissingPacksAlert(*packs.titles, this);
    needsShowExpansion_ = true;
}

void DVMenuLeftViewController::alertViewDidOk(DVAlertView& alert)
{
    deselectExpandedMenuItemsExcept(DVMainMenuItemStore);
    m_tableView->selectRow(mainmenu::indexPathForMenuItem(DVMainMenuItemStore), true,
                           ui::ScrollPosition::None);
    state().lastSelectedExpansion.reset();
    if (alert.tag() == mainmenu::kMissingPacksAlertTag) {
        clickExpansion();
        mainmenu::requestMissingPacks(m_missingProductIDs);
    }
    mainmenu::postExpansionsListUpdated();
}

void DVMenuLeftViewController::alertViewDidCancel(DVAlertView&)
{
    if (delegate) delegate->menuLeftShouldClose();
}

// --- Export workflow ------------------------------------------------------------------------------------

ui::View* DVMenuLeftViewController::getExportWorkflowSuperView()
{
    ui::ViewController* root = m_hooks.rootController ? m_hooks.rootController() : nullptr;
    return root ? &root->view() : nullptr;
}

std::optional<ui::Rect> DVMenuLeftViewController::shareSheetRect(int item)
{
    ui::Rect r = m_tableView->rectForRow(mainmenu::indexPathForMenuItem(item));
    const ui::Rect t = m_tableView->frame();
    r.origin.x += t.x() + kShareSheetShift;
    r.origin.y += t.y();
    return r;
}

std::optional<ui::Rect> DVMenuLeftViewController::getExportWorkflowShareSheetRectAudio()
{
    return shareSheetRect(DVMainMenuItemExportAudio);
}

std::optional<ui::Rect> DVMenuLeftViewController::getExportWorkflowShareSheetRectProject()
{
    return shareSheetRect(DVMainMenuItemExportProject);
}

void DVMenuLeftViewController::exportWorkflowShowShareSheet(const ui::Ref<ui::ActivityViewController>& sheet,
                                                            const ui::Rect& fromRect)
{
    exportAudioFileShouldClose();
    ui::ViewController* root = m_hooks.rootController ? m_hooks.rootController() : nullptr;
    if (!root || !sheet) return;
    sheet->setPopoverSource(&view(), fromRect, ui::PopoverArrow::Left);
    root->present(sheet, ui::Presentation::Popover, true);
}

void DVMenuLeftViewController::exportWorkflowTransitionToSoundCloud()
{
    if (!isOnline()) {
        mainmenu::showSoundCloudOfflineAlert();
        return;
    }
    if (!m_soundCloud) m_soundCloud = ui::make<DVSoundCloudBaseViewController>();
    m_soundCloud->delegate = m_workflow.get();
    m_soundCloud->dataSource = m_workflow.get();
    if (DVDialogManager* dialogs = DVDialogManager::shared())
        dialogs->showDialogWithSlidingAnimation(m_soundCloud->viewRef(), true, true, [] {});
}

void DVMenuLeftViewController::exportWorkflowCannotConnectToSoundCloud()
{
    mainmenu::showSoundCloudOfflineAlert();
    if (!m_soundCloud) return;
    if (DVDialogManager* dialogs = DVDialogManager::shared()) dialogs->hideDialog(m_soundCloud->viewRef());
    m_soundCloud->delegate = nullptr;
    m_soundCloud.reset();
}

void DVMenuLeftViewController::exportAudioFileShouldClose()
{
    if (!m_exportAudio) return;
    if (DVDialogManager* dialogs = DVDialogManager::shared()) dialogs->hideDialog(m_exportAudio->viewRef());
    m_exportAudio.reset();
}

void DVMenuLeftViewController::exportProjectShouldClose()
{
    if (m_exportProject) {
        if (DVDialogManager* dialogs = DVDialogManager::shared())
            dialogs->hideDialog(m_exportProject->viewRef());
        m_exportProject.reset();
    }
    selectLastMenuItem();
}

void DVMenuLeftViewController::exitExportWorkflow(bool)
{
    exportAudioFileShouldClose();
    selectLastMenuItem();
    if (!m_soundCloud) return;
    if (DVDialogManager* dialogs = DVDialogManager::shared()) {
        if (m_soundCloud->view().isHidden())
            dialogs->hideDialog(m_soundCloud->viewRef());
        else
            dialogs->hideDialogWithSlidingAnimation(m_soundCloud->viewRef(), true);
    }
    m_soundCloud->delegate = nullptr;
    m_soundCloud.reset();
}
