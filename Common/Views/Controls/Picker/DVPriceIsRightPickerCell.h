#pragma once
// One row of the wheel picker: a clear button with a centred light label. The selected row is marked by
// the picker's owner (a band and lines behind the wheel), so selection does not change the label. Main
// thread only.
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <string>

class DVPriceIsRightPickerCell : public ui::Button
{
public:
    explicit DVPriceIsRightPickerCell(ui::Rect frame = {});

    void awakeFromNib();
    void setupLayout();
    void setText(const std::string& text);
    void setSelected(bool selected) override;

    const ui::Ref<ui::Label>& mainTitleLabel() const { return m_mainTitleLabel; }

private:
    ui::Ref<ui::Label> m_mainTitleLabel;
};
