/*
 * Shows one node's children as a table and turns touches into delegate calls. The checked, edited,
 * playing and highlighted rows are stored as index paths: the mark methods change the stored path
 * and the visible cells, and cellForRow paints the stored paths onto cells made or re-used later.
 * The right bar button's kind follows the type of the node given to setData and decides whether
 * the list can import or edit. Edit mode (m_editing) and an open swipe (m_internalEditing) are
 * tracked apart, though both show Cancel on the button.
 */
#include "Common/Views/SoundBrowser/DVPlainTableViewController.h"

#include "Common/Additional/ViewAttributes+DVAdditional.h"
#include "Common/Views/Controls/Cells/DVTableViewHeader.h"
#include "Common/Views/SoundBrowser/DVItunesTrackCell.h"

namespace {

// showRightButtonImages chooses the accessibility label from the start of these names, so renaming
// an image can change what is read out.
constexpr const char* kEditImage = "EditButton.png";
constexpr const char* kEditDownImage = "EditButtonDown.png";
constexpr const char* kCancelImage = "CancelButton.png";
constexpr const char* kCancelDownImage = "CancelButtonDown.png";
constexpr const char* kImportImage = "ImportButton";
constexpr const char* kImportDownImage = "ImportButtonDown";

// A bar button: a custom button at its image's size inside a plain container of the same size.
ui::Ref<ui::View> barContainer(const ui::Ref<ui::Button>& button)
{
    // The button's normal image has to be set beforehand, since the frame comes from it; without
    // an image the size is 60 by 30.
    const ui::Ref<ui::Image> image = button->imageForState(ui::kStateNormal);
    const ui::Size size = image ? image->size() : ui::Size{60, 30};
    button->setFrame({0, 0, size.width, size.height});
    auto container = ui::make<ui::View>(ui::Rect{0, 0, size.width, size.height});
    container->addSubview(button);
    return container;
}

} // namespace

void DVPlainTableViewController::registerLayout()
{
    // The initializer of the static runs once, on the first call, so later controllers don't add
    // the layouts again. The row layouts go in too because cellForRow loads cells by layout name.
    static const bool registered = [] {
        ui::layouts().add<DVPlainTableViewController>(kLayoutName, &DVPlainTableViewController::build,
                                                      {"tableView"});
        DVSoundBrowserCell::registerLayouts();
        return true;
    }();
    (void)registered;
}

void DVPlainTableViewController::build(ui::LayoutContext& ctx, DVPlainTableViewController& owner)
{
    ui::View& root = ctx.root();
    // Kept from the layout's profile because viewForHeader needs the metrics later, when it has no
    // layout context.
    owner.m_headerMetrics = DVTableViewHeader::metrics(ctx.profile());
    auto& table = ctx.outlet("tableView", owner.m_tableView,
                             ui::make<ui::TableView>(root.bounds(), ui::TableStyle::Plain));
    table.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    table.setBackgroundColor(ui::Color::clear());
    UITableViewDVAdditional::useDarkPanelSeparators(table, 44);
    table.accessibilityLabel = "Sound List";
    root.addSubview(owner.m_tableView);
}

DVPlainTableViewController::DVPlainTableViewController() : DVPlainTableViewController(kLayoutName) {}

DVPlainTableViewController::DVPlainTableViewController(std::string layoutName)
    : ui::ViewController(std::move(layoutName))
{
    // The base was given just a name, so the builder must be registered before the view is loaded.
    // A subclass that passes its own layout name still gets the shared row layouts.
    registerLayout();
}

DVPlainTableViewController::~DVPlainTableViewController()
{
    if (m_tableView) {
        // Both point at this object, and a superview can keep the table alive after it, so they
        // are cleared here.
        m_tableView->dataSource = nullptr;
        m_tableView->setDelegate(nullptr);
    }
    if (m_rightButtonView) m_rightButtonView->removeFromSuperview();
}

void DVPlainTableViewController::viewDidLoad()
{
    setLazyLoadData(false);
    m_tableView->dataSource = this;
    m_tableView->setDelegate(this);
    // A height set before the table existed is applied now; zero or less leaves the table's own
    // row height.
    if (m_cellHeight > 0) m_tableView->rowHeight = static_cast<double>(m_cellHeight);
}

