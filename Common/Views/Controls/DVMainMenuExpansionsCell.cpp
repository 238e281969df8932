/*
 * Builds a main-menu row with an extra grey text line under the inherited contents, and brings its
 * frame back to kHeight on each layout pass.
 */
#include "Common/Views/Controls/DVMainMenuExpansionsCell.h"

DVMainMenuExpansionsCell::DVMainMenuExpansionsCell(std::string reuseIdentifier, ui::Rect frame)
    : DVMainMenuCell(std::move(reuseIdentifier), frame)
{
    ui::View& content = contentView();
    m_countOfNewItemsLabel = ui::make<ui::Label>(ui::Rect(52, 46, 210, 20));
    m_countOfNewItemsLabel->setBackgroundColor(ui::Color::clear());
    m_countOfNewItemsLabel->setOpaque(false);
    m_countOfNewItemsLabel->setFont(ui::Font::named("HelveticaNeue", 13));
    m_countOfNewItemsLabel->setTextColor(ui::Color::fromWhite(0.6));
    m_countOfNewItemsLabel->setAutoresizingMask(ui::kFlexibleWidth);
    content.addSubview(m_countOfNewItemsLabel);
    // The width is the one the base constructor left on the view; the height in the argument is
    // dropped.
    setFrame({frame.origin, {this->frame().width(), kHeight}});
}

void DVMainMenuExpansionsCell::layoutSubviews()
{
    DVMainMenuCell::layoutSubviews();
    const ui::Rect f = frame();
    // The test keeps a layout pass from setting a frame that already has the right height.
    if (f.height() != kHeight) setFrame({f.origin, {f.width(), kHeight}});
}
