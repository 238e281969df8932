/*
 * Shows the factory or the user projects in a table and opens, renames or deletes the chosen one.
 * Opening runs in stages: the tapped path is kept in m_pathForOpen, a question about unsaved work
 * may come first, openProject() locks the UI and stops the voices, the polled runLoop() waits for
 * silence, and the load and its finish follow on the main run loop. The table callbacks read
 * m_projectsArray and m_isUserFolder together, so both must change before a reload. Timers, posts
 * and observers hold m_alive weakly to notice that the controller has gone.
 */
#include "Common/Views/Projects/DVProjectBrowserViewController.h"
#include "Common/Views/Dialogs/DVDialogSheet.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/ViewAttributes+DVAdditional.h"
#include "Common/AudioEngine/ChannelClasses/ProjectInfo.h"
#include "Common/AudioEngine/Session/SessionMgr.h"
#include "Common/Core/Dispatcher/DVDispatcher.h"
#include "Common/ProjectIO/FileRW/DocumentPaths.h"
#include "Common/ProjectIO/Operations/ImportProject.h"
#include "Common/ProjectIO/Operations/ProjectIO.h"
#include "Common/Services/FeatureDiscovery/DVFeatureManager.h"
#include "Common/Views/Controls/Cells/DVDrumvale1Cell.h"
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"
#include "Common/Views/Controls/Cells/DVTableViewHeader.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Projects/DVProjectTexts.h"
#include "Common/Views/Projects/DVSaveProjectDialog.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Image.h"

#include <future>

DVProjectBrowserViewController::DVProjectBrowserViewController(DVAppShell& shell)
    : ui::ViewController(kLayoutName), m_shell(&shell)
{
    registerLayout();
}

// The registry's factory has no shell to hand over, so a controller made this way leaves m_shell
// at its default.
DVProjectBrowserViewController::DVProjectBrowserViewController(LayoutOnly) : ui::ViewController(kLayoutName)
{}

DVProjectBrowserViewController::~DVProjectBrowserViewController()
{
    *m_alive = false;
    for (foundation::ObserverToken token : m_observers)
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
    stopPolling();
    // An open question loses its delegate here as well, so a late answer cannot reach a destroyed
    // browser.
    releaseUnsavedWorkView();
    // The table is reference-counted and may outlive the controller, so its plain pointers back to
    // it are cleared.
    if (m_tableView) {
        m_tableView->dataSource = nullptr;
        m_tableView->setDelegate(nullptr);
    }
}

void DVProjectBrowserViewController::registerLayout()
{
    // A function-local static runs its initialiser once, so creating further browsers does not add
    // the layout again.
    static const bool registered = [] {
        ui::layouts().add<DVProjectBrowserViewController>(
            kLayoutName, &DVProjectBrowserViewController::build,
            {"tableView", "userButton", "factoryButton", "editButton", "backButton"},
            [](const std::string&) -> ui::Ref<ui::ViewController> {
                return ui::Ref<DVProjectBrowserViewController>(
                    new DVProjectBrowserViewController(LayoutOnly{}));
            });
        return true;
    }();
    (void)registered;
}

