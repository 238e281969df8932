/*
 * Runs the tablet's main menu: a list of rows on the left whose choices either open a dialog or
 * put a page into m_rightPanel. A tap goes through m_list to performAction, which adjusts the row
 * selection and calls the matching click method; dialogs and pages report back through the
 * ShouldClose, DidSave, DidCancel and similar callbacks. The last menu item and last chosen
 * expansion live in the shared DVMenuPagesState, which lets the menu reopen where it was. The
 * store keeps at most one bundle and one single details view, and needsShowExpansion_ holds the
 * menu open while a missing-packs question is pending.
 */
#include "ipad/Screens/DVMenuLeftViewController.h"

#include "Common/Additional/UILabel+DVAdditional.h"
#include "Common/Core/Dispatcher/DVAppShell.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/MenuPages/DVMenuPagesState.h"
#include "platform/ui/Animation.h"

#include <algorithm>

namespace {

const ui::Color kListColor = ui::Color::from255(20, 21, 24);
constexpr double kTitleHeight = 64;
// The rows keep clear of both edges, so the badges at their corners show whole.
constexpr double kTableInset = 12;

// The state is held outside this controller, so what it remembers is still there when the menu is
// built again.
DVMenuPagesState& state()
{
    return DVMenuPagesState::shared();
}

} // namespace

void DVMenuLeftViewController::registerLayout()
{
    // Adds the layout once per process; the outlet names must match those build() hands to
    // ctx.outlet.
    static const bool registered = [] {
        ui::layouts().add<DVMenuLeftViewController>(kLayoutName, &build, {"tableView", "titleLabel"},
                                                    [](const std::string&) -> ui::Ref<ui::ViewController> {
                                                        return ui::Ref<DVMenuLeftViewController>(
                                                            new DVMenuLeftViewController(LayoutOnly{}));
                                                    });
        return true;
    }();
    (void)registered;
}

void DVMenuLeftViewController::build(ui::LayoutContext& ctx, DVMenuLeftViewController& owner)
{
    ui::View& root = ctx.root();
    const double h = ctx.profile().screen.height;
    // A screen narrower than kWidth limits the column, and the title and table widths follow from
    // w.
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
    // The table takes what is left below the title: on a screen 768 high it starts at 64 and is
    // 704 high, and it is 24 narrower than the column.
    auto& table = ctx.outlet(
        "tableView", owner.m_tableView,
        ui::make<ui::TableView>(ui::Rect{kTableInset, kTitleHeight, w - 2 * kTableInset, h - kTitleHeight},
                                ui::TableStyle::Grouped));
    table.setAutoresizingMask(ui::kFlexibleHeight);
    table.setBackgroundColor(ui::Color::clear());
    table.separatorColor = std::nullopt;
    root.addSubview(owner.m_tableView);
}

// The right panel is borrowed and must outlive this controller. It may be null, in which case
// pages and details are not placed.
DVMenuLeftViewController::DVMenuLeftViewController(DVAppShell& shell, ui::View* rightPanel)
    : DVMainMenuController(shell, kLayoutName, false), m_rightPanel(rightPanel)
{
    registerLayout();
}

DVMenuLeftViewController::DVMenuLeftViewController(LayoutOnly)
    : DVMainMenuController(LayoutOnly{}, kLayoutName, false), m_rightPanel(nullptr)
{}

DVMenuLeftViewController::~DVMenuLeftViewController()
{
    // The store and the details point back at this object as their delegate, and a details view
    // can outlive it, for instance held by a running slide animation. Clearing the pointers keeps
    // them from calling a destroyed menu.
    if (m_store) m_store->setDelegate(nullptr);
    for (const auto& d : {m_singleDetails, m_bundleDetails})
        if (d) d->setDelegate(nullptr);
}