void DVPlainTableViewController::viewDidAppear(bool)
{
    // A scroll asked for before the table existed happens now, always to the middle.
    const auto destination = std::exchange(m_scrollDestination, std::nullopt);
    // The exchange above has already emptied the pending scroll, so a later appearance doesn't
    // repeat it.
    if (!destination || !m_tableView) return;
    // The rows need their positions before the table can work out an offset that puts one in the
    // middle.
    view().layoutIfNeeded();
    scrollToRowAtIndexPath(*destination, ui::ScrollPosition::Middle, m_scrollAnimated);
}

// ---- configuration ----

void DVPlainTableViewController::setCellHeight(std::int64_t height)
{
    if (height == m_cellHeight) return;
    m_cellHeight = height;
    if (m_tableView) m_tableView->rowHeight = static_cast<double>(height);
}

void DVPlainTableViewController::setIsPhone(bool phone)
{
    // Stored before view() is called, because that call may load the view, and a subclass's
    // viewDidLoad can read isPhone(), as the sound-pack grid does to choose its spacing.
    m_isPhone = phone;
    view().setBackgroundColor(ui::Color::from255(phone ? 72 : 61, phone ? 72 : 61, phone ? 72 : 61));
}

void DVPlainTableViewController::setBackButtonEnable(bool enable)
{
    if (enable == m_backButtonEnable) return;
    m_backButtonEnable = enable;
    // Disabling leaves an installed button in place: the host gives every level its own value.
    if (!enable) return;
    // Going from off to on builds a new button and replaces the left view; a repeated value has
    // already returned above.
    m_backButtonView = ui::make<ui::Button>();
    m_backButtonView->setImage(ui::Image::named("BackButton.png"), ui::kStateNormal);
    m_backButtonView->setImage(ui::Image::named("BackButtonTouch.png"), ui::kStateHighlighted);
    m_backButtonView->accessibilityLabel = "Back";
    m_backButtonView->addTarget(ui::action(this, &DVPlainTableViewController::handleBackButton),
                                ui::kTouchUpInside);
    navigationItem.leftView = barContainer(m_backButtonView);
}

void DVPlainTableViewController::setData(const DVNodePtr& data)
{
    // Nodes are compared by pointer: setting the same node again keeps the marks, the pending
    // scroll and the right button.
    if (data == m_data) return;
    m_data = data;
    // Runs before the right button is chosen. When the new node keeps the Import kind,
    // setRightButton returns early, and it is this reset that disables the button again.
    setDefaults();
    navigationItem.title = data ? data->title() : std::string();
    // Also for no node: the table must not keep rows of a node it no longer shows.
    if (m_tableView) m_tableView->reloadData();
    if (!data) return;
    switch (data->itemType()) {
    case DVBrowserItemTypeMediaLibrary:
        setRightButton(kRightButtonImport);
        break;
    case DVBrowserItemTypeUserLibrary:
        setRightButton(kRightButtonEdit);
        break;
    default:
        setRightButton(kRightButtonNone);
        break;
    }
}

void DVPlainTableViewController::setDefaults()
{
    m_checked.reset();
    m_playing.reset();
    m_selected.reset();
    m_edited.reset();
    // A waiting scroll was meant for the previous rows, so the host must set the node first and
    // ask for the scroll afterwards.
    m_scrollDestination.reset();
    m_internalEditing = false;
    setSelectedRightButton(false);
    setActivatedRightButton(false);
}

void DVPlainTableViewController::showRightButtonImages(const char* normal, const char* highlighted)
{
    if (!m_rightButtonView) return;
    m_rightButtonView->setImage(ui::Image::named(normal), ui::kStateNormal);
    m_rightButtonView->setImage(ui::Image::named(highlighted), ui::kStateHighlighted);
    // "CancelButtonDown.png" would give Cancel and "EditButton.png" gives Edit; "ImportButton"
    // matches neither prefix and falls through to Import.
    const std::string name = normal;
    m_rightButtonView->accessibilityLabel = name.starts_with("Cancel") ? "Cancel"
                                            : name.starts_with("Edit") ? "Edit"
                                                                       : "Import";
}

