#pragma once
// A pattern slot of the pattern edit menu (tags 0 to 3): a filled slot shows its number and a miniature of
// its notes, the selected one a coloured bar at its bottom edge; an empty slot shows the duplicate icon, or
// the add icon when no pattern is selected, and ignores selection. Main thread only.
#include "Common/Views/Controls/DVPatternSelectIcon.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <vector>

namespace ui {
struct DeviceProfile;
}

class DVPatternSelectButton : public ui::Button
{
public:
    // What differs per device: the slot number's type size and the miniature's side.
    struct Metrics
    {
        double fontSize;
        double iconSide;
    };
    // A slot as the menu's layout makes it for the device of `profile`.
    DVPatternSelectButton(const ui::DeviceProfile& profile, ui::Rect frame);

    // The default accent.
    static ui::Color orangeColor() { return ui::Color::from255(255, 136, 51); }

    bool isEmpty() const { return m_isEmpty; }
    void setEmpty(bool empty, bool noPatternSelected);
    void setActive(bool active);
    void setColor(const ui::Color& color);
    void setGroupMode(std::int32_t mode);
    void setActiveNotes(std::vector<bool> notes);
    void refreshLayout();

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;

    const ui::Color& patternLabelColor() const { return m_patternLabelColor; }
    ui::ImageView& emptyImage() const { return *m_emptyImage; }
    ui::View& selectedBar() const { return *m_selectedBar; }
    ui::View& selectedBarHighlight() const { return *m_selectedBarHighlight; }
    ui::OutlinedLabel& patternLabel() const { return *m_patternLabel; }
    DVPatternSelectIcon& icon() const { return *m_icon; }

private:
    void setupLayout(const ui::DeviceProfile& profile);

    Metrics m_metrics;
    bool m_isEmpty = false;
    ui::Ref<ui::ImageView> m_emptyImage;
    ui::Ref<ui::View> m_selectedBar, m_selectedBarHighlight;
    ui::Ref<ui::OutlinedLabel> m_patternLabel;
    ui::Color m_patternLabelColor = orangeColor();
    ui::Ref<DVPatternSelectIcon> m_icon;
};
