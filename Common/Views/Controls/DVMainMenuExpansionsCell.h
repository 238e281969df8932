#pragma once
// The sound-pack store row of the main menu: a menu row of a fixed 82-point height with a line counting the
// new packs. Main thread only.
#include "Common/Views/Controls/DVMainMenuCell.h"
#include "platform/ui/Label.h"

class DVMainMenuExpansionsCell : public DVMainMenuCell
{
public:
    static constexpr const char* kLayoutName = "DVMainMenuExpansionsCell";
    static constexpr double kHeight = 82;

    explicit DVMainMenuExpansionsCell(std::string reuseIdentifier = kLayoutName, ui::Rect frame = {});

    ui::Label& countOfNewItemsLabel() const { return *m_countOfNewItemsLabel; }
    void layoutSubviews() override;

private:
    friend class DVMainMenuCell;
    ui::Ref<ui::Label> m_countOfNewItemsLabel;
};
