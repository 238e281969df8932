#pragma once
// The sound-pack catalogue model: the latest list (new and featured packs) and the full list split into
// bundles, free packs and store packs, with the lookups every other user goes through. Built once from a
// processed catalogue array (element 0 the latest list, element 1 the full list) and never changed
// structurally afterwards (the manager replaces the whole model), so lookups may run on any thread.
#include "Common/Services/SoundPacks/DVExpansionStoreItem.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class DVStoreKitState;

class DVExpansionsList
{
public:
    using Predicate = std::function<bool(const DVExpansionStoreItem&)>;

    // Builds the four lists; a malformed catalogue gives four empty lists (logged). itemState, read for
    // installed flags and sizes, is not kept. Main thread (the install state is).
    DVExpansionsList(const foundation::Array& catalog, const DVStoreKitState& itemState,
                     std::string appStoreCache);

    DVExpansionStoreItemPtr findItemWithProductID(std::string_view productID) const;
    DVExpansionStoreItemPtr getExpansionStoreItemById(std::string_view productID) const
    {
        return findItemWithProductID(productID);
    }
    bool hasExpansionWithID(std::string_view productID) const
    {
        return findItemWithProductID(productID) != nullptr;
    }
    // The pack whose title is the folder title cut at its last " Library" and trimmed.
    DVExpansionStoreItemPtr findItemWithTitle(std::string_view folderTitle) const;
    DVExpansionStoreItemPtr findItemBeingDownloaded() const;
    // The bundles listing the item (latest list first, then bundles); empty when none.
    std::vector<DVExpansionStoreItemPtr> getBundleParents(const DVExpansionStoreItemPtr& item) const;
    // First match in latest, bundles, then (unless bundlesOnly) paid and free items.
    DVExpansionStoreItemPtr findItemWithPredicate(const Predicate& predicate, bool bundlesOnly) const;
    static DVExpansionStoreItemPtr getFirstItemMatching(const Predicate& predicate,
                                                        const std::vector<DVExpansionStoreItemPtr>& list);

    std::vector<DVExpansionStoreItemPtr> latestItems;
    std::vector<DVExpansionStoreItemPtr> bundleItems;
    std::vector<DVExpansionStoreItemPtr> freeItems;
    std::vector<DVExpansionStoreItemPtr> paidItems;

private:
    // nullptr when the entry names an unsafe id or asset file name (it is left out).
    DVExpansionStoreItemPtr makeItem(const foundation::Dictionary& entry,
                                     const DVStoreKitState& itemState) const;

    std::string m_appStoreCache;
};
