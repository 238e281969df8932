/*
 * Lays out a list row as an icon followed by a title, both shifted right by the row's offset. A
 * new offset only marks the row for layout; layoutSubviews then works out both frames from it.
 */
#include "Common/Views/Dialogs/DVIconTextCell.h"

#include "Common/Additional/UIColor+DVAdditional.h"

namespace {

constexpr double kIconX = 12;
constexpr double kCellIconSize = 24;
constexpr double kGap = 8;

} // namespace

DVIconTextCell::DVIconTextCell(std::string reuseIdentifier, ui::Rect frame)
    : ui::TableViewCell(std::move(reuseIdentifier), frame), m_icon(ui::make<ui::ImageView>()),
      m_title(ui::make<ui::Label>())
{
    m_title->setFont(ui::Font::named("HelveticaNeue", 16));
    m_title->setTextColor(UIColorDVAdditional::textEnabledColor());
    contentView().addSubview(m_icon);
    contentView().addSubview(m_title);
    auto selected = ui::make<ui::View>();
    selected->setBackgroundColor(UIColorDVAdditional::cellBackgroundSelected());
    setSelectedBackgroundView(selected);
}

void DVIconTextCell::setOffset(double offset)
{
    m_offset = offset;
    setNeedsLayout();
}

void DVIconTextCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Size size = bounds().size;
    m_icon->setFrame({kIconX + m_offset, (size.height - kCellIconSize) / 2, kCellIconSize, kCellIconSize});
    const double x = m_icon->frame().maxX() + kGap;
    // In a row 300 wide with an offset of 20, the title starts at 20 + 12 + 24 + 8 = 64 and is 224
    // wide. The lower bound of 0 keeps a deep indent from giving a negative width.
    m_title->setFrame({x, 0, std::max(0.0, size.width - x - kIconX), size.height});
}
