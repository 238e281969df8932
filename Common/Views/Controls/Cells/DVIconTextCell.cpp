/*
 * Lays out a row of icon, title and right-hand mark, and keeps the mark's image in step with its
 * number. The horizontal places of icon and title come from the stored offset alone, through
 * placeByOffset, which runs both when the offset changes and at the end of each layout. The
 * checked and arrow setters share the single mark, so the later call decides what is shown.
 */
#include "Common/Views/Controls/Cells/DVIconTextCell.h"

#include "Common/Additional/UIColor+DVAdditional.h"

#include <algorithm>
#include <cmath>

namespace {

// The icon's box; its 24-point image sits centred, which leaves a gap before the title.
constexpr double kIconBox = 36;
constexpr double kTitleRightMargin = 5;
constexpr double kMarkSize = 24;

} // namespace

DVIconTextCell::DVIconTextCell(std::string reuseIdentifier, ui::Rect frame)
    : DVSelectableCell(std::move(reuseIdentifier), frame), m_icon(ui::make<ui::ImageView>()),
      m_title(ui::make<ui::Label>()), m_detail(ui::make<ui::Label>()), m_sufix(ui::make<ui::Label>()),
      m_arrow(ui::make<ui::ImageView>())
{
    m_icon->setContentMode(ui::ContentMode::Center);
    m_title->setFont(ui::Font::named("HelveticaNeue", 16));
    m_title->setTextColor(UIColorDVAdditional::textEnabledColor());
    m_arrow->setContentMode(ui::ContentMode::Center);
    for (const ui::Ref<ui::View>& v : std::initializer_list<ui::Ref<ui::View>>{m_icon, m_title, m_arrow})
        contentView().addSubview(v);
}

void DVIconTextCell::setNavigationMark(int mark)
{
    // The mark starts as none and the image view without an image, so skipping an equal value
    // keeps both in step and avoids another image lookup.
    if (mark == m_navigationMark) return;
    // A number other than arrow or check clears the image, but is still stored.
    m_arrow->setImage(mark == kMarkArrow   ? ui::Image::named("NavigationMarkArrow")
                      : mark == kMarkCheck ? ui::Image::named("CellIconCheck")
                                           : nullptr);
    m_navigationMark = mark;
}

void DVIconTextCell::setIsChecked(bool checked)
{
    m_isChecked = checked;
    setNavigationMark(checked ? kMarkCheck : kMarkNone);
}

void DVIconTextCell::setIsArrow(bool arrow)
{
    m_isArrow = arrow;
    setNavigationMark(arrow ? kMarkArrow : kMarkNone);
}

void DVIconTextCell::setOffset(double offset)
{
    m_offset = offset;
    placeByOffset();
}

void DVIconTextCell::placeByOffset()
{
    ui::Rect icon = m_icon->frame();
    icon.origin.x = m_offset;
    m_icon->setFrame(icon);
    ui::Rect title = m_title->frame();
    // With a width of 320 and an offset of 20, the 36-point icon ends at 56, and the title starts
    // there with 320 - 56 - 5 = 259 points.
    title.origin.x = m_offset + icon.size.width;
    // Never negative: an icon reaching the right edge leaves the title no room at all.
    title.size.width = std::max(0.0, std::trunc(bounds().size.width - title.origin.x - kTitleRightMargin));
    m_title->setFrame(title);
}

void DVIconTextCell::layoutSubviews()
{
    DVSelectableCell::layoutSubviews();
    const ui::Size size = bounds().size;
    m_icon->setFrame({m_icon->frame().origin.x, (size.height - kIconBox) / 2, kIconBox, kIconBox});
    m_title->setFrame({m_title->frame().origin.x, 0, m_title->frame().size.width, size.height});
    m_arrow->setFrame({size.width - kMarkSize - 10, (size.height - kMarkSize) / 2, kMarkSize, kMarkSize});
    // Must come last: it reads the icon width set above to find where the title starts.
    placeByOffset();
}
