#pragma once
// The sections of the store list: the full catalogue ("Featured", "Bundles" when there are any, "Free
// Content", "Full Catalog") or the packs one bundle includes ("Includes"), each with its row and header
// heights, its header style and the kind of row it shows, from the store's table of the device it is made
// for. Also the style of a section header and the header view itself. Main thread only.
#include "Common/Services/SoundPacks/DVExpansionsStoreSectionData.h"
#include "Common/Views/Store/DVStoreMetrics.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/Text.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class DVExpansionsList;

struct DVSectionHeaderOptions
{
    DVSectionHeaderOptions(ui::Ref<ui::Image> image, ui::Point position, ui::Font font, ui::Color color)
        : backgroundImage(std::move(image)), textPosition(position), textFont(std::move(font)),
          textColor(color)
    {}
    static std::shared_ptr<DVSectionHeaderOptions>
    sectionHeaderOptionsWithBackgroundImage(ui::Ref<ui::Image> image, ui::Point position, ui::Font font,
                                            ui::Color color)
    {
        return std::make_shared<DVSectionHeaderOptions>(std::move(image), position, std::move(font), color);
    }

    ui::Ref<ui::Image> backgroundImage;
    ui::Point textPosition;
    ui::Font textFont;
    ui::Color textColor;
};

// A section header: the background image stretched over the header, the name at the style's position.
class DVExpansionStoreSectionHeader : public ui::View
{
public:
    DVExpansionStoreSectionHeader(const DVSectionHeaderOptions& options, const std::string& sectionName);

    ui::ImageView& imageView() { return *m_image; }
    ui::Label& label() { return *m_label; }
    void layoutSubviews() override;

private:
    ui::Ref<ui::ImageView> m_image;
    ui::Ref<ui::Label> m_label;
};

inline constexpr const char* kDVExpansionStoreLatestCell = "DVExpansionStoreLatestCell";
inline constexpr const char* kDVExpansionStoreCatalogCell = "DVExpansionStoreCatalogCell";

class DVExpansionStoreListViewModel
{
public:
    // The sections take their heights and header styles from `metrics`, which outlives the model.
    explicit DVExpansionStoreListViewModel(const DVStoreMetrics& metrics) : m_metrics(metrics) {}

    const std::vector<std::shared_ptr<DVExpansionsStoreSectionData>>& sectionsData() const
    {
        return m_sections;
    }
    // Empty: the full catalogue; a bundle's product id: the packs it includes.
    std::string bundleID;

    // Rebuilds the sections from the pack manager's current catalogue, in the current mode.
    void createData();
    void createData(const DVExpansionsList* catalog);

    DVExpansionStoreItemPtr getExpansionStoreItemFromIndexPath(ui::IndexPath path) const;
    // The first row, sections then rows in order, showing that product id.
    std::optional<ui::IndexPath> getIndexByProductID(const std::string& productID) const;

private:
    void buildFullCatalogData(const std::vector<DVExpansionStoreItemPtr>& latest,
                              const std::vector<DVExpansionStoreItemPtr>& bundles,
                              const std::vector<DVExpansionStoreItemPtr>& free,
                              const std::vector<DVExpansionStoreItemPtr>& paid);
    void buildSingleBundleData(const DVExpansionsList& catalog, const DVExpansionStoreItem& bundle);

    const DVStoreMetrics& m_metrics;
    std::vector<std::shared_ptr<DVExpansionsStoreSectionData>> m_sections;
};
