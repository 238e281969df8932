#pragma once
// Keeps the sound-pack catalogue in force: adopts the cached copy at creation, fetches the server copy,
// processes it (asset addresses made absolute, entries without a usable id dropped), tells its delegate,
// rewrites the cache, counts new packs for the store badge and fetches missing icons and details pages.
// Main thread, except where a method says otherwise.
#include "Common/Services/SoundPacks/CacheHelper.h"
#include "Common/Services/SoundPacks/SoundPackSettings.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class UserDefaults;
}
class AppStoreCacheManager;

// 0 none, 1 cache, 2 server.
enum DVProductListSource : int {
    DVProductListSourceNone = 0,
    DVProductListSourceCache = 1,
    DVProductListSourceServer = 2,
};

// Receives rawDataUpdated when a catalogue was adopted (the sound-pack manager). Main thread.
class StoreKitInterfaceDelegate
{
public:
    virtual ~StoreKitInterfaceDelegate() = default;
    virtual void rawDataUpdated() = 0;
};

// Posted on the main thread when the catalogue's list of new content changed.
inline constexpr const char* kDVNewContentChanged = "DVNewContentChanged";

class StoreKitInterface : public CacheHelperDelegate
{
public:
    static constexpr const char* kCacheFileName = "CachedProductList.xhtml";
    static constexpr const char* kNewContentNumberKey = "appStoreNewContentNumber";
    static constexpr const char* kLegacyProductsFileName = "legacyproducts.plist";

    StoreKitInterface(SoundPackFolders folders, foundation::UserDefaults& defaults,
                      std::string catalogAddress);
    ~StoreKitInterface() override;

    void setPurchaseDelegate(StoreKitInterfaceDelegate* delegate) { m_purchaseDelegate = delegate; }

    void getProductListAndStartRequest();
    std::optional<foundation::Array> loadProductListFromCache() const; // any thread
    void getCachedProductListUpdateStoreKitDataDirect();
    void updateStoreKitDataWithArray(const foundation::Array& array);
    void downloadCatalogAssets();
    void cleanInvalidItems();
    void compareContentWithCacheAndUpdateCache();
    int getNumberOfProducts(const foundation::Array* catalog);
    std::vector<std::string> getLegacyProductExclusionList(); // any thread
    void resetNumberOfNewContent();
    void removeCache();
    std::optional<std::string> getPathOfOnePreviewImage() const; // any thread
    void stop();

    // A copy of the catalogue in force. Any thread.
    foundation::Array serverList() const;
    int productSource() const { return m_productSource; }
    bool validProductsAvailable() const { return m_validProductsAvailable; }
    int numberNewProjects() const { return m_numberNewProjects; }
    CacheHelper& cacheHelper() { return *m_cacheHelper; }
    AppStoreCacheManager& cacheManager() { return *m_cacheManager; }
    const SoundPackFolders& folders() const { return m_folders; }
    const std::string& catalogAddress() const { return m_catalogAddress; }
    std::string cacheFilePath() const;
    // Expires when this object is destroyed; lets work on other threads check before calling back.
    std::weak_ptr<char> lifeToken() const { return m_alive; }

    // CacheHelperDelegate
    void cacheHelperFinishedWithCatalogData(CacheHelper& helper, const std::string& data) override;
    bool cacheHelperFinishedCatalogUnchanged(CacheHelper& helper) override;
    void cacheHelperFailedLoadingData(CacheHelper& helper) override;

private:
    SoundPackFolders m_folders;
    foundation::UserDefaults& m_defaults;
    std::string m_catalogAddress;
    mutable std::mutex m_serverListLock;
    foundation::Array m_arrayServerList;
    std::optional<foundation::Array> m_arrayTmpServerListForRequest;
    std::optional<std::string> m_strBaseStringReadedFromXML;
    int m_productSource = DVProductListSourceNone;
    bool m_validProductsAvailable = false;
    int m_numberNewProjects = 0;
    StoreKitInterfaceDelegate* m_purchaseDelegate = nullptr;
    std::mutex m_legacyLock;
    std::optional<std::vector<std::string>> m_legacyExclusions;
    std::shared_ptr<char> m_alive = std::make_shared<char>();
    std::unique_ptr<AppStoreCacheManager> m_cacheManager;
    std::unique_ptr<CacheHelper> m_cacheHelper;
};
