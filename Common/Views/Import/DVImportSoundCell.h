#pragma once
// A row of the import list: a check mark and the file name. An invalid file has no check mark; its name
// moves into the mark's place and is drawn in the disabled text colour. Main thread only.
#include "Common/Views/Controls/Cells/DVSelectableCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// A touched or selected row paints the shared highlighted-cell colour, as the other plain list rows do.
class DVImportSoundCell : public DVSelectableCell
{
public:
    static constexpr const char* kIdentifier = "DVImportSoundCell";
    static constexpr const char* kCheckOn = "ImportCheckOn";
    static constexpr const char* kCheckOff = "ImportCheckOff";

    explicit DVImportSoundCell(std::string reuseIdentifier = kIdentifier, ui::Rect frame = {});

    bool isChecked() const { return m_isChecked; }
    void setIsChecked(bool checked);
    bool isValid() const { return m_isValid; }
    void setIsValid(bool valid);
    void layoutLabelForValid(bool valid);

    ui::Label& title() { return *m_title; }
    ui::ImageView& checkImage() { return *m_checkImage; }

    void layoutSubviews() override;

private:
    bool m_isChecked = false;
    bool m_isValid = true;
    ui::Ref<ui::Label> m_title;
    ui::Ref<ui::ImageView> m_checkImage;
};
