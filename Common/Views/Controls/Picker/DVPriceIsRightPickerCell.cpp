/*
 * Builds the row's label and keeps its text and colour. The constructor and awakeFromNib both run
 * setupLayout, so it is written to be repeatable and swaps the label for a new one.
 */
#include "Common/Views/Controls/Picker/DVPriceIsRightPickerCell.h"

namespace {

ui::Color textColor()
{
    return ui::Color::fromWhite(0.9, 1);
}

} // namespace

DVPriceIsRightPickerCell::DVPriceIsRightPickerCell(ui::Rect frame) : ui::Button(frame)
{
    setupLayout();
}

void DVPriceIsRightPickerCell::awakeFromNib()
{
    setupLayout();
}

void DVPriceIsRightPickerCell::setupLayout()
{
    setBackgroundColor(ui::Color::clear());
    // Without this a second run would leave two labels on top of each other. The new label starts
    // without the earlier text.
    if (m_mainTitleLabel) m_mainTitleLabel->removeFromSuperview();
    m_mainTitleLabel = ui::make<ui::Label>(ui::Rect(0, 0, bounds().width(), bounds().height()));
    m_mainTitleLabel->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    m_mainTitleLabel->setBackgroundColor(ui::Color::clear());
    m_mainTitleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_mainTitleLabel->setFont(ui::Font::named("HelveticaNeue-Light", 16));
    m_mainTitleLabel->setTextColor(textColor());
    // Keeps the label from taking touches meant for the button under it.
    m_mainTitleLabel->setUserInteractionEnabled(false);
    addSubview(m_mainTitleLabel);
    ui::Button::setSelected(false);
}

void DVPriceIsRightPickerCell::setText(const std::string& text)
{
    m_mainTitleLabel->setText(text);
    accessibilityLabel = text;
}

void DVPriceIsRightPickerCell::setSelected(bool selected)
{
    ui::Button::setSelected(selected);
    m_mainTitleLabel->setTextColor(textColor());
}
