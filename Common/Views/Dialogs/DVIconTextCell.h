#pragma once
// A list row with an icon and a title, indented by an offset (the folder chooser's tree), painting a flat
// colour behind a touched or selected row. Main thread only.
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class DVIconTextCell : public ui::TableViewCell
{
public:
    static constexpr const char* kIdentifier = "DVIconTextCell";

    explicit DVIconTextCell(std::string reuseIdentifier = kIdentifier, ui::Rect frame = {});

    ui::ImageView& icon() { return *m_icon; }
    ui::Label& title() { return *m_title; }
    // Points the icon and title move right.
    double offset() const { return m_offset; }
    void setOffset(double offset);

    void layoutSubviews() override;

private:
    ui::Ref<ui::ImageView> m_icon;
    ui::Ref<ui::Label> m_title;
    double m_offset = 0;
};