void DVProjectBrowserViewController::build(ui::LayoutContext& ctx, DVProjectBrowserViewController& owner)
{
    const Metrics m = ui::variantMetrics<Metrics>(
        ctx.profile(),
        {{"", kPadMetrics}, {"5", kPhoneMetrics}, {"6", kPhoneMetrics}, {"6Plus", kPhoneMetrics}});
    // The list fills the screen on every device.
    const DVDialogSheet sheet = DVDialogSheet::frame(ctx.profile(), DVDialogSheet::kFillsScreen);
    // These values are kept because viewDidLoad() and the table callbacks run later, without the
    // layout context and its profile.
    owner.m_isPhone = !ctx.profile().isPad();
    owner.m_rowHighlightColour = UIColorDVAdditional::cellProjectBrowserHighlighted(ctx.profile());
    owner.m_headerMetrics = DVTableViewHeader::metrics(ctx.profile());
    const ui::Size size = sheet.size;
    const ui::Ref<ui::View>& root = sheet.root;

    auto titled = [](ui::Button& button, const char* title) {
        button.setTitle(title, ui::kStateNormal);
        button.setTitleFont(ui::Font::named("HelveticaNeue", 15));
        button.setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
        button.setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
        button.setTitleColor(ui::Color::white(), ui::kStateSelected);
        button.accessibilityLabel = title;
    };
    auto& back = ctx.outlet("backButton", owner.m_backButton,
                            ui::make<ui::Button>(ui::Rect(0, 0, m.cornerButtonWidth, m.barHeight)));
    titled(back, "Back");
    back.setAutoresizingMask(ui::kFlexibleRightMargin);
    // The two side buttons meet at the centre of the bar. With a width of 1024 and buttons 150
    // wide, Factory starts at (1024 - 300) / 2 = 362 and User at 512.
    const double sidesX = (size.width - 2 * m.sideButtonWidth) / 2;
    auto& factory = ctx.outlet("factoryButton", owner.m_factoryButton,
                               ui::make<ui::Button>(ui::Rect(sidesX, 0, m.sideButtonWidth, m.barHeight)));
    titled(factory, "Factory");
    auto& user = ctx.outlet(
        "userButton", owner.m_userButton,
        ui::make<ui::Button>(ui::Rect(sidesX + m.sideButtonWidth, 0, m.sideButtonWidth, m.barHeight)));
    titled(user, "User");
    for (ui::Button* side : {&factory, &user})
        side->setAutoresizingMask(ui::kFlexibleLeftMargin | ui::kFlexibleRightMargin);
    auto& edit = ctx.outlet("editButton", owner.m_editButton,
                            ui::make<ui::Button>(ui::Rect(size.width - m.cornerButtonWidth, 0,
                                                          m.cornerButtonWidth, m.barHeight)));
    edit.accessibilityLabel = "Edit";
    edit.setAutoresizingMask(ui::kFlexibleLeftMargin);
    auto& table =
        ctx.outlet("tableView", owner.m_tableView,
                   ui::make<ui::TableView>(ui::Rect(0, m.barHeight, size.width, size.height - m.barHeight)));
    table.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    table.setBackgroundColor(UIColorDVAdditional::greyBackgroundColor());
    table.dataSource = &owner;
    table.setDelegate(&owner);

    back.addTarget(ui::action(&owner, &DVProjectBrowserViewController::clickBack), ui::kTouchUpInside);
    factory.addTarget(ui::action(&owner, &DVProjectBrowserViewController::clickFactory), ui::kTouchUpInside);
    user.addTarget(ui::action(&owner, &DVProjectBrowserViewController::clickUser), ui::kTouchUpInside);
    edit.addTarget(ui::action(&owner, &DVProjectBrowserViewController::clickEdit), ui::kTouchUpInside);
    root->addSubview(owner.m_tableView);
    root->addSubview(owner.m_backButton);
    root->addSubview(owner.m_factoryButton);
    root->addSubview(owner.m_userButton);
    root->addSubview(owner.m_editButton);
    owner.setView(root);
}

void DVProjectBrowserViewController::viewDidLoad()
{
    // The cell kinds are registered before refresh() below, because the reload can ask for the
    // migration cell by its identifier.
    ui::TableView& table = *m_tableView;
    table.registerCell(DVPlainCheckedCell::kIdentifier,
                       [](const std::string& id) { return ui::make<DVPlainCheckedCell>(id); });
    table.registerCell(kDrumvale1CellIdentifier,
                       [](const std::string& id) { return ui::make<DVDrumvale1Cell>(id); });
    m_loadPending = false;
    m_shouldStartSequencerAfterLoading = false;

    m_currentProjectPath = ProjectInfo::get().getProjectPath();
    // The browser starts on the side that holds the current project. An empty path or an unsaved
    // project says nothing about a side, so m_isUserFolder then keeps its earlier value.
    if (!m_currentProjectPath.empty() && !ProjectParser::isUnsavedProject(m_currentProjectPath))
        m_isUserFolder = ProjectParser::isUserProject(m_currentProjectPath);
    refresh();

    using namespace UIButtonDVAdditional;
    if (m_isPhone) {
        setResizeableImagesForAllStates(*m_factoryButton, "ProjectBrowserFactoryFG",
                                        "ProjectBrowserFactoryBG");
        setResizeableImagesForAllStates(*m_userButton, "ProjectBrowserUserFG", "ProjectBrowserUserBG");
        // The phone's sides are told by their pictures alone.
        m_factoryButton->setTitle("", ui::kStateNormal);
        m_userButton->setTitle("", ui::kStateNormal);
    } else {
        // Selected and highlighted together form a state of their own. Setting the picture for it
        // too keeps the selected side looking pressed while it is touched again.
        m_factoryButton->setBackgroundImage(ui::Image::named("ProjectBrowserFactoryDown"),
                                            ui::kStateHighlighted | ui::kStateSelected);
        m_factoryButton->setBackgroundImage(ui::Image::named("ProjectBrowserFactoryDown"),
                                            ui::kStateSelected);
        m_userButton->setBackgroundImage(ui::Image::named("ProjectBrowserUserDown"),
                                         ui::kStateHighlighted | ui::kStateSelected);
        m_userButton->setBackgroundImage(ui::Image::named("ProjectBrowserUserDown"), ui::kStateSelected);
    }
    setEditImages(false);

    // The handlers capture a weak pointer so that they do not keep the flag alive themselves; once
    // the controller's own reference has gone, lock() yields null and they do nothing.
    std::weak_ptr<bool> alive = m_alive;
    auto& center = foundation::NotificationCenter::defaultCenter();
    // An import, a save and a finished migration can each change which projects exist or which one
    // is current, so all three lead to the same refresh.
    for (const std::string& name : {std::string(ImportProject::kImportProjectDidFinish),
                                    std::string(DVSaveProjectDialog::kSaveProjectDidFinishNotification),
                                    std::string(kDrumvale1MigrationFinished)})
        m_observers.push_back(center.addObserver(
            name,
            [this, alive](const foundation::Notification&) {
                if (alive.lock()) refreshProjectsList();
            },
            this));
}