void DVPlainTableViewController::setRightButton(std::int32_t kind)
{
    if (kind == m_rightButton) return;
    m_rightButton = kind;
    if (kind == kRightButtonNone) {
        // Hidden by alpha and left installed, so the next kind re-uses the button with the two
        // actions it already has.
        if (m_rightButtonView) m_rightButtonView->setAlpha(0);
        return;
    }
    const bool import = kind == kRightButtonImport;
    const bool made = m_rightButtonView != nullptr;
    if (!made) m_rightButtonView = ui::make<ui::Button>();
    // The images come before barContainer below, which sizes a newly made button by its normal
    // image.
    showRightButtonImages(import ? kImportImage : kEditImage, import ? kImportDownImage : kEditDownImage);
    if (!made) {
        m_rightButtonView->addTarget(ui::action(this, &DVPlainTableViewController::handleRightButton),
                                     ui::kTouchUpInside);
        m_rightButtonView->addTarget(ui::action(this, &DVPlainTableViewController::handleActivateRightButton),
                                     ui::kTouchDown);
        navigationItem.rightView = barContainer(m_rightButtonView);
    }
    // m_isPhone is read here, so setIsPhone has to come before the setData that shows an Import
    // button.
    if (import && !m_isPhone)
        m_rightButtonView->setImage(ui::Image::named("ImportButtonDisable"), ui::kStateDisabled);
    m_rightButtonView->setAlpha(1);
    // An Import button waits until the host has something to import.
    m_rightButtonView->setEnabled(!import);
    // Keeps the stored flag in step with the button; otherwise setActivatedRightButton could take
    // a real change for a repeat and return early. For Import this stores false, so the host's
    // first true gets through.
    m_activatedRightButton = m_rightButtonView->isEnabled();
}

void DVPlainTableViewController::setSelectedRightButton(bool selected)
{
    if (selected == m_selectedRightButton) return;
    m_selectedRightButton = selected;
    if (m_rightButton != kRightButtonImport || !m_rightButtonView) return;
    const char* image = selected ? kImportDownImage : kImportImage;
    // Both states get the same picture, so a touch doesn't alter the look that stands for selected
    // or unselected.
    m_rightButtonView->setImage(ui::Image::named(image), ui::kStateNormal);
    m_rightButtonView->setImage(ui::Image::named(image), ui::kStateHighlighted);
}

void DVPlainTableViewController::setActivatedRightButton(bool activated)
{
    if (activated == m_activatedRightButton) return;
    m_activatedRightButton = activated;
    // An Edit button isn't disabled this way: it stays usable although setDefaults stores false
    // for it.
    if (m_rightButton == kRightButtonImport && m_rightButtonView) m_rightButtonView->setEnabled(activated);
}

bool DVPlainTableViewController::userInteractionEnabled() const
{
    // Without a table the answer is false, and setUserInteractionEnabled then has no effect and
    // remembers nothing.
    return m_tableView && m_tableView->isUserInteractionEnabled();
}

void DVPlainTableViewController::setUserInteractionEnabled(bool enabled)
{
    if (m_tableView) m_tableView->setUserInteractionEnabled(enabled);
}

// ---- editing ----

void DVPlainTableViewController::setEditing(bool editing)
{
    // A repeated true stops here, but a repeated false goes on: handleRightButton relies on that
    // to put the Edit images back when it closes a swipe.
    if (editing && m_editing) return;
    switch (m_rightButton) {
    case kRightButtonImport:
        // An import list has no edit mode: even a request for true ends with the table and
        // m_editing off.
        if (m_tableView) m_tableView->setEditing(false, true);
        m_editing = false;
        break;
    case kRightButtonEdit:
        m_editing = editing;
        if (editing)
            showRightButtonImages(kCancelImage, kCancelDownImage);
        else
            showRightButtonImages(kEditImage, kEditDownImage);
        if (m_tableView) m_tableView->setEditing(editing, true);
        break;
    default:
        // Without a visible right button there are no images to change, and the table switches
        // without animation.
        if (m_tableView) m_tableView->setEditing(editing, false);
        m_editing = editing;
        break;
    }
}

void DVPlainTableViewController::handleActivateRightButton()
{
    m_activeRightButton = true;
}

void DVPlainTableViewController::handleRightButton()
{
    m_activeRightButton = true;
    if (m_rightButton == kRightButtonImport) {
        if (m_delegate) m_delegate->importButtonPressedInTableController(*this);
    } else if (m_rightButton == kRightButtonEdit) {
        if (m_internalEditing) {
            // The button shows Cancel for the open swipe: it closes the swipe, not edit mode.
            setEditing(false);
            // If the table already reported the end of the swipe during setEditing,
            // m_internalEditing is false by now and the delegate isn't told twice.
            endSwipeEditing();
        } else {
            // Toggled before the report, so the delegate gets the new state: pressing Edit reports
            // true, pressing Cancel reports false.
            setEditing(!m_editing);
            if (m_delegate) m_delegate->plainTableSetEditMode(*this, m_editing);
        }
    }
    m_activeRightButton = false;
}

