/*
 * Runs the phone's main menu list and the pages and dialogs its rows open. A tapped row goes to
 * performAction, which locks the table and hands the matching click handler a callback that
 * unlocks it. Four of the pages come in through slideIn and leave through slideOut, while the
 * export dialogs go through the shared dialog manager. Their openers record the page in the shared
 * pages state, which closeAllSubMenus reads to pick what to close. Callbacks that can outlast the
 * menu hold a weak reference to m_alive and do nothing once it has expired.
 */
#include "iphone/Views/MenuView.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/MenuPages/DVMenuPagesState.h"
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

// With no root view the result is an empty rectangle, and the export dialogs and the SoundCloud
// screen are then given that as their frame.
ui::Rect applicationRootFrame()
{
    ui::View* root = UIApplicationDVAdditional::rootView();
    return root ? root->frame() : ui::Rect{};
}

} // namespace

void MenuView::registerLayout()
{
    // The static initialiser runs once per process, so building many menus adds the layout a
    // single time.
    static const bool registered = [] {
        ui::layouts().add<MenuView>(kLayoutName, &build, {"tableView"},
                                    [](const std::string&) -> ui::Ref<ui::ViewController> {
                                        // The factory makes a menu with no shell. That constructor
                                        // does not register anything itself, since the factory is
                                        // reached only through the registered entry.
                                        return ui::Ref<MenuView>(new MenuView(LayoutOnly{}));
                                    });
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
    // The short phone's list is taller than its screen.
    owner.m_listScrolls = ctx.profile().isShortPhone();
}

MenuView::MenuView(DVAppShell& shell) : DVMainMenuController(shell, kLayoutName, true)
{
    registerLayout();
}

MenuView::MenuView(LayoutOnly) : DVMainMenuController(LayoutOnly{}, kLayoutName, true) {}

MenuView::~MenuView()
{
    // Detaches the dialog from this menu before the menu is gone, so the dialog cannot call a
    // destroyed delegate.
    closeSaveDialog();
}

void MenuView::viewDidLoad()
{
    // A row can be chosen only while the menu is in a window; taps on a detached list are refused.
    m_list.canSelect = [this] { return view().window() != nullptr; };
    m_list.onSelect = [this](int item) { performAction(item); };
    m_list.attach(*m_tableView);
    startMenu();
    if (m_listScrolls) m_tableView->setScrollEnabled(true);
    m_tableView->reloadData();
}

// The end of the lock that performAction sets. Touches come back and the highlighted row is
// cleared without animation; with no table there is nothing to unlock.
void MenuView::unlockList()
{
    if (!m_tableView) return;
    m_tableView->setUserInteractionEnabled(true);
    if (const auto selected = m_tableView->indexPathForSelectedRow())
        m_tableView->deselectRow(*selected, false);
}

void MenuView::performAction(int item)
{
    // The lock comes before the dispatch because a handler may finish at once, as New does.
    // Locking afterwards would undo that unlock and leave the list dead.
    m_tableView->setUserInteractionEnabled(false);
    std::weak_ptr<char> alive = m_alive;
    // Each handler has to run this callback on every path, or the list stays locked. The weak
    // reference is tested before the menu is touched, since a page can finish after the menu has
    // been destroyed.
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
        // An item with no case opens nothing, so the list is unlocked at once.
        finished();
        break;
    }
}

// --- Sliding pages --------------------------------------------------------------------------------------

void MenuView::slideIn(ui::ViewController& page, bool toHostFrame, std::function<void()> finished)
{
    ui::View* host = &shell().rootView();
    const ui::Rect h = host->bounds();
    // The page's own origin is read before the next line overwrites its frame, as it is the target
    // when toHostFrame is false.
    const ui::Point origin = page.view().frame().origin;
    // The page starts just past the right edge: over a 320 by 568 host it is placed at x 320 with
    // the host's size, then animates to its target.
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

// Sends the page in the slot off to the right and empties the slot. The list is unlocked even when
// the slot is already empty, so a repeated call is harmless.
template <class P> void MenuView::slideOut(ui::Ref<P>& slot)
{
    if (m_tableView) m_tableView->setUserInteractionEnabled(true);
    if (!slot) return;
    // This local reference, copied into the completion, keeps the page alive until the animation
    // ends. The slot is emptied first, so a second close during the slide finds nothing and
    // returns.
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
    showNewProjectDialog();
    if (finished) finished();
}

void MenuView::clickLoadWithOnFinishHandler(std::function<void()> finished)
{
    slideIn(makeProjectBrowser(), false, std::move(finished));
}

void MenuView::clickSaveAsWithOnFinishHandler(std::function<void()> finished)
{
    // An earlier save dialog is closed first, so the menu holds one at a time.
    closeSaveDialog();
    m_saveDialog = makeSaveDialog();
    m_saveDialog->showWithSlidingAnimationFinishHandler(std::move(finished));
}

void MenuView::clickExportAudioWithOnFinishHandler(std::function<void()> finished)
{
    DVExportAudioViewController& dialog = makeExportAudio();
    dialog.view().setFrame(applicationRootFrame());
    if (DVDialogManager* d = dialogs())
        d->showDialogWithSlidingAnimation(dialog.viewRef(), false, false, std::move(finished));
    else if (finished)
        finished();
    // Recorded so that closeAllSubMenus knows which page to close.
    state().lastMenuState = DVMenuPageExportAudio;
}

void MenuView::clickExportProjectWithOnFinishHandler(std::function<void()> finished)
{
    DVExportToStompdeckViewController& dialog = makeExportProject();
    dialog.view().setFrame(applicationRootFrame());
    if (DVDialogManager* d = dialogs())
        d->showDialogWithSlidingAnimation(dialog.viewRef(), false, false, std::move(finished));
    else if (finished)
        finished();
    state().lastMenuState = DVMenuPageExportProject;
}

void MenuView::clickNewFeaturesWithOnFinishHandler(std::function<void()> finished)
{
    slideIn(makeNewFeatures(), true, std::move(finished));
}

void MenuView::clickHelpWithOnFinishHandler(std::function<void()> finished)
{
    slideIn(makeHelp(), true, std::move(finished));
}

void MenuView::clickAboutWithOnFinishHandler(std::function<void()> finished)
{
    DVAboutViewController& about = makeAbout();
    about.setDelegate(this);
    slideIn(about, false, std::move(finished));
}

void MenuView::clickExpansionWithOnFinishHandler(std::function<void()> finished)
{
    // When the store cannot open, the callback runs here and the store is not marked as seen.
    if (!storeCanOpen()) {
        if (finished) finished();
        return;
    }
    markStoreSeen();
    shell().loadAppStore(std::move(finished));
}

// Closes only the page recorded last; a state without a case closes nothing. The save dialog is
// not among them and has its own closeSaveDialog.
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
        shell().closeAppStore();
        break;
    case DVMenuPageAbout:
        aboutViewShouldClose();
        break;
    }
}

