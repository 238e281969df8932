#pragma once
// A row of the pattern edit menu: icon, title and suffix texts, an arrow that greys out with the row, and an
// overlay look for the rows that stay on as modes. Main thread only.
#include "Common/Views/Controls/DVGroupedCellBackground.h"
#include "platform/ui/Label.h"

class DVPatternEditCell : public DVGroupedCellBackground
{
public:
    explicit DVPatternEditCell(std::string reuseIdentifier = "DVPatternEditCell", ui::Rect frame = {});

    // The letter spacing of the row's texts (DVPatternEditButton::textKern of the device; 0 until set).
    void setTextKern(double kern) { m_textKern = kern; }
    void setTitle(const std::string& title);
    void setSufix(const std::string& sufix);
    bool arrow() const { return m_arrow; }
    void setArrow(bool arrow);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool overlay() const { return m_overlay; }
    void setOverlay(bool overlay);
    void refresh();

    void setSelected(bool selected, bool animated) override;
    void setBackgroundForLocation(std::int32_t location, bool selection) override;
    void layoutSubviews() override;

    ui::ImageView& overlayImage() const { return *m_overlayImage; }
    ui::ImageView& icon() const { return *m_icon; }
    ui::Label& titleLabel() const { return *m_titleLabel; }
    ui::Label& sufixLabel() const { return *m_sufixLabel; }
    ui::ImageView& arrowImage() const { return *m_arrowImage; }

private:
    void showText(ui::Label& label, const std::string& text);

    double m_textKern = 0;
    bool m_arrow = false, m_enabled = true, m_overlay = false;
    ui::Ref<ui::ImageView> m_overlayImage, m_icon, m_arrowImage;
    ui::Ref<ui::Label> m_titleLabel, m_sufixLabel;
};
