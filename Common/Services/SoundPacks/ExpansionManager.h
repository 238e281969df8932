#pragma once
// The process-wide manager of sound packs: owns the install state, the catalogue fetcher and model, the
// downloader (with its installer) and a network monitor; turns user requests into downloads, keeps every
// catalogue entry's loading state, follows the network, runs bundles and resumes the persistent queue on
// Wi-Fi. Every notification is posted asynchronously on the main queue, carrying the entry as sender.
//
// Requests and every callback it handles run on the main thread (the downloader marshals its reports
// there). The catalogue lookups (ExpansionCatalogLookup) may be called from any thread.
#include "Common/Core/CoreData/ExpansionCatalogLookup.h"
#include "Common/Services/SoundPacks/AppStorePurchase.h"
#include "Common/Services/SoundPacks/DVExpansionsList.h"
#include "Common/Services/SoundPacks/DVNetworkMonitor.h"
#include "Common/Services/SoundPacks/DVStoreKitState.h"
#include "Common/Services/SoundPacks/StoreKitInterface.h"
#include "platform/foundation/NotificationCenter.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace foundation {
class UserDefaults;
}

inline constexpr const char* kDVExpansionLoadingStarted = "DVExpansionLoadingStarted";
inline constexpr const char* kDVExpansionLoadingProgressUpdated = "DVExpansionLoadingProgressUpdated";
inline constexpr const char* kDVExpansionLoadingFinishedSuccessfuly = "DVExpansionLoadingFinishedSuccessfuly";
inline constexpr const char* kDVExpansionLoadingFinishedWithError = "DVExpansionLoadingFinishedWithError";
inline constexpr const char* kDVExpansionInstallationStateChanged = "DVExpansionInstallationStateChanged";
inline constexpr const char* kDVExpansionsListUpdated = "DVExpansionsListUpdated";
inline constexpr const char* kDVExpansionDownloadMissing = "DVExpansionDownloadMissing";

// 0 offline, 1 cellular, 2 Wi-Fi.
enum DVOnlineStatus : int {
    DVOnlineStatusOffline = 0,
    DVOnlineStatusCellular = 1,
    DVOnlineStatusWiFi = 2,
};