void DVPlainTableViewController::endSwipeEditing()
{
    // Closing the table's swipe reports through didEndEditingRow; a swipe the table no longer shows is
    // ended here.
    if (m_tableView) m_tableView->endSwipe();
    if (!m_internalEditing) return;
    showRightButtonImages(kEditImage, kEditDownImage);
    m_internalEditing = false;
    if (m_delegate) m_delegate->plainTableSetInternalEditing(*this, false);
}

void DVPlainTableViewController::handleBackButton()
{
    if (m_delegate) m_delegate->backButtonPressedInTableController(*this);
}

ui::EditingStyle DVPlainTableViewController::editingStyleForRow(ui::TableView&, ui::IndexPath)
{
    // Only a user-library list deletes. The answer has no side effect: the table asks it for every row
    // when edit mode toggles and for rows made while editing, and tells a real swipe apart below.
    return m_rightButton == kRightButtonEdit ? ui::EditingStyle::Delete : ui::EditingStyle::None;
}

void DVPlainTableViewController::willBeginEditingRow(ui::TableView&, ui::IndexPath)
{
    // In edit mode the button has opened the rows, not a swipe, and a swipe already recorded isn't
    // reported a second time.
    if (m_rightButton != kRightButtonEdit || m_internalEditing || m_editing) return;
    if (m_delegate) m_delegate->plainTableSetInternalEditing(*this, true);
    showRightButtonImages(kCancelImage, kCancelDownImage);
    m_internalEditing = true;
}

void DVPlainTableViewController::didEndEditingRow(ui::TableView&, std::optional<ui::IndexPath>)
{
    // An end without a recorded start is ignored, as when endSwipeEditing or setDefaults has
    // already cleared the flag.
    if (!m_internalEditing) return;
    showRightButtonImages(kEditImage, kEditDownImage);
    m_internalEditing = false;
    if (m_delegate) m_delegate->plainTableSetInternalEditing(*this, false);
}

void DVPlainTableViewController::commitEditing(ui::TableView&, ui::EditingStyle style, ui::IndexPath path)
{
    // Nothing is removed from the node or the table here; the delegate gets the path and decides.
    if (style == ui::EditingStyle::Delete && m_delegate)
        m_delegate->plainTableDeleteDataAtIndexPath(*this, path);
}

// ---- loading and scrolling ----

void DVPlainTableViewController::reloadData()
{
    // While this flag is off, the data source answers zero sections and zero rows. setData reloads
    // the table without setting it.
    m_needsLoad = true;
    // The playing mark is dropped, while the checked, edited and highlighted paths stay and are
    // painted again by cellForRow.
    m_playing.reset();
    if (m_tableView) m_tableView->reloadData();
}

void DVPlainTableViewController::scrollToRowAtIndexPath(ui::IndexPath path, ui::ScrollPosition position,
                                                        bool animated)
{
    // The request waits for viewDidAppear; a later one replaces it, since there is room for one
    // path.
    if (!m_tableView) {
        m_scrollDestination = path;
        m_scrollAnimated = animated;
        return;
    }
    if (m_tableView->numberOfSections() < 1 || m_tableView->numberOfRows(0) < 1) return;
    // A path past the end is dropped rather than passed to the table: with 5 rows, row 4 is the
    // last accepted and row 5 is refused.
    if (path.section >= m_tableView->numberOfSections() ||
        path.row >= m_tableView->numberOfRows(path.section))
        return;
    m_tableView->scrollToRow(path, position, animated);
}

// ---- the rows ----

const DVNodeList* DVPlainTableViewController::rowsOfSection(int section) const
{
    if (!m_data || section < 0) return nullptr;
    // In a sectioned node, section n is the n-th group and its rows are that group's nodes.
    // Otherwise the node's own children form section 0 and other sections have no rows. The
    // callers treat nullptr as an empty section.
    if (m_data->isContainSection()) {
        const DVNodeList* sections = m_data->section();
        if (!sections || section >= static_cast<int>(sections->size())) return nullptr;
        return (*sections)[static_cast<std::size_t>(section)]->nodes();
    }
    return section == 0 ? m_data->nodes() : nullptr;
}

DVNodePtr DVPlainTableViewController::nodeAt(ui::IndexPath path) const
{
    const DVNodeList* rows = rowsOfSection(path.section);
    // A path left over from a longer list gives nullptr, so callers have to handle a missing node.
    if (!rows || path.row < 0 || path.row >= static_cast<int>(rows->size())) return nullptr;
    return (*rows)[static_cast<std::size_t>(path.row)];
}

