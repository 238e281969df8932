#pragma once
// Describes one section of the sound-pack store list: its rows, title, heights, header style and how
// its cells are made. The store screens fill and read it; the header style and the cell type belong to
// the interface layer and are only held here.
#include "Common/Services/SoundPacks/DVExpansionStoreItem.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct DVSectionHeaderOptions;
namespace ui {
class TableViewCell;
}

class DVExpansionsStoreSectionData
{
public:
    DVExpansionsStoreSectionData(std::vector<DVExpansionStoreItemPtr> data, std::string name,
                                 std::shared_ptr<DVSectionHeaderOptions> options, double cellHeightPoints,
                                 double headerHeightPoints)
        : sectionData(std::move(data)), sectionName(std::move(name)), cellHeight(cellHeightPoints),
          headerHeight(headerHeightPoints), headerOptions(std::move(options))
    {}

    static std::shared_ptr<DVExpansionsStoreSectionData>
    sectionDataWithSectionData(std::vector<DVExpansionStoreItemPtr> data, std::string name,
                               std::shared_ptr<DVSectionHeaderOptions> options, double cellHeightPoints,
                               double headerHeightPoints)
    {
        return std::make_shared<DVExpansionsStoreSectionData>(
            std::move(data), std::move(name), std::move(options), cellHeightPoints, headerHeightPoints);
    }

    std::vector<DVExpansionStoreItemPtr> sectionData;
    std::string sectionName;
    double cellHeight = 0.0;
    double headerHeight = 0.0;
    std::shared_ptr<DVSectionHeaderOptions> headerOptions;
    std::function<std::shared_ptr<ui::TableViewCell>()> createCell;
    std::string reusableIdentifierName;
};
