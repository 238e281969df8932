/*
 * Runs the import list dialog: it shows what the importer found, keeps one check mark per
 * importable row and turns button taps into importer calls. The marks run parallel to the
 * importer's own list by row number, so rows are removed from both together, highest first.
 * Projects are queued and started straight from the Import button, while WAV files first go
 * through the folder chooser, whose answer queues and starts them. The importer reports back
 * through its delegate calls, which close the overlay and then either refill the list or end it on
 * a later turn of the main queue. The owner may free the list as soon as it is told of the end, so
 * that call comes last in each path.
 */
#include "Common/Views/Import/DVImportFromDocumentViewController.h"

#include "Common/Additional/UIApplication+DVAdditional.h"
#include "Common/Additional/UIButton+DVAdditional.h"
#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/ViewAttributes+DVAdditional.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Views/Controls/Cells/DVTableViewHeader.h"
#include "Common/Views/Dialogs/DVDialogManager.h"
#include "Common/Views/Import/DVImportSoundCell.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

// kAllWidth is kept free on both sides of the headline, not just under the All button, so the text
// stays centred: a 540 wide sheet leaves it 540 - 160 = 380.
constexpr double kHeadHeight = 50, kButtonHeight = 54, kAllWidth = 80, kPhoneButtonInset = 6;

// The user library's row in the main context; nullptr when the database lacks it.
CDExpansion* userLibrary()
{
    // The context belongs to the calling thread, so this yields the main context only when called
    // on the main thread. A missing context and a missing row both come back as nullptr, which
    // leaves callers a single check.
    data::Context* context = CoreDataManager::sharedInstance().contextForCurrentThread();
    return context ? CDExpansion::expansionByProductId("userlibrary", *context) : nullptr;
}

} // namespace

DVImportFromDocumentViewController::DVImportFromDocumentViewController(DVImportEnvironment environment)
    : ui::ViewController(kLayoutName), m_env(std::move(environment))
{
    registerLayout();
}

// detach may already have been called by the owner; it clears each pointer it handles, so the
// second run finds nothing to do. The table is shared by reference and can outlive the list, hence
// its two raw back pointers are cleared here as well.
DVImportFromDocumentViewController::~DVImportFromDocumentViewController()
{
    detach();
    if (m_tableView) {
        m_tableView->dataSource = nullptr;
        m_tableView->setDelegate(nullptr);
    }
}

// Each delegate link is cut only while it still points at this list, so an importer or alert that
// has since been given to someone else keeps its new delegate. Once m_delegate is null, a late
// endList does nothing.
void DVImportFromDocumentViewController::detach()
{
    if (m_importProject && m_importProject->delegate() == this) m_importProject->setDelegate(nullptr);
    m_importProject = nullptr;
    // The alert is held weakly, so it may already be gone; lock then gives null and there is
    // nothing to unhook.
    if (auto alert = m_invalidWavesAlert.lock())
        if (alert->delegate() == this) alert->setDelegate(nullptr);
    closeSelectFolder();
    if (m_importProgressView) {
        m_importProgressView->setDelegate(nullptr);
        // isViewLoaded is asked first, so that view() is used only when there is a view to take
        // out.
        if (m_importProgressView->isViewLoaded()) m_importProgressView->view().removeFromSuperview();
        m_importProgressView.reset();
    }
    m_delegate = nullptr;
}

DVDialogManager* DVImportFromDocumentViewController::dialogManager() const
{
    // Looked up on each call, not stored. Callers still test the result for null before showing or
    // hiding a dialog.
    return m_env.dialogManager ? m_env.dialogManager : DVDialogManager::shared();
}

// Takes over a new importer, or none. The old one is unhooked first so that its reports can no
// longer reach this list.
void DVImportFromDocumentViewController::setImporter(ImportProject* importer)
{
    if (m_importProject && m_importProject->delegate() == this) m_importProject->setDelegate(nullptr);
    m_importProject = importer;
    if (m_importProject) m_importProject->setDelegate(this);
    // The marks are row numbers in the old importer's list and mean nothing for the new one.
    // reloadData, called by startImport, sizes them again.
    m_collCheckedBox.clear();
}

// ---- Loading

