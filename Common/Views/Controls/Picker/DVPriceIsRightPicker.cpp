/*
 * Builds a scrolling column of button cells from a data source, snaps it to whole rows and tells a
 * delegate which row was chosen. reloadData rebuilds the cells and carries the selection over. A
 * tap, a finished drag or the end of deceleration fixes m_selectedIndex, sends the first report
 * and scrolls where the wheel is off that row; the end of that scroll sends the second report and
 * moves the highlight. Row height follows the frame, so a new frame has to be followed by
 * reloadData.
 */
#include "Common/Views/Controls/Picker/DVPriceIsRightPicker.h"

#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

DVPriceIsRightPicker::DVPriceIsRightPicker(ui::Rect frame) : ui::ScrollView(frame)
{
    setup();
}

DVPriceIsRightPicker::~DVPriceIsRightPicker()
{
    // The picker is its own scroll delegate, and removeAllCells changes content size and offset;
    // clearing the delegate first keeps scroll reports away from an object being torn down.
    delegate = nullptr;
    removeAllCells();
    m_disabledOverlay.reset();
}

void DVPriceIsRightPicker::awakeFromNib()
{
    setup();
}

void DVPriceIsRightPicker::setup()
{
    delegate = this;
    showsIndicators = false;
    setBackgroundColor(ui::Color::clear());
    computeCellHeight();
    setEmptyState();
    decelerationRate = ui::kDecelerationFast;
    // Set after setEmptyState, whose call to setSelectedIndex would otherwise overwrite it with
    // the old selection.
    m_previousIndex = -1;
    m_enabled = true;
}

void DVPriceIsRightPicker::computeCellHeight()
{
    // A source may answer 0 or less visible rows; one row is the least that can be shown.
    const int visible = std::max(1, numberOfVisibleRows());
    // Rounded down to whole points, so row positions stay integers: 163 high with 5 rows gives 32.
    m_cellHeight = static_cast<int>(std::floor(frame().height() / visible));
}

// Only the row height and content size follow the new frame; cells already placed keep their old
// positions until the next reloadData.
void DVPriceIsRightPicker::setFrame(ui::Rect frame)
{
    ui::ScrollView::setFrame(frame);
    computeCellHeight();
    setContentSize({frame.width(), static_cast<double>(m_cellHeight) * m_cellCount});
}

void DVPriceIsRightPicker::reloadData()
{
    // Saved first, since removeAllCells resets the selection to 0.
    const int remembered = m_selectedIndex;
    removeAllCells();
    addBlankCellsForTopOrBottom();
    const int n = numberOfRows();
    if (n <= 0) {
        addBlankCellsForTopOrBottom();
        return;
    }
    for (int row = 0; row < n; ++row) addCellForIndex(row);
    addBlankCellsForTopOrBottom();
    // A shorter list pulls the selection back to its last row: row 9 remembered with 7 rows
    // becomes 6.
    setSelectedIndex(std::min(remembered == -1 ? 0 : remembered, n - 1), false);
    updateSelectedCells();
}

// The row is not checked here, so callers keep it in range. An animated move leaves the highlight
// on the old cell until scrollViewDidEndScrollingAnimation; otherwise it moves at once.
void DVPriceIsRightPicker::setSelectedIndex(int row, bool animated)
{
    m_previousIndex = m_selectedIndex;
    m_selectedIndex = row;
    setContentOffset({contentOffset().x, static_cast<double>(row) * m_cellHeight}, animated);
    if (!animated) updateSelectedCells();
}

void DVPriceIsRightPicker::setEnabled(bool enabled)
{
    m_enabled = enabled;
    setUserInteractionEnabled(enabled);
    for (const auto& cell : m_cells) cell->setAlpha(enabled ? 1.0 : kDisabledAlpha);
    if (m_disabledOverlay) {
        m_disabledOverlay->setHidden(enabled);
        m_disabledOverlay->setFrame(overlayFrame(m_disabledOverlay->frame().size));
    }
    updateSelectedCells();
}

