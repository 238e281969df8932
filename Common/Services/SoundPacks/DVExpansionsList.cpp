/*
 * Turns the parsed catalogue into four lists of store items and searches them. The constructor
 * reads the latest products from the first catalogue element and the full range from the second,
 * which it splits into bundles, free and paid packs; makeItem builds each entry and fills in its
 * install state from DVStoreKitState. A product named in both elements becomes two separate
 * objects, and lookups return the one in latestItems because that list is searched first.
 */
#include "Common/Services/SoundPacks/DVExpansionsList.h"

#include "Common/Services/SoundPacks/DVStoreKitState.h"
#include "Common/Services/SoundPacks/SKUtility.h"
#include "Common/Services/SoundPacks/SoundPackSettings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/TextUtils.h"
#include "platform/foundation/Url.h"

#include <algorithm>
#include <stdexcept>

namespace {

// A missing key and a value of another type both give an empty string, so optional catalogue
// fields need no checks by the caller.
std::string stringOf(const foundation::Dictionary& d, std::string_view key)
{
    const std::string* s = d.getString(key);
    return s != nullptr ? *s : std::string();
}

// Elements that are not strings are skipped, so the result can be shorter than the array.
std::vector<std::string> stringsOf(const foundation::Dictionary& d, std::string_view key)
{
    std::vector<std::string> out;
    if (const foundation::Array* a = d.getArray(key))
        for (const foundation::Value& v : *a)
            if (const std::string* s = v.getString()) out.push_back(*s);
    return out;
}

// A missing ProductList means no products, while a wrong type throws and makes the constructor
// give up the whole catalogue. The result refers into list or to the static empty array, so list
// must outlive its use.
const foundation::Array& productListOf(const foundation::Value& list)
{
    static const foundation::Array kEmpty;
    const foundation::Dictionary* d = list.getDictionary();
    if (d == nullptr) throw std::runtime_error("a product list is not a dictionary");
    const foundation::Value* products = d->find("ProductList");
    if (products == nullptr) return kEmpty;
    if (products->getArray() == nullptr) throw std::runtime_error("ProductList is not an array");
    return *products->getArray();
}

} // namespace

DVExpansionsList::DVExpansionsList(const foundation::Array& catalog, const DVStoreKitState& itemState,
                                   std::string appStoreCache)
    : m_appStoreCache(std::move(appStoreCache))
{
    try {
        if (catalog.size() < 2) throw std::runtime_error("the catalogue has fewer than two lists");
        for (const foundation::Value& entry : productListOf(catalog[0])) {
            if (entry.getDictionary() == nullptr) throw std::runtime_error("a product is not a dictionary");
            // A null item is merely left out, unlike the exceptions here, which discard
            // everything.
            if (auto item = makeItem(*entry.getDictionary(), itemState))
                latestItems.push_back(std::move(item));
        }
        // Collected apart first, so that while these entries are built findItemWithProductID sees
        // only latestItems.
        std::vector<DVExpansionStoreItemPtr> full;
        for (const foundation::Value& entry : productListOf(catalog[1])) {
            if (entry.getDictionary() == nullptr) throw std::runtime_error("a product is not a dictionary");
            if (auto item = makeItem(*entry.getDictionary(), itemState)) full.push_back(std::move(item));
        }
        for (const auto& item : full) {
            // The bundle test comes first, so a bundle that is also free is listed only under
            // bundles. Each item of the full range lands in exactly one of the three lists.
            if (item->getIsBundle())
                bundleItems.push_back(item);
            else if (item->getIsFree())
                freeItems.push_back(item);
            else
                paidItems.push_back(item);
        }
    } catch (const std::exception& e) {
        // latestItems may already be filled when the second element fails, so all four lists are
        // cleared: a malformed catalogue yields no products instead of a partial set.
        foundation::logMessage("Error while initializing Expansions list - %s", e.what());
        latestItems.clear();
        bundleItems.clear();
        freeItems.clear();
        paidItems.clear();
    }
}

