/*
 * Turns a catalogue into the ordered sections that the store table shows. createData discards the
 * old sections, then bundleID decides between the full catalogue and the contents of one bundle;
 * both ways end in makeSection, which joins the rows with heights, header style and a cell maker.
 * The two lookups translate between index paths and packs, and their answers hold only until the
 * next createData. The header view at the top draws the style that makeSection stored.
 */
#include "Common/Views/Store/DVExpansionStoreListViewModel.h"

#include "Common/Additional/UIColor+DVAdditional.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "Common/Services/SoundPacks/DVExpansionsList.h"
#include "Common/Services/SoundPacks/ExpansionManager.h"
#include "Common/Views/Store/DVExpansionStoreCells.h"
#include "Common/Views/Store/DVStoreMetrics.h"
#include "Common/Views/Store/DVStoreServices.h"

// The options are read only here and not kept. From then on the label's own frame origin is the
// record of the text position, which layoutSubviews relies on.
DVExpansionStoreSectionHeader::DVExpansionStoreSectionHeader(const DVSectionHeaderOptions& options,
                                                             const std::string& sectionName)
{
    m_image = ui::make<ui::ImageView>(options.backgroundImage);
    addSubview(m_image);
    m_label = ui::make<ui::Label>();
    m_label->setText(sectionName);
    m_label->setFont(options.textFont);
    m_label->setTextColor(options.textColor);
    m_label->setOpaque(false);
    m_label->setBackgroundColor(ui::Color::clear());
    addSubview(m_label);
    m_label->setFrame({options.textPosition, m_label->bounds().size});
}

void DVExpansionStoreSectionHeader::layoutSubviews()
{
    m_image->setFrame({0, 0, bounds().width(), bounds().height()});
    // Read before sizeToFit, so the text position is put back whatever that call does to the
    // frame.
    const ui::Point origin = m_label->frame().origin;
    m_label->sizeToFit();
    m_label->setFrame({origin, m_label->bounds().size});
}

namespace {

// Chooses the metrics, the header image and the cell layout of a section. Bundles, free and paid
// packs all use Catalog.
enum class Kind { Featured, Catalog, Includes };

// Rows, name and options are moved into the section, so the vector is copied only when the caller
// passes one it keeps, as the catalogue's lists are.
std::shared_ptr<DVExpansionsStoreSectionData>
makeSection(const DVStoreMetrics& m, Kind kind, std::string name, std::vector<DVExpansionStoreItemPtr> rows)
{
    const bool featured = kind == Kind::Featured;
    const DVStoreSectionMetrics& style = featured                ? m.featured
                                         : kind == Kind::Catalog ? m.catalog
                                                                 : m.includes;
    const char* headerImage = style.headerImage;
    // Only Catalog sections swap their header image: version 6.1 gets the older one, 7.0 and later
    // the one in the style. Featured and Includes keep theirs on every version.
    if (kind == Kind::Catalog && UIDevicePlatform::iosVersion() < 7.0f)
        headerImage = m.catalogHeaderImageBefore7;
    auto options = DVSectionHeaderOptions::sectionHeaderOptionsWithBackgroundImage(
        DVStoreArtwork::image(headerImage), style.textPosition, ui::Font::bold(14),
        UIColorDVAdditional::textSectionLightHeaderColor());
    const double cellHeight = style.cellHeight;
    const double headerHeight = style.headerHeight;
    auto section = DVExpansionsStoreSectionData::sectionDataWithSectionData(
        std::move(rows), std::move(name), std::move(options), cellHeight, headerHeight);
    // Catalog and Includes rows share one reuse name and so one cell layout, even though their
    // heights come from separate metrics.
    section->reusableIdentifierName = featured ? kDVExpansionStoreLatestCell : kDVExpansionStoreCatalogCell;
    // A row is loaded from the layout named like its reuse id.
    DVExpansionStoreCatalogCell::registerLayouts();
    // Captures the name and not the section: a section holding a shared pointer to itself in its
    // own function would never be freed. The result is null if the loaded object is not a table
    // cell.
    section->createCell = [name = section->reusableIdentifierName] {
        return std::dynamic_pointer_cast<ui::TableViewCell>(ui::layouts().loadCell(name));
    };
    return section;
}

} // namespace