void DVImportFromDocumentViewController::registerLayout()
{
    // A function-local static runs its initialiser once per process, so later lists skip the
    // registration; the returned value exists only to drive that.
    static const bool registered = [] {
        // The names listed here are the ones build and buildButtons pass to ctx.outlet, so
        // renaming an outlet means changing both places.
        ui::layouts().add<DVImportFromDocumentViewController>(
            kLayoutName, &DVImportFromDocumentViewController::build,
            {"headline", "tableView", "allButton", "cancelButton", "deleteButton", "importButton"});
        return true;
    }();
    (void)registered;
}

// Lays out headline, table and button bar from the sheet's size; the table takes what the other
// two leave, 560 - 50 - 54 = 456 high on the tablet. It also works before an importer is set,
// because rowsInSection then answers 0.
void DVImportFromDocumentViewController::build(ui::LayoutContext& ctx,
                                               DVImportFromDocumentViewController& owner)
{
    // A sheet on the tablet; the whole screen on a phone, its parts following the screen's size.
    const auto [sheet, m] = DVDialogSheet::build(ctx, ui::tabletAndPhones(kPadMetrics, kPhoneMetrics));
    const ui::Size size = sheet.size;
    const ui::Ref<ui::View>& root = sheet.root;
    // The profile is at hand only while building, so the header metrics and the row colour are
    // stored for the table callbacks that need them later.
    owner.m_headerMetrics = DVTableViewHeader::metrics(ctx.profile());
    owner.m_rowHighlightColour = UIColorDVAdditional::cellBackgroundHighlighted(ctx.profile());
    auto& headline =
        ctx.outlet("headline", owner.m_headline,
                   ui::make<ui::Label>(ui::Rect(kAllWidth, 0, size.width - 2 * kAllWidth, kHeadHeight)));
    headline.setTextAlignment(ui::TextAlignment::Center);
    headline.setTextColor(UIColorDVAdditional::textViewHeaderColor());
    headline.setFont(ui::Font::named("HelveticaNeue", 18));
    // The mode is read once here and nothing later rewrites the headline, so the mode has to be
    // set before the view is built.
    headline.setText(owner.m_importMode == kImportModeWav ? "Import Audio" : "Import Projects");
    headline.setAutoresizingMask(ui::kFlexibleWidth);
    root->addSubview(owner.m_headline);

    auto& table = ctx.outlet("tableView", owner.m_tableView,
                             ui::make<ui::TableView>(ui::Rect(0, kHeadHeight, size.width,
                                                              size.height - kHeadHeight - kButtonHeight)));
    table.registerCell(DVImportSoundCell::kIdentifier,
                       [](const std::string& id) { return ui::make<DVImportSoundCell>(id); });
    table.dataSource = &owner;
    table.setDelegate(&owner);
    table.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root->addSubview(owner.m_tableView);
    owner.buildButtons(ctx, *root, m);
    owner.setView(root);

    // Nothing is checked yet, so Delete and Import start disabled; didSelectRow and clickAll
    // enable them.
    owner.setEditButtonsEnabled(false);
    owner.refreshSelectAllButton();
}

