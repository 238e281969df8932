#pragma once
// A row of the new-features list: the feature's icon, title and subtitle, and the disclosure arrow. Its
// background lights while touched or selected. Main thread only.
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class DVFeature;

class DVNewFeatureCell : public ui::TableViewCell
{
public:
    static constexpr const char* kLayoutName = "DVNewFeatureCell";
    // The list's reuse identifier.
    static constexpr const char* kReuseIdentifier = "com.drumvale.newfeatures.featurecell";

    // Registers the cell's layout once.
    static void registerLayout();
    // A cell built from its layout.
    static ui::Ref<DVNewFeatureCell> load();

    DVNewFeatureCell();

    // The feature shown; the manager owns it and keeps it for the life of the process.
    void setFeatureInfo(const DVFeature* feature);
    const DVFeature* featureInfo() const { return m_feature; }

    ui::ImageView& thumbnail() { return *m_thumbnail; }
    ui::Label& title() { return *m_title; }
    ui::Label& subtitle() { return *m_subtitle; }
    ui::ImageView& disclosureImage() { return *m_disclosure; }

    // The row's margins: the icon starts at the left one.
    void setLayoutMargins(ui::EdgeInsets margins);
    ui::EdgeInsets layoutMargins() const { return m_margins; }

    void setSelected(bool selected, bool animated) override;
    void setHighlighted(bool highlighted, bool animated) override;
    void layoutSubviews() override;

private:
    void awakeFromNib();
    void showLit(bool on);

    const DVFeature* m_feature = nullptr;
    ui::EdgeInsets m_margins{};
    bool m_selectedOn = false;
    bool m_highlightedOn = false;
    double m_litWhite = 39; // a lit row's grey in 255ths, the profile's from the build
    ui::Ref<ui::ImageView> m_thumbnail;
    ui::Ref<ui::Label> m_title;
    ui::Ref<ui::Label> m_subtitle;
    ui::Ref<ui::ImageView> m_disclosure;
};
