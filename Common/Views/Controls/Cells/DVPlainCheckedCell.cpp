/*
 * Shows a title with an optional check mark at the right, giving the title whatever width the
 * mark's fixed column leaves.
 */
#include "Common/Views/Controls/Cells/DVPlainCheckedCell.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UILabel+DVAdditional.h"

namespace {

constexpr double kTitleX = 15;
constexpr double kStatusSize = 24;
constexpr double kStatusRightMargin = 12;

} // namespace

DVPlainCheckedCell::DVPlainCheckedCell(std::string reuseIdentifier, ui::Rect frame)
    : DVHighlightableCell(std::move(reuseIdentifier), frame), m_statusImageView(ui::make<ui::ImageView>()),
      m_titleLabel(ui::make<ui::Label>())
{
    m_titleLabel->setFont(ui::Font::named("HelveticaNeue", 16));
    m_titleLabel->setTextColor(UIColorDVAdditional::textEnabledColor());
    m_titleLabel->setBackgroundColor(ui::Color::clear());
    m_statusImageView->setContentMode(ui::ContentMode::Center);
    contentView().addSubview(m_titleLabel);
    contentView().addSubview(m_statusImageView);
}

void DVPlainCheckedCell::setTitle(const std::string& title)
{
    // Text set directly on titleLabel() would not pass through this helper, which applies the
    // kern.
    UILabelDVAdditional::setTextWithKern(*m_titleLabel, title, kTitleKern);
}

void DVPlainCheckedCell::setIsChecked(bool checked)
{
    // The flag starts false and the image view empty, so an unchanged value needs no new image.
    if (checked == m_isChecked) return;
    m_isChecked = checked;
    m_statusImageView->setImage(checked ? ui::Image::named("CellIconCheck") : nullptr);
}

void DVPlainCheckedCell::layoutSubviews()
{
    DVHighlightableCell::layoutSubviews();
    const ui::Size size = bounds().size;
    // In a row 320 wide the mark starts at 320 - 12 - 24 = 284, whether or not it is checked.
    const double statusX = size.width - kStatusRightMargin - kStatusSize;
    m_statusImageView->setFrame({statusX, (size.height - kStatusSize) / 2, kStatusSize, kStatusSize});
    // The 4 is the gap before the mark: with the mark at 284 the title is 284 - 15 - 4 = 265 wide.
    // A row too narrow for both gives zero, not a negative width.
    m_titleLabel->setFrame({kTitleX, 0, std::max(0.0, statusX - kTitleX - 4), size.height});
}