// Splits the bottom bar into three equal parts: on the 540 by 560 tablet sheet they are 180 wide
// at x = 0, 180 and 360, with y = 506. On the phone each is then inset by 6 on every side, which
// leaves it 42 high.
void DVImportFromDocumentViewController::buildButtons(ui::LayoutContext& ctx, ui::View& root,
                                                      const Metrics& m)
{
    const ui::Size size = root.bounds().size;
    const double y = size.height - kButtonHeight, third = size.width / 3;
    // The phone's framed buttons stand apart; the tablet's join into one bar.
    const double inset = m.rectButtons ? kPhoneButtonInset : 0;
    const auto bar = [&](int i) {
        return ui::Rect(third * i, y, third, kButtonHeight).insetBy(inset, inset);
    };
    auto& cancel = ctx.outlet("cancelButton", m_cancelButton, ui::make<ui::Button>(bar(0)));
    auto& remove = ctx.outlet("deleteButton", m_deleteButton, ui::make<ui::Button>(bar(1)));
    auto& import = ctx.outlet("importButton", m_importButton, ui::make<ui::Button>(bar(2)));
    auto& all = ctx.outlet("allButton", m_allButton,
                           ui::make<ui::Button>(ui::Rect(size.width - kAllWidth, 0, kAllWidth, kHeadHeight)));
    // All three widths flex and the top margin gives way, so the bar stays at the bottom edge.
    // Cancel keeps its left margin, Import its right one, and Delete lets both flex between them.
    cancel.setAutoresizingMask(ui::kFlexibleTopMargin | ui::kFlexibleWidth | ui::kFlexibleRightMargin);
    remove.setAutoresizingMask(ui::kFlexibleTopMargin | ui::kFlexibleWidth | ui::kFlexibleLeftMargin |
                               ui::kFlexibleRightMargin);
    import.setAutoresizingMask(ui::kFlexibleTopMargin | ui::kFlexibleWidth | ui::kFlexibleLeftMargin);
    all.setAutoresizingMask(ui::kFlexibleLeftMargin);

    using UIButtonDVAdditional::setDialogStyle;
    // The two styles differ in background images and insets only; titles and weights are the same,
    // and the title colours below apply to both.
    if (m.rectButtons) {
        setDialogStyle(cancel, "DialogRectBtn", "Cancel", 4, "Light");
        setDialogStyle(remove, "DialogRectBtn", "Delete", 4, "Bold");
        setDialogStyle(import, "DialogRectBtn", "Import", 4, "Bold");
    } else {
        setDialogStyle(cancel, "DialogLeftBtn", "Cancel", 6, "Light");
        setDialogStyle(remove, "DialogMiddleBtn", "Delete", 2, "Bold");
        setDialogStyle(import, "DialogRightBtn", "Import", 2, "Bold");
    }
    using namespace UIColorDVAdditional;
    remove.setTitleColor(buttonRedTextColor(), ui::kStateNormal);
    remove.setTitleColor(buttonRedTextColorTouch(), ui::kStateHighlighted);
    remove.setTitleColor(buttonRedTextColorDisabled(), ui::kStateDisabled);
    import.setTitleColor(buttonGreenTextColor(), ui::kStateNormal);
    import.setTitleColor(buttonGreenTextColorTouch(), ui::kStateHighlighted);
    import.setTitleColor(buttonGreenTextColorDisabled(), ui::kStateDisabled);
    all.setTitle("All", ui::kStateNormal);
    all.setTitleColor(buttonGreyTextColor(), ui::kStateNormal);
    all.setTitleColor(buttonGreyTextColorTouch(), ui::kStateHighlighted);
    all.setTitleColor(buttonGreyTextColorDisabled(), ui::kStateDisabled);

    using Self = DVImportFromDocumentViewController;
    // Does the steps the four buttons share. The accessibility label is set separately from the
    // visible title, and the action is a member function bound to this list.
    const auto wire = [&](ui::Button& button, const char* label, void (Self::*method)()) {
        button.accessibilityLabel = label;
        button.addTarget(ui::action(this, method), ui::kTouchUpInside);
        root.addSubview(std::static_pointer_cast<ui::View>(button.shared_from_this()));
    };
    wire(cancel, "Cancel", &Self::clickCancel);
    wire(remove, "Delete", &Self::clickDelete);
    wire(import, "Import", &Self::clickImport);
    wire(all, "All", &Self::clickAll);
}

// Fills the table for the first time and, for WAV files, raises the alert when the importer
// reports new unsupported ones. The list is loaded whether or not the alert was raised.
void DVImportFromDocumentViewController::startImport()
{
    if (!m_importProject) return;
    if (m_importMode == kImportModeWav && m_importProject->newInvalidWavesExist()) {
        // "Delete" is the OK button, painted red below, and leads to alertViewDidOk. "Leave" has
        // no handler here, so the unsupported files stay listed in the second section.
        auto alert = DVAlertView::initWithTwoButton("Delete", "Leave", kInvalidWavesMessage, "Info", this,
                                                    dialogManager());
        alert->setOkButtonColor(UIColorDVAdditional::buttonRedTextColor(), ui::kStateNormal);
        alert->setOkButtonColor(UIColorDVAdditional::buttonRedTextColorTouch(), ui::kStateHighlighted);
        alert->showInfo();
        m_invalidWavesAlert = alert;
        foundation::UserDefaults& defaults =
            m_env.defaults ? *m_env.defaults : foundation::UserDefaults::standard();
        // The stored array is replaced as a whole by the names unsupported now, so names of files
        // that have since gone drop out of it.
        foundation::Array names;
        for (const std::string& name : m_importProject->getInvalidWaveNames()) names.emplace_back(name);
        defaults.setArray(ImportProject::kShownInvalidWaveFilesKey, std::move(names));
        defaults.synchronize();
    }
    reloadData();
}