class ExpansionManager : public StoreKitInterfaceDelegate,
                         public DVAppStorePurchaseDelegate,
                         public AppStorePurchaseDelegate,
                         public ExpansionCatalogLookup
{
public:
    static constexpr const char* kPleaseTryAgainText = "Please try again later.";
    static constexpr const char* kSomethingWentWrongText = "Sorry! Something went wrong.";
    static constexpr const char* kConnectionLostText = "Network connection was lost.";

    struct Services
    {
        SoundPackFolders folders;                     // default: SoundPackFolders::standard()
        foundation::UserDefaults* defaults = nullptr; // default: the standard defaults
        std::string catalogAddress;                   // default: catalogURL()
        ExpansionRegistrar* registrar = nullptr;      // the content database; not owned
        DVNetworkMonitor::StatusSource networkStatus; // default: the kernel's routes
        double networkPollSeconds = 2.0;
        std::function<std::uint64_t()> freeDiskSpace; // default: the Documents volume
        std::function<void()> projectListsChanged;    // rebuilds the project lists; may be empty
    };

    // The services the shared manager is created with; set before its first use. Main thread.
    static void setSharedServices(Services services);
    // Creates the manager on first use. Any thread.
    static ExpansionManager& sharedManager();

    // Main thread.
    explicit ExpansionManager(Services services);
    ~ExpansionManager() override;
    ExpansionManager(const ExpansionManager&) = delete;
    ExpansionManager& operator=(const ExpansionManager&) = delete;

    void start();
    void stop();

    std::shared_ptr<DVExpansionsList> expansionList() const; // any thread
    StoreKitInterface& storeKit() { return *m_storeKit; }
    AppStorePurchase& downloaderInstaller() { return *m_downloaderInstaller; }
    DVNetworkMonitor& networkMonitor() { return *m_networkMonitor; }
    DVStoreKitState& itemState() { return *m_itemState; }
    int onlineStatus() const { return m_onlineStatus; }
    int newExpansionPacks() const { return m_storeKit->numberNewProjects(); }
    void clearNewExpansionPacks() { m_storeKit->resetNumberOfNewContent(); }
    std::optional<std::string> getFeaturedImagePath() const { return m_storeKit->getPathOfOnePreviewImage(); }
    int loadingStateForProductID(const std::string& productID) const;
    // The pack's folder below the user content folder: the title, else "<title> Library", when readable
    // there; nullopt otherwise and for titles that cannot be a single folder name. Any thread.
    std::optional<std::string> getRootFolderForExpansion(const DVExpansionStoreItem& item) const;

    void acquireExpansionPack(const std::string& productID);
    void cancelAcquisition(const std::string& productID);
    void uninstallExpansion(const std::string& folderName, const std::string& productID);
    bool areAllMembersInstalledForBundle(const DVExpansionStoreItemPtr& item) const;

    // Bundles and the persistent queue.
    void tagBundleMembers(DVExpansionsList& list);
    void downloadBundleMembers(const DVExpansionStoreItemPtr& bundle);
    void downloadBundle(const DVExpansionStoreItemPtr& bundle, const std::vector<std::string>& ids,
                        bool restart);
    int downloadProductIDs(const std::vector<std::string>& ids, const std::optional<std::string>& bundleID,
                           bool restart);
    void downloadMissingProducts(const std::vector<std::string>& ids);
    void updateBundleProgress(const DVExpansionStoreItemPtr& bundle, double current);
    void updateBundleDownloadSize(const DVExpansionStoreItemPtr& bundle);
    void updateBundleInstallStatus(const DVExpansionStoreItemPtr& bundle);
    bool finishBundleDownloadIfDone(const DVExpansionStoreItemPtr& bundle);
    void updateDownloadingBundlesForItem(const DVExpansionStoreItemPtr& member);
    void restartQueuedDownloads();

    void loadingStateChangedForProductID(const std::string& productID);
    void networkStatusChanged();

    // StoreKitInterfaceDelegate
    void rawDataUpdated() override;
    // DVAppStorePurchaseDelegate
    void updateProgress(double progress, const std::string& productID) override;
    void failedWithError(const std::string& message, const std::string& productID,
                         bool wasCancelled) override;
    // AppStorePurchaseDelegate
    void appStorePurchaseQueuedDownload(AppStorePurchase& p, const std::string& productID) override;
    bool appStorePurchaseNeedsVerifyTransaction(AppStorePurchase& p, const std::string& productID,
                                                const std::string& md5) override;
    void appStorePurchaseFinishedDownload(AppStorePurchase& p, const std::string& productID) override;
    void appStorePurchaseFailedDownload(AppStorePurchase& p, const std::string& productID, bool wasCancelled,
                                        const std::string& why = {}) override;
    void appStorePurchaseInstalled(AppStorePurchase& p, const std::string& productID,
                                   std::uint64_t sizeOnDisk) override;
    void appStorePurchaseUninstalled(AppStorePurchase& p, const std::string& productID) override;
    // ExpansionCatalogLookup
    std::optional<ExpansionCatalogEntry> findItemWithTitle(std::string_view folderTitle) const override;
    std::optional<ExpansionCatalogEntry> findItemWithProductID(std::string_view productID) const override;
    std::optional<std::string> getRootFolderForExpansion(const ExpansionCatalogEntry& entry) const override;

private:
    void acquireExpansionPackInternal(const std::string& productID,
                                      const std::optional<std::string>& bundleID, bool restarting);
    void configureNetworkMonitor(net::NetworkStatus status);
    std::optional<std::string> rootFolderForTitle(const std::string& title) const;
    DVExpansionStoreItemPtr find(const std::string& productID) const;
    std::vector<DVExpansionStoreItemPtr> bundlesOf(const DVExpansionStoreItemPtr& item) const;
    // Counts a member's end (installed or failed) in a bundle's run once; false when it was counted.
    bool countMemberOnce(const DVExpansionStoreItemPtr& bundle, const std::string& memberID);
    void distributeError(const std::string& message, const DVExpansionStoreItemPtr& item, bool wasCancelled);
    void post(const char* name, const DVExpansionStoreItemPtr& item, foundation::Dictionary userInfo = {});

    Services m_services;
    foundation::UserDefaults& m_defaults;
    std::unique_ptr<DVStoreKitState> m_itemState;
    std::unique_ptr<StoreKitInterface> m_storeKit;
    mutable std::mutex m_lock; // guards m_expansionList
    std::shared_ptr<DVExpansionsList> m_expansionList;
    int m_onlineStatus = DVOnlineStatusOffline;
    std::map<std::string, std::set<std::string>> m_runMembersCounted; // bundle id -> members ended this run
    std::unique_ptr<AppStorePurchase> m_downloaderInstaller;
    std::unique_ptr<DVNetworkMonitor> m_networkMonitor;
};
