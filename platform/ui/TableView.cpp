/*
 * Turns the data source's row counts and the delegate's heights into absolute content offsets, and
 * keeps cells only for the rows that cross the current bounds. computeGeometry fills m_sections
 * and the content size; tile reads them, hands rows that left the view to the pool and asks the
 * data source for rows that came in. Scrolling only tiles again, while a size change or a reload
 * measures first, so geometry has to be current before tile runs. Touches remember the row under
 * the finger and become a selection on release, with the delegate able to refuse or redirect it.
 * Selection is kept by index path in m_selected, apart from the cells, so it outlives their
 * recycling.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/Window.h"

#include <algorithm>
#include <utility>

namespace ui {

// The same object is stored twice: m_delegate for the table's own callbacks and the inherited
// delegate for the scroll view's. Setting only one would split the two sets of calls.
void TableView::setDelegate(TableViewDelegate* d)
{
    m_delegate = d;
    delegate = d;
}

void TableView::setTableFooterView(Ref<View> view)
{
    // The old view leaves the hierarchy before its reference is replaced. The geometry is then
    // measured again because the footer's height is part of the content size.
    if (m_footerView) m_footerView->removeFromSuperview();
    m_footerView = std::move(view);
    if (m_footerView) addSubview(m_footerView);
    computeGeometry();
    tile();
}

void TableView::registerCell(const std::string& identifier, CellFactory factory)
{
    m_pool.registerFactory(identifier, std::move(factory));
}

Ref<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier)
{
    return m_pool.reuse(identifier);
}

Ref<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier, IndexPath path)
{
    // Only a newly made cell gets its row's frame here. A pooled one keeps its old frame until
    // placeCell runs, after the data source has returned it.
    if (auto cell = m_pool.reuse(identifier)) return cell;
    Ref<TableViewCell> cell = m_pool.create(identifier);
    cell->setFrame(rectForRow(path));
    return cell;
}

int TableView::numberOfRows(int section) const
{
    // An unknown section counts as having no rows, so a test of row >= numberOfRows(section) also
    // rejects paths whose section is gone.
    if (section < 0 || section >= numberOfSections()) return 0;
    return static_cast<int>(m_sections[static_cast<std::size_t>(section)].heights.size());
}

void TableView::reloadData()
{
    endSwipe();
    // Cells enter the pool before tile runs below, so the data source can dequeue them for the new
    // rows.
    for (auto& [path, cell] : m_visible) m_pool.keep(cell);
    m_visible.clear();
    for (auto* map : {&m_headers, &m_footers}) {
        for (auto& [s, v] : *map)
            if (v) v->removeFromSuperview();
        map->clear();
    }
    computeGeometry();
    // Needs the new geometry, since numberOfRows reads m_sections, and must precede tile, since
    // makeCell reads the selection. With three rows left in section 0, {0, 2} stays selected and
    // {0, 3} is dropped.
    std::erase_if(m_selected, [&](IndexPath p) { return p.row >= numberOfRows(p.section); });
    tile();
}

// Stacks header, rows and footer of each section from y = 0. With a header of 20, two rows of 44
// and a footer of 10, the rows start at 20 and 64 and the next section at 118. Without a data
// source there are no sections, and negative counts are taken as zero.
void TableView::computeGeometry()
{
    const int sections = dataSource ? std::max(0, dataSource->numberOfSections(*this)) : 0;
    m_sections.assign(static_cast<std::size_t>(sections), {});
    double y = 0;
    for (int s = 0; s < sections; ++s) {
        Section& sec = m_sections[static_cast<std::size_t>(s)];
        sec.top = y;
        sec.header = m_delegate ? m_delegate->heightForHeader(*this, s).value_or(sectionHeaderHeight)
                                : sectionHeaderHeight;
        sec.footer = m_delegate ? m_delegate->heightForFooter(*this, s).value_or(sectionFooterHeight)
                                : sectionFooterHeight;
        y += sec.header;
        const int rows = std::max(0, dataSource->numberOfRows(*this, s));
        sec.rowTops.reserve(static_cast<std::size_t>(rows));
        sec.heights.reserve(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            const double h =
                m_delegate ? m_delegate->heightForRow(*this, {s, r}).value_or(rowHeight) : rowHeight;
            sec.rowTops.push_back(y);
            sec.heights.push_back(h);
            y += h;
        }
        y += sec.footer;
    }
    m_contentBottom = y;
    // The footer view keeps its own height but is stretched to the table's width. m_contentBottom
    // was taken before it and so marks the end of the sections alone.
    if (m_footerView) {
        const Rect f = m_footerView->frame();
        m_footerView->setFrame(Rect(0, y, bounds().width(), f.height()));
        y += f.height();
    }
    setContentSize({bounds().width(), y});
}

Rect TableView::rectForRow(IndexPath p) const
{
    // A path outside the table gives an empty rectangle, which scrollToRow takes as a sign to do
    // nothing.
    if (p.section < 0 || p.section >= numberOfSections() || p.row < 0 || p.row >= numberOfRows(p.section))
        return {};
    const Section& s = m_sections[static_cast<std::size_t>(p.section)];
    const auto r = static_cast<std::size_t>(p.row);
    return {0, s.rowTops[r], bounds().width(), s.heights[r]};
}

Rect TableView::rectForHeader(int section) const
{
    if (section < 0 || section >= numberOfSections()) return {};
    const Section& s = m_sections[static_cast<std::size_t>(section)];
    return {0, s.top, bounds().width(), s.header};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const
{
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& sec = m_sections[static_cast<std::size_t>(s)];
        // Points on a section's header or footer, or outside it, fall through to nullopt in the
        // end. Only y is looked at.
        if (sec.rowTops.empty() || p.y < sec.rowTops.front() ||
            p.y >= sec.rowTops.back() + sec.heights.back())
            continue;
        // upper_bound finds the first row starting below the point, so the row before it holds the
        // point. With tops 20 and 64, y = 63 gives row 0 and y = 64 gives row 1.
        const auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), p.y);
        return IndexPath{s, static_cast<int>(it - sec.rowTops.begin()) - 1};
    }
    return std::nullopt;
}

std::pair<IndexPath, IndexPath> TableView::visibleRange() const
{
    // First and one-past-last visible rows in (section, row) order; first == last when none shows.
    const double top = bounds().minY(), bottom = bounds().maxY();
    IndexPath first{numberOfSections(), 0}, last{numberOfSections(), 0};
    bool found = false;
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& sec = m_sections[static_cast<std::size_t>(s)];
        if (sec.rowTops.empty()) continue;
        const auto lo = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), top);
        // Starts from the last row whose top is at or above the upper edge, or row 0 when the edge
        // lies above them all. The next line skips that row if it ends at or before the edge, as
        // when only the section's footer still shows.
        int a = std::max(0, static_cast<int>(lo - sec.rowTops.begin()) - 1);
        if (sec.rowTops[static_cast<std::size_t>(a)] + sec.heights[static_cast<std::size_t>(a)] <= top) ++a;
        // A row that starts exactly at the lower edge is left out. With tops 20 and 64, heights of
        // 44 and bounds from 50 to 100, a is 0 and b is 2; with a lower edge of 64, b is 1.
        const auto hi = std::lower_bound(sec.rowTops.begin(), sec.rowTops.end(), bottom);
        const int b = static_cast<int>(hi - sec.rowTops.begin());
        if (a >= b) continue;
        if (!found) first = {s, a};
        found = true;
        last = {s, b};
    }
    // With nothing in view both ends lie past the last section, so tile recycles every cell and
    // makes none.
    return found ? std::pair{first, last} : std::pair{first, first};
}

TableViewCell* TableView::cellForRow(IndexPath path) const
{
    auto it = m_visible.find(path);
    return it == m_visible.end() ? nullptr : it->second.get();
}

std::vector<TableViewCell*> TableView::visibleCells() const
{
    std::vector<TableViewCell*> out;
    for (auto& [p, c] : m_visible) out.push_back(c.get());
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const
{
    std::vector<IndexPath> out;
    for (auto& [p, c] : m_visible) out.push_back(p);
    return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    // Compares by identity among visible cells only, so a cell waiting in the pool has no path.
    for (auto& [p, c] : m_visible)
        if (c.get() == &cell) return p;
    return std::nullopt;
}

View* TableView::headerView(int section) const
{
    auto it = m_headers.find(section);
    return it == m_headers.end() ? nullptr : it->second.get();
}

std::size_t TableView::liveCellCount() const
{
    return m_visible.size() + m_leaving.size() + m_pool.size();
}

void TableView::recycle(IndexPath path)
{
    auto it = m_visible.find(path);
    if (it == m_visible.end()) return;
    // The reference is moved out before the entry is erased, which keeps the cell alive until the
    // pool takes it.
    Ref<TableViewCell> cell = std::move(it->second);
    m_visible.erase(it);
    m_pool.keep(std::move(cell));
}

Ref<TableViewCell> TableView::makeCell(IndexPath path)
{
    Ref<TableViewCell> cell = dataSource->cellForRow(*this, path);
    // A row without a cell stays blank and is not recorded, so the next tile asks for it again.
    if (!cell) return nullptr;
    placeCell(*cell, path);
    // Selection and edit state are set before willDisplayCell, so the delegate sees the finished
    // cell and its changes are not overwritten here.
    cell->setSelected(isSelected(path), false);
    prepareEditing(*cell, path);
    if (m_delegate) m_delegate->willDisplayCell(*this, *cell, path);
    // Index 0 puts the cell beneath the subviews already present, such as section headers.
    insertSubview(cell, 0);
    m_visible[path] = cell;
    return cell;
}

void TableView::placeCell(TableViewCell& cell, IndexPath path)
{
    cell.setFrame(rectForRow(path));
    // The line is one device pixel thick: 0.5 points at a scale of 2. Without a window it is 1
    // point.
    cell.setSeparator(separatorColor, separatorInset, 1.0 / (window() ? window()->scale() : 1.0));
}

void TableView::tile()
{
    // Data source and delegate calls made below can lead back here through layout or a bounds
    // change. The flag turns such a nested call into a no-op while m_visible is being changed.
    if (m_tiling || !dataSource) return;
    m_tiling = true;
    const auto [first, last] = visibleRange();
    // Paths are collected first because recycle erases from m_visible, which would invalidate the
    // loop's iterator. Recycling before making cells lets the new rows reuse the old ones.
    std::vector<IndexPath> gone;
    for (auto& [p, c] : m_visible)
        if (p < first || !(p < last)) gone.push_back(p);
    for (IndexPath p : gone) recycle(p);
    // last is one past the final row. From {0, 5} to {2, 3}, this covers section 0 from row 5 on,
    // all of section 1 and rows 0 to 2 of section 2.
    for (int s = first.section; s < numberOfSections() && IndexPath{s, 0} < last; ++s) {
        const int from = s == first.section ? first.row : 0;
        const int to = s == last.section ? last.row : numberOfRows(s);
        for (int r = from; r < to; ++r)
            if (!m_visible.count({s, r})) makeCell({s, r});
    }
    placeHeaders();
    m_tiling = false;
}

// Header and footer views are requested when they first come into view and placed at their
// section's own offset, so they scroll along with the rows.
void TableView::placeHeaders()
{
    if (!m_delegate) return;
    const Rect view = bounds();
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& sec = m_sections[static_cast<std::size_t>(s)];
        const Rect header{0, sec.top, view.width(), sec.header};
        const Rect footer{0, sec.bottom() - sec.footer, view.width(), sec.footer};
        for (auto [map, rect, isHeader] :
             {std::tuple{&m_headers, header, true}, std::tuple{&m_footers, footer, false}}) {
            if (rect.height() <= 0 || !rect.intersects(view)) continue;
            auto it = map->find(s);
            if (it == map->end()) {
                Ref<View> v =
                    isHeader ? m_delegate->viewForHeader(*this, s) : m_delegate->viewForFooter(*this, s);
                // A null view is stored too, so the delegate is not asked again on every scroll
                // step; reloadData clears these entries.
                it = map->emplace(s, v).first;
                if (v) addSubview(v);
            }
            if (it->second) it->second->setFrame(rect);
        }
    }
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // Lets a table that was given a data source but not yet reloaded load its rows on first
    // layout. While the source reports no sections, it is asked again on each layout.
    if (m_sections.empty() && dataSource) computeGeometry();
    tile();
    // A row spans the table: rows already shown follow a change of the table's width (a strip fitted to
    // its band after its rows were made), keeping their place along the table.
    const double width = bounds().width();
    for (auto& [path, cell] : m_visible) {
        Rect f = cell->frame();
        if (f.width() == width) continue;
        f.size.width = width;
        cell->setFrame(f);
    }
}

void TableView::setBounds(Rect b)
{
    const Rect old = bounds();
    ScrollView::setBounds(b);
    // Scrolling changes only the origin and keeps the measured geometry. A new size needs new
    // content and footer widths, and asks the delegate for heights again.
    if (b.size != old.size && !m_sections.empty()) computeGeometry();
    if (b != old) tile();
}

void TableView::scrollToRow(IndexPath path, ScrollPosition position, bool animated)
{
    const Rect r = rectForRow(path);
    if (r.isEmpty()) return;
    const Rect view = bounds();
    double y = view.y();
    switch (position) {
    case ScrollPosition::Top:
        y = r.y();
        break;
    case ScrollPosition::Middle:
        y = r.midY() - view.height() / 2;
        break;
    case ScrollPosition::Bottom:
        y = r.maxY() - view.height();
        break;
    // Moves as little as possible, and not at all for a row fully in view. With the view at 100 to
    // 300 and a row at 290 to 334, y becomes 134.
    case ScrollPosition::None:
        if (r.y() < view.y())
            y = r.y();
        else if (r.maxY() > view.maxY())
            y = r.maxY() - view.height();
        break;
    }
    // Rows near the ends cannot always reach the wanted position: centring a row at 0 to 44 in a
    // view 200 high gives -78, which is pulled back to the minimum offset.
    y = std::clamp(y, minimumOffset().y, maximumOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

// Selection

bool TableView::isSelected(IndexPath path) const
{
    return m_selected.count(path) > 0;
}

void TableView::selectRow(std::optional<IndexPath> path, bool animated, ScrollPosition position)
{
    // A null path clears the whole selection, even in multiple mode. The loop runs over a copy
    // because deselectRow erases from m_selected.
    if (!allowsMultipleSelection || !path)
        for (IndexPath p : std::vector<IndexPath>(m_selected.begin(), m_selected.end()))
            if (p != path) deselectRow(p, animated);
    if (!path || path->row >= numberOfRows(path->section)) return;
    m_selected.insert(*path);
    if (auto* c = cellForRow(*path)) c->setSelected(true, animated);
    if (position != ScrollPosition::None) scrollToRow(*path, position, animated);
}

void TableView::deselectRow(IndexPath path, bool animated)
{
    m_selected.erase(path);
    if (auto* c = cellForRow(path)) c->setSelected(false, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const
{
    if (m_selected.empty()) return std::nullopt;
    // With several rows selected this is the first in path order, not the most recent.
    return *m_selected.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const
{
    return {m_selected.begin(), m_selected.end()};
}

void TableView::userDeselect(IndexPath path)
{
    // The delegate may refuse with nullopt or name another row, and it is the returned row that
    // gets deselected and reported.
    std::optional<IndexPath> p = m_delegate ? m_delegate->willDeselectRow(*this, path) : path;
    if (!p) return;
    deselectRow(*p, false);
    if (m_delegate) m_delegate->didDeselectRow(*this, *p);
}

void TableView::userSelect(IndexPath path)
{
    // In multiple mode a tap on a selected row toggles it off.
    if (allowsMultipleSelection && isSelected(path)) {
        userDeselect(path);
        return;
    }
    // Asked before anything is deselected, so a refusal leaves the current selection as it was. A
    // redirected row is checked against the row count as well.
    std::optional<IndexPath> target = m_delegate ? m_delegate->willSelectRow(*this, path) : path;
    if (!target || target->row >= numberOfRows(target->section)) return;
    if (!allowsMultipleSelection)
        for (IndexPath p : std::vector<IndexPath>(m_selected.begin(), m_selected.end()))
            if (p != *target) userDeselect(p);
    m_selected.insert(*target);
    if (auto* c = cellForRow(*target)) c->setSelected(true, false);
    if (m_delegate) m_delegate->didSelectRow(*this, *target);
}

bool TableView::selectionAllowed() const
{
    return m_editing ? allowsSelectionDuringEditing : allowsSelection;
}

void TableView::touchesBegan(const TouchSet& touches, const Event& event)
{
    (void)event;
    if (m_touch) return;
    if (m_swiped) { // a touch anywhere else closes the open delete button
        // Returning before m_touch is set makes touchesEnded ignore this touch, so closing the
        // button does not also select a row.
        endSwipe();
        return;
    }
    m_touch = touches.front();
    m_touchRow = indexPathForRowAtPoint(m_touch->locationIn(this));
    if (!m_touchRow || !selectionAllowed()) return;
    if (m_delegate && !m_delegate->shouldHighlightRow(*this, *m_touchRow)) return;
    if (auto* c = cellForRow(*m_touchRow)) c->setHighlighted(true, false);
}

// Movement does not change the remembered row; the one under the finger at touch down is the one
// selected.
void TableView::touchesMoved(const TouchSet&, const Event&) {}

void TableView::touchesEnded(const TouchSet& touches, const Event&)
{
    if (!m_touch || std::find(touches.begin(), touches.end(), m_touch) == touches.end()) return;
    // The touch state is cleared before any delegate call, so a delegate that reloads the table
    // finds no touch in progress.
    m_touch = nullptr;
    const auto row = std::exchange(m_touchRow, std::nullopt);
    if (!row) return;
    if (auto* c = cellForRow(*row)) c->setHighlighted(false, false);
    if (selectionAllowed()) userSelect(*row);
}

// Ends the touch as touchesEnded does, but without selecting the row.
void TableView::touchesCancelled(const TouchSet& touches, const Event&)
{
    if (!m_touch || std::find(touches.begin(), touches.end(), m_touch) == touches.end()) return;
    m_touch = nullptr;
    if (const auto row = std::exchange(m_touchRow, std::nullopt))
        if (auto* c = cellForRow(*row)) c->setHighlighted(false, false);
}

} // namespace ui
