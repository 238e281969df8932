#pragma once
// Resets or refreshes the sound-pack store cache when the application returns to the foreground.
// Main thread.
class StoreKitInterface;
namespace foundation {
class UserDefaults;
}

class AppStoreCacheManager
{
public:
    static constexpr const char* kShouldDeleteKey = "ShouldDeleteInAppStoreCache";

    AppStoreCacheManager(StoreKitInterface* store, foundation::UserDefaults& defaults);

    // Deletes and re-creates the cache folder on a background queue, then (main thread) resets the
    // new-pack count and requests the catalogue.
    void resetCacheInBackground();
    void resetCache();
    void removeCache();
    void updateCache();

    bool doesCacheNeedReset() const;
    void setCacheNeedsReset(bool value);

    // What the application delegate does on returning to the foreground.
    void updateAppStoreCache();

private:
    StoreKitInterface* m_store; // the parent, not owned
    foundation::UserDefaults& m_defaults;
};
