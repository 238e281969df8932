#pragma once
// The header strip over the help, about and new-features pages: a title in the middle and one text button
// at the left (back) or the right (close), on the menu header's grey. Main thread only.
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <string>

class DVMenuPageHeader : public ui::View
{
public:
    static constexpr double kHeight = 44;
    enum class Side { Left, Right };

    // The button's accessibility label is its title as written ("BACK" answers to "Back"); the title's
    // size is the page's (DVMenuPageMetrics::headerTitleSize).
    DVMenuPageHeader(ui::Rect frame, const std::string& title, const std::string& buttonTitle,
                     const std::string& buttonLabel, Side side, double titleSize);

    const ui::Ref<ui::Label>& titleLabel() { return m_title; }
    const ui::Ref<ui::Button>& button() { return m_button; }

    void layoutSubviews() override;

private:
    ui::Ref<ui::Label> m_title;
    ui::Ref<ui::Button> m_button;
    Side m_side;
};
