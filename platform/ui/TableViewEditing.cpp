// The table's edit mode, swipe to delete and animated row updates.
#include "platform/ui/TableView.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

// A horizontal drag to the left over a row that may be deleted: begins where the scroll view's own drag
// (refused by the gate below) would have.
class TableView::Swipe : public PanGestureRecognizer
{};

// Delegate shared by the swipe and the scroll view's own pan. It gives the two opposite answers
// for the same drag, so either the swipe or scrolling may start, not both.
class TableView::PanGate : public GestureRecognizerDelegate
{
public:
    explicit PanGate(TableView& table) : m_table(table) {}

    bool shouldBegin(GestureRecognizer& r) override
    {
        const bool swipe = isLeftSwipe(r);
        return &r == m_table.m_swipe.get() ? swipe : !swipe;
    }

private:
    bool isLeftSwipe(GestureRecognizer& r)
    {
        const auto& pan = static_cast<PanGestureRecognizer&>(r);
        const Point t = pan.translationInView(&m_table);
        // The drag must be more horizontal than vertical: a translation of (-8, 5) passes, while
        // the tie (-5, 5) is left to scrolling.
        if (!(std::abs(t.x) > std::abs(t.y) && t.x < 0)) return false;
        if (m_table.m_editing || m_table.m_updates) return false;
        const auto row = m_table.indexPathForRowAtPoint(r.locationInView(&m_table));
        return row && m_table.canSwipe(*row);
    }
    TableView& m_table;
};

TableView::TableView(Rect frame, TableStyle style) : ScrollView(frame), m_style(style)
{
    alwaysBounceVertical = true;
    if (style == TableStyle::Grouped) sectionHeaderHeight = kTableGroupedHeaderHeight;
    setUpEditing();
}

TableView::~TableView()
{
    tearDownEditing();
}

void TableView::setUpEditing()
{
    m_gate = std::make_unique<PanGate>(*this);
    m_swipe = std::make_shared<Swipe>();
    m_swipe->delegate = m_gate.get();
    m_swipe->addAction([this](GestureRecognizer&) { onSwipe(); });
    addGestureRecognizer(m_swipe);
    panGestureRecognizer().delegate = m_gate.get();
}

// Both recognizers were given a bare pointer to the gate, which is a member of this class. The
// scroll view's pan belongs to the base and is destroyed later than the gate, so the pointers are
// cleared first.
void TableView::tearDownEditing()
{
    panGestureRecognizer().delegate = nullptr;
    m_swipe->delegate = nullptr;
}

// The data source has to allow editing, and without one no row qualifies. A missing delegate
// counts as agreeing to Delete. Edit mode uses the same test to choose the cells that show the
// confirmation.
bool TableView::canSwipe(IndexPath path)
{
    if (!dataSource || !dataSource->canEditRow(*this, path)) return false;
    return !m_delegate || m_delegate->editingStyleForRow(*this, path) == EditingStyle::Delete;
}

void TableView::onSwipe()
{
    if (m_swipe->state() != GestureState::Began) return;
    const auto row = indexPathForRowAtPoint(m_swipe->locationInView(this));
    // Swiping the open row again leaves it open. For another row endSwipe closes the old one
    // first, so at most one row is open by swipe.
    if (!row || row == m_swiped) return;
    endSwipe();
    TableViewCell* cell = cellForRow(*row);
    if (!cell) return;
    m_swiped = row;
    if (m_delegate) m_delegate->willBeginEditingRow(*this, *row);
    cell->showDeleteConfirmation(true, deleteAction(*cell));
}

void TableView::commitDelete(TableViewCell& cell)
{
    // The row is looked up now, not when the action was made, because updates may have moved the
    // cell since.
    const auto row = indexPathForCell(cell);
    if (!row || !dataSource) return;
    const bool swiped = m_swiped == row;
    if (swiped) {
        cell.showDeleteConfirmation(false);
        // Cleared before the data source runs, since its commit may delete the row and so enter
        // applyUpdates. The end is reported below with the path the row had before.
        m_swiped.reset();
    }
    dataSource->commitEditing(*this, EditingStyle::Delete, *row);
    if (swiped && m_delegate) m_delegate->didEndEditingRow(*this, *row);
}

std::function<void()> TableView::deleteAction(TableViewCell& cell)
{
    // The cell itself receives this action, so a strong reference to it could form a cycle.
    // Locking both pointers during the call keeps table and cell alive until commitDelete returns,
    // even if the delete drops the cell.
    std::weak_ptr<View> table = weak_from_this(), weakCell = cell.weak_from_this();
    return [table, weakCell] {
        auto t = table.lock();
        auto c = weakCell.lock();
        if (t && c) static_cast<TableView&>(*t).commitDelete(static_cast<TableViewCell&>(*c));
    };
}

void TableView::endSwipe()
{
    // Emptied before the callbacks, so a nested call finds nothing to end. The delegate is told
    // even if the row no longer has a cell.
    const auto row = std::exchange(m_swiped, std::nullopt);
    if (!row) return;
    if (auto* c = cellForRow(*row)) c->showDeleteConfirmation(false);
    if (m_delegate) m_delegate->didEndEditingRow(*this, *row);
}

