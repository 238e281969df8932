#pragma once
// One sound-pack catalogue entry with its download and install state, and one demo track of a pack.
// Entries are shared (std::shared_ptr) between the model, the manager and the notifications that carry
// them. The manager changes them on the main thread; loadingState alone is atomic because screens and
// lookups on other threads read it while downloads change it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// -1 cancelled, 0 idle, 2 queued, 3 downloading, 4 downloaded and installing.
enum DVExpansionLoadingState : int {
    DVExpansionLoadingStateCancelled = -1,
    DVExpansionLoadingStateIdle = 0,
    DVExpansionLoadingStateQueued = 2,
    DVExpansionLoadingStateDownloading = 3,
    DVExpansionLoadingStateInstalling = 4,
};

class DVExpansionPrehearItem
{
public:
    static std::shared_ptr<DVExpansionPrehearItem> prehearItemWithName(std::string name, std::string itemURL);
    std::string name;
    std::string itemURL;
};

class DVExpansionStoreItem
{
public:
    std::string productID;
    std::string productTitle;
    std::string productSubtitle;
    std::string productInfo;
    std::string imagePathBig;
    std::string imagePathSmall;
    std::string descriptionURL; // file URL of the cached details page
    std::vector<std::shared_ptr<DVExpansionPrehearItem>> prehearItems;
    std::string downloadUrl; // a free pack's archive address; empty for store packs
    std::string md5Hash;
    std::uint64_t sizeOfDownload = 0;
    std::uint64_t sizeOnDisk = 0;
    std::vector<std::string> bundleMembers;
    std::vector<std::string> bundleParentIds;
    bool isInstalled = false;
    bool isDownloaded = false;
    double downloadProgress = 0.0;
    int bundleMembersDownloadingCount = 0;
    int bundleMembersDownloadCompleteCount = 0;
    bool isFree = false;

    int loadingState() const { return m_loadingState.load(); }
    void setLoadingState(int state) { m_loadingState.store(state); }

    bool getIsFree() const { return isFree; }
    bool getIsBundle() const { return !bundleMembers.empty(); }
    bool getIsBundleMember() const { return !bundleParentIds.empty(); }

    // "1.3 GB", "12 MB", "1023 KB", "7 bytes".
    static std::string getDisplaySize(std::uint64_t bytes);
    // Appends the id unless an equal one is there.
    void addBundleParentID(const std::string& bundleID);

private:
    std::atomic<int> m_loadingState{DVExpansionLoadingStateIdle};
};

using DVExpansionStoreItemPtr = std::shared_ptr<DVExpansionStoreItem>;