int DVPlainTableViewController::numberOfSections(ui::TableView&)
{
    if (!m_needsLoad || !m_data) return 0;
    if (!m_data->isContainSection()) return 1;
    return m_data->section() ? static_cast<int>(m_data->section()->size()) : 0;
}

int DVPlainTableViewController::numberOfRows(ui::TableView&, int section)
{
    if (!m_needsLoad) return 0;
    const DVNodeList* rows = rowsOfSection(section);
    return rows ? static_cast<int>(rows->size()) : 0;
}

std::optional<double> DVPlainTableViewController::heightForHeader(ui::TableView& table, int section)
{
    // A plain list gets no header height. For a section, emptiness is judged by the same
    // numberOfRows that the table uses.
    if (!m_data || !m_data->isContainSection()) return std::nullopt;
    return DVTableViewHeader::heightForLeftHeaderInSection(section, numberOfRows(table, section) == 0, table);
}

ui::Ref<ui::View> DVPlainTableViewController::viewForHeader(ui::TableView& table, int section)
{
    std::string text;
    if (m_data && m_data->isContainSection() && m_data->section() &&
        section < static_cast<int>(m_data->section()->size()))
        text = (*m_data->section())[static_cast<std::size_t>(section)]->title();
    return DVTableViewHeader::viewForLeftHeaderInSection(m_headerMetrics, section,
                                                         numberOfRows(table, section) == 0, table, text);
}

ui::Ref<ui::TableViewCell> DVPlainTableViewController::cellForRow(ui::TableView& table, ui::IndexPath path)
{
    const DVNodePtr node = nodeAt(path);
    // The identifier and the layout name below must switch together, or a cell of one type would
    // be queued for the other. A missing node uses the ordinary row.
    const bool song = node && node->itemCategory() == DVBrowserItemCategoryMediaSong;
    ui::Ref<ui::TableViewCell> reused = table.dequeueReusableCell(
        song ? DVItunesTrackCell::kReuseIdentifier : DVSoundBrowserCell::kReuseIdentifier);
    if (!reused)
        reused = std::dynamic_pointer_cast<ui::TableViewCell>(
            ui::layouts().loadCell(song ? DVItunesTrackCell::kLayoutName : DVSoundBrowserCell::kLayoutName));
    auto cell = std::dynamic_pointer_cast<DVSoundBrowserCell>(reused);
    if (!cell) return reused;
    cell->setData(node);
    // The four marks are written whether true or false, because a re-used cell still carries those
    // of its former row. An empty stored path equals no row and so clears the mark.
    cell->setIsChecked(m_checked == path);
    cell->setIsPlaying(m_playing == path);
    cell->setIsActivated(m_selected == path);
    cell->setIsEdited(m_edited == path);
    cell->setDelegate(this);
    return cell;
}

void DVPlainTableViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, ui::IndexPath)
{
    // The table is clear too, so the grey that setIsPhone gives the view shows behind the rows.
    cell.setBackgroundColor(ui::Color::clear());
}

void DVPlainTableViewController::didSelectRow(ui::TableView& table, ui::IndexPath path)
{
    // The table shows the stored marks again before the delegate decides what the tap means.
    table.reloadData();
    if (const DVNodePtr node = nodeAt(path))
        if (m_delegate) m_delegate->plainTableDidSelectRowAtIndexWithData(*this, path, node);
}

void DVPlainTableViewController::favoriteButtonChangedWithData(const DVNodePtr& data)
{
    if (m_delegate) m_delegate->favoriteButtonChangedWithData(data);
}

// ---- marks ----

template <class Apply> void DVPlainTableViewController::forEachVisibleCell(Apply apply) const
{
    for (DVSoundBrowserCell* cell : visibleCells()) apply(*cell);
}

std::vector<DVSoundBrowserCell*> DVPlainTableViewController::visibleCells() const
{
    // The pointers are borrowed from the table: use them at once, since a reload can hand the
    // cells to other rows. Cells of another type are left out.
    std::vector<DVSoundBrowserCell*> cells;
    if (!m_tableView) return cells;
    for (ui::TableViewCell* cell : m_tableView->visibleCells())
        if (auto* row = dynamic_cast<DVSoundBrowserCell*>(cell)) cells.push_back(row);
    return cells;
}

DVSoundBrowserCell* DVPlainTableViewController::cellByIndexPath(ui::IndexPath path) const
{
    // nullptr is normal for a row that is off screen. The mark methods store the path as well, so
    // cellForRow can mark the row when it scrolls in.
    return m_tableView ? dynamic_cast<DVSoundBrowserCell*>(m_tableView->cellForRow(path)) : nullptr;
}

