#pragma once
// The table view: a vertical scroll view of rows in sections, with per-row heights, section headers and
// footers, a footer view under the last section, cells kept only for the visible rows (reused by
// identifier), single or multiple selection, edit mode and swipe to delete, and row insertions, deletions,
// reloads and moves animated inside begin/end updates. Main thread only.
#include "platform/ui/CellPool.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ui {

class TableView;

enum class TableStyle { Plain, Grouped };
enum class RowAnimation { None, Fade, Top };
enum class ScrollPosition { None, Top, Middle, Bottom };
enum class EditingStyle { None, Delete, Insert };

class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView&, int section) = 0;
    virtual Ref<TableViewCell> cellForRow(TableView&, IndexPath path) = 0;
    virtual bool canEditRow(TableView&, IndexPath) { return true; }
    // A delete (or insert) the user confirmed; the data source changes its model and updates the table.
    virtual void commitEditing(TableView&, EditingStyle, IndexPath) {}
};

class TableViewDelegate : public ScrollViewDelegate
{
public:
    // Heights: nullopt means the table's own value.
    virtual std::optional<double> heightForRow(TableView&, IndexPath) { return std::nullopt; }
    virtual std::optional<double> heightForHeader(TableView&, int section)
    {
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> heightForFooter(TableView&, int section)
    {
        (void)section;
        return std::nullopt;
    }
    virtual Ref<View> viewForHeader(TableView&, int section)
    {
        (void)section;
        return nullptr;
    }
    virtual Ref<View> viewForFooter(TableView&, int section)
    {
        (void)section;
        return nullptr;
    }
    virtual void willDisplayCell(TableView&, TableViewCell&, IndexPath) {}
    // Selection: will-select may refuse (nullopt) or redirect to another row.
    virtual bool shouldHighlightRow(TableView&, IndexPath) { return true; }
    virtual std::optional<IndexPath> willSelectRow(TableView&, IndexPath path) { return path; }
    virtual void didSelectRow(TableView&, IndexPath) {}
    virtual std::optional<IndexPath> willDeselectRow(TableView&, IndexPath path) { return path; }
    virtual void didDeselectRow(TableView&, IndexPath) {}
    // Editing: the style of a row (asked for every row when edit mode toggles) and the swipe callbacks.
    virtual EditingStyle editingStyleForRow(TableView&, IndexPath) { return EditingStyle::Delete; }
    virtual void willBeginEditingRow(TableView&, IndexPath) {}
    virtual void didEndEditingRow(TableView&, std::optional<IndexPath>) {}
};

class TableView : public ScrollView
{
public:
    using CellFactory = CellPool<TableViewCell>::Factory;

    explicit TableView(Rect frame = {}, TableStyle style = TableStyle::Plain);
    ~TableView() override;

    TableStyle style() const { return m_style; }
    TableViewDataSource* dataSource = nullptr;
    TableViewDelegate* tableDelegate() const { return m_delegate; }
    // Also the scroll view's delegate.
    void setDelegate(TableViewDelegate* delegate);

    double rowHeight = kTableDefaultRowHeight;
    double sectionHeaderHeight = 0; // grouped tables: kTableGroupedHeaderHeight
    double sectionFooterHeight = 0;
    std::optional<Color> separatorColor = Color::fromWhite(0.8); // none: no lines
    EdgeInsets separatorInset{0, kTableCellTextInset, 0, 0};
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    bool allowsSelectionDuringEditing = false;
    const Ref<View>& tableFooterView() const { return m_footerView; }
    void setTableFooterView(Ref<View> view);

    // Cells: a registered factory per identifier ("registerNib"); dequeue takes a cell of the pool or, with
    // an index path, makes one with the factory. Without a path and with an empty pool: nullptr.
    void registerCell(const std::string& identifier, CellFactory factory);
    Ref<TableViewCell> dequeueReusableCell(const std::string& identifier);
    Ref<TableViewCell> dequeueReusableCell(const std::string& identifier, IndexPath path);