void DVProjectBrowserViewController::viewWillAppear(bool)
{
    m_backEnabled = true;
    m_isVisible = true;
    startPolling();
}

void DVProjectBrowserViewController::viewWillDisappear(bool)
{
    // The delegate learns the chosen side once, as the browser leaves, and not at each switch
    // between the sides.
    if (m_delegate) m_delegate->projectBrowserDidChangeFolder(m_isUserFolder);
    m_isVisible = false;
    // A chosen project still loads after the browser has gone.
    if (!m_loadPending) stopPolling();
}

void DVProjectBrowserViewController::startPolling()
{
    // Both viewWillAppear() and openProject() call this, so a running timer is kept. Scheduling a
    // second one would overwrite the first one's id, and stopPolling() could no longer end it.
    if (m_timer != foundation::kInvalidTimerId) return;
    std::weak_ptr<bool> alive = m_alive;
    m_timer = foundation::RunLoop::main().scheduleTimer(kPollInterval, true, [this, alive] {
        if (alive.lock()) runLoop();
    });
}

void DVProjectBrowserViewController::stopPolling()
{
    if (m_timer == foundation::kInvalidTimerId) return;
    foundation::RunLoop::main().invalidateTimer(m_timer);
    // Resetting the id lets startPolling() schedule again and makes a repeated stop harmless.
    m_timer = foundation::kInvalidTimerId;
}

// ---- Lists and buttons

void DVProjectBrowserViewController::refresh()
{
    // The data is loaded first because the buttons, the table and the scroll position are all
    // worked out from m_projectsArray.
    if (m_isUserFolder)
        m_projectsArray.loadUserData();
    else
        m_projectsArray.loadFactoryData();
    updateButtons();
    m_tableView->reloadData();
    scrollToCurrent();
    m_tableView->setTableFooterView(showDrumvale1Cell() ? ui::make<ui::View>() : nullptr);
}

