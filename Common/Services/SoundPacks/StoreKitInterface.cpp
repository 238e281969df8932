/*
 * Keeps the sound-pack catalogue in memory, guarded by m_serverListLock, with a copy in a cache
 * file. The cached copy is adopted at construction; getProductListAndStartRequest then asks for
 * the server's, and the answer arrives in one of the three cacheHelper callbacks. New data runs
 * through updateStoreKitDataWithArray: split off the base address, complete the asset addresses,
 * publish the list, tell the delegate, drop unusable entries, then rewrite the cache, adjust the
 * count of new packs and queue missing assets. A failed request falls back to the cached copy.
 */
#include "Common/Services/SoundPacks/StoreKitInterface.h"

#include "Common/Consts/ConstStrings.h"
#include "Common/Services/SoundPacks/AppStoreCacheManager.h"
#include "Common/Services/SoundPacks/SKUtility.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <unistd.h>

namespace {

constexpr const char* kAssetKeys[] = {"SmallIconUrl", "LargeIconUrl", "DetailsUrl"};

std::string storeStringOf(const foundation::Dictionary& d, std::string_view key)
{
    const std::string* s = d.getString(key);
    return s != nullptr ? *s : std::string();
}

// The pack id of an entry: its store id, or the id taken from a free pack's address.
std::string productIdOfEntry(const foundation::Dictionary& entry)
{
    const std::string text = storeStringOf(entry, "ProductID");
    return SKUtility::isProductIDFormat(text) ? text : SKUtility::extractProductIdFromFreeExpansionKey(text);
}

// An entry whose id or asset file names could not be local paths is dropped.
bool entryIsUsable(const foundation::Dictionary& entry)
{
    const std::string id = productIdOfEntry(entry);
    if (id.empty() || !isSafeFileComponent(id)) return false;
    for (const char* key : kAssetKeys)
        if (!assetFileNameOfAddress(storeStringOf(entry, key))) return false;
    return true;
}

foundation::Array* storeProductListOf(foundation::Value& list)
{
    foundation::Dictionary* d = list.getDictionary();
    if (d == nullptr) return nullptr;
    foundation::Value* products = d->find("ProductList");
    return products != nullptr ? products->getArray() : nullptr;
}

const foundation::Array* storeProductListOf(const foundation::Value& list)
{
    const foundation::Dictionary* d = list.getDictionary();
    return d != nullptr ? d->getArray("ProductList") : nullptr;
}

bool containsIgnoringCase(std::string_view haystack, std::string_view needle)
{
    // std::search finds an empty needle at the start of a text, so without this line an entry with
    // no id would strike out the exclusions in getNumberOfProducts.
    if (needle.empty()) return false;
    auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != haystack.end();
}

} // namespace

StoreKitInterface::StoreKitInterface(SoundPackFolders folders, foundation::UserDefaults& defaults,
                                     std::string catalogAddress)
    : m_folders(std::move(folders)), m_defaults(defaults), m_catalogAddress(std::move(catalogAddress))
{
    m_cacheManager = std::make_unique<AppStoreCacheManager>(this, defaults);
    m_cacheHelper = std::make_unique<CacheHelper>(defaults);
    m_numberNewProjects = static_cast<int>(m_defaults.integerForKey(kNewContentNumberKey, 0));
    // No delegate is set yet, so a delegate installed later is not told of this adoption.
    getCachedProductListUpdateStoreKitDataDirect();
}

StoreKitInterface::~StoreKitInterface()
{
    // Stopped and freed while the other members still exist, since it was handed this object as
    // its delegate.
    m_cacheHelper->cancel();
    m_cacheHelper.reset();
    foundation::logMessage("Dealloc StoreKitInterface successful");
}

std::string StoreKitInterface::cacheFilePath() const
{
    return foundation::appendingPathComponent(m_folders.appStoreCache, kCacheFileName);
}

foundation::Array StoreKitInterface::serverList() const
{
    std::lock_guard lock(m_serverListLock);
    return m_arrayServerList;
}

void StoreKitInterface::getProductListAndStartRequest()
{
    m_cacheHelper->addDownload(m_catalogAddress, this, true);
}

