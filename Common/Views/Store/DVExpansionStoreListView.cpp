/*
 * Connects a table to the section model and to the pack notifications. A rebuild sets the model's
 * mode through bundleID, has the model recreate its sections and then reloads the table, whose
 * callbacks read those sections by index. State changes of a single pack skip that path: the
 * pack's row is looked up and its visible cell updated. The mode stays in the model, so a later
 * catalogue update rebuilds the same kind of list.
 */
#include "Common/Views/Store/DVExpansionStoreListView.h"

#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Store/DVExpansionStoreCells.h"
#include "Common/Views/Store/DVStoreServices.h"

// No sections are built here: the table stays empty until one of the rebuild methods runs or a
// catalogue update is posted. All observers are registered under this view's pointer, which lets
// the destructor drop them in one call.
DVExpansionStoreListView::DVExpansionStoreListView(const DVStoreMetrics& metrics, ui::Rect frame)
    : ui::View(frame), m_model(metrics)
{
    m_table = ui::make<ui::TableView>(frame);
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->separatorColor = ui::Color::black();
    addSubview(m_table);
    m_table->dataSource = this;
    m_table->setDelegate(this);
    // Rows come from the pool or from their section's own cell maker (cellForRow), so the table needs
    // no factories of its own.
    // No separators below the last row.
    m_table->setTableFooterView(ui::make<ui::View>());

    auto& centre = foundation::NotificationCenter::defaultCenter();
    centre.addObserver(
        kDVExpansionsListUpdated, [this](const foundation::Notification&) { refreshTableData(); }, this);
    for (const char* name : {kDVExpansionLoadingStarted, kDVExpansionLoadingProgressUpdated,
                             kDVExpansionInstallationStateChanged, kDVExpansionLoadingFinishedSuccessfuly})
        centre.addObserver(
            name, [this](const foundation::Notification& note) { expansionStateChanged(note); }, this);
}

// The observers capture this view and the table holds plain pointers to it, so both links must be
// cut here. The table is reference counted and could outlive the view if something else holds it.
DVExpansionStoreListView::~DVExpansionStoreListView()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    m_table->dataSource = nullptr;
    m_table->setDelegate(nullptr);
}

void DVExpansionStoreListView::layoutSubviews()
{
    m_table->setFrame({0, 0, bounds().width(), bounds().height()});
}

// The id has to be cleared before the refresh, because createData picks the mode from it.
void DVExpansionStoreListView::rebuildData()
{
    m_model.bundleID.clear();
    refreshTableData();
}

// The check comes first, so a refused item leaves both mode and rows as they were. True means only
// that the mode was switched: if the catalogue is absent or does not list the bundle, the table
// ends up with no sections.
bool DVExpansionStoreListView::rebuildDataWithStoreItem(const DVExpansionStoreItemPtr& item)
{
    if (!item || !item->getIsBundle()) return false;
    m_model.bundleID = item->productID;
    refreshTableData();
    return true;
}

// The model goes first, since the reload asks for counts, heights and cells straight from it.
void DVExpansionStoreListView::refreshTableData()
{
    m_model.createData();
    m_table->reloadData();
}

// An installed pack is never missing, and the services are asked only about the others.
bool DVExpansionStoreListView::isMissing(const DVExpansionStoreItem& item) const
{
    return !item.isInstalled && DVStoreServices::shared().isMissing(item.productID);
}

// The sender is cast without a type check, so these notifications must be posted with a
// DVExpansionStoreItem as sender or with none.
void DVExpansionStoreListView::expansionStateChanged(const foundation::Notification& note)
{
    // The manager posts the pack itself as the sender; it lives until its delivery ends.
    const auto* changed = static_cast<const DVExpansionStoreItem*>(note.sender);
    if (!changed) return;
    const auto path = m_model.getIndexByProductID(changed->productID);
    if (!path) return;
    // Only a row on screen has a cell; another shows the new state when it is made.
    auto* cell = dynamic_cast<DVBaseExpansionStoreCell*>(m_table->cellForRow(*path));
    if (!cell) return;
    cell->isMissingForCurrentProject = isMissing(*changed);
    cell->refresh();
}

// Returns a borrowed pointer, or null for an index out of range. The next createData clears the
// sections, so don't keep it across a refresh.
const DVExpansionsStoreSectionData* DVExpansionStoreListView::section(int index) const
{
    const auto& sections = m_model.sectionsData();
    return index >= 0 && index < static_cast<int>(sections.size())
               ? sections[static_cast<std::size_t>(index)].get()
               : nullptr;
}

int DVExpansionStoreListView::numberOfSections(ui::TableView&)
{
    return static_cast<int>(m_model.sectionsData().size());
}

int DVExpansionStoreListView::numberOfRows(ui::TableView&, int index)
{
    const auto* s = section(index);
    return s ? static_cast<int>(s->sectionData.size()) : 0;
}

ui::Ref<ui::TableViewCell> DVExpansionStoreListView::cellForRow(ui::TableView& table, ui::IndexPath path)
{
    const auto* s = section(path.section);
    // The pool is tried first; a new cell is loaded only when it has none under this reuse name.
    ui::Ref<ui::TableViewCell> cell = table.dequeueReusableCell(s->reusableIdentifierName);
    if (!cell && s->createCell) cell = s->createCell();
    auto storeCell = std::dynamic_pointer_cast<DVBaseExpansionStoreCell>(cell);
    const auto storeItem = m_model.getExpansionStoreItemFromIndexPath(path);
    if (storeCell && storeItem) {
        // A reused cell still carries the flag of the row it showed before, so it is written for
        // each row.
        storeCell->isMissingForCurrentProject = isMissing(*storeItem);
        storeCell->setExpansionItem(storeItem);
    }
    return cell;
}

std::optional<double> DVExpansionStoreListView::heightForRow(ui::TableView&, ui::IndexPath path)
{
    const auto* s = section(path.section);
    return s ? std::optional<double>(s->cellHeight) : std::nullopt;
}

std::optional<double> DVExpansionStoreListView::heightForHeader(ui::TableView&, int index)
{
    const auto* s = section(index);
    return s ? std::optional<double>(s->headerHeight) : std::nullopt;
}

ui::Ref<ui::View> DVExpansionStoreListView::viewForHeader(ui::TableView&, int index)
{
    const auto* s = section(index);
    // Without header options there is no header view. Otherwise a new one is made on each call, as
    // headers are not pooled.
    if (!s || !s->headerOptions) return nullptr;
    return ui::make<DVExpansionStoreSectionHeader>(*s->headerOptions, s->sectionName);
}

void DVExpansionStoreListView::didSelectRow(ui::TableView& table, ui::IndexPath path)
{
    table.deselectRow(path, false);
    // The model returns null for a path outside its rows, so the delegate must be ready for a null
    // item.
    if (delegate) delegate->didSelectExpansionItem(m_model.getExpansionStoreItemFromIndexPath(path), true);
}