// ---- Table

int DVImportFromDocumentViewController::rowsInSection(int section) const
{
    // Without an importer every section is empty. The table callbacks, the marks and the empty
    // check all count through this method, so they agree on that.
    if (!m_importProject) return 0;
    if (m_importMode == kImportModeWav)
        return section == 0 ? m_importProject->getValidWaveCount() : m_importProject->getInvalidWaveCount();
    return section == 0 ? m_importProject->getProjectCount() : 0;
}

void DVImportFromDocumentViewController::reloadData()
{
    // Every reload starts with nothing checked: rows may have moved under the old marks.
    m_collCheckedBox.assign(std::size_t(std::max(0, rowsInSection(0))), false);
    // The marks are sized before the table reloads because cellForRow reads them while it fills
    // the rows.
    if (m_tableView) m_tableView->reloadData();
    refreshSelectAllButton();
}

// Only importable rows count: a WAV list left with nothing but unsupported files is empty, and
// clickDelete then closes it.
bool DVImportFromDocumentViewController::isImportEmpty() const
{
    return rowsInSection(0) == 0;
}

void DVImportFromDocumentViewController::refreshSelectAllButton()
{
    if (!m_allButton) return;
    // In project mode All stays enabled even with no rows. clickAll then has nothing to mark and
    // leaves Delete and Import disabled.
    m_allButton->setEnabled(m_importMode == kImportModeProject || rowsInSection(0) > 0);
}

int DVImportFromDocumentViewController::numberOfSections(ui::TableView&)
{
    // The second section exists in WAV mode even when no file is unsupported; the header methods
    // are told when a section is empty.
    return m_importMode == kImportModeWav ? 2 : 1;
}

int DVImportFromDocumentViewController::numberOfRows(ui::TableView&, int section)
{
    return rowsInSection(section);
}

ui::Ref<ui::TableViewCell> DVImportFromDocumentViewController::cellForRow(ui::TableView& table,
                                                                          ui::IndexPath path)
{
    // Cells are reused, so a cell may still show another row's name and state until they are set
    // again below.
    auto cell = std::dynamic_pointer_cast<DVImportSoundCell>(
        table.dequeueReusableCell(DVImportSoundCell::kIdentifier));
    if (!cell) cell = ui::make<DVImportSoundCell>();
    cell->setHighlightedColor(m_rowHighlightColour);
    std::string name;
    if (path.section == 0) {
        const auto row = std::size_t(path.row);
        // A row beyond the marks is shown as unchecked instead of being read out of range.
        cell->setIsChecked(row < m_collCheckedBox.size() && m_collCheckedBox[row]);
        cell->setIsValid(true);
        name = m_importMode == kImportModeWav ? m_importProject->getNameOfValidWav(path.row)
                                              : m_importProject->getNameOfProject(path.row);
    } else {
        cell->setIsValid(false);
        name = m_importProject->getNameOfInvalidWav(path.row);
    }
    // A name that is not UTF-8 (Latin-1, from an old disk) is drawn in its UTF-8 form, the name a WAV file
    // is imported under; the row still stands for the file of the listed name.
    cell->title().setText(foundation::utf8::fromUtf8OrWindows1252(name));
    return cell;
}

std::optional<double> DVImportFromDocumentViewController::heightForRow(ui::TableView&, ui::IndexPath)
{
    return UITableViewDVAdditional::heightForRow();
}

std::optional<double> DVImportFromDocumentViewController::heightForHeader(ui::TableView& table, int section)
{
    return DVTableViewHeader::heightForLeftHeaderInSection(section, rowsInSection(section) == 0, table);
}

ui::Ref<ui::View> DVImportFromDocumentViewController::viewForHeader(ui::TableView& table, int section)
{
    // Section 1 is tested first, since it occurs only in WAV mode and its title does not depend on
    // the mode.
    const char* text = section == 1                     ? "Not Supported Formats"
                       : m_importMode == kImportModeWav ? "Samples"
                                                        : "Projects";
    return DVTableViewHeader::viewForLeftHeaderInSection(m_headerMetrics, section,
                                                         rowsInSection(section) == 0, table, text);
}