std::optional<ui::IndexPath> DVPlainTableViewController::indexPathForSelectedRow() const
{
    return m_tableView ? m_tableView->indexPathForSelectedRow() : std::nullopt;
}

void DVPlainTableViewController::selectRowAtIndexPath(ui::IndexPath path)
{
    // Selecting the checked row again keeps its check and takes away just the edited mark.
    if (m_checked == path) {
        uneditCurrentRow();
        return;
    }
    // Has to come before the new path is stored, because it resets m_checked.
    uncheckCurrentRow();
    m_checked = path;
    if (DVSoundBrowserCell* cell = cellByIndexPath(path)) cell->setIsChecked(true);
}

void DVPlainTableViewController::uncheckCurrentRow()
{
    // Visible cells are cleared without consulting the stored paths; rows off screen need nothing,
    // as cellForRow will read the reset paths.
    forEachVisibleCell([](DVSoundBrowserCell& cell) {
        cell.setIsChecked(false);
        cell.setIsEdited(false);
    });
    m_checked.reset();
    m_edited.reset();
}

void DVPlainTableViewController::markRowEditedAtIndexPath(ui::IndexPath path)
{
    if (m_edited == path) return;
    // Resets m_edited, so the new path is stored after it. This keeps the edited mark on one row
    // at a time.
    uneditCurrentRow();
    m_edited = path;
    if (DVSoundBrowserCell* cell = cellByIndexPath(path)) cell->setIsEdited(true);
}

void DVPlainTableViewController::uneditCurrentRow()
{
    forEachVisibleCell([](DVSoundBrowserCell& cell) { cell.setIsEdited(false); });
    m_edited.reset();
}

void DVPlainTableViewController::highlightRowAtIndexPath(ui::IndexPath path)
{
    // A repeat for the same path isn't skipped: the highlight is put on its visible cell again.
    m_selected = path;
    forEachVisibleCell([](DVSoundBrowserCell& cell) {
        if (cell.isActivated()) cell.setIsActivated(false);
    });
    if (DVSoundBrowserCell* cell = cellByIndexPath(path)) cell->setIsActivated(true);
}

void DVPlainTableViewController::selectPlayingRowAtIndexPath(ui::IndexPath path)
{
    // A repeat for the row already playing changes nothing, not even a highlight that has since
    // moved to another row.
    if (m_playing == path) return;
    m_playing = path;
    // The playing row takes the highlight too. When play moves from row 2 to row 5, row 2 loses
    // both marks in the loop below before row 5 gets them.
    m_selected = path;
    forEachVisibleCell([](DVSoundBrowserCell& cell) {
        if (cell.isPlaying()) cell.setIsPlaying(false);
        if (cell.isActivated()) cell.setIsActivated(false);
    });
    if (DVSoundBrowserCell* cell = cellByIndexPath(path)) {
        cell->setIsPlaying(true);
        cell->setIsActivated(true);
    }
}

void DVPlainTableViewController::deselectPlayingRow()
{
    if (!m_playing) return;
    // Just the playing mark goes: m_selected and the cell's highlight stay, whereas
    // deselectCurrentRow clears both.
    if (DVSoundBrowserCell* cell = cellByIndexPath(*m_playing)) cell->setIsPlaying(false);
    m_playing.reset();
}

void DVPlainTableViewController::deselectPlayingRowAtIndexPath(ui::IndexPath path, bool animated)
{
    if (m_tableView) m_tableView->deselectRow(path, animated);
    m_playing.reset();
}

void DVPlainTableViewController::deselectCurrentRow()
{
    if (m_playing)
        if (DVSoundBrowserCell* cell = cellByIndexPath(*m_playing)) {
            cell->setIsPlaying(false);
            cell->setIsActivated(false);
        }
    m_playing.reset();
    m_selected.reset();
}

std::string DVPlainTableViewController::getSelectedCellTitle() const
{
    // Reads the cells on screen, not m_checked. A checked row titled "Kick" gives "Kick", or
    // "Kick, (Edited)" once it is marked edited; with no checked cell visible the result is empty.
    for (DVSoundBrowserCell* cell : visibleCells()) {
        if (!cell->isChecked()) continue;
        const std::string title = cell->titleLabel().text();
        return cell->isEdited() ? title + ", (Edited)" : title;
    }
    return {};
}