DVExpansionStoreItemPtr DVExpansionsList::makeItem(const foundation::Dictionary& entry,
                                                   const DVStoreKitState& itemState) const
{
    auto item = std::make_shared<DVExpansionStoreItem>();
    const std::string productText = stringOf(entry, "ProductID");
    // A ProductID that lacks the id format is taken as the archive address of a free pack, and the
    // real id is extracted from it. This is also the only thing that marks an item as free.
    if (!SKUtility::isProductIDFormat(productText)) {
        item->downloadUrl = productText;
        item->productID = SKUtility::extractProductIdFromFreeExpansionKey(productText);
        item->isFree = true;
    } else {
        item->productID = productText;
    }
    // The id and the asset names become local paths: an entry naming anything else is left out.
    const auto small = assetFileNameOfAddress(stringOf(entry, "SmallIconUrl"));
    const auto big = assetFileNameOfAddress(stringOf(entry, "LargeIconUrl"));
    const auto details = assetFileNameOfAddress(stringOf(entry, "DetailsUrl"));
    if ((!item->productID.empty() && !isSafeFileComponent(item->productID)) || !small || !big || !details) {
        foundation::logMessage("Ignoring catalogue entry with an unusable id or file name: %s",
                               productText.c_str());
        return nullptr;
    }

    // Trimmed because findItemWithTitle compares against a trimmed title. The keys must stay spelt
    // as they are here, since an unknown key silently reads as empty.
    item->productTitle = foundation::trimmed(stringOf(entry, "Titel"));
    item->productSubtitle = stringOf(entry, "SubTitel");
    item->productInfo = stringOf(entry, "InfoText");
    item->bundleMembers = stringsOf(entry, "BundleMembers");
    item->sizeOnDisk = itemState.getSizeOnDiskOfProductID(item->productID);
    const std::int64_t kb = entry.get("ContentSizeInKB").integerOr(0);
    // The catalogue states whole KB: 2048 becomes 2,097,152 bytes. Zero or a negative number gives
    // 0, which also keeps a negative value from turning into a huge unsigned size.
    item->sizeOfDownload = kb > 0 ? static_cast<std::uint64_t>(kb) * 1024u : 0u;
    item->md5Hash = stringOf(entry, "DLMD5Sum");

    // Looks for the same product among the entries already listed, so that both objects show the
    // same download state.
    const DVExpansionStoreItemPtr earlier = findItemWithProductID(item->productID);
    // An earlier entry that is not idle, for example one in state 3, leaves isInstalled at false,
    // and its state and progress are copied below.
    if (!earlier || earlier->loadingState() == DVExpansionLoadingStateIdle)
        item->isInstalled = itemState.hasInstalledProductWithID(item->productID);
    if (earlier) {
        item->setLoadingState(earlier->loadingState());
        item->isDownloaded = earlier->isDownloaded;
        item->downloadProgress = earlier->downloadProgress;
        item->bundleMembersDownloadingCount = earlier->bundleMembersDownloadingCount;
        item->bundleMembersDownloadCompleteCount = earlier->bundleMembersDownloadCompleteCount;
    }

    // Each product has its own folder below the cache, so equal icon names of two packs do not
    // collide. Only paths are composed here; nothing is read or created on disk.
    const std::string cacheFolder = foundation::appendingPathComponent(m_appStoreCache, item->productID);
    item->descriptionURL =
        foundation::fileUrlFromPath(foundation::appendingPathComponent(cacheFolder, *details));
    item->imagePathBig = foundation::appendingPathComponent(cacheFolder, *big);
    item->imagePathSmall = foundation::appendingPathComponent(cacheFolder, *small);
    for (const std::string& url : stringsOf(entry, "PrehearUrls")) {
        // The track name is the file name without its extension, so "demos/Kick.mp3" shows as
        // "Kick", while the item keeps the full address.
        std::string name = foundation::deletingPathExtension(foundation::lastPathComponent(url));
        item->prehearItems.push_back(DVExpansionPrehearItem::prehearItemWithName(std::move(name), url));
    }
    return item;
}

DVExpansionStoreItemPtr
DVExpansionsList::getFirstItemMatching(const Predicate& predicate,
                                       const std::vector<DVExpansionStoreItemPtr>& list)
{
    for (const auto& item : list)
        if (predicate(*item)) return item;
    return nullptr;
}

// Searches latest, bundles, paid and free in that order and returns the first match, or null.
// bundlesOnly skips the last two lists but does not filter latestItems, so a predicate that needs
// a bundle has to test for it.
DVExpansionStoreItemPtr DVExpansionsList::findItemWithPredicate(const Predicate& predicate,
                                                                bool bundlesOnly) const
{
    if (auto item = getFirstItemMatching(predicate, latestItems)) return item;
    if (auto item = getFirstItemMatching(predicate, bundleItems)) return item;
    if (bundlesOnly) return nullptr;
    if (auto item = getFirstItemMatching(predicate, paidItems)) return item;
    return getFirstItemMatching(predicate, freeItems);
}

DVExpansionStoreItemPtr DVExpansionsList::findItemWithProductID(std::string_view productID) const
{
    return findItemWithPredicate([&](const DVExpansionStoreItem& i) { return i.productID == productID; },
                                 false);
}

DVExpansionStoreItemPtr DVExpansionsList::findItemWithTitle(std::string_view folderTitle) const
{
    std::string_view title = folderTitle;
    // Cuts at the last " Library" and drops whatever follows: "Deep Bass Library" and "Deep Bass
    // Library 2" both look for "Deep Bass", and "Library Music Library" looks for "Library Music".
    // A name without it is compared whole, and case matters.
    const std::size_t cut = title.rfind(" Library");
    if (cut != std::string_view::npos) title = title.substr(0, cut);
    const std::string wanted = foundation::trimmed(title);
    return findItemWithPredicate([&](const DVExpansionStoreItem& i) { return i.productTitle == wanted; },
                                 false);
}

DVExpansionStoreItemPtr DVExpansionsList::findItemBeingDownloaded() const
{
    // Matches state 3 alone, so queued packs and packs being installed are not reported.
    return findItemWithPredicate(
        [](const DVExpansionStoreItem& i) { return i.loadingState() == DVExpansionLoadingStateDownloading; },
        false);
}

// Collects the listed entries whose id is among the item's bundleParentIds; a null item or one
// without parents gives an empty list. A bundle present in both latestItems and bundleItems is
// returned twice, as two objects, so a caller that updates parents reaches both.
std::vector<DVExpansionStoreItemPtr>
DVExpansionsList::getBundleParents(const DVExpansionStoreItemPtr& item) const
{
    std::vector<DVExpansionStoreItemPtr> parents;
    if (!item || !item->getIsBundleMember()) return parents;
    auto isParent = [&](const DVExpansionStoreItemPtr& candidate) {
        return std::find(item->bundleParentIds.begin(), item->bundleParentIds.end(), candidate->productID) !=
               item->bundleParentIds.end();
    };
    for (const auto& candidate : latestItems)
        if (isParent(candidate)) parents.push_back(candidate);
    for (const auto& candidate : bundleItems)
        if (isParent(candidate)) parents.push_back(candidate);
    return parents;
}
