#pragma once
// List rows that paint a flat colour behind themselves: while touched (DVHighlightableCell), or while
// touched or selected (DVSelectableCell). The colour is the shared highlighted-cell colour unless the host
// sets its own. Main thread only.
#include "platform/ui/Color.h"
#include "platform/ui/TableViewCell.h"

#include <optional>
#include <string>

class DVHighlightableCell : public ui::TableViewCell
{
public:
    explicit DVHighlightableCell(std::string reuseIdentifier = {}, ui::Rect frame = {});

    // nullopt: the shared cellBackgroundHighlighted colour.
    const std::optional<ui::Color>& highlightedColor() const { return m_highlightedColor; }
    void setHighlightedColor(std::optional<ui::Color> color) { m_highlightedColor = std::move(color); }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    void setHighlighted(bool highlighted, bool animated) override;

protected:
    // Paints the colour when `lit`, clear otherwise.
    void paintBackground(bool lit);

private:
    std::optional<ui::Color> m_highlightedColor;
};

class DVSelectableCell : public DVHighlightableCell
{
public:
    explicit DVSelectableCell(std::string reuseIdentifier = {}, ui::Rect frame = {});

    using DVHighlightableCell::setHighlighted;
    void setHighlighted(bool highlighted, bool animated) override;
    void setSelected(bool selected) { setSelected(selected, false); }
    void setSelected(bool selected, bool animated) override;
};