void DVMenuLeftViewController::viewDidLoad()
{
    UILabelDVAdditional::setTextWithKern(*m_titleLabel, m_titleLabel->text(), kTitleKern);
    // Taps act only while the root shows the menu, not while it slides away.
    m_list.canSelect = [this] { return shell().currentScreen() == DVScreenMenu; };
    // Both callbacks are set before the list is attached to the table, so no tap can find them
    // missing.
    m_list.onSelect = [this](int item) { performAction(item); };
    m_list.attach(*m_tableView);
    m_tableView->reloadData();
    // Calls performAction directly and not through onSelect, so the canSelect test cannot stop the
    // last page from opening while the menu screen is still on its way in.
    openLastMenuView();
    startMenu();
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
    // The dialog rows do not keep a selection: the row just tapped is in this list too, so
    // choosing Save clears Save's own highlight and leaves the page rows alone.
    for (int item :
         {DVMainMenuItemNew, DVMainMenuItemSave, DVMainMenuItemExportProject, DVMainMenuItemExportAudio})
        m_tableView->deselectRow(mainmenu::indexPathForMenuItem(item), true);
}

void DVMenuLeftViewController::deselectExpandedMenuItemsExcept(int except)
{
    // Touch is first given back to each visible cell and then taken from the row of the open page,
    // so tapping that row again cannot rebuild its page. The row itself is not selected here; the
    // caller sees to that.
    for (ui::TableViewCell* cell : m_tableView->visibleCells()) cell->setUserInteractionEnabled(true);
    for (int item : {DVMainMenuItemOpen, DVMainMenuItemFeatures, DVMainMenuItemHelp, DVMainMenuItemAbout,
                     DVMainMenuItemStore, DVMainMenuItemExportAudio})
        if (item != except) m_tableView->deselectRow(mainmenu::indexPathForMenuItem(item), true);
    // The cell pointer can be null, and then there is nothing to switch off.
    if (ui::TableViewCell* cell = m_tableView->cellForRow(mainmenu::indexPathForMenuItem(except)))
        cell->setUserInteractionEnabled(false);
}

void DVMenuLeftViewController::performAction(int item)
{
    // Comes before the switch, so an open pack's details are told about leaving whichever item was
    // chosen, a dialog included.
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
        // No deselecting here, unlike the other pages: the store may refuse to open, and
        // clickExpansion then has to restore the old selection.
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
    // The page is laid over whatever the panel already holds. Earlier pages of another kind are
    // not taken out here, so the newest one covers them.
    if (!m_rightPanel) return;
    const ui::Rect b = m_rightPanel->bounds();
    page.view().setFrame({0, 0, b.width(), b.height()});
    page.view().setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    m_rightPanel->addSubview(page.viewRef());
}

void DVMenuLeftViewController::removePage(ui::Ref<ui::ViewController> page)
{
    // The isViewLoaded test avoids asking a page for its view just to remove it. The page is
    // passed by value, which keeps it alive during the call even if the member is replaced.
    if (page && page->isViewLoaded()) page->view().removeFromSuperview();
}

void DVMenuLeftViewController::clickNewProject()
{
    showNewProjectDialog();
}

void DVMenuLeftViewController::clickLoadProject()
{
    // Removal comes first: done after addPage it could take out the view just added, should the
    // member by then refer to the same page. The other page methods follow the same order.
    removePage(m_projectBrowser);
    addPage(makeProjectBrowser());
}

void DVMenuLeftViewController::clickSaveProject()
{
    makeSaveDialog()->show();
}

void DVMenuLeftViewController::clickExportAudio()
{
    DVExportAudioViewController& dialog = makeExportAudio();
    // Without a dialog manager the dialog is made but not shown; exportAudioFileShouldClose
    // releases it either way.
    if (DVDialogManager* dialogs = DVDialogManager::shared()) dialogs->showDialog(dialog.viewRef());
}

void DVMenuLeftViewController::clickExportProject()
{
    DVExportToStompdeckViewController& dialog = makeExportProject();
    if (DVDialogManager* dialogs = DVDialogManager::shared()) dialogs->showDialog(dialog.viewRef());
}

void DVMenuLeftViewController::clickNewFeatures()
{
    removePage(m_newFeatures);
    addPage(makeNewFeatures());
}

void DVMenuLeftViewController::clickHelp()
{
    removePage(m_help);
    addPage(makeHelp());
}

void DVMenuLeftViewController::clickAbout()
{
    removePage(m_about);
    addPage(makeAbout());
}