// The overlay lies in the scrolled content, so the offset is added to centre it in the visible
// part; setEnabled works it out again because the wheel may have moved since.
ui::Rect DVPriceIsRightPicker::overlayFrame(ui::Size size) const
{
    const ui::Rect b = bounds();
    return {std::floor((b.width() - size.width) / 2),
            std::floor((b.height() - size.height) / 2) + contentOffset().y, size.width, size.height};
}

void DVPriceIsRightPicker::setDisabledOverlayImageName(const std::string& name)
{
    const ui::Ref<ui::Image> image = ui::Image::named(name);
    ui::Size size = image ? image->size() : ui::Size{};
    const double maxWidth = bounds().width() - 4;
    // Scaled in proportion to leave 2 points free on each side: in a picker 100 wide, an image of
    // 192 by 50 becomes 96 by 25.
    if (size.width >= maxWidth && size.width > 0) {
        size.height = std::floor(size.height * maxWidth / size.width);
        size.width = maxWidth;
    }
    if (m_disabledOverlay) {
        m_disabledOverlay->setImage(image);
        m_disabledOverlay->setFrame(overlayFrame(size));
        return;
    }
    m_disabledOverlay = ui::make<ui::ImageView>(overlayFrame(size));
    m_disabledOverlay->setImage(image);
    m_disabledOverlay->setContentMode(ui::ContentMode::ScaleToFill);
    m_disabledOverlay->setUserInteractionEnabled(false);
    addSubview(m_disabledOverlay);
    m_disabledOverlay->setHidden(true);
}

void DVPriceIsRightPicker::updateSelectedCells()
{
    for (const auto& cell : m_cells)
        cell->setSelected(cell->isEnabled() && cell->tag == m_selectedIndex && m_enabled);
}

int DVPriceIsRightPicker::numberOfRows()
{
    return m_pirdatasource ? m_pirdatasource->numberOfRowsInPicker(*this) : 0;
}

std::string DVPriceIsRightPicker::textForRow(int row)
{
    return m_pirdatasource ? m_pirdatasource->textForRow(*this, row) : std::string();
}

int DVPriceIsRightPicker::numberOfVisibleRows()
{
    return m_pirdatasource ? m_pirdatasource->numberOfVisibleRows(*this)
                           : DVPriceIsRightPickerDatasource::kDefaultVisibleRows;
}

DVPriceIsRightPickerCell* DVPriceIsRightPicker::cellForRow(int row) const
{
    for (const auto& cell : m_cells)
        if (cell->isEnabled() && cell->tag == row) return cell.get();
    return nullptr;
}

void DVPriceIsRightPicker::addBlankCell()
{
    auto cell = ui::make<DVPriceIsRightPickerCell>();
    cell->setEnabled(false);
    cell->setText("");
    // Blank rows carry no row number a data row could have.
    cell->tag = -1;
    addRow(cell);
}

void DVPriceIsRightPicker::addCellForIndex(int row)
{
    auto cell = ui::make<DVPriceIsRightPickerCell>();
    cell->setText(textForRow(row));
    cell->tag = row;
    cell->addTarget(ui::action(this, &DVPriceIsRightPicker::cellPressed), ui::kTouchUpInside);
    addRow(cell);
}

void DVPriceIsRightPicker::addRow(const ui::Ref<DVPriceIsRightPickerCell>& cell)
{
    cell->setFrame(
        {0, static_cast<double>(m_nextPosition), bounds().width(), static_cast<double>(m_cellHeight)});
    cell->setAlpha(m_enabled ? 1.0 : kDisabledAlpha);
    // Rows added after the overlay must still go beneath it, or a reload would cover the image.
    if (m_disabledOverlay)
        insertSubview(cell, *m_disabledOverlay, ui::Order::Below);
    else
        addSubview(cell);
    m_cells.push_back(cell);
    m_nextPosition += m_cellHeight;
    setContentSize({frame().width(), contentSize().height + m_cellHeight});
    ++m_cellCount;
}

