/*
 * Builds one table row from an image view and a label, both placed by hand. The constructor
 * creates the two views; after that, the validity setter and each layout pass go through the same
 * label layout, which works out the title's frame from the check mark's frame and the cell's
 * current width. The check mark must therefore exist before the label is laid out.
 */
#include "Common/Views/Import/DVImportSoundCell.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/ViewAttributes+DVAdditional.h"
#include "platform/ui/Image.h"

namespace {

constexpr double kCheckX = 12;
constexpr double kCheckSize = 24;

} // namespace

DVImportSoundCell::DVImportSoundCell(std::string reuseIdentifier, ui::Rect frame)
    : DVSelectableCell(std::move(reuseIdentifier), frame)
{
    // The default frame is empty and would centre the mark at y = -12. With a height of 44 it sits
    // at (44 - 24) / 2 = 10.
    const double height = frame.size.height > 0 ? frame.size.height : UITableViewDVAdditional::heightForRow();
    if (frame.size.height <= 0) setFrame({frame.origin.x, frame.origin.y, frame.size.width, height});
    m_checkImage =
        ui::make<ui::ImageView>(ui::Rect(kCheckX, (height - kCheckSize) / 2, kCheckSize, kCheckSize));
    m_title = ui::make<ui::Label>(ui::Rect(0, 0, 0, height));
    m_title->setFont(ui::Font::named("HelveticaNeue", 16));
    m_title->setTextColor(UIColorDVAdditional::textEnabledColor());
    contentView().addSubview(m_checkImage);
    contentView().addSubview(m_title);
    layoutLabelForValid(true);
}

void DVImportSoundCell::setIsChecked(bool checked)
{
    m_isChecked = checked;
    m_checkImage->setImage(ui::Image::named(checked ? kCheckOn : kCheckOff));
}

void DVImportSoundCell::setIsValid(bool valid)
{
    m_isValid = valid;
    // Making the row valid again restores the layout but no image; that takes a call to
    // setIsChecked.
    if (!valid) m_checkImage->setImage(nullptr);
    layoutLabelForValid(valid);
    m_title->setTextColor(valid ? UIColorDVAdditional::textEnabledColor()
                                : UIColorDVAdditional::textDisabledColor());
}

void DVImportSoundCell::layoutLabelForValid(bool valid)
{
    const ui::Rect check = m_checkImage->frame();
    const double cx = check.origin.x, cw = check.size.width, w = bounds().size.width;
    ui::Rect title = m_title->frame();
    // In a cell 320 wide, a valid title starts at 2 * 12 + 24 = 48 and is 272 wide; an invalid one
    // starts at 12 and is 296 wide.
    if (valid) {
        title.origin.x = 2 * cx + cw;
        title.size.width = w - cw - 2 * cx;
    } else {
        title.origin.x = cx;
        title.size.width = w - 2 * cx;
    }
    m_title->setFrame(title);
}

void DVImportSoundCell::layoutSubviews()
{
    DVSelectableCell::layoutSubviews();
    // The table sizes the cell after it was made: follow its width.
    layoutLabelForValid(m_isValid);
}
