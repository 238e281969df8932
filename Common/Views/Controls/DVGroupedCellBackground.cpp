/*
 * Draws a row's share of a rounded group by swapping a stretchable image in its background view.
 * The stored location and the touched or selected state together select the image name, which
 * subclasses can override. Changing the location does not repaint by itself; the new image appears
 * with the next highlight, selection or setBackgroundForLocation call.
 */
#include "Common/Views/Controls/DVGroupedCellBackground.h"

#include "Common/Additional/UIImage+DVAdditional.h"

DVGroupedCellBackground::DVGroupedCellBackground(std::string reuseIdentifier, ui::Rect frame)
    : ui::TableViewCell(std::move(reuseIdentifier), frame)
{
    // The group's images draw the edges between its rows.
    drawsSeparator = false;
}

void DVGroupedCellBackground::adjustLocationRow(std::int32_t row, std::int32_t total)
{
    // Tested first, because the only row of a section is also row 0 and would otherwise become a
    // top. Of three rows, 0 is top, 1 middle and 2 bottom.
    if (total <= 1)
        m_location = kSingle;
    else if (row == 0)
        m_location = kTop;
    else if (row == total - 1)
        m_location = kBottom;
    else
        m_location = kMiddle;
}

void DVGroupedCellBackground::initBackground()
{
    // Each painting path calls this, so the guard keeps the one image view instead of replacing
    // it.
    if (m_customBackground) return;
    m_customBackground = ui::make<ui::ImageView>();
    m_customBackground->setBackgroundColor(ui::Color::clear());
    m_customBackground->setOpaque(false);
    setBackgroundView(m_customBackground);
    setBackgroundColor(ui::Color::clear());
}

void DVGroupedCellBackground::setHighlighted(bool highlighted, bool animated)
{
    initBackground();
    // The base has not recorded the change yet, so the new touch state comes from the argument and
    // only the selection is asked for.
    setBackgroundForLocation(m_location, highlighted || isSelected());
    ui::TableViewCell::setHighlighted(highlighted, animated);
}

void DVGroupedCellBackground::setSelected(bool selected, bool animated)
{
    initBackground();
    setBackgroundForLocation(m_location, selected || isHighlighted());
    ui::TableViewCell::setSelected(selected, animated);
}

std::string DVGroupedCellBackground::backgroundImageName(std::int32_t location, bool selected) const
{
    std::string name;
    switch (location) {
    case kTop:
    case kTopAlt:
        name = "CellGroupBkgTop";
        break;
    case kMiddle:
        name = "CellGroupBkgMiddle";
        break;
    case kBottom:
        name = "CellGroupBkgBottom";
        break;
    default:
        name = "CellGroupBkgSingle";
        break;
    }
    return selected ? name + "Selected" : name;
}

void DVGroupedCellBackground::setBackgroundForLocation(std::int32_t, bool selection)
{
    initBackground();
    // Uses the stored location; the argument is not consulted.
    m_customBackground->setImage(
        UIImageDVAdditional::stretchableImageNamed(backgroundImageName(m_location, selection)));
}

void DVGroupedCellBackground::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const ui::Rect b = bounds();
    if (m_customBackground) m_customBackground->setFrame(b);
    // The height stays the same, so the content of a compensated bottom row 54 high runs from -1
    // to 53.
    const double y = m_location == kBottom && compensateForImageLabel() ? -1 : 0;
    contentView().setFrame({0, y, b.width(), b.height()});
}
