#pragma once
// A list row with an icon and a title, indented by an offset (the folder chooser's tree), with an arrow or
// a check mark at its right, painting a flat colour behind a touched or selected row. Main thread only.
#include "Common/Views/Controls/Cells/DVHighlightableCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class DVIconTextCell : public DVSelectableCell
{
public:
    static constexpr const char* kIdentifier = "DVIconTextCell";
    enum NavigationMark { kMarkNone = 0, kMarkArrow = 1, kMarkCheck = 2 };

    explicit DVIconTextCell(std::string reuseIdentifier = kIdentifier, ui::Rect frame = {});

    ui::ImageView& icon() { return *m_icon; }
    ui::Label& title() { return *m_title; }
    ui::Label& detail() { return *m_detail; }
    ui::Label& sufix() { return *m_sufix; }
    ui::ImageView& arrow() { return *m_arrow; }

    int navigationMark() const { return m_navigationMark; }
    void setNavigationMark(int mark);
    bool isChecked() const { return m_isChecked; }
    void setIsChecked(bool checked);
    bool isArrow() const { return m_isArrow; }
    void setIsArrow(bool arrow);
    // Points the icon and title move right: the icon at x = offset, the title after it.
    double offset() const { return m_offset; }
    void setOffset(double offset);

    void layoutSubviews() override;

private:
    void placeByOffset();

    int m_navigationMark = kMarkNone;
    bool m_isChecked = false;
    bool m_isArrow = false;
    ui::Ref<ui::ImageView> m_icon;
    ui::Ref<ui::Label> m_title;
    ui::Ref<ui::Label> m_detail;
    ui::Ref<ui::Label> m_sufix;
    ui::Ref<ui::ImageView> m_arrow;
    double m_offset = 0;
};