void DVImportFromDocumentViewController::didSelectRow(ui::TableView& table, ui::IndexPath path)
{
    // The check mark is the selection here, so the table's own selection is dropped at once and
    // the same row can be tapped again to uncheck it.
    table.deselectRow(path, false);
    // Unsupported files have no marks and cannot be checked.
    if (path.section != 0) return;
    const auto row = std::size_t(path.row);
    if (row >= m_collCheckedBox.size()) return;
    m_collCheckedBox[row] = !m_collCheckedBox[row];
    // The visible cell is updated in place without a reload, which would clear every mark. If
    // there is no cell for the row, the cast gives null and cellForRow picks up the mark later.
    if (auto* cell = dynamic_cast<DVImportSoundCell*>(table.cellForRow(path)))
        cell->setIsChecked(m_collCheckedBox[row]);
    setEditButtonsEnabled(anyChecked());
}

bool DVImportFromDocumentViewController::anyChecked() const
{
    return std::find(m_collCheckedBox.begin(), m_collCheckedBox.end(), true) != m_collCheckedBox.end();
}

void DVImportFromDocumentViewController::setEditButtonsEnabled(bool enabled)
{
    if (m_deleteButton) m_deleteButton->setEnabled(enabled);
    if (m_importButton) m_importButton->setEnabled(enabled);
}

// The click methods are public and can be called without a touch, so they ask this first and do
// nothing while the list has no view or a hidden one.
bool DVImportFromDocumentViewController::isHiddenUnderDialog()
{
    return !isViewLoaded() || view().isHidden();
}

// ---- Buttons

void DVImportFromDocumentViewController::clickCancel()
{
    if (isHiddenUnderDialog()) return;
    endList(std::nullopt);
}

// Checks every row unless all are checked already, in which case it clears them: marks 1, 0, 1
// become 1, 1, 1, and a second click makes them 0, 0, 0.
void DVImportFromDocumentViewController::clickAll()
{
    if (isHiddenUnderDialog()) return;
    const bool checkAll =
        !std::all_of(m_collCheckedBox.begin(), m_collCheckedBox.end(), [](bool b) { return b; });
    std::fill(m_collCheckedBox.begin(), m_collCheckedBox.end(), checkAll);
    // Only cells on screen need repainting; the others get their mark from m_collCheckedBox when
    // cellForRow fills them. Rows of the unsupported section are passed over.
    for (ui::TableViewCell* cell : m_tableView->visibleCells())
        if (auto* row = dynamic_cast<DVImportSoundCell*>(cell))
            if (auto path = m_tableView->indexPathForCell(*row); path && path->section == 0)
                row->setIsChecked(checkAll);
    setEditButtonsEnabled(checkAll && !m_collCheckedBox.empty());
}

void DVImportFromDocumentViewController::clickDelete()
{
    if (isHiddenUnderDialog() || !m_importProject) return;
    // Works from the last row up so that a removal does not shift rows still to come: with rows 1
    // and 3 checked, 3 goes first and 1 keeps its number.
    for (int row = int(m_collCheckedBox.size()) - 1; row >= 0; --row) {
        if (!m_collCheckedBox[std::size_t(row)]) continue;
        if (m_importMode == kImportModeWav)
            m_importProject->deleteValidWaveFileAtRow(row);
        else
            m_importProject->deleteProjectAtRow(row);
        // The mark goes together with the file, which keeps the remaining marks in step with the
        // importer's rows.
        m_collCheckedBox.erase(m_collCheckedBox.begin() + row);
    }
    setEditButtonsEnabled(false);
    reloadData();
    // Has to stay last, because the owner may free the list as a result.
    if (isImportEmpty()) endList(std::nullopt);
}