std::optional<foundation::Array> StoreKitInterface::loadProductListFromCache() const
{
    // Uses nothing but the file and the folder path, so it needs no lock. An empty array still
    // counts as a cached catalogue.
    foundation::Value value;
    if (!foundation::fileExists(cacheFilePath())) return std::nullopt;
    if (!foundation::readPropertyListFile(cacheFilePath(), value) || value.getArray() == nullptr)
        return std::nullopt;
    return *value.getArray();
}

void StoreKitInterface::getCachedProductListUpdateStoreKitDataDirect()
{
    const auto cached = loadProductListFromCache();
    if (cached) {
        m_productSource = DVProductListSourceCache;
        m_validProductsAvailable = true;
    } else {
        m_productSource = DVProductListSourceNone;
    }
    {
        std::lock_guard lock(m_serverListLock);
        m_arrayServerList = cached.value_or(foundation::Array{});
    }
    // Called after the lock is released: the mutex is not recursive, and a delegate that asks for
    // serverList would otherwise block itself.
    if (m_purchaseDelegate != nullptr) m_purchaseDelegate->rawDataUpdated();
}

void StoreKitInterface::cacheHelperFinishedWithCatalogData(CacheHelper&, const std::string& data)
{
    foundation::Value value;
    std::string error;
    if (!foundation::readPropertyList(data.data(), data.size(), value, &error) ||
        value.getArray() == nullptr) {
        if (error.empty()) error = "not an array";
        foundation::logMessage("Error getting NSArray from NSData: \n\t%s", error.c_str());
        // The catalogue in force and the cache file stay as they were.
        return;
    }
    updateStoreKitDataWithArray(*value.getArray());
}

// Takes a server answer or the cached array. An answer may start with a base address: ["B/", list]
// gives the base "B/" and one list, in which the icon "a.png" becomes "B/a.png". The cache is
// written after that text was removed and the addresses were completed, so a cached array passes
// through without being prefixed twice.
void StoreKitInterface::updateStoreKitDataWithArray(const foundation::Array& array)
{
    // Addresses are completed on this copy, so other threads see the old list until the new one
    // replaces it.
    m_arrayTmpServerListForRequest = array;
    foundation::Array& list = *m_arrayTmpServerListForRequest;
    // A base left from an earlier catalogue must not be put before the addresses of one that
    // brings none.
    m_strBaseStringReadedFromXML.reset();
    if (!list.empty() && list.front().getString() != nullptr) {
        m_strBaseStringReadedFromXML = *list.front().getString();
        list.erase(list.begin());
    }
    if (m_strBaseStringReadedFromXML && !list.empty()) downloadCatalogAssets();
    if (!list.empty()) {
        m_validProductsAvailable = true;
        m_productSource = DVProductListSourceServer;
        {
            std::lock_guard lock(m_serverListLock);
            m_arrayServerList = list;
        }
        if (m_purchaseDelegate != nullptr) m_purchaseDelegate->rawDataUpdated();
    } else {
        // An array that is empty, or held nothing but the base, leaves the previous list and the
        // cache file in place, and the delegate is not told.
        m_validProductsAvailable = false;
    }
    m_arrayTmpServerListForRequest.reset();
    if (m_validProductsAvailable) {
        // Cleaning comes first, so that the cache file and the pack count are made from usable
        // entries.
        cleanInvalidItems();
        compareContentWithCacheAndUpdateCache();
    }
}

// Downloads nothing itself: it puts the base in front of the addresses in the working copy, adding
// no separator. It must run once per catalogue, since a second run would prefix again; outside
// updateStoreKitDataWithArray the working copy is unset and the call does nothing.
void StoreKitInterface::downloadCatalogAssets()
{
    if (!m_arrayTmpServerListForRequest || !m_strBaseStringReadedFromXML) return;
    const std::string& base = *m_strBaseStringReadedFromXML;
    for (foundation::Value& list : *m_arrayTmpServerListForRequest) {
        foundation::Array* products = storeProductListOf(list);
        if (products == nullptr) continue;
        for (foundation::Value& entryValue : *products) {
            foundation::Dictionary* entry = entryValue.getDictionary();
            if (entry == nullptr) continue;
            for (const char* key : kAssetKeys)
                if (const std::string* s = entry->getString(key)) entry->set(key, base + *s);
            if (const foundation::Array* prehear = entry->getArray("PrehearUrls")) {
                // Built apart and stored at the end, because prehear points into the entry that
                // set changes. Elements that are not text are left out.
                foundation::Array prefixed;
                for (const foundation::Value& v : *prehear)
                    if (const std::string* s = v.getString()) prefixed.emplace_back(base + *s);
                entry->set("PrehearUrls", std::move(prefixed));
            }
        }
    }
}

