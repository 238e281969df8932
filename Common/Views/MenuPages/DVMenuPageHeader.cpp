/*
 * The constructor makes the title and the button without frames, and layoutSubviews places both
 * from the current bounds, so the strip can take a new width at any time.
 */
#include "Common/Views/MenuPages/DVMenuPageHeader.h"

#include "Common/Additional/UIColor+DVAdditional.h"

#include <algorithm>

namespace {
// Also the space the title leaves free at both ends.
constexpr double kButtonWidth = 70;
}

DVMenuPageHeader::DVMenuPageHeader(ui::Rect frame, const std::string& title, const std::string& buttonTitle,
                                   const std::string& buttonLabel, Side side, double titleSize)
    : ui::View(frame), m_side(side)
{
    setBackgroundColor(UIColorDVAdditional::greyMainMenuHeaderColor());
    m_title = ui::make<ui::Label>();
    m_title->setText(title);
    m_title->setFont(ui::Font::bold(titleSize));
    m_title->setTextColor(UIColorDVAdditional::textViewHeaderColor());
    m_title->setTextAlignment(ui::TextAlignment::Center);
    m_title->setBackgroundColor(ui::Color::clear());
    addSubview(m_title);
    m_button = ui::make<ui::Button>();
    m_button->setTitle(buttonTitle, ui::kStateNormal);
    m_button->setTitleFont(ui::Font::bold(13));
    m_button->setTitleColor(UIColorDVAdditional::buttonGreyTextColor(), ui::kStateNormal);
    m_button->setTitleColor(UIColorDVAdditional::buttonGreyTextColorTouch(), ui::kStateHighlighted);
    m_button->accessibilityLabel = buttonLabel;
    addSubview(m_button);
}

void DVMenuPageHeader::layoutSubviews()
{
    const ui::Rect b = bounds();
    // The title gives up a button's width on both sides, though only one has a button, so that it
    // stays centred: in a strip 320 wide it runs from 70 to 250. A strip narrower than 140 gives
    // it width 0, not a negative one.
    m_title->setFrame({kButtonWidth, 0, std::max(b.width() - 2 * kButtonWidth, 0.0), b.height()});
    const double x = m_side == Side::Left ? 6 : b.width() - kButtonWidth - 6;
    m_button->setFrame({x, 0, kButtonWidth, b.height()});
}