void DVExpansionStoreListViewModel::createData()
{
    // The local keeps hold of the list while the overload below works with the plain pointer.
    const auto catalog = DVStoreServices::shared().expansionManager().expansionList();
    createData(catalog.get());
}

// Clearing first means that a bundle view with no catalogue, or with a bundle the catalogue does
// not list, ends up empty and does not go on showing old rows.
void DVExpansionStoreListViewModel::createData(const DVExpansionsList* catalog)
{
    m_sections.clear();
    if (bundleID.empty()) {
        // Before the first catalogue arrives the headers stand over no rows.
        static const std::vector<DVExpansionStoreItemPtr> none;
        // With no catalogue this gives three sections, Featured, Free Content and Full Catalog,
        // each with zero rows.
        buildFullCatalogData(catalog ? catalog->latestItems : none, catalog ? catalog->bundleItems : none,
                             catalog ? catalog->freeItems : none, catalog ? catalog->paidItems : none);
        return;
    }
    if (!catalog) return;
    if (const auto bundle = catalog->findItemWithProductID(bundleID))
        buildSingleBundleData(*catalog, *bundle);
}

void DVExpansionStoreListViewModel::buildFullCatalogData(const std::vector<DVExpansionStoreItemPtr>& latest,
                                                         const std::vector<DVExpansionStoreItemPtr>& bundles,
                                                         const std::vector<DVExpansionStoreItemPtr>& free,
                                                         const std::vector<DVExpansionStoreItemPtr>& paid)
{
    m_sections.push_back(makeSection(m_metrics, Kind::Featured, "Featured", latest));
    // Only this section depends on having rows, so later indexes shift: Free Content is section 2
    // when there are bundles and 1 when there are none. Find a pack with getIndexByProductID and
    // don't assume a fixed section number.
    if (!bundles.empty()) m_sections.push_back(makeSection(m_metrics, Kind::Catalog, "Bundles", bundles));
    m_sections.push_back(makeSection(m_metrics, Kind::Catalog, "Free Content", free));
    m_sections.push_back(makeSection(m_metrics, Kind::Catalog, "Full Catalog", paid));
}

// Rows follow the order of bundleMembers. For members A, B and C with B not in the catalogue, the
// rows are A and C. The section is added even if no member is found, so its header then stands
// alone.
void DVExpansionStoreListViewModel::buildSingleBundleData(const DVExpansionsList& catalog,
                                                          const DVExpansionStoreItem& bundle)
{
    std::vector<DVExpansionStoreItemPtr> members;
    // A member the catalogue does not list has nothing to show: it is left out.
    for (const std::string& id : bundle.bundleMembers)
        if (auto member = catalog.findItemWithProductID(id)) members.push_back(std::move(member));
    m_sections.push_back(makeSection(m_metrics, Kind::Includes, "Includes", std::move(members)));
}

// Negative values are refused before the conversion to an unsigned index, where -1 would turn into
// a huge number. A path that is out of range gives null.
DVExpansionStoreItemPtr
DVExpansionStoreListViewModel::getExpansionStoreItemFromIndexPath(ui::IndexPath path) const
{
    if (path.section < 0 || path.section >= static_cast<int>(m_sections.size())) return nullptr;
    const auto& rows = m_sections[static_cast<std::size_t>(path.section)]->sectionData;
    if (path.row < 0 || path.row >= static_cast<int>(rows.size())) return nullptr;
    return rows[static_cast<std::size_t>(path.row)];
}

// A pack can be listed in more than one section. If it is row 2 of Featured and row 5 of Full
// Catalog, the answer is section 0, row 2. Null rows are skipped, and an id that is not shown
// gives no value.
std::optional<ui::IndexPath>
DVExpansionStoreListViewModel::getIndexByProductID(const std::string& productID) const
{
    for (std::size_t s = 0; s < m_sections.size(); ++s) {
        const auto& rows = m_sections[s]->sectionData;
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r] && rows[r]->productID == productID)
                return ui::IndexPath{static_cast<int>(s), static_cast<int>(r)};
    }
    return std::nullopt;
}