    void reloadData();
    int numberOfSections() const { return static_cast<int>(m_sections.size()); }
    int numberOfRows(int section) const;
    // The cell of a visible row, else nullptr.
    TableViewCell* cellForRow(IndexPath path) const;
    std::vector<TableViewCell*> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point p) const; // in the table's coordinates
    Rect rectForRow(IndexPath path) const;
    Rect rectForHeader(int section) const;
    View* headerView(int section) const;
    void scrollToRow(IndexPath path, ScrollPosition position, bool animated);

    // Selection from code: no delegate calls.
    void selectRow(std::optional<IndexPath> path, bool animated, ScrollPosition position);
    void deselectRow(IndexPath path, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;

    // Edit mode; toggling asks can-edit and the editing style of every row.
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing, bool animated);
    // The row whose swipe shows its delete button, if any.
    std::optional<IndexPath> swipedRow() const { return m_swiped; }
    void endSwipe();

    // Updates: calls between begin and end are collected; end checks the data source's new counts (a
    // mismatch reloads instead of animating), then animates rows to their new places.
    void beginUpdates();
    void endUpdates();
    void insertRows(const std::vector<IndexPath>& paths, RowAnimation animation);
    void deleteRows(const std::vector<IndexPath>& paths, RowAnimation animation);
    void reloadRows(const std::vector<IndexPath>& paths, RowAnimation animation);
    void moveRow(IndexPath from, IndexPath to);

    // How many cells exist now: on screen, in the pool, and leaving with an animation.
    std::size_t liveCellCount() const;

    void layoutSubviews() override;
    void setBounds(Rect bounds) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

private:
    struct Section
    {
        double top = 0;
        double header = 0;
        double footer = 0;
        std::vector<double> rowTops; // absolute content y of each row
        std::vector<double> heights;
        double bottom() const
        {
            return rowTops.empty() ? top + header + footer : rowTops.back() + heights.back() + footer;
        }
    };
    struct Updates
    {
        std::vector<std::pair<IndexPath, RowAnimation>> deletes; // old paths
        std::vector<std::pair<IndexPath, RowAnimation>> inserts; // new paths
        std::vector<std::pair<IndexPath, IndexPath>> moves;      // old path, new path
    };
    class Swipe;
    class PanGate;

    void computeGeometry();
    void tile();
    void recycle(IndexPath path);
    Ref<TableViewCell> makeCell(IndexPath path);
    void placeCell(TableViewCell& cell, IndexPath path);
    void placeHeaders();
    std::pair<IndexPath, IndexPath> visibleRange() const;
    bool isSelected(IndexPath path) const;
    bool selectionAllowed() const;
    void userSelect(IndexPath path);
    void userDeselect(IndexPath path);
    void setUpEditing();
    void tearDownEditing();
    // Gives a cell made while editing its edit state.
    void prepareEditing(TableViewCell& cell, IndexPath path);
    void commitDelete(TableViewCell& cell);
    // The delete button's action: commits the cell's row while table and cell live.
    std::function<void()> deleteAction(TableViewCell& cell);
    void onSwipe();
    bool canSwipe(IndexPath path);
    void applyUpdates();

    TableStyle m_style;
    TableViewDelegate* m_delegate = nullptr;
    std::vector<Section> m_sections;
    double m_contentBottom = 0;
    std::map<IndexPath, Ref<TableViewCell>> m_visible;
    CellPool<TableViewCell> m_pool;
    std::vector<Ref<TableViewCell>> m_leaving;
    std::map<int, Ref<View>> m_headers, m_footers;
    Ref<View> m_footerView;
    std::set<IndexPath> m_selected;
    std::optional<IndexPath> m_touchRow;
    Touch* m_touch = nullptr;
    bool m_editing = false;
    std::optional<IndexPath> m_swiped;
    Ref<Swipe> m_swipe;
    std::unique_ptr<PanGate> m_gate;
    int m_updateDepth = 0;
    std::optional<Updates> m_updates;
    bool m_tiling = false;
};

} // namespace ui
