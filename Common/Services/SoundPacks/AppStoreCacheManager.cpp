/*
 * Refreshes the sound-pack catalogue through the parent store, either directly or after emptying
 * its cache folder. On a return to the foreground a flag kept in the user defaults picks the way:
 * when set, the folder is rebuilt in the background and the flag cleared, otherwise the catalogue
 * is simply requested. Both ways end in the store's getProductListAndStartRequest.
 */
#include "Common/Services/SoundPacks/AppStoreCacheManager.h"

#include "Common/Consts/ConstStrings.h"
#include "Common/Services/SoundPacks/StoreKitInterface.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

#include <cassert>

AppStoreCacheManager::AppStoreCacheManager(StoreKitInterface* store, foundation::UserDefaults& defaults)
    : m_store(store), m_defaults(defaults)
{}

void AppStoreCacheManager::resetCacheInBackground()
{
    assert(m_store != nullptr && "AppStoreCacheManger must have a parent");
    const std::string folder = m_store->folders().appStoreCache;
    std::weak_ptr<char> alive = m_store->lifeToken();
    StoreKitInterface* store = m_store;
    // The cached catalogue goes with the folder: the next request must not be a conditional one.
    m_store->cacheHelper().forgetETag(m_store->catalogAddress());
    // The background step works on a copy of the folder path and leaves the store alone; the store
    // is used again only back on the main queue.
    foundation::dispatch::globalQueue().async([folder, alive, store] {
        if (!foundation::removeItem(folder))
            foundation::logMessage("Remove Cache failed: %s", folder.c_str());
        foundation::createDirectories(folder);
        ConstStrings::setNoICloudBackupFlag(folder);
        foundation::dispatch::mainQueue().async([alive, store] {
            // The store may have gone while the folder was being rebuilt, so its life token is
            // checked before the raw pointer is used.
            if (!alive.lock()) return;
            store->resetNumberOfNewContent();
            store->getProductListAndStartRequest();
        });
    });
}

void AppStoreCacheManager::resetCache()
{
    removeCache();
    updateCache();
}

void AppStoreCacheManager::removeCache()
{
    assert(m_store != nullptr && "AppStoreCacheManger must have a parent");
    // The assertion stops a debug build; where assertions are compiled out, a null parent makes
    // this call do nothing.
    if (m_store != nullptr) m_store->removeCache();
}

void AppStoreCacheManager::updateCache()
{
    assert(m_store != nullptr && "AppStoreCacheManger must have a parent");
    if (m_store != nullptr) m_store->getProductListAndStartRequest();
}

bool AppStoreCacheManager::doesCacheNeedReset() const
{
    return m_defaults.boolForKey(kShouldDeleteKey);
}

void AppStoreCacheManager::setCacheNeedsReset(bool value)
{
    m_defaults.setBool(kShouldDeleteKey, value);
}

void AppStoreCacheManager::updateAppStoreCache()
{
    if (doesCacheNeedReset()) {
        resetCacheInBackground();
        setCacheNeedsReset(false);
    } else {
        updateCache();
    }
}