// Projects are queued and started here. For WAV files this only opens the folder chooser, and the
// import continues in selectFolderSelectedNode with the marks as they stand.
void DVImportFromDocumentViewController::clickImport()
{
    if (isHiddenUnderDialog() || !m_importProject) return;
    CDExpansion* library = userLibrary();
    if (!library) {
        // Without the user library there is nowhere to import to: refuse instead of asserting.
        foundation::logString(kUserLibraryMissing);
        return;
    }
    if (m_importMode == kImportModeWav) {
        if (!anyChecked()) return;
        CDUserPathNode* samplesRoot = CoreDataManager::sharedInstance().userSamplesRoot();
        if (!samplesRoot) {
            foundation::logString("User samples folder not found in db");
            return;
        }
        // Kept in a member because closeSelectFolder needs it later to unhook and hide the same
        // chooser.
        m_selectFolderView = ui::make<DVSelectFolderViewController>("Import Audio", *samplesRoot, *library);
        m_selectFolderView->setDelegate(this);
        if (DVDialogManager* manager = dialogManager()) manager->showDialog(*m_selectFolderView);
        return;
    }

    // Joins root, library path and projects folder: root "/R", path "U" and folder "P" give
    // "/R/U/P". The user content path stands in when the library has no absolute root.
    const std::string destination = foundation::appendingPathComponent(
        foundation::appendingPathComponent(
            library->absoluteRootPath().value_or(ConstStrings::sharedString().userContentPath()),
            library->rel_path()),
        ConstStrings::sharedString().projectFolderName());
    if (!queueCheckedRows(destination)) {
        endList(kProjectsSpaceMessage);
        return;
    }
    // The overlay goes up before the importer starts, so that the finish or cancel report finds it
    // there to close.
    showOverlay();
    m_importProject->importProjectsInQueue();
    // Queued rows have already lost their marks, so what remains are the unchecked ones. The
    // reload is skipped when every row was queued.
    if (!m_collCheckedBox.empty()) reloadData();
    // The list can still be used after the importer call, even if the import has already reported,
    // because endListAfterReport puts off the ending to a later turn.
    setEditButtonsEnabled(anyChecked());
}

// Makes two passes over the checked rows, first asking for space and then queueing. With nothing
// checked it queues nothing and still returns true.
bool DVImportFromDocumentViewController::queueCheckedRows(const std::string& destination)
{
    const bool wave = m_importMode == kImportModeWav;
    // Every check before anything is queued: a refusal leaves nothing half-imported.
    for (int row = int(m_collCheckedBox.size()) - 1; row >= 0; --row) {
        if (!m_collCheckedBox[std::size_t(row)]) continue;
        if (wave ? m_importProject->isEnoughSpaceToImportWaveAtRow(row)
                 : m_importProject->isEnoughSpaceToImportProjectAtRow(row))
            continue;
        // A refusal clears the whole queue of the current mode, including anything that was in it
        // before this call. The marks are left as they were.
        if (wave)
            m_importProject->clearWavesImportQueue();
        else
            m_importProject->clearProjectsImportQueue();
        return false;
    }
    // Highest rows first: the importer drops each queued or imported file from its list by row number.
    for (int row = int(m_collCheckedBox.size()) - 1; row >= 0; --row) {
        if (!m_collCheckedBox[std::size_t(row)]) continue;
        if (wave)
            m_importProject->addWaveToImportQueueAtRow(row, destination);
        else
            m_importProject->addProjectToImportQueueAtRow(row, destination);
        // Example with marks 1, 0, 1: row 2 is queued and erased, then row 0, leaving the single
        // mark 0 for the file that was not chosen.
        m_collCheckedBox.erase(m_collCheckedBox.begin() + row);
    }
    return true;
}

// ---- The folder chooser

void DVImportFromDocumentViewController::closeSelectFolder()
{
    // detach calls this whether or not a chooser is open, so having none is a normal case.
    if (!m_selectFolderView) return;
    // Unhooked before it is hidden, so that closing the chooser cannot call back into this list.
    // The reference is dropped last, since hideDialog still needs the object.
    m_selectFolderView->setDelegate(nullptr);
    if (DVDialogManager* manager = dialogManager()) manager->hideDialog(*m_selectFolderView);
    m_selectFolderView.reset();
}

// The user left the chooser without picking a folder. The marks are untouched, so the same
// selection can be imported again.
void DVImportFromDocumentViewController::selectFolderShouldClose()
{
    closeSelectFolder();
    setEditButtonsEnabled(rowsInSection(0) > 0);
}