void TableView::prepareEditing(TableViewCell& cell, IndexPath path)
{
    cell.setEditing(m_editing, false);
    if (m_editing && canSwipe(path)) cell.showDeleteConfirmation(true, deleteAction(cell));
}

void TableView::setEditing(bool editing, bool animated)
{
    if (editing == m_editing) return;
    endSwipe();
    m_editing = editing;
    // Every row is asked, visible or not, as the screens count on.
    for (int s = 0; s < numberOfSections(); ++s)
        for (int r = 0; r < numberOfRows(s); ++r) {
            const bool can = canSwipe({s, r});
            if (auto* c = cellForRow({s, r})) {
                c->setEditing(editing, animated);
                if (editing && can) c->showDeleteConfirmation(true, deleteAction(*c));
            }
        }
}

// Updates

void TableView::beginUpdates()
{
    if (m_updateDepth++ == 0 && !m_updates) m_updates.emplace();
}

void TableView::endUpdates()
{
    // An end without a begin is ignored; a negative depth would keep the next beginUpdates from
    // opening a batch.
    if (m_updateDepth == 0) return;
    if (--m_updateDepth == 0) applyUpdates();
}

// Insert paths count rows as they stand after the whole batch, delete paths as they stood before
// it. Called alone, this is a batch of one and applies at once; inside an outer batch it only
// records.
void TableView::insertRows(const std::vector<IndexPath>& paths, RowAnimation animation)
{
    beginUpdates();
    for (IndexPath p : paths) m_updates->inserts.push_back({p, animation});
    endUpdates();
}

void TableView::deleteRows(const std::vector<IndexPath>& paths, RowAnimation animation)
{
    beginUpdates();
    for (IndexPath p : paths) m_updates->deletes.push_back({p, animation});
    endUpdates();
}

// A reload is a delete and an insert at the same path, so the row count stays the same. mapRows
// gives the old row no new place, so its visible cell leaves, another one arrives and its
// selection is dropped.
void TableView::reloadRows(const std::vector<IndexPath>& paths, RowAnimation animation)
{
    beginUpdates();
    for (IndexPath p : paths) {
        m_updates->deletes.push_back({p, animation});
        m_updates->inserts.push_back({p, animation});
    }
    endUpdates();
}

void TableView::moveRow(IndexPath from, IndexPath to)
{
    beginUpdates();
    m_updates->moves.push_back({from, to});
    endUpdates();
}

namespace {

// Where each old row goes: deleted rows and moved rows aside, the survivors of a section fill its new
// places not taken by insertions and move targets, in order.
std::map<IndexPath, IndexPath> mapRows(const std::vector<int>& oldCounts, const std::vector<int>& newCounts,
                                       const std::set<IndexPath>& deleted, const std::set<IndexPath>& taken,
                                       const std::vector<std::pair<IndexPath, IndexPath>>& moves)
{
    // With 5 rows, a delete at 1 and an insert at 0, old row 0 goes to 1 and rows 2, 3 and 4 keep
    // their numbers. Moving row 0 to 2 among 3 rows sends old 1 to 0 and old 2 to 1. newCounts
    // must have an entry for each old section.
    std::map<IndexPath, IndexPath> map;
    std::set<IndexPath> movedFrom;
    for (auto& [from, to] : moves) {
        map[from] = to;
        movedFrom.insert(from);
    }
    for (std::size_t s = 0; s < oldCounts.size(); ++s) {
        const int sec = static_cast<int>(s);
        int next = 0;
        for (int r = 0; r < oldCounts[s]; ++r) {
            if (deleted.count({sec, r}) || movedFrom.count({sec, r})) continue;
            while (next < newCounts[s] && taken.count({sec, next})) ++next;
            map[{sec, r}] = {sec, next++};
        }
    }
    return map;
}

} // namespace

