#pragma once
// The persistent record of the sound packs on this machine: which are installed, how many bytes each
// occupies, and which the user asked for but are not installed yet (the download queue, oldest first).
// One binary property list, "storekitstate.plist" in the Library folder, rewritten atomically after every
// change except a size. No lock of its own: the sound-pack manager uses it from the main thread.
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DVStoreKitState
{
public:
    // Loads libraryPath/"storekitstate.plist"; a missing or damaged file gives an empty state.
    explicit DVStoreKitState(std::string libraryPath);

    bool hasInstalledProductWithID(const std::string& productID) const;
    void setIsInstalled(bool installed, const std::string& productID);
    // 0 removes the entry. Not saved until the next change that saves.
    void setSizeOnDisk(std::uint64_t bytes, const std::string& productID);
    std::uint64_t getSizeOnDiskOfProductID(const std::string& productID) const;

    // NO, changing nothing, when the id is queued already under any bundle.
    bool addToDownloadQueue(const std::string& productID, const std::optional<std::string>& bundleID);
    void removeFromDownloadQueue(const std::string& productID);
    // Marks the id's entries done; those without a bundle leave the queue.
    void markDownloadComplete(const std::string& productID);
    void removeCompletedFromDownloadQueueForBundle(const std::optional<std::string>& bundleID);
    std::vector<std::string> getDownloadQueueForBundle(const std::optional<std::string>& bundleID) const;
    int getCompletedCountForBundle(const std::optional<std::string>& bundleID) const;
    bool isQueueCompleteForBundle(const std::optional<std::string>& bundleID) const;
    int getDownloadQueueSizeForBundle(const std::optional<std::string>& bundleID) const;
    int getDownloadQueueSize() const;
    std::vector<std::string> getDownloadQueue() const;

    const std::string& getBackingFileName() const { return m_path; }

private:
    void loadFromDisk();
    void saveToDisk();
    static std::string getKeyForInstalledItemWithID(const std::string& productID);
    bool boolForKey(const std::string& key) const;
    void setKey(const std::string& key, bool value);
    foundation::Array& downloadQueue();
    const foundation::Array* downloadQueue() const;
    foundation::Dictionary& sizeOnDiskDictionary();
    static foundation::Dictionary createQueueEntry(const std::string& productID,
                                                   const std::optional<std::string>& bundleID);
    bool queueContainsProduct(const std::string& productID) const;
    // The entries of a bundle (nullopt: the single-pack entries), optionally only done or not done ones.
    static bool predicateForBundle(const foundation::Value& entry, const std::optional<std::string>& bundleID,
                                   std::optional<bool> completed = std::nullopt);
    std::vector<std::string> convertEntriesToProductIDs(const std::optional<std::string>& bundleID,
                                                        std::optional<bool> completed) const;

    std::string m_path;
    foundation::Dictionary m_state;
};