void DVImportFromDocumentViewController::selectFolderSelectedNode(CDUserPathNode& node)
{
    // The chooser's rows live in the main context; read the path before the chooser goes.
    const std::string folder = node.getRelativePath();
    closeSelectFolder();
    CDExpansion* library = userLibrary();
    if (!m_importProject || !library) return;
    // Unlike the projects' destination, this one starts at the library's relative path, with no
    // root in front.
    const std::string destination = foundation::appendingPathComponent(library->rel_path(), folder);
    if (!queueCheckedRows(destination)) {
        endList(kWavesSpaceMessage);
        return;
    }
    // Counted after queueing, so it is the number of files about to be imported: 10 run in the
    // foreground, 11 go to the background behind the overlay.
    if (m_importProject->numberOfWavesInQueue() >= kBackgroundWaveCount) {
        showOverlay();
        m_importProject->importWavesInQueueInBackground(true);
    } else {
        // Reports its end before it returns, which may end this list.
        m_importProject->importWavesInQueueInBackground(false);
    }
}

// ---- The alert about unsupported files

void DVImportFromDocumentViewController::alertViewDidOk(DVAlertView&)
{
    // The alert can be answered after the importer was let go; there is nothing to delete then.
    if (!m_importProject) return;
    m_importProject->deleteAllInvalidWaveFile();
    // The importer reads Documents again after the deletion, and its answer decides whether the
    // list is shown afresh or closed.
    if (m_importProject->loadWavesFromDocuments())
        reloadData();
    else
        endList(std::nullopt);
}

// ---- Importing

void DVImportFromDocumentViewController::showOverlay()
{
    m_importProgressView = ui::make<DVProgressOverlayViewController>();
    m_importProgressView->setDelegate(this);
    // Without an overlayParent function a null parent is passed on to showOver.
    ui::View* parent = m_env.overlayParent ? m_env.overlayParent() : nullptr;
    m_importProgressView->showOver(parent);
    m_importProgressView->setActivityText("Importing");
}

void DVImportFromDocumentViewController::closeOverlay()
{
    if (!m_importProgressView) return;
    // Moving the overlay into a local empties the member first, so a nested call returns at once,
    // while the local keeps the overlay alive until dismiss is back.
    auto overlay = std::move(m_importProgressView);
    overlay->setDelegate(nullptr);
    overlay->dismiss({});
}

// Only asks the importer to stop. The overlay stays up with its new text until the importer
// reports, and that report closes it.
void DVImportFromDocumentViewController::cancelButtonDidClick()
{
    if (m_importProgressView) m_importProgressView->setActivityText("Cancel");
    if (m_importProject) m_importProject->cancelCurrentImport();
}

void DVImportFromDocumentViewController::importProjectDidFinishImporting(ImportProject& importer)
{
    closeOverlay();
    // A file that could not be imported stays in Documents; the user learns which and why.
    const char* heading = m_importMode == kImportModeWav ? kWavesFailedMessage : kProjectFailedMessage;
    // Stays empty when nothing failed, so the owner gets no error to show. Two failures give the
    // heading, which ends in a line break, then the first, a line break and the second.
    std::optional<std::string> message;
    for (const std::string& failure : importer.failures())
        message = (message ? *message + "\n" : std::string(heading)) + failure;
    endListAfterReport(std::move(message));
}

// After a cancel some files may still be waiting in Documents, so they are loaded again. The list
// goes on if there are any and ends without a message otherwise.
void DVImportFromDocumentViewController::importProjectDidCancelImporting(ImportProject& importer)
{
    closeOverlay();
    const bool more = m_importMode == kImportModeWav ? importer.loadWavesFromDocuments()
                                                     : importer.loadProjectFromDocuments();
    if (more)
        reloadData();
    else
        endListAfterReport();
}

void DVImportFromDocumentViewController::endListAfterReport(std::optional<std::string> message)
{
    // The importer still runs its report when it calls us, and ending the list frees the importer.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The block holds the list only weakly: if the owner has freed it before the main queue gets
    // here, lock gives null and nothing happens.
    foundation::dispatch::mainQueue().async([weak, message = std::move(message)] {
        if (auto self = std::static_pointer_cast<DVImportFromDocumentViewController>(weak.lock()))
            self->endList(message);
    });
}

// shared_from_this needs the list to be owned by a shared pointer. After detach there is no
// delegate, and the call has no effect.
void DVImportFromDocumentViewController::endList(const std::optional<std::string>& message)
{
    // The owner frees the list from inside this call: keep it alive until the call is back.
    auto keep = shared_from_this();
    if (m_delegate) m_delegate->importViewShouldClose(*this, message);
}