void TableView::applyUpdates()
{
    // The batch is taken out first, so an update started from a data source call below opens a new
    // one instead of adding to this one.
    Updates u = std::move(*m_updates);
    m_updates.reset();
    if (!dataSource) return;

    // The table's own sections and counts still describe the old rows here. oldRect needs this
    // copy after computeGeometry has run.
    const std::vector<Section> oldSections = m_sections;
    std::vector<int> oldCounts, newCounts;
    for (int s = 0; s < numberOfSections(); ++s) oldCounts.push_back(numberOfRows(s));
    const int sections = dataSource->numberOfSections(*this);
    for (int s = 0; s < sections; ++s) newCounts.push_back(dataSource->numberOfRows(*this, s));

    std::set<IndexPath> deleted, taken;
    std::map<IndexPath, RowAnimation> deleteAnim, insertAnim;
    for (auto& [p, a] : u.deletes) {
        deleted.insert(p);
        deleteAnim[p] = a;
    }
    for (auto& [p, a] : u.inserts) {
        taken.insert(p);
        insertAnim[p] = a;
    }
    for (auto& [from, to] : u.moves) taken.insert(to);

    // The data source must agree with the changes; otherwise show its rows as they are, without animation.
    bool consistent = oldCounts.size() == newCounts.size();
    for (std::size_t s = 0; consistent && s < oldCounts.size(); ++s) {
        int expected = oldCounts[s];
        // Deletes are a set, so a row deleted twice counts once, and one past the old end does not
        // count. With 5 rows, two deletes and one insert, 4 are expected. A move adds one where it
        // lands and takes one where it left, so within a section it cancels out.
        for (IndexPath p : deleted) expected -= p.section == int(s) && p.row < oldCounts[s];
        for (IndexPath p : taken) expected += p.section == int(s);
        for (auto& [from, to] : u.moves) expected -= from.section == int(s);
        consistent = expected == newCounts[s];
    }
    if (!consistent) {
        foundation::logMessage("Table updates do not match the data source's rows; reloading");
        reloadData();
        return;
    }

    const auto map = mapRows(oldCounts, newCounts, deleted, taken, u.moves);
    std::set<IndexPath> selected;
    for (IndexPath p : m_selected)
        if (auto it = map.find(p); it != map.end()) selected.insert(it->second);
    m_selected = std::move(selected);
    // An open row that was deleted is forgotten before the lookup, because at throws for a path
    // the map lacks.
    if (m_swiped && !map.count(*m_swiped)) m_swiped.reset();
    if (m_swiped) m_swiped = map.at(*m_swiped);

    auto oldRect = [&](IndexPath p) {
        const Section& s = oldSections[static_cast<std::size_t>(p.section)];
        return Rect{0, s.rowTops[static_cast<std::size_t>(p.row)], bounds().width(),
                    s.heights[static_cast<std::size_t>(p.row)]};
    };

    computeGeometry();
    std::map<IndexPath, Ref<TableViewCell>> kept;
    std::vector<std::pair<Ref<TableViewCell>, RowAnimation>> leaving;
    std::vector<std::pair<Ref<TableViewCell>, Rect>> moving; // cell and its old rect
    for (auto& [p, cell] : m_visible) {
        auto it = map.find(p);
        if (it == map.end()) {
            leaving.push_back({cell, deleteAnim.count(p) ? deleteAnim[p] : RowAnimation::Fade});
            continue;
        }
        kept[it->second] = cell;
        moving.push_back({cell, oldRect(p)});
    }
    m_visible = std::move(kept);
    for (auto& [cell, a] : leaving) m_leaving.push_back(cell);
    // Kept cells start from where they were before the update, so that placeCell in the animated
    // changes carries them to their new place.
    for (auto& [cell, rect] : moving) cell->setFrame(rect);

    tile(); // cells for inserted rows and rows that came into view; rows that left recycle at once
    std::vector<std::pair<TableViewCell*, RowAnimation>> arriving;
    for (auto& [p, cell] : m_visible)
        if (auto it = insertAnim.find(p); it != insertAnim.end())
            arriving.push_back({cell.get(), it->second});

    // Every kept visible cell is in the moving list, even one that stays put. The unanimated path
    // is therefore taken only when no visible cell is kept and all arriving and leaving rows use
    // None.
    const bool animated =
        std::any_of(leaving.begin(), leaving.end(), [](auto& l) { return l.second != RowAnimation::None; }) ||
        std::any_of(arriving.begin(), arriving.end(),
                    [](auto& a) { return a.second != RowAnimation::None; }) ||
        !moving.empty();
    for (auto& [cell, a] : arriving) {
        if (a == RowAnimation::None) continue;
        cell->setAlpha(0);
        if (a == RowAnimation::Top) {
            const Rect r = cell->frame();
            cell->setFrame(r.offsetBy(0, -r.height()));
        }
    }
    std::weak_ptr<View> weak = weak_from_this();
    // This may run after the function has returned and the table is gone, so it checks the weak
    // pointer before touching members. Its copy of the list keeps the leaving cells alive until
    // they go back to the pool.
    auto finish = [this, weak, leaving](bool) {
        if (!weak.lock()) return;
        for (auto& [cell, a] : leaving) {
            std::erase(m_leaving, cell);
            m_pool.keep(cell);
        }
    };
    // The locals are captured by reference, so these changes may run only while applyUpdates is
    // still on the stack.
    auto changes = [&] {
        for (auto& [p, cell] : m_visible) placeCell(*cell, p);
        for (auto& [cell, a] : arriving) cell->setAlpha(1);
        for (auto& [cell, a] : leaving) {
            cell->setAlpha(0);
            if (a == RowAnimation::Top) {
                const Rect r = cell->frame();
                cell->setFrame(r.offsetBy(0, -r.height()));
            }
        }
    };
    if (!animated) {
        changes();
        finish(true);
        return;
    }
    AnimationOptions o;
    o.duration = kTableRowAnimationDuration;
    animate(o, changes, finish);
}

} // namespace ui
