#pragma once
// The row of the short pick lists (pattern length, history, project browser, effect choice): a title with
// letter spacing and a check mark when checked; the shared flat colour while touched. Main thread
// only.
#include "Common/Views/Controls/Cells/DVHighlightableCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class DVPlainCheckedCell : public DVHighlightableCell
{
public:
    static constexpr const char* kIdentifier = "DVPlainCheckedCell";
    static constexpr double kTitleKern = 0.32;

    explicit DVPlainCheckedCell(std::string reuseIdentifier = kIdentifier, ui::Rect frame = {});

    ui::ImageView& statusImageView() { return *m_statusImageView; }
    ui::Label& titleLabel() { return *m_titleLabel; }
    void setTitle(const std::string& title);
    bool isChecked() const { return m_isChecked; }
    void setIsChecked(bool checked);

    void layoutSubviews() override;

private:
    bool m_isChecked = false;
    ui::Ref<ui::ImageView> m_statusImageView;
    ui::Ref<ui::Label> m_titleLabel;
};