void StoreKitInterface::cleanInvalidItems()
{
    std::lock_guard lock(m_serverListLock);
    for (foundation::Value& list : m_arrayServerList) {
        foundation::Array* products = storeProductListOf(list);
        if (products == nullptr) continue;
        std::erase_if(*products, [](const foundation::Value& v) {
            const foundation::Dictionary* entry = v.getDictionary();
            if (entry == nullptr) return true;
            if (storeStringOf(*entry, "ProductID").empty()) return true;
            if (!entryIsUsable(*entry)) {
                foundation::logMessage("Dropping catalogue entry with an unusable id or file name: %s",
                                       storeStringOf(*entry, "ProductID").c_str());
                return true;
            }
            return false;
        });
    }
}

void StoreKitInterface::compareContentWithCacheAndUpdateCache()
{
    // Must be read before the file is deleted below: it is the baseline for the count of new
    // packs.
    const auto old = loadProductListFromCache();
    // Held through the whole rewrite. getNumberOfProducts takes m_legacyLock inside it, so code
    // holding m_legacyLock must not ask for this lock.
    std::lock_guard lock(m_serverListLock);
    const std::string cacheFile = cacheFilePath();
    if (::unlink(cacheFile.c_str()) != 0) foundation::logMessage("StoreKit: Old cache file is not deleted!");
    foundation::createDirectories(m_folders.appStoreCache);
    foundation::writePropertyListFile(cacheFile, foundation::Value(m_arrayServerList),
                                      foundation::PlistFormat::Xml);
    // With 10 packs in the old cache, 12 now and 2 still marked new, the result is 12 + 2 - 10 =
    // 4. Without an old cache, each counted pack is new; the same catalogue again leaves the
    // number alone.
    m_numberNewProjects = getNumberOfProducts(&m_arrayServerList) + m_numberNewProjects -
                          getNumberOfProducts(old ? &*old : nullptr);
    m_defaults.setInteger(kNewContentNumberKey, m_numberNewProjects);

    std::set<std::string> queued; // a pack in both lists needs its assets once
    for (const foundation::Value& list : m_arrayServerList) {
        const foundation::Array* products = storeProductListOf(list);
        if (products == nullptr) continue;
        for (const foundation::Value& v : *products) {
            const foundation::Dictionary* entry = v.getDictionary();
            if (entry == nullptr || !entryIsUsable(*entry)) continue;
            const std::string folder =
                foundation::appendingPathComponent(m_folders.appStoreCache, productIdOfEntry(*entry));
            foundation::createDirectories(folder);
            for (const char* key : kAssetKeys) {
                const std::string address = storeStringOf(*entry, key);
                const std::string name = assetFileNameOfAddress(address).value_or("");
                if (name.empty()) continue;
                const std::string path = foundation::appendingPathComponent(folder, name);
                // A file that is already readable is kept, whatever the server now holds under
                // that name.
                if (::access(path.c_str(), R_OK) != 0 && queued.insert(path).second)
                    m_cacheHelper->addDownload(address, path, false);
            }
        }
    }
}

std::vector<std::string> StoreKitInterface::getLegacyProductExclusionList()
{
    std::lock_guard lock(m_legacyLock);
    if (!m_legacyExclusions) {
        // Set before the read, so a missing or unreadable file yields an empty list that is kept
        // and not tried again.
        m_legacyExclusions.emplace();
        foundation::Value value;
        const std::string path =
            foundation::appendingPathComponent(m_folders.resourcesPath, kLegacyProductsFileName);
        if (foundation::readPropertyListFile(path, value))
            if (const foundation::Array* a = value.getArray())
                for (const foundation::Value& v : *a)
                    if (const std::string* s = v.getString()) m_legacyExclusions->push_back(*s);
    }
    return *m_legacyExclusions;
}

