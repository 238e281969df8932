#pragma once
// A table row drawn as a part of a rounded group: its background is a stretchable image chosen by the row's
// place in its section (top, middle, bottom or single) and by whether it is touched or selected.
// Main thread only.
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <string>

class DVGroupedCellBackground : public ui::TableViewCell
{
public:
    // Places in a section. 1 is an older name of the top place; any value not listed is single.
    static constexpr std::int32_t kTop = 0, kTopAlt = 1, kMiddle = 2, kBottom = 3, kSingle = 4;

    explicit DVGroupedCellBackground(std::string reuseIdentifier = {}, ui::Rect frame = {});

    std::int32_t location() const { return m_location; }
    void setLocation(std::int32_t location) { m_location = location; }
    // Single for a section of one row; top and bottom for two; top, middle ..., bottom for more.
    void adjustLocationRow(std::int32_t row, std::int32_t total);

    void setHighlighted(bool highlighted, bool animated) override;
    void setSelected(bool selected, bool animated) override;
    // Shows the background image of the stored location, selected or not.
    virtual void setBackgroundForLocation(std::int32_t location, bool selection);

    // Made by the first highlight or selection change.
    ui::ImageView* customBackground() const { return m_customBackground.get(); }

    void layoutSubviews() override;

protected:
    // The image names of a location, normal or selected.
    virtual std::string backgroundImageName(std::int32_t location, bool selected) const;
    // Rows whose title is an image sit 1 point higher at the bottom of a group.
    virtual bool compensateForImageLabel() const { return false; }
    void initBackground();

private:
    ui::Ref<ui::ImageView> m_customBackground;
    std::int32_t m_location = kTop;
};
