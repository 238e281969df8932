/*
 * Lays out a table row with an icon, two texts and an arrow, and swaps its background images when
 * it stands for a mode. The constructor places everything for a row 280 by 44; layoutSubviews then
 * centres the title, arrow and icon for the real height and nudges them by the row's place in its
 * group. refresh carries the arrow and enabled flags to the views, while the overlay flag also
 * decides whether setBackgroundForLocation picks its own artwork or leaves the choice to the base.
 */
#include "Common/Views/Controls/DVPatternEditCell.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIImage+DVAdditional.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kEditRowWidth = 280, kEditRowHeight = 44;
constexpr double kIconSide = 24;

// Centres and rounds up to a whole point: 44 and 22 give 11, 44 and 21 give 12. The cast to float
// drops tiny double errors that ceil would otherwise lift by a whole point.
double centred(double outer, double inner)
{
    return std::ceil(static_cast<float>((outer - inner) / 2));
}

} // namespace

DVPatternEditCell::DVPatternEditCell(std::string reuseIdentifier, ui::Rect frame)
    : DVGroupedCellBackground(std::move(reuseIdentifier),
                              frame.size.width > 0 ? frame : ui::Rect(0, 0, kEditRowWidth, kEditRowHeight))
{
    ui::View& content = contentView();
    // The content view gets the default size first, because the fixed frames below are measured
    // against a width of 280 and the masks adapt them from there.
    content.setFrame({0, 0, kEditRowWidth, kEditRowHeight});
    m_overlayImage = ui::make<ui::ImageView>(ui::Rect(0, 0, kEditRowWidth, kEditRowHeight));
    m_overlayImage->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    m_overlayImage->setAlpha(0);
    content.addSubview(m_overlayImage);
    m_icon = ui::make<ui::ImageView>(ui::Rect(10, 10, kIconSide, kIconSide));
    m_icon->setContentMode(ui::ContentMode::Center);
    content.addSubview(m_icon);
    m_titleLabel = ui::make<ui::Label>(ui::Rect(44, 11, 150, 22));
    m_sufixLabel = ui::make<ui::Label>(ui::Rect(190, 11, 56, 22));
    for (const auto& label : {m_titleLabel, m_sufixLabel}) {
        label->setBackgroundColor(ui::Color::clear());
        label->setOpaque(false);
        label->setFont(ui::Font::named("HelveticaNeue", 16));
        content.addSubview(label);
    }
    m_titleLabel->setAutoresizingMask(ui::kFlexibleWidth);
    m_sufixLabel->setTextAlignment(ui::TextAlignment::Right);
    m_sufixLabel->setTextColor(ui::Color::fromWhite(0.6));
    m_sufixLabel->setAutoresizingMask(ui::kFlexibleLeftMargin);
    m_arrowImage = ui::make<ui::ImageView>(ui::Rect(kEditRowWidth - 30, 10, 20, 24));
    m_arrowImage->setContentMode(ui::ContentMode::Center);
    m_arrowImage->setAutoresizingMask(ui::kFlexibleLeftMargin);
    content.addSubview(m_arrowImage);
    // Gives the title its first colour, which the loop above leaves unset.
    refresh();
}

void DVPatternEditCell::showText(ui::Label& label, const std::string& text)
{
    if (m_textKern > 0)
        label.setText(text, m_textKern);
    else
        label.setText(text);
}

void DVPatternEditCell::setTitle(const std::string& title)
{
    showText(*m_titleLabel, title);
}

void DVPatternEditCell::setSufix(const std::string& sufix)
{
    showText(*m_sufixLabel, sufix);
}

void DVPatternEditCell::setArrow(bool arrow)
{
    m_arrow = arrow;
    refresh();
}

void DVPatternEditCell::setEnabled(bool enabled)
{
    m_enabled = enabled;
    refresh();
}

// Only the arrow and the title follow the enabled state; the icon keeps its image.
void DVPatternEditCell::refresh()
{
    m_arrowImage->setImage(
        m_arrow ? ui::Image::named(m_enabled ? "NavigationMarkArrow" : "NavigationMarkArrowDisabled")
                : nullptr);
    m_titleLabel->setTextColor(m_enabled ? UIColorDVAdditional::textEnabledColor()
                                         : UIColorDVAdditional::textDisabledColor());
}

void DVPatternEditCell::setOverlay(bool overlay)
{
    // The stored flag takes effect on the background at the next setBackgroundForLocation call;
    // only the overlay image changes at once.
    m_overlay = overlay;
    m_overlayImage->setAlpha(overlay ? 1 : 0);
}

void DVPatternEditCell::setSelected(bool selected, bool animated)
{
    DVGroupedCellBackground::setSelected(selected, animated);
    m_icon->setHighlighted(selected);
}

void DVPatternEditCell::setBackgroundForLocation(std::int32_t location, bool selection)
{
    if (!m_overlay) {
        DVGroupedCellBackground::setBackgroundForLocation(location, selection);
        return;
    }
    // Both tables are indexed by place minus one, so they must keep the same order: a selected row
    // at place 3 shows "MenuPatternEditOverlayBottom", an unselected one "CellGroupBkgBottom".
    static const char* const kOverlay[] = {"MenuPatternEditOverlayTop", "MenuPatternEditOverlayMiddle",
                                           "MenuPatternEditOverlayBottom", "MenuPatternEditOverlaySingle"};
    static const char* const kPlain[] = {"CellGroupBkgTop", "CellGroupBkgMiddle", "CellGroupBkgBottom",
                                         "CellGroupBkgSingle"};
    // A mode row goes by the place stored in the cell; the `location` argument matters only to the
    // base's version above.
    const std::int32_t place = this->location();
    // A mode row's look is defined for places 1 to 4; any other place keeps the image it has.
    if (place < 1 || place > 4) return;
    // Comes before customBackground() is dereferenced below.
    initBackground();
    const auto i = static_cast<std::size_t>(place - 1);
    customBackground()->setImage(
        UIImageDVAdditional::stretchableImageNamed(selection ? kOverlay[i] : kPlain[i]));
}

void DVPatternEditCell::layoutSubviews()
{
    DVGroupedCellBackground::layoutSubviews();
    const double h = bounds().height();
    const std::int32_t place = location();
    // In a row 44 high the centred positions are 11 for the title and 10 for the arrow and the
    // icon. The bottom row's shifts bring all three to 9; the top row's give 12, 10 and 11.
    const double titleShift = place == kTop ? 1 : place == kBottom ? -2 : 0;
    const double arrowShift = place == kBottom ? -1 : 0;
    const double iconShift = place == kTop ? 1 : place == kBottom || place == kSingle ? -1 : 0;
    for (auto [view, shift] : {std::pair<ui::View*, double>{m_titleLabel.get(), titleShift},
                               {m_arrowImage.get(), arrowShift},
                               {m_icon.get(), iconShift}}) {
        ui::Rect f = view->frame();
        // Only y is set, from the height and the place and not from the old y, so repeated passes
        // do not add up the shifts. The suffix is not in this list and keeps its y.
        f.origin.y = centred(h, f.height()) + shift;
        view->setFrame(f);
    }
    // Artwork that carries its words (step mode's "Step Edit") is wider than an icon: the view takes its
    // width so the words show whole.
    // A reused cell gives an icon its square back.
    ui::Rect f = m_icon->frame();
    const ui::Ref<ui::Image>& image = m_icon->image();
    // An image 80 wide makes the view 80 wide; one 18 wide, or no image, gives 24. The height is
    // left alone.
    f.size.width = std::max(kIconSide, image ? image->size().width : 0.0);
    m_icon->setFrame(f);
}
