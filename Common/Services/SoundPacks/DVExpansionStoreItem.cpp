/*
 * Builds demo track entries, formats byte counts for display and keeps an entry's bundle parent
 * ids free of duplicates.
 */
#include "Common/Services/SoundPacks/DVExpansionStoreItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::shared_ptr<DVExpansionPrehearItem> DVExpansionPrehearItem::prehearItemWithName(std::string name,
                                                                                    std::string itemURL)
{
    auto item = std::make_shared<DVExpansionPrehearItem>();
    item->name = std::move(name);
    item->itemURL = std::move(itemURL);
    return item;
}

std::string DVExpansionStoreItem::getDisplaySize(std::uint64_t bytes)
{
    char text[64];
    if (bytes >= (1ull << 30)) {
        // Single precision, as the store has always shown it: 1.25 GiB shows as 1.3 GB.
        const float gib = static_cast<float>(bytes) / static_cast<float>(1ull << 30);
        // Rounded before printing because 1.25 is a tie: round(12.5) / 10 gives 1.3, while %.1f
        // applied to 1.25 itself usually prints 1.2.
        const float rounded = std::round(gib * 10.0f) / 10.0f;
        std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(rounded), "GB");
    } else if (bytes >= (1ull << 20)) {
        // The shift drops the remainder, so sizes below 1 GiB round down: 2,097,151 bytes show as
        // 1 MB, and one byte short of 1 GiB shows as 1023 MB.
        std::snprintf(text, sizeof text, "%d %s", static_cast<int>(bytes >> 20), "MB");
    } else if (bytes >= 1024) {
        std::snprintf(text, sizeof text, "%d %s", static_cast<int>(bytes >> 10), "KB");
    } else {
        std::snprintf(text, sizeof text, "%d %s", static_cast<int>(bytes), "bytes");
    }
    return text;
}

void DVExpansionStoreItem::addBundleParentID(const std::string& bundleID)
{
    if (std::find(bundleParentIds.begin(), bundleParentIds.end(), bundleID) == bundleParentIds.end())
        bundleParentIds.push_back(bundleID);
}