void MenuView::closeSaveDialog()
{
    if (!m_saveDialog) return;
    // The delegate is cleared before closing, so close cannot call back into the menu.
    m_saveDialog->setDelegate(nullptr);
    m_saveDialog->close();
    m_saveDialog.reset();
}

// --- Delegates ------------------------------------------------------------------------------------------

void MenuView::newProjectComplete()
{
    if (delegate) delegate->menuViewShouldClose();
}

void MenuView::newProjectCancel()
{
    m_tableView->setUserInteractionEnabled(true);
}

void MenuView::saveProjectDidSave()
{
    if (delegate) delegate->menuViewShouldClose();
}

void MenuView::projectBrowserDidOpenProject()
{
    // While the missing-pack question is pending the flag stops this close, which keeps the
    // browser and the menu in place.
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

void MenuView::newFeaturesShouldClose()
{
    // The details close before slideOut, which empties the slot and would leave no page to ask.
    if (m_newFeatures) m_newFeatures->closeDetails(false);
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
    if (m_missingPacksAlertShown || !askAboutMissingPacks(note)) return;
    m_missingPacksAlertShown = true;
    isLoadingProjectErrorOccurs_ = true;
}

void MenuView::alertViewDidOk(DVAlertView& alert)
{
    m_missingPacksAlertShown = false;
    // The browser is removed at once, without the slide, before the download is started.
    if (m_projectBrowser) {
        m_projectBrowser->setDelegate(nullptr);
        m_projectBrowser->view().removeFromSuperview();
        m_projectBrowser.reset();
    }
    downloadMissingPacks(alert);
}

void MenuView::alertViewDidCancel(DVAlertView&)
{
    m_missingPacksAlertShown = false;
    // The flag must drop before the next call, which returns early while it is set. Cancelling
    // thus carries on as an opened project does: the browser goes and the menu closes.
    isLoadingProjectErrorOccurs_ = false;
    projectBrowserDidOpenProject();
}

// --- Export workflow ------------------------------------------------------------------------------------

void MenuView::exportWorkflowShowShareSheet(const ui::Ref<ui::ActivityViewController>& sheet, const ui::Rect&)
{
    if (sheet) shell().rootController().present(sheet, ui::Presentation::OverFullScreen, true);
}

void MenuView::presentSoundCloud(DVSoundCloudBaseViewController& screen)
{
    screen.view().setFrame(applicationRootFrame());
    if (DVDialogManager* d = dialogs())
        d->showDialogWithSlidingAnimation(screen.viewRef(), true, false, [] {});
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
    // The dialog is released even when there is no manager to hide it.
    releaseExportAudio();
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
        // The export dialog slides away only when no SoundCloud screen is up; otherwise it is
        // hidden without animation. The test comes before closeSoundCloud, while m_soundCloud
        // still tells whether that screen was showing.
        hideExportAudio(m_soundCloud == nullptr);
        closeAllSubMenus();
    }
    closeSoundCloud(true);
    if (!cancelled) closeMenuLater();
}

void MenuView::closeMenuLater()
{
    // The workflow that called is the menu's own: the menu goes only once that call has returned.
    std::weak_ptr<char> alive = m_alive;
    foundation::RunLoop::main().post([this, alive] {
        // The delegate is read when the posted task runs, so one cleared in the meantime is not
        // called.
        if (!alive.expired() && delegate) delegate->menuViewShouldClose();
    });
}

void MenuView::exitAudioClipboardWorkflow()
{
    hideExportAudio(false);
    // Cuts the workflow's link to the menu before the pages close, so it sends no further calls
    // here.
    if (m_workflow) m_workflow->delegate = nullptr;
    closeAllSubMenus();
    closeMenuLater();
}
