#pragma once
// A sound pack in the grid of installed packs: the pack's artwork with a soft shadow, darkened while a
// finger rests on it. Until its artwork is shown it names the pack in text, so a re-used cell never shows
// the artwork of the pack it showed before. Main thread only.
#include "Common/Data/DVPlainTableCellData.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <vector>

class DVExpansionCell : public ui::CollectionViewCell
{
public:
    static constexpr const char* kReuseIdentifier = "ExpansionCell";
    static constexpr double kCornerRadius = 3;

    explicit DVExpansionCell(std::string reuseIdentifier = kReuseIdentifier, ui::Rect frame = {});

    // Back to no artwork, showing the node's title.
    void configure(const DVNodePtr& node);
    const DVNodePtr& node() const { return m_node; }
    // Shows the artwork and its shadow.
    void setExpansionImage(const ui::Ref<ui::Image>& image);

    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;

    ui::ImageView& expansionImageView() { return *m_expansionImageView; }
    ui::View& highlightView() { return *m_highlightView; }
    ui::View& shadowView() { return *m_shadowView; }
    // The soft shadow of an item of that size, drawn once per size (the renderer would otherwise blur it
    // again on every frame), extending past the item by kShadowPad on every side. It is kept as the four
    // strips around the item: the artwork covers the rest, which then costs nothing to draw.
    struct ShadowPiece
    {
        ui::Rect frame; // in the shadow view, which is the item grown by kShadowPad
        ui::Ref<ui::Image> image;
    };
    static const std::vector<ShadowPiece>& shadowPieces(ui::Size itemSize);
    static constexpr double kShadowPad = 10;
    ui::Label& titleLabel() { return *m_titleLabel; }

private:
    DVNodePtr m_node;
    ui::Ref<ui::ImageView> m_expansionImageView;
    ui::Ref<ui::View> m_highlightView;
    ui::Ref<ui::View> m_shadowView;
    std::vector<ui::Ref<ui::ImageView>> m_shadowPieces;
    ui::Size m_shadowSize;
    ui::Ref<ui::Label> m_titleLabel;
};