void DVMenuLeftViewController::clickExpansion()
{
    const ui::IndexPath storeRow = mainmenu::indexPathForMenuItem(DVMainMenuItemStore);
    if (!storeCanOpen()) {
        // The tap moved the selection to the store row; the page shown stays the last one, and so does
        // its row's selection.
        m_tableView->deselectRow(storeRow, true);
        selectLastMenuItem();
        return;
    }
    deselectExpandedMenuItemsExcept(DVMainMenuItemStore);
    m_tableView->selectRow(storeRow, false, ui::ScrollPosition::None);
    deselectExpandedMenuItemsExcept(DVMainMenuItemStore);
    // The list has to be in the panel before the details, which are laid on top of it and hide its
    // header.
    showExpansionsList();
    // The shared pointer is copied because didSelectExpansionItem assigns to the same state field
    // while it still uses its reference argument.
    if (const DVExpansionStoreItemPtr last = state().lastSelectedExpansion)
        didSelectExpansionItem(last, false);
    markStoreSeen();
}

// --- Store ----------------------------------------------------------------------------------------------

void DVMenuLeftViewController::showExpansionsList()
{
    // Taking the view out and adding it again brings the store above pages opened since. The
    // controller itself is created once and reused.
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
    // There is one slot for a bundle and one for a single pack, so a pack can open over its bundle
    // but not over another pack. A slot stays taken until the closing slide has ended, so a quick
    // second tap is ignored.
    if ((bundle && m_bundleDetails) || (!bundle && m_singleDetails)) return;
    state().lastSelectedExpansion = item;
    auto details = DVExpansionStoreDetails::create();
    details->setExpansionStoreItem(item);
    details->setDelegate(this);
    m_rightPanel->addSubview(details->viewRef());
    if (m_store) m_store->hideHeader(animated);
    // The new view is not in its slot yet, so this is true just when a single pack is opening over
    // a bundle.
    if (m_bundleDetails && !m_singleDetails) m_bundleDetails->hideHeader(animated);
    const ui::Rect b = m_rightPanel->bounds();
    const ui::Rect in{0, 0, b.width(), b.height()};
    if (animated) {
        // Starts one panel width to the right: in a panel 600 wide x runs from 600 to 0.
        details->view().setFrame({b.width(), 0, b.width(), b.height()});
        ui::AnimationOptions o;
        o.duration = kSlideSeconds;
        ui::animate(o, [&] { details->view().setFrame(in); });
    } else {
        details->view().setFrame(in);
    }
    (bundle ? m_bundleDetails : m_singleDetails) = details;
    // Only the view in front may play: opening a pack silences its bundle, and closing the pack
    // enables the bundle again.
    details->enablePlayback(true);
    if (DVExpansionStoreDetails* other = bundle ? m_singleDetails.get() : m_bundleDetails.get())
        other->enablePlayback(false);
}

void DVMenuLeftViewController::releaseDetails(ui::Ref<DVExpansionStoreDetails>& slot)
{
    if (!slot) return;
    // The delegate is cleared first, so the view cannot call back into the menu while it is being
    // removed. The slot is a reference, so the reset empties the member itself.
    slot->setDelegate(nullptr);
    slot->view().removeFromSuperview();
    slot.reset();
}

