#include "Common/Views/SoundBrowser/DVExpansionCell.h"

#include "platform/ui/Path.h"

DVExpansionCell::DVExpansionCell(std::string reuseIdentifier, ui::Rect frame)
    : ui::CollectionViewCell(std::move(reuseIdentifier), frame),
      m_expansionImageView(ui::make<ui::ImageView>()), m_highlightView(ui::make<ui::View>()),
      m_shadowView(ui::make<ui::View>()), m_titleLabel(ui::make<ui::Label>())
{
    m_expansionImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_expansionImageView->layer().cornerRadius = kCornerRadius;
    m_expansionImageView->layer().masksToBounds = true;
    m_expansionImageView->layer().borderWidth = 1;
    m_expansionImageView->layer().borderColor = ui::Color::black();
    m_expansionImageView->layerChanged();
    m_expansionImageView->setClipsToBounds(true);

    m_shadowView->setBackgroundColor(ui::Color::black());
    m_shadowView->layer().cornerRadius = kCornerRadius;
    m_shadowView->layer().shadowColor = ui::Color::black();
    m_shadowView->layer().shadowOffset = {0, 1};
    m_shadowView->layer().shadowOpacity = 0.5;
    m_shadowView->layer().shadowRadius = 4;
    m_shadowView->layer().shouldRasterize = true;
    m_shadowView->layerChanged();
    m_shadowView->setHidden(true);

    m_highlightView->setBackgroundColor(ui::Color::fromWhite(0, 0.5));
    m_highlightView->layer().cornerRadius = kCornerRadius;
    m_highlightView->layerChanged();
    m_highlightView->setHidden(true);

    m_titleLabel->setFont(ui::Font::named("HelveticaNeue", 14));
    m_titleLabel->setTextColor(ui::Color::fromWhite(1, 0.7));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_titleLabel->setNumberOfLines(2);
    m_titleLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);

    for (const ui::Ref<ui::View>& view : std::initializer_list<ui::Ref<ui::View>>{
             m_shadowView, m_titleLabel, m_expansionImageView, m_highlightView})
        contentView().addSubview(view);
    layer().shouldRasterize = true;
    layerChanged();
    setClipsToBounds(false);
}

void DVExpansionCell::configure(const DVNodePtr& node)
{
    m_node = node;
    m_expansionImageView->setImage(nullptr);
    m_expansionImageView->setHidden(true);
    m_shadowView->setHidden(true);
    m_titleLabel->setText(node ? node->title() : std::string());
    m_titleLabel->setHidden(false);
    accessibilityLabel = node ? node->title() : std::string();
}

void DVExpansionCell::setExpansionImage(const ui::Ref<ui::Image>& image)
{
    m_expansionImageView->setImage(image);
    m_expansionImageView->setHidden(false);
    m_shadowView->setHidden(false);
    m_titleLabel->setHidden(true);
}

void DVExpansionCell::setHighlighted(bool highlighted)
{
    ui::CollectionViewCell::setHighlighted(highlighted);
    m_highlightView->setHidden(!highlighted);
    // The shadow only goes with shown artwork.
    m_shadowView->setHidden(highlighted || m_expansionImageView->isHidden());
}

void DVExpansionCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Rect all = contentView().bounds();
    for (ui::View* view : std::initializer_list<ui::View*>{m_expansionImageView.get(), m_highlightView.get(),
                                                           m_shadowView.get()})
        view->setFrame(all);
    m_titleLabel->setFrame(all.insetBy(6, 6));
    m_shadowView->layer().shadowPath = ui::Path::roundedRect(all, kCornerRadius);
    m_shadowView->layerChanged();
}