// With 5 visible rows this adds 2 blanks, so data row 0 sits in the middle at offset 0. Both ends
// need them: 12 rows 30 high make 16 cells, 480 in all, and the furthest offset in a frame 150
// high is 330, which is row 11.
void DVPriceIsRightPicker::addBlankCellsForTopOrBottom()
{
    const int count = static_cast<int>(std::floor(numberOfVisibleRows() * 0.5));
    for (int i = 0; i < count; ++i) addBlankCell();
}

void DVPriceIsRightPicker::removeAllCells()
{
    for (const auto& cell : m_cells) cell->removeFromSuperview();
    m_cells.clear();
    setEmptyState();
}

void DVPriceIsRightPicker::setEmptyState()
{
    setContentSize({frame().width(), 0});
    m_nextPosition = 0;
    setSelectedIndex(0);
    m_cellCount = 0;
}

int DVPriceIsRightPicker::clampedRow(int row)
{
    // The inner max keeps the upper bound from falling to -1 for an empty list, since std::clamp
    // needs bounds in order.
    return std::clamp(row, 0, std::max(0, numberOfRows() - 1));
}

void DVPriceIsRightPicker::cellPressed(ui::Control& cell)
{
    scrollToIndex(cell.tag, true);
    if (m_pirdelegate) m_pirdelegate->willEndSelecting(*this, m_selectedIndex);
}

void DVPriceIsRightPicker::centerOnClosestPage()
{
    m_previousIndex = m_selectedIndex;
    const double y = contentOffset().y;
    const int h = m_cellHeight;
    int rem = 0, adj = 0, row = 0;
    // A picker shorter than its visible rows has rows 0 high: no offset names a row, so the selection
    // stays (within the rows) and the wheel goes back to it.
    if (h > 0) {
        rem = static_cast<int>(y) % h;
        adj = rem > h / 2 ? h : 0;
        // Rounds to the nearest row, an exact half going down: with h 30, offset 47 has rem 17 and
        // adj 30 and gives row 2, while 45 has rem 15 and adj 0 and gives row 1.
        row = static_cast<int>((y - (rem - adj)) / h);
    } else {
        row = m_selectedIndex;
    }
    // A rest past either end (a bounce cut short) names a row outside the data; only a real row is
    // reported.
    const int clamped = clampedRow(row);
    const bool offRow = rem != adj || clamped != row || y != static_cast<double>(clamped) * h;
    m_selectedIndex = clamped;
    if (m_pirdelegate) m_pirdelegate->willEndSelecting(*this, m_selectedIndex);
    // didEndSelecting waits for the end of this scroll; a wheel already resting on its row sends
    // it below, and only if the row changed.
    if (offRow && h > 0) {
        setContentOffset({contentOffset().x, static_cast<double>(m_selectedIndex) * h}, true);
        return;
    }
    if (offRow) setContentOffset({contentOffset().x, 0});
    if (m_selectedIndex != m_previousIndex && m_pirdelegate)
        m_pirdelegate->didEndSelecting(*this, m_selectedIndex);
    updateSelectedCells();
}

void DVPriceIsRightPicker::scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate)
{
    if (!willDecelerate) centerOnClosestPage();
}

void DVPriceIsRightPicker::scrollViewDidEndDecelerating(ui::ScrollView&)
{
    centerOnClosestPage();
}

void DVPriceIsRightPicker::scrollViewDidEndScrollingAnimation(ui::ScrollView&)
{
    // Comparing the indices alone would miss a second tap on the same row during the scroll: it
    // makes both equal while the old cell is still highlighted.
    bool stale = m_previousIndex != m_selectedIndex;
    for (const auto& cell : m_cells)
        if (cell->isSelected() && cell->tag != m_selectedIndex) stale = true;
    if (!stale) return;
    if (m_pirdelegate) m_pirdelegate->didEndSelecting(*this, m_selectedIndex);
    updateSelectedCells();
}