void DVProjectBrowserViewController::refreshProjectsList()
{
    // Can be called from any thread. On the main thread the refresh runs at once; elsewhere it is
    // posted and the caller blocks until it has run, so the list is up to date on return. A thread
    // calling this must not be one the main thread is waiting for, or neither would go on.
    std::weak_ptr<bool> alive = m_alive;
    auto run = [this, alive] {
        if (!alive.lock()) return;
        m_currentProjectPath = ProjectInfo::get().getProjectPath();
        refresh();
    };
    // Posting and then waiting would block the main thread on work that only it can run, so it
    // takes this direct path.
    if (foundation::isMainThread()) {
        run();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // The promise is fulfilled even when run() returns early because the controller has gone;
    // otherwise the waiting thread would never wake.
    foundation::RunLoop::main().post([run, done] {
        run();
        done->set_value();
    });
    finished.wait();
}

void DVProjectBrowserViewController::scrollToCurrent()
{
    // The current project may belong to the other side or be unsaved; with no path for it the
    // table stays where it is.
    if (auto path = m_projectsArray.pathForCurrentProject())
        m_tableView->scrollToRow(*path, ui::ScrollPosition::Middle, false);
}

void DVProjectBrowserViewController::updateButtons()
{
    // While the migration row is shown, only the projects of section 0 decide whether there is
    // something to edit; otherwise a project in any section is enough. The factory side never
    // offers Edit.
    const bool hasProjects =
        showDrumvale1Cell() ? m_projectsArray.rowsInSection(0) > 0 : m_projectsArray.rowsInAnySection();
    m_editButton->setHidden(!(m_isUserFolder && hasProjects));
    m_userButton->setSelected(m_isUserFolder);
    m_factoryButton->setSelected(!m_isUserFolder);
}

void DVProjectBrowserViewController::setEditImages(bool editing)
{
    ui::Button& edit = *m_editButton;
    const char* normal = editing ? (m_isPhone ? "ProjectBrowserCancelButton" : "ProjectBrowserCancel.png")
                                 : (m_isPhone ? "ProjectBrowserEditButton" : "ProjectBrowserEdit");
    const char* touched =
        editing ? (m_isPhone ? "ProjectBrowserCancelButtonTouch~iphone" : "ProjectBrowserCancelDown.png")
                : (m_isPhone ? "ProjectBrowserEditButtonTouch" : "ProjectBrowserEditDown");
    edit.setImage(ui::Image::named(normal), ui::kStateNormal);
    edit.setImage(ui::Image::named(touched), ui::kStateHighlighted);
    // Leaving edit mode also ends a swipe, so that didEndEditingRow() does not act on a stale flag
    // later.
    if (!editing) m_isDeleteWithSwipe = false;
}

void DVProjectBrowserViewController::clickUser()
{
    if (m_isUserFolder) return;
    m_projectsArray.loadUserData();
    m_isUserFolder = true;
    m_tableView->reloadData();
    scrollToCurrent();
    updateButtons();
    if (showDrumvale1Cell() && !m_tableView->tableFooterView())
        m_tableView->setTableFooterView(ui::make<ui::View>());
}

void DVProjectBrowserViewController::clickFactory()
{
    if (!m_isUserFolder) return;
    // Edit mode has to end while m_isUserFolder is still true, because clickEdit() ignores calls
    // on the factory side. After the switch the factory rows would be left in edit mode.
    if (m_tableView->isEditing()) clickEdit();
    m_projectsArray.loadFactoryData();
    m_isUserFolder = false;
    m_tableView->reloadData();
    scrollToCurrent();
    updateButtons();
    m_tableView->setTableFooterView(nullptr);
}

void DVProjectBrowserViewController::clickEdit()
{
    if (!m_isUserFolder) return;
    const bool editing = !m_tableView->isEditing();
    m_tableView->setEditing(editing, true);
    setEditImages(editing);
}

void DVProjectBrowserViewController::clickBack()
{
    // On phones openProject() clears this flag, so Back does nothing from the start of an open
    // until its finish sets it again.
    if (!m_backEnabled) return;
    if (m_delegate) m_delegate->projectBrowserShouldClose();
}

bool DVProjectBrowserViewController::showDrumvale1Cell()
{
    if (!m_isUserFolder) return false;
    // The order of the tests matters: when this one holds, the row depends only on whether user
    // data has been migrated, and the delegate is not asked. In the second case the delegate
    // decides, and without a delegate there is no row.
    if (UIApplicationDVAdditional::isDrumvaleMigrateInstalled()) return !ProjectIO::hasMigratedUserData();
    if (UIApplicationDVAdditional::isDrumvale122Installed())
        return m_delegate != nullptr && m_delegate->isDrumvale1InTheAppStore();
    return false;
}

// ---- The table

bool DVProjectBrowserViewController::isMigrationSection(int section)
{
    // The project sections come first and the migration row follows them. With two project
    // sections, 0 and 1 hold projects and section 2 is the migration row, which has no entry in
    // m_projectsArray.
    return section >= static_cast<int>(m_projectsArray.sectionsCount());
}

int DVProjectBrowserViewController::numberOfSections(ui::TableView&)
{
    const int sections = static_cast<int>(m_projectsArray.sectionsCount());
    return m_isUserFolder && showDrumvale1Cell() ? std::max(sections, 1) + 1 : sections;
}

int DVProjectBrowserViewController::numberOfRows(ui::TableView&, int section)
{
    return isMigrationSection(section)
               ? 1
               : static_cast<int>(m_projectsArray.rowsInSection(std::size_t(section)));
}

std::string DVProjectBrowserViewController::headerTitle(int section)
{
    if (m_isUserFolder) {
        // A single user section without the migration row needs no further distinction. With one
        // project section plus the migration row, section 0 takes the second library's title and
        // section 1, the migration row, the first library's.
        if (m_projectsArray.sectionsCount() == 1 && !showDrumvale1Cell()) return kUserLibraryTitle;
        return section == 0 ? kUserLibrary2Title : kUserLibrary1Title;
    }
    if (section == 0) return kFactoryLibrary2Title;
    if (section == 1) return kFactoryLibrary1Title;
    // Factory sections from index 2 on take their names from the project list.
    return m_projectsArray.sectionNameForSection(std::size_t(section));
}

std::optional<double> DVProjectBrowserViewController::heightForHeader(ui::TableView& table, int section)
{
    // The migration section is tested first because its index lies past the end of
    // m_projectsArray. A project section without rows gets a height of zero, so its header takes
    // no room.
    if (isMigrationSection(section))
        return DVTableViewHeader::heightForLeftHeaderInSection(section, false, table);
    if (m_projectsArray.rowsInSection(std::size_t(section)) == 0) return 0.0;
    return DVTableViewHeader::heightForLeftHeaderInSection(section, false, table);
}

ui::Ref<ui::View> DVProjectBrowserViewController::viewForHeader(ui::TableView& table, int section)
{
    const bool empty =
        !isMigrationSection(section) && m_projectsArray.rowsInSection(std::size_t(section)) == 0;
    return DVTableViewHeader::viewForLeftHeaderInSection(m_headerMetrics, section, empty, table,
                                                         headerTitle(section));
}

std::optional<double> DVProjectBrowserViewController::heightForRow(ui::TableView&, ui::IndexPath path)
{
    return isMigrationSection(path.section) ? kMigrationRowHeight : UITableViewDVAdditional::heightForRow();
}

ui::Ref<ui::TableViewCell> DVProjectBrowserViewController::cellForRow(ui::TableView& table,
                                                                      ui::IndexPath path)
{
    // A path that yields no project falls through to the migration cell below.
    if (const auto project = m_projectsArray.pathForProjectAtIndexPath(path)) {
        // A fresh row each time: a reused one would keep a stale check mark for a moment.
        auto cell = ui::make<DVPlainCheckedCell>();
        cell->setTitle(documentpaths::stem(*project));
        cell->setHighlightedColor(m_rowHighlightColour);
        // Full paths are compared, so two projects with the same file name in different folders
        // are not both checked.
        cell->setIsChecked(*project == m_currentProjectPath);
        cell->accessibilityLabel = documentpaths::stem(*project);
        return cell;
    }
    // The cast relies on viewDidLoad() having registered this cell class under the identifier.
    auto cell =
        std::dynamic_pointer_cast<DVDrumvale1Cell>(table.dequeueReusableCell(kDrumvale1CellIdentifier, path));
    // The same test comes first in showDrumvale1Cell(), so the text matches the reason the row is
    // shown.
    if (UIApplicationDVAdditional::isDrumvaleMigrateInstalled()) {
        cell->setMessage(kOpenDrumvale1Message);
        cell->setButtonText(kOpenDrumvale1Button);
    } else {
        cell->setMessage(m_isPhone ? kUpdateDrumvale1MessagePhone : kUpdateDrumvale1MessagePad);
        cell->setButtonText(kUpdateDrumvale1Button);
    }
    return cell;
}

void DVProjectBrowserViewController::willDisplayCell(ui::TableView& table, ui::TableViewCell& cell,
                                                     ui::IndexPath path)
{
    // The migration row has no line under it.
    if (isMigrationSection(path.section))
        cell.setSeparator(table.separatorColor, ui::EdgeInsets{0, cell.bounds().width(), 0, 0}, 1);
}

bool DVProjectBrowserViewController::shouldHighlightRow(ui::TableView&, ui::IndexPath path)
{
    return !isMigrationSection(path.section);
}

bool DVProjectBrowserViewController::canEditRow(ui::TableView&, ui::IndexPath path)
{
    return m_isUserFolder && !isMigrationSection(path.section);
}

ui::EditingStyle DVProjectBrowserViewController::editingStyleForRow(ui::TableView&, ui::IndexPath path)
{
    return m_isUserFolder && !isMigrationSection(path.section) ? ui::EditingStyle::Delete
                                                               : ui::EditingStyle::None;
}

void DVProjectBrowserViewController::willBeginEditingRow(ui::TableView&, ui::IndexPath)
{
    // clickEdit() does not set this flag, which is how the handlers below tell an edit begun on
    // one row from edit mode entered with the button.
    m_isDeleteWithSwipe = true;
}

void DVProjectBrowserViewController::didEndEditingRow(ui::TableView&, std::optional<ui::IndexPath>)
{
    if (!m_isDeleteWithSwipe) return;
    resetEditingModeOnSwipe();
    setEditImages(false);
}

void DVProjectBrowserViewController::resetEditingModeOnSwipe()
{
    // When edit mode was entered with the button this does nothing, so several projects can be
    // deleted one after another. After a swipe it takes the table out of edit mode.
    if (!m_isDeleteWithSwipe) return;
    m_tableView->setEditing(false, false);
    m_isDeleteWithSwipe = false;
}

void DVProjectBrowserViewController::commitEditing(ui::TableView&, ui::EditingStyle style, ui::IndexPath path)
{
    if (style != ui::EditingStyle::Delete || !m_isUserFolder) return;
    const std::optional<std::string> deleted = m_projectsArray.deleteProjectAtIndexPath(path);
    // Nothing was deleted, so the current project and the list are left as they are.
    if (!deleted) return;
    ProjectInfo& info = ProjectInfo::get();
    if (*deleted == info.getProjectPath()) {
        // The song stays in memory as a project that was never saved.
        info.setProjectName("");
        info.setProjectPath("");
        shell().refreshProjectTitle();
    }
    // This has to follow the clearing of the path above, because the refresh reads the current
    // path from ProjectInfo again to place the check mark.
    refreshProjectsList();
    resetEditingModeOnSwipe();
}

void DVProjectBrowserViewController::didSelectRow(ui::TableView&, ui::IndexPath path)
{
    const std::optional<std::string> project = m_projectsArray.pathForProjectAtIndexPath(path);
    if (!project) return;
    if (m_isUserFolder && path.section > 0)
        DVFeatureManager::instance().markFeatureStepComplete(kLegacyProjectFeature, 0);
    // In edit mode a tap renames the project instead of opening it.
    if (m_tableView->isEditing()) {
        // Noted before the rename because projectDidRename() receives only the new path and could
        // not tell which project it belonged to before.
        m_isCurrentProjectRenamed = *project == m_currentProjectPath;
        auto rename = std::make_shared<DVRenameProjectDialog>();
        rename->setDelegate(this);
        rename->show(documentpaths::stem(*project), *project);
        return;
    }
    // One open at a time: further taps are ignored while the question awaits its answer, while the
    // voices fade, and until the load has returned.
    if (m_loadPending || m_pathForOpen) return;
    m_pathForOpen = *project;
    // Read before playback is stopped on the next line, since this is what decides later whether
    // to start it again.
    m_shouldStartSequencerAfterLoading = g_sessionMgr != nullptr && g_sessionMgr->IsPlaying();
    shell().stopPlaying();
    m_indexPathToScroll = path;
    if (g_sessionMgr != nullptr && g_sessionMgr->HasCurrentProjectChanged()) {
        m_unsavedWorkView = ui::make<DVUnsavedWorkViewController>(shell());
        if (DVDialogManager* manager = DVDialogManager::shared()) manager->showDialog(*m_unsavedWorkView);
        m_unsavedWorkView->setDelegate(this);
        m_unsavedWorkView->setMessage(
            textWithName(DVUnsavedWorkViewController::kOpenProjectMessage, documentpaths::stem(*project)));
    } else {
        openProject();
    }
    m_tableView->reloadData();
}

// ---- Opening

void DVProjectBrowserViewController::releaseUnsavedWorkView()
{
    // The destructor and every answer come through here, so having no question is normal. The
    // delegate is cleared first, so that hiding the dialog cannot call back into the browser.
    if (!m_unsavedWorkView) return;
    m_unsavedWorkView->setDelegate(nullptr);
    if (DVDialogManager* manager = DVDialogManager::shared()) manager->hideDialog(*m_unsavedWorkView);
    // The question is answering from its own button: it goes once that has returned.
    foundation::RunLoop::main().post([view = std::move(m_unsavedWorkView)] {});
}

void DVProjectBrowserViewController::unsavedWorkDidCancel()
{
    releaseUnsavedWorkView();
    // An empty path lets didSelectRow() accept taps again. Playback was stopped by the tap and is
    // not resumed after a cancel.
    m_pathForOpen.reset();
    m_shouldStartSequencerAfterLoading = false;
}

void DVProjectBrowserViewController::unsavedWorkDidDiscard()
{
    releaseUnsavedWorkView();
    openProject();
}

void DVProjectBrowserViewController::unsavedWorkDidSave()
{
    releaseUnsavedWorkView();
    openProject();
}

void DVProjectBrowserViewController::openProject()
{
    // Only prepares the load: runLoop() carries it out once the voices have ended, and
    // openProjectWithMemberPathFinished() unlocks the UI again. The start time is taken here
    // because the time-out counts from it.
    DVAppShell& shell = this->shell();
    shell.lockUI(true);
    if (m_isPhone) m_backEnabled = false;
    m_loadPending = true;
    m_loadStart = foundation::RunLoop::main().now();
    shell.dispatcher().stopAllVoices();
    // The timer may have been stopped if the browser disappeared while the question was open, and
    // without it the pending load would never run.
    startPolling();
}

void DVProjectBrowserViewController::runLoop()
{
    // Called at each tick of the repeating timer; with no load pending there is nothing to do.
    // Otherwise a tick with voices still sounding returns, and the next one looks again until
    // there is silence or the time-out has passed.
    if (!m_loadPending) return;
    const bool silent = shell().dispatcher().numVoicesActive() == 0;
    // A stopped device never lets its voices end: the load goes ahead after the time-out.
    if (!silent && foundation::RunLoop::main().now() - m_loadStart < kLoadTimeout) return;
    // Cleared before loading, so that a later tick does not start the same load a second time.
    m_loadPending = false;
    // viewWillDisappear() leaves the timer running for a pending load; with the browser gone, that
    // was its last use.
    if (!m_isVisible) stopPolling();
    openProjectWithMemberPath();
}

void DVProjectBrowserViewController::openProjectWithMemberPath()
{
    if (!m_pathForOpen) {
        m_backEnabled = true;
        return;
    }
    const std::string path = *m_pathForOpen;
    shell().dispatcher().loadProject(path);
    // Reset only after the load, because a path held here makes didSelectRow() refuse another
    // project.
    m_pathForOpen.reset();
    // Taken from ProjectInfo and not from the requested path, so the check mark follows what is
    // current after the load.
    m_currentProjectPath = ProjectInfo::get().getProjectPath();
    std::weak_ptr<bool> alive = m_alive;
    // The finish runs on a later pass of the main run loop, after this call and the timer tick
    // behind it have returned.
    foundation::RunLoop::main().post([this, alive] {
        if (alive.lock()) openProjectWithMemberPathFinished();
    });
}

void DVProjectBrowserViewController::openProjectWithMemberPathFinished()
{
    DVAppShell& shell = this->shell();
    // If the sequencer was playing before the tap, the browser stays open: the check mark moves,
    // playback starts again and the list scrolls to the chosen row. Otherwise the delegate is told
    // that the project is open.
    if (m_shouldStartSequencerAfterLoading) {
        m_shouldStartSequencerAfterLoading = false;
        m_tableView->reloadData();
        shell.startPlaying();
        if (g_sessionMgr != nullptr) g_sessionMgr->StuffMidiBuffers(kMIDIBufferStuffEventHeavy);
        if (m_indexPathToScroll)
            m_tableView->scrollToRow(*m_indexPathToScroll, ui::ScrollPosition::Middle, true);
    } else if (m_delegate) {
        m_delegate->projectBrowserDidOpenProject();
    }
    // Ends the lock taken in openProject().
    shell.lockUI(false);
    m_backEnabled = true;
}

void DVProjectBrowserViewController::projectDidRename(const std::string& newPath)
{
    // Renaming some other project leaves the check mark where it is.
    if (m_isCurrentProjectRenamed) m_currentProjectPath = newPath;
    // Renaming starts from edit mode, which exists only on the user side, so the user list is the
    // one to reload.
    m_projectsArray.loadUserData();
    m_tableView->reloadData();
    shell().refreshProjectTitle();
}