void DVMenuLeftViewController::expansionStoreDetailsShouldClose()
{
    // A single pack lies over a bundle and so closes first; with both open, a first close removes
    // the pack and a later one the bundle.
    const bool single = m_singleDetails != nullptr;
    ui::Ref<DVExpansionStoreDetails> closing = single ? m_singleDetails : m_bundleDetails;
    if (!closing || !m_rightPanel) return;
    if (m_store) m_store->showHeader(true);
    if (single && m_bundleDetails) m_bundleDetails->showHeader(true);
    const ui::Rect b = m_rightPanel->bounds();
    ui::AnimationOptions o;
    o.duration = kSlideSeconds;
    // The completion holds a raw this and can run after the menu is destroyed. m_alive goes with
    // the menu, so an expired pointer tells it to touch nothing.
    std::weak_ptr<char> alive = m_alive;
    ui::animate(
        o,
        [&] {
            closing->view().setFrame({b.width(), 0, b.width(), b.height()});
        },
        [this, alive, closing, single](bool) {
            if (alive.expired()) return;
            ui::Ref<DVExpansionStoreDetails>& slot = single ? m_singleDetails : m_bundleDetails;
            // The slot may have been emptied or refilled during the slide, and is released only if
            // it still holds the view that was closing.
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
    // A project with missing packs sets the flag in expansionsMissed, which has to happen before
    // this call. The flag is used up here and the menu stays open; the answer to the question then
    // leads to the download or closes the menu.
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

void DVMenuLeftViewController::saveProjectDidSave()
{
    shell().refreshProjectTitle();
    // A project browser that exists is told to go on with the path it holds, and the save then
    // ends as an opened project does, which normally closes the menu.
    if (m_projectBrowser) m_projectBrowser->openProjectWithMemberPath();
    projectBrowserDidOpenProject();
}

void DVMenuLeftViewController::saveProjectDidCancel()
{
    shell().refreshProjectTitle();
    if (m_projectBrowser) m_projectBrowser->openProjectWithMemberPath();
    // After a cancel the menu stays, so the highlight returns to the row of the page still shown.
    selectLastMenuItem();
}

void DVMenuLeftViewController::newProjectComplete()
{
    shell().refreshProjectTitle();
    if (delegate) delegate->menuLeftShouldClose();
}

// --- Missing sound packs --------------------------------------------------------------------------------

void DVMenuLeftViewController::expansionsMissed(const foundation::Notification& note)
{
    // One question at a time: the project open that raised it keeps the menu until it is answered.
    if (needsShowExpansion_) return;
    // The flag is set only if a question was really put; otherwise the menu would stay open with
    // nothing to answer.
    if (askAboutMissingPacks(note)) needsShowExpansion_ = true;
}

void DVMenuLeftViewController::alertViewDidOk(DVAlertView& alert)
{
    deselectExpandedMenuItemsExcept(DVMainMenuItemStore);
    m_tableView->selectRow(mainmenu::indexPathForMenuItem(DVMainMenuItemStore), true,
                           ui::ScrollPosition::None);
    // Forgetting the last item keeps clickExpansion from reopening the details of an earlier,
    // unrelated pack.
    state().lastSelectedExpansion.reset();
    downloadMissingPacks(alert);
}

void DVMenuLeftViewController::alertViewDidCancel(DVAlertView&)
{
    // Does the closing that projectBrowserDidOpenProject held back while the question was open.
    if (delegate) delegate->menuLeftShouldClose();
}

// --- Export workflow ------------------------------------------------------------------------------------

std::optional<ui::Rect> DVMenuLeftViewController::shareSheetRect(int item)
{
    // The row's rectangle is relative to the table, so the table's origin is added to get this
    // view's coordinates, which the popover expects. With the table at 12, 64 a row at 0, 100
    // becomes 12 + kShareSheetShift, 164.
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
    // The export dialog is closed before the null test, so it goes away even when there is no
    // sheet to present.
    exportAudioFileShouldClose();
    if (!sheet) return;
    sheet->setPopoverSource(&view(), fromRect, ui::PopoverArrow::Left);
    shell().rootController().present(sheet, ui::Presentation::Popover, true);
}

void DVMenuLeftViewController::presentSoundCloud(DVSoundCloudBaseViewController& screen)
{
    if (DVDialogManager* dialogs = DVDialogManager::shared())
        dialogs->showDialogWithSlidingAnimation(screen.viewRef(), true, true, [] {});
}

void DVMenuLeftViewController::exportAudioFileShouldClose()
{
    // Several paths end here, the share sheet and the workflow's exit among them, so a repeated
    // call must do nothing. The dialog is hidden before the release because hiding needs its view.
    if (!m_exportAudio) return;
    if (DVDialogManager* dialogs = DVDialogManager::shared()) dialogs->hideDialog(m_exportAudio->viewRef());
    releaseExportAudio();
}

void DVMenuLeftViewController::exportProjectShouldClose()
{
    if (m_exportProject) {
        if (DVDialogManager* dialogs = DVDialogManager::shared())
            dialogs->hideDialog(m_exportProject->viewRef());
        m_exportProject.reset();
    }
    // Outside the test, so the selection returns to the last page even if no export dialog was
    // left to close.
    selectLastMenuItem();
}

void DVMenuLeftViewController::exitExportWorkflow(bool)
{
    // The argument is ignored: the dialog is closed and the selection restored whatever the
    // result.
    exportAudioFileShouldClose();
    selectLastMenuItem();
    // A hidden screen has nothing to slide.
    if (m_soundCloud) closeSoundCloud(!m_soundCloud->view().isHidden());
}
