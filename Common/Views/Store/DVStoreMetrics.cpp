/*
 * Holds one table of store measurements for tablets and one for phones, and returns the one that
 * fits a device profile.
 */
#include "Common/Views/Store/DVStoreMetrics.h"

#include "platform/ui/Layouts.h"

namespace {

// The section entries are positional: row height, header height, text position, header image. Here
// featured rows are 192 high under a 32-point header with its text at (14, 8).
const DVStoreMetrics kTablet{
    .headerHeight = 50,
    .headerTitleFontSize = 17,
    .showsCloseButton = false,
    .detailsMargin = 20,
    .detailsCoverSide = 150,
    .detailsTitleFontSize = 20,
    .detailsInfoLines = 5,
    .featured = {192, 32, {14, 8}, "TableViewHeaderBkg"},
    .catalog = {48, 34, {15, 8}, "TableViewHeaderBkg"},
    .includes = {48, 34, {15, 8}, "TableViewHeaderBkg"},
    .catalogHeaderImageBefore7 = "TableViewSecondHeaderBkg",
    .rowsOnImages = false,
};

// On phones the catalogue header is the same image on all systems, so both fields name it.
const DVStoreMetrics kPhone{
    .headerHeight = 44,
    .headerTitleFontSize = 15,
    .showsCloseButton = true,
    .detailsMargin = 10,
    .detailsCoverSide = 96,
    .detailsTitleFontSize = 16,
    .detailsInfoLines = 3,
    .featured = {114, 29, {12, 5}, "ExpansionsgGreyHeader"},
    .catalog = {49, 29, {12, 5}, "ExpansionsGreyMiddle"},
    .includes = {49, 29, {12, 5}, "ExpansionsgGreyHeader"},
    .catalogHeaderImageBefore7 = "ExpansionsGreyMiddle",
    .rowsOnImages = true,
};

} // namespace

const DVStoreMetrics& DVStoreMetrics::forProfile(const ui::DeviceProfile& profile)
{
    // The variants by screen: the tablets share one table, the phones of every width another.
    static const std::vector<std::pair<std::string, const DVStoreMetrics*>> table{
        {"", &kTablet}, {"Pro", &kTablet}, {"5", &kPhone}, {"6", &kPhone}, {"6Plus", &kPhone}};
    // The entries are pointers to the constants above, so the caller gets a reference to the table
    // itself and may keep it.
    return *ui::variantMetrics<const DVStoreMetrics*>(profile, table);
}
