/*
 * Lays out a grid of equal-sized items as precomputed frames and keeps cells only for the frames
 * that meet the current bounds. A reload asks the data source for counts, turns them into frames
 * per section, then tiles: cells that left the view go to the pool, and the data source supplies
 * cells for the items that came in. Bounds changes and layout passes run the same tiling.
 * Geometry, hit testing and item counts read the stored frames, so they reflect the last layout,
 * not the data source's present answer. One tracked touch drives highlight and selection.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

CollectionViewCell::CollectionViewCell(std::string reuseIdentifier, Rect frame)
    : View(frame), m_reuseIdentifier(std::move(reuseIdentifier)), m_content(make<View>(bounds()))
{
    addSubview(m_content);
}

void CollectionViewCell::prepareForReuse()
{
    setHighlighted(false);
    setSelected(false);
}

void CollectionViewCell::setSelected(bool selected)
{
    m_selected = selected;
}

void CollectionViewCell::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
}

void CollectionViewCell::layoutSubviews()
{
    m_content->setFrame(bounds());
}

CollectionView::CollectionView(Rect frame, FlowLayout layout) : ScrollView(frame), m_layout(layout)
{
    alwaysBounceVertical = true;
}

void CollectionView::setDelegate(CollectionViewDelegate* d)
{
    m_delegate = d;
    delegate = d;
}

void CollectionView::setLayout(const FlowLayout& layout)
{
    m_layout = layout;
    if (m_loaded) reloadData();
}

void CollectionView::registerCell(const std::string& identifier, CellFactory factory)
{
    m_pool.registerFactory(identifier, std::move(factory));
}

Ref<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& identifier, IndexPath path)
{
    Ref<CollectionViewCell> cell = m_pool.reuse(identifier);
    if (!cell) cell = m_pool.create(identifier);
    cell->setFrame(frameForItem(path));
    return cell;
}

int CollectionView::numberOfItems(int section) const
{
    if (section < 0 || section >= numberOfSections()) return 0;
    return static_cast<int>(m_frames[static_cast<std::size_t>(section)].size());
}

Rect CollectionView::frameForItem(IndexPath p) const
{
    if (p.row < 0 || p.row >= numberOfItems(p.section)) return {};
    return m_frames[static_cast<std::size_t>(p.section)][static_cast<std::size_t>(p.row)];
}

void CollectionView::reloadData()
{
    m_loaded = true;
    // Old cells go to the pool before tiling, so the data source can dequeue them for the new
    // contents.
    for (auto& [p, cell] : m_visible) m_pool.keep(cell);
    m_visible.clear();
    m_touchItem.reset();
    computeLayout();
    // A selection survives a reload by position only: with row 5 selected and 5 items left it is
    // dropped, as it is when its section is gone.
    if (m_selected && m_selected->row >= numberOfItems(m_selected->section)) m_selected.reset();
    tile();
}

void CollectionView::computeLayout()
{
    m_frames.clear();
    if (!dataSource) return;
    const FlowLayout& l = m_layout;
    const double width = bounds().width() - contentInset().left - contentInset().right;
    const double lineWidth = width - l.sectionInset.left - l.sectionInset.right;
    const double w = l.itemSize.width, h = l.itemSize.height;
    // The last item of a line needs no gap after it, hence one spacing added to the width: 320
    // wide, items of 50 and spacing 10 give floor(330 / 60) = 5 per line. The max keeps one column
    // when an item is wider than the line.
    const int perLine = std::max(1, static_cast<int>(std::floor((lineWidth + l.minimumInteritemSpacing) /
                                                                (w + l.minimumInteritemSpacing))));
    // Continuing those numbers, (320 - 5 * 50) / 4 = 17.5 replaces the minimum of 10; the test for
    // a single item per line avoids a division by zero.
    const double spacing =
        perLine > 1 ? std::max(l.minimumInteritemSpacing, (lineWidth - perLine * w) / (perLine - 1)) : 0;
    double y = 0;
    const int sections = std::max(0, dataSource->numberOfSections(*this));
    for (int s = 0; s < sections; ++s) {
        const int items = std::max(0, dataSource->numberOfItems(*this, s));
        std::vector<Rect> frames;
        frames.reserve(static_cast<std::size_t>(items));
        y += l.sectionInset.top;
        for (int i = 0; i < items; ++i) {
            const int line = i / perLine, col = i % perLine;
            // A single item on a line is centred, as the platform's flow does.
            const double x = perLine > 1 ? l.sectionInset.left + col * (w + spacing)
                                         : l.sectionInset.left + (lineWidth - w) / 2;
            frames.push_back({x, y + line * (h + l.minimumLineSpacing), w, h});
        }
        // Rounds up: 7 items at 5 per line make 2 lines, and an empty section adds only its
        // insets.
        const int lines = (items + perLine - 1) / perLine;
        if (lines > 0) y += lines * h + (lines - 1) * l.minimumLineSpacing;
        y += l.sectionInset.bottom;
        m_frames.push_back(std::move(frames));
    }
    setContentSize({width, y});
}

void CollectionView::tile()
{
    if (!dataSource) return;
    const Rect view = bounds();
    // Paths are collected first because erasing from the map inside the loop would invalidate its
    // iterator.
    std::vector<IndexPath> gone;
    for (auto& [p, cell] : m_visible)
        if (!frameForItem(p).intersects(view)) gone.push_back(p);
    for (IndexPath p : gone) {
        auto cell = std::move(m_visible[p]);
        m_visible.erase(p);
        m_pool.keep(std::move(cell));
        // The cell has already left m_visible, so this only clears the touch item and tells the
        // delegate; the cell's own highlight goes in prepareForReuse().
        if (m_touchItem == p) unhighlight();
    }
    for (int s = 0; s < numberOfSections(); ++s) {
        const auto& frames = m_frames[static_cast<std::size_t>(s)];
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (frames[i].maxY() <= view.minY()) continue;
            // Frames run downwards within a section, so the first one below the view ends the
            // search there; later sections are still tried.
            if (frames[i].minY() >= view.maxY()) break;
            const IndexPath p{s, static_cast<int>(i)};
            if (m_visible.count(p)) continue;
            Ref<CollectionViewCell> cell = dataSource->cellForItem(*this, p);
            if (!cell) continue;
            cell->setFrame(frames[i]);
            cell->setSelected(m_selected == p);
            insertSubview(cell, 0);
            m_visible[p] = std::move(cell);
        }
    }
}

CollectionViewCell* CollectionView::cellForItem(IndexPath path) const
{
    auto it = m_visible.find(path);
    return it == m_visible.end() ? nullptr : it->second.get();
}

std::vector<CollectionViewCell*> CollectionView::visibleCells() const
{
    std::vector<CollectionViewCell*> out;
    for (auto& [p, c] : m_visible) out.push_back(c.get());
    return out;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point pt) const
{
    for (int s = 0; s < numberOfSections(); ++s) {
        const auto& frames = m_frames[static_cast<std::size_t>(s)];
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i].contains(pt)) return IndexPath{s, static_cast<int>(i)};
    }
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const
{
    for (auto& [p, c] : m_visible)
        if (c.get() == &cell) return p;
    return std::nullopt;
}

void CollectionView::selectItem(std::optional<IndexPath> path)
{
    if (m_selected)
        if (auto* c = cellForItem(*m_selected)) c->setSelected(false);
    m_selected = path;
    if (path)
        if (auto* c = cellForItem(*path)) c->setSelected(true);
}

void CollectionView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    if (!m_loaded && dataSource) reloadData();
    tile();
}

void CollectionView::setBounds(Rect b)
{
    const Rect old = bounds();
    ScrollView::setBounds(b);
    // Frames depend on the width but not on the height or origin, so a change of origin alone only
    // tiles.
    if (m_loaded && b.size.width != old.size.width) computeLayout();
    if (m_loaded && b != old) tile();
}

void CollectionView::unhighlight()
{
    // Emptied before the callback, so a delegate that re-enters finds no touch item and is not
    // told twice.
    const auto item = std::exchange(m_touchItem, std::nullopt);
    if (!item) return;
    if (auto* c = cellForItem(*item)) c->setHighlighted(false);
    if (m_delegate) m_delegate->didUnhighlightItem(*this, *item);
}

void CollectionView::touchesBegan(const TouchSet& touches, const Event&)
{
    if (m_touch) return;
    // Kept even if no item is hit or the delegate refuses, so a second finger cannot start a
    // highlight until this one ends or is cancelled.
    m_touch = touches.front();
    const auto item = indexPathForItemAtPoint(m_touch->locationIn(this));
    if (!item || (m_delegate && !m_delegate->shouldHighlightItem(*this, *item))) return;
    m_touchItem = item;
    if (auto* c = cellForItem(*item)) c->setHighlighted(true);
    if (m_delegate) m_delegate->didHighlightItem(*this, *item);
}

void CollectionView::touchesEnded(const TouchSet& touches, const Event&)
{
    if (!m_touch || std::find(touches.begin(), touches.end(), m_touch) == touches.end()) return;
    m_touch = nullptr;
    // Copied because unhighlight() clears the member; the delegate hears of the unhighlight before
    // the selection.
    const auto item = m_touchItem;
    unhighlight();
    if (!item) return;
    selectItem(item);
    if (m_delegate) m_delegate->didSelectItem(*this, *item);
}

void CollectionView::touchesCancelled(const TouchSet& touches, const Event&)
{
    if (!m_touch || std::find(touches.begin(), touches.end(), m_touch) == touches.end()) return;
    m_touch = nullptr;
    unhighlight();
}

} // namespace ui
