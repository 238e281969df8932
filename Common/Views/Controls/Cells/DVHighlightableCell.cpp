/*
 * Keeps a row's background colour in step with its touched and selected states by passing each
 * change to the base cell and then painting from the argument together with the states the base
 * reports.
 */
#include "Common/Views/Controls/Cells/DVHighlightableCell.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "platform/ui/DeviceProfile.h"

DVHighlightableCell::DVHighlightableCell(std::string reuseIdentifier, ui::Rect frame)
    : ui::TableViewCell(std::move(reuseIdentifier), frame)
{
    setBackgroundColor(ui::Color::clear());
}

void DVHighlightableCell::setHighlighted(bool highlighted, bool animated)
{
    ui::TableViewCell::setHighlighted(highlighted, animated);
    paintBackground(highlighted || isHighlighted());
}

void DVHighlightableCell::paintBackground(bool lit)
{
    // The shared colour is looked up at each lit painting, so it follows the current device
    // profile.
    setBackgroundColor(lit ? m_highlightedColor.value_or(
                                 UIColorDVAdditional::cellBackgroundHighlighted(ui::DeviceProfile::current()))
                           : ui::Color::clear());
}

DVSelectableCell::DVSelectableCell(std::string reuseIdentifier, ui::Rect frame)
    : DVHighlightableCell(std::move(reuseIdentifier), frame)
{}

void DVSelectableCell::setHighlighted(bool highlighted, bool animated)
{
    // Goes past DVHighlightableCell, whose version would clear the colour of a row that is still
    // selected.
    ui::TableViewCell::setHighlighted(highlighted, animated);
    // A touch that ends on a selected row leaves it lit: highlighted is false, but isSelected()
    // still holds.
    paintBackground(highlighted || isHighlighted() || isSelected());
}

void DVSelectableCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
    paintBackground(selected || isSelected() || isHighlighted());
}