// Counts the packs that are not legacy ones. Each id strikes from a private copy the exclusions
// that contain it, ignoring case, and the pack counts only if none was struck. With the exclusion
// "old.alpha", the ids "Alpha" and "Beta" give 1. A struck exclusion is gone, so a second "Alpha"
// would count.
int StoreKitInterface::getNumberOfProducts(const foundation::Array* catalog)
{
    if (catalog == nullptr) return 0;
    std::vector<std::string> exclusions = getLegacyProductExclusionList();
    int count = 0;
    for (const foundation::Value& list : *catalog) {
        const foundation::Array* products = storeProductListOf(list);
        if (products == nullptr) continue;
        for (const foundation::Value& v : *products) {
            const foundation::Dictionary* entry = v.getDictionary();
            if (entry == nullptr) continue;
            const std::string id = storeStringOf(*entry, "ProductID");
            const auto before = exclusions.size();
            std::erase_if(exclusions, [&](const std::string& e) { return containsIgnoringCase(e, id); });
            if (exclusions.size() == before) ++count;
        }
    }
    return count;
}

void StoreKitInterface::resetNumberOfNewContent()
{
    m_numberNewProjects = 0;
    m_defaults.setInteger(kNewContentNumberKey, 0);
    foundation::NotificationCenter::defaultCenter().post(kDVNewContentChanged);
}

void StoreKitInterface::removeCache()
{
    if (!foundation::removeItem(m_folders.appStoreCache))
        foundation::logMessage("Remove Cache failed: %s", m_folders.appStoreCache.c_str());
    // The folder went with its contents, so it is made again and flagged anew. The catalogue in
    // memory stays in force.
    foundation::createDirectories(m_folders.appStoreCache);
    ConstStrings::setNoICloudBackupFlag(m_folders.appStoreCache);
    // The cached catalogue is gone: an unchanged answer would leave the cache empty until the next start.
    m_cacheHelper->forgetETag(m_catalogAddress);
    resetNumberOfNewContent();
}

std::optional<std::string> StoreKitInterface::getPathOfOnePreviewImage() const
{
    std::lock_guard lock(m_serverListLock);
    if (m_arrayServerList.empty()) return std::nullopt;
    const foundation::Array* products = storeProductListOf(m_arrayServerList.front());
    if (products == nullptr || products->empty()) return std::nullopt;
    const foundation::Dictionary* entry = products->front().getDictionary();
    // A list adopted straight from the cache file has not been through cleanInvalidItems, so the
    // entry is checked before its id becomes part of a path.
    if (entry == nullptr || !entryIsUsable(*entry)) return std::nullopt;
    const std::string folder =
        foundation::appendingPathComponent(m_folders.appStoreCache, productIdOfEntry(*entry));
    // The path is composed, not looked up: the image may not have been fetched yet.
    return foundation::appendingPathComponent(
        folder, assetFileNameOfAddress(storeStringOf(*entry, "LargeIconUrl")).value_or(""));
}

void StoreKitInterface::stop()
{
    m_cacheHelper->cancel();
}

bool StoreKitInterface::cacheHelperFinishedCatalogUnchanged(CacheHelper&)
{
    if (m_productSource == DVProductListSourceServer) return false;
    const auto cached = loadProductListFromCache();
    if (!cached) {
        // True is returned only here: the answer says unchanged, yet no cached copy is left to
        // use.
        m_productSource = DVProductListSourceNone;
        return true;
    }
    // Gives the cached copy the full processing, which marks a non-empty one as the server's and
    // queues assets still missing.
    updateStoreKitDataWithArray(*cached);
    return false;
}

void StoreKitInterface::cacheHelperFailedLoadingData(CacheHelper&)
{
    // Replaces even a server catalogue already in force; with no readable cache file the list
    // becomes empty.
    getCachedProductListUpdateStoreKitDataDirect();
}
