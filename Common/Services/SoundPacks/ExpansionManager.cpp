/*
 * Turns requests for packs into queued downloads and feeds the downloader's reports back into the
 * catalogue entries, the saved state and notifications. A request passes checks on the entry's
 * state, enters the saved queue and goes to the downloader; progress, failure and install reports
 * return through the delegate methods, which update the entry first and its parent bundles after
 * it. New catalogue data replaces the whole model, and m_lock covers that swap so that lookups can
 * run on other threads. The constructor builds a first model from what is at hand; start must
 * follow to request the product list.
 */
#include "Common/Services/SoundPacks/ExpansionManager.h"

#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/ProjectIO/ProjectParser.h"
#include "Common/Services/SoundPacks/CoreDataExpansionRegistrar.h"
#include "Common/Services/SoundPacks/SKUtility.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/UserDefaults.h"

#include <cassert>
#include <unistd.h>

namespace {

// A function-local static is created on first call, and C++ makes that thread-safe, so the lock is
// ready however early sharedManager is called.
std::mutex& sharedLock()
{
    static std::mutex m;
    return m;
}

// Holds the services until sharedManager copies them. Both callers take sharedLock first; the
// reference must not be used without it.
ExpansionManager::Services& sharedServices()
{
    static ExpansionManager::Services s;
    return s;
}

// Fills in three settings and passes the rest through as given. An empty libraryPath replaces the
// whole folders struct, so a caller who sets other folders must set libraryPath too.
ExpansionManager::Services withDefaults(ExpansionManager::Services s)
{
    if (s.folders.libraryPath.empty()) s.folders = SoundPackFolders::standard();
    if (s.defaults == nullptr) s.defaults = &foundation::UserDefaults::standard();
    if (s.catalogAddress.empty()) s.catalogAddress = catalogURL();
    return s;
}

} // namespace

// Takes effect only before the first sharedManager call, because the manager keeps the copy it was
// built with.
void ExpansionManager::setSharedServices(Services services)
{
    std::lock_guard lock(sharedLock());
    sharedServices() = std::move(services);
}

ExpansionManager& ExpansionManager::sharedManager()
{
    // The lock is held while the manager is built. std::mutex is not recursive, so nothing the
    // constructor runs on this thread may call sharedManager.
    std::lock_guard lock(sharedLock());
    static ExpansionManager* instance = [] {
        // Without another registrar, installed packs go to the content database, which in turn asks this
        // manager's catalogue about pack folders and ids.
        static CoreDataExpansionRegistrar contentDatabase(CoreDataManager::sharedInstance());
        Services services = sharedServices();
        if (services.registrar == nullptr) services.registrar = &contentDatabase;
        // Installing or removing a pack changes the project browser's pack sections.
        if (!services.projectListsChanged)
            services.projectListsChanged = [] { ProjectParser::updateProjects(); };
        auto* manager = new ExpansionManager(std::move(services)); // lives for the whole process
        // The deleter does nothing: the content database gets a shared_ptr to the manager without
        // owning it, so dropping that pointer leaves the manager alive.
        CoreDataManager::sharedInstance().setExpansionCatalogLookup(
            std::shared_ptr<const ExpansionCatalogLookup>(manager, [](const ExpansionCatalogLookup*) {}));
        return manager;
    }();
    return *instance;
}

// m_services is declared before m_defaults and so is initialised first. m_defaults can then bind
// to the pointer that withDefaults has made non-null; swapping the two members would bind it to
// garbage.
ExpansionManager::ExpansionManager(Services services)
    : m_services(withDefaults(std::move(services))), m_defaults(*m_services.defaults)
{
    // The saved state comes first because the catalogue model below is built from it.
    m_itemState = std::make_unique<DVStoreKitState>(m_services.folders.libraryPath);
    m_storeKit =
        std::make_unique<StoreKitInterface>(m_services.folders, m_defaults, m_services.catalogAddress);
    m_storeKit->setPurchaseDelegate(this);
    // Nobody else can see the manager yet, so the first model is set without m_lock.
    m_expansionList = std::make_shared<DVExpansionsList>(m_storeKit->serverList(), *m_itemState,
                                                         m_services.folders.appStoreCache);
    tagBundleMembers(*m_expansionList);
    AppStorePurchase::Services downloaderServices{m_services.registrar, m_services.freeDiskSpace,
                                                  m_services.projectListsChanged};
    m_downloaderInstaller = std::make_unique<AppStorePurchase>(m_services.folders, downloaderServices, this);
    m_networkMonitor =
        std::make_unique<DVNetworkMonitor>(m_services.networkStatus, m_services.networkPollSeconds);
    m_networkMonitor->startNotifier();
    // Sets the status directly instead of through networkStatusChanged, so construction neither
    // requests the list nor resumes downloads.
    configureNetworkMonitor(m_networkMonitor->currentReachabilityStatus());
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The observer is registered under this as its key, which the destructor uses to remove it,
    // and for this manager's own monitor as the sender.
    center.addObserver(
        kDVNetworkMonitorChangedNotification,
        [this](const foundation::Notification& n) {
            assert(n.sender == m_networkMonitor.get());
            (void)n;
            networkStatusChanged();
        },
        this, m_networkMonitor.get());
    // The notification's object carries the product ids as an array. Elements that are not strings
    // are skipped, and an object of another type gives an empty list, which requests nothing.
    center.addObserver(
        kDVExpansionDownloadMissing,
        [this](const foundation::Notification& n) {
            std::vector<std::string> ids;
            if (const foundation::Array* a = n.object.getArray())
                for (const foundation::Value& v : *a)
                    if (const std::string* s = v.getString()) ids.push_back(*s);
            downloadMissingProducts(ids);
        },
        this);
}

// Observers go first, so that no notification reaches the manager while its parts are being shut
// down.
ExpansionManager::~ExpansionManager()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    stop();
    m_networkMonitor->stopNotifier();
}

// The delegate is set here as well because stop clears it; without this a restarted manager would
// get no reports.
void ExpansionManager::start()
{
    m_storeKit->getProductListAndStartRequest();
    m_downloaderInstaller->setDelegate(this);
}

void ExpansionManager::stop()
{
    m_storeKit->stop();
    m_downloaderInstaller->cancelLoop();
    m_downloaderInstaller->setDelegate(nullptr);
}

// Hands out a shared pointer taken under the lock. A caller keeps its list alive even if
// rawDataUpdated swaps in another one meanwhile, but then works on the older entries.
std::shared_ptr<DVExpansionsList> ExpansionManager::expansionList() const
{
    std::lock_guard lock(m_lock);
    return m_expansionList;
}

// Takes m_lock through expansionList, so calling it with m_lock held would deadlock. Look an entry
// up again after a catalogue update, since a pointer kept from before belongs to the replaced
// model.
DVExpansionStoreItemPtr ExpansionManager::find(const std::string& productID) const
{
    return expansionList()->findItemWithProductID(productID);
}

std::vector<DVExpansionStoreItemPtr> ExpansionManager::bundlesOf(const DVExpansionStoreItemPtr& item) const
{
    return expansionList()->getBundleParents(item);
}

// An id the catalogue doesn't know reads as idle, the same as a pack with nothing going on.
int ExpansionManager::loadingStateForProductID(const std::string& productID) const
{
    const auto item = find(productID);
    return item ? item->loadingState() : DVExpansionLoadingStateIdle;
}

// Returns the folder's name, not its path. For the title "Dub" it tries "Dub" and then "Dub
// Library"; if both are readable, "Dub" wins.
std::optional<std::string> ExpansionManager::rootFolderForTitle(const std::string& title) const
{
    // An empty or reserved title would name the user content folder itself or a library of its own.
    for (const std::string& name : {title, title + " Library"}) {
        if (!ExpansionPackInstaller::isUsablePackFolderName(name)) continue;
        const std::string path = foundation::appendingPathComponent(m_services.folders.userContentPath, name);
        if (::access(path.c_str(), R_OK) == 0) return name;
    }
    return std::nullopt;
}

std::optional<std::string> ExpansionManager::getRootFolderForExpansion(const DVExpansionStoreItem& item) const
{
    return rootFolderForTitle(item.productTitle);
}

std::optional<std::string>
ExpansionManager::getRootFolderForExpansion(const ExpansionCatalogEntry& entry) const
{
    return rootFolderForTitle(entry.productTitle);
}

// Works on one snapshot of the list, so it can run on another thread while the main thread
// replaces the model.
std::optional<ExpansionCatalogEntry> ExpansionManager::findItemWithTitle(std::string_view folderTitle) const
{
    const auto item = expansionList()->findItemWithTitle(folderTitle);
    if (!item) return std::nullopt;
    return ExpansionCatalogEntry{item->productID, item->productTitle};
}

std::optional<ExpansionCatalogEntry> ExpansionManager::findItemWithProductID(std::string_view productID) const
{
    const auto item = expansionList()->findItemWithProductID(productID);
    if (!item) return std::nullopt;
    return ExpansionCatalogEntry{item->productID, item->productTitle};
}

// Defers delivery to the main queue, so observers don't run inside the method that posts. The
// block holds its own item pointer for the sender, while name is kept as a bare pointer and must
// therefore be a string constant. Observers read the entry's fields as they are at delivery;
// userInfo keeps the values from the time of posting.
void ExpansionManager::post(const char* name, const DVExpansionStoreItemPtr& item,
                            foundation::Dictionary userInfo)
{
    foundation::dispatch::mainQueue().async([name, item, userInfo = std::move(userInfo)] {
        foundation::NotificationCenter::defaultCenter().post(
            foundation::Notification{name, item.get(), foundation::Value(), userInfo});
    });
}

// Builds a new model from the fetched data and the saved state, then announces it and resumes the
// queue against the new entries.
void ExpansionManager::rawDataUpdated()
{
    {
        std::lock_guard lock(m_lock);
        auto list = std::make_shared<DVExpansionsList>(m_storeKit->serverList(), *m_itemState,
                                                       m_services.folders.appStoreCache);
        // Tagging comes before the swap so that other threads don't see bundles without sizes or
        // parents. m_lock is held here, which is why tagBundleMembers searches the list it is
        // given and must not call find.
        tagBundleMembers(*list);
        m_expansionList = std::move(list);
    }
    // The counted members belong to runs of the replaced bundle entries; left in place, they would
    // keep members from being counted in the new runs.
    m_runMembersCounted.clear();
    post(kDVExpansionsListUpdated, nullptr);
    post(kDVNewContentChanged, nullptr);
    restartQueuedDownloads();
}

void ExpansionManager::acquireExpansionPack(const std::string& productID)
{
    acquireExpansionPackInternal(productID, std::nullopt, false);
}

// The common path for user requests, bundle members and restarts. A bundle is split into its
// members, which come back here one by one with its id; a single pack is queued in the saved state
// and then handed to the downloader.
void ExpansionManager::acquireExpansionPackInternal(const std::string& productID,
                                                    const std::optional<std::string>& bundleID,
                                                    bool restarting)
{
    const auto item = find(productID);
    if (!item) {
        foundation::logMessage("%s was not found", productID.c_str());
        return;
    }
    if (item->isInstalled) {
        foundation::logMessage("%s is already installed", productID.c_str());
        return;
    }
    // Anything but idle means that a request is already under way or being cancelled, so a second
    // tap doesn't start a second download.
    if (item->loadingState() != DVExpansionLoadingStateIdle) {
        foundation::logMessage("%s is already active %d", productID.c_str(), item->loadingState());
        return;
    }
    if (item->getIsBundle()) {
        // If the saved queue still holds members of this bundle, the request resumes that run and
        // counts its finished members; otherwise it starts a new run with the full member list.
        const auto unfinished = m_itemState->getDownloadQueueForBundle(productID);
        if (!unfinished.empty())
            downloadBundle(item, unfinished, true);
        else
            downloadBundleMembers(item);
        return;
    }
    // Adding fails when the id is already queued. For a new request that ends the matter, but a
    // restart takes its ids from the queue itself, so there the failure is expected and the
    // download goes on.
    const bool added = m_itemState->addToDownloadQueue(productID, bundleID);
    if (!added && !restarting) return;
    // A rebuilt model starts idle while the downloader or the installer may still hold the pack: never
    // hand it over twice.
    if (m_downloaderInstaller->getIsItemDownloading(productID)) {
        // The transfer is already with the downloader, so only the new entry's state is brought
        // into line.
        item->setLoadingState(DVExpansionLoadingStateQueued);
        return;
    }
    for (const std::string& id : m_downloaderInstaller->installer().currentImportingIDs())
        if (id == productID) {
            item->setLoadingState(DVExpansionLoadingStateInstalling);
            return;
        }
    // A free pack brings its address in the catalogue; for others the address is derived from the
    // product id.
    const std::string address = item->getIsFree() ? item->downloadUrl : storeArchiveURL(productID);
    m_downloaderInstaller->addDownload(address, productID, this, item->sizeOfDownload);
}

// Resets the entry's progress and announces the change. A member that has left idle no longer
// counts towards what its bundles have to download, so their sizes are recomputed here.
void ExpansionManager::loadingStateChangedForProductID(const std::string& productID)
{
    const auto item = find(productID);
    if (item) item->downloadProgress = 0.0;
    post(kDVExpansionLoadingStarted, item, {{"ProductID", productID}});
    if (item && item->getIsBundleMember() && !item->isInstalled &&
        item->loadingState() != DVExpansionLoadingStateIdle)
        for (const auto& bundle : bundlesOf(item)) updateBundleDownloadSize(bundle);
}

void ExpansionManager::cancelAcquisition(const std::string& productID)
{
    const auto item = find(productID);
    if (!item || item->loadingState() == DVExpansionLoadingStateCancelled) return;
    // The state is set before anything is cancelled, so a repeated call returns at the check
    // above.
    item->setLoadingState(DVExpansionLoadingStateCancelled);
    if (item->getIsBundle()) {
        // The queue is returned by value, so the loop is not disturbed when the nested calls
        // remove ids from the saved queue. The bundle itself stays cancelled until its members'
        // ends have been counted.
        for (const std::string& member : m_itemState->getDownloadQueueForBundle(productID))
            cancelAcquisition(member);
    } else {
        // Without this the next restart on Wi-Fi would fetch the cancelled pack again.
        m_itemState->removeFromDownloadQueue(productID);
        m_downloaderInstaller->cancelDownload(productID);
    }
    loadingStateChangedForProductID(productID);
}

// Leaves the queue first so that a restart doesn't bring the pack back. The entry and the
// installed flag change later, in appStorePurchaseUninstalled.
void ExpansionManager::uninstallExpansion(const std::string& folderName, const std::string& productID)
{
    m_itemState->removeFromDownloadQueue(productID);
    m_downloaderInstaller->uninstallExpansion(folderName, productID);
}

// Stores a member's progress and passes it on to parent bundles that are downloading; an idle or
// cancelled bundle keeps its value. The bundle sum treats progress as a fraction from 0 to 1.
void ExpansionManager::updateProgress(double progress, const std::string& productID)
{
    const auto item = find(productID);
    if (!item) return;
    item->downloadProgress = progress;
    item->setLoadingState(DVExpansionLoadingStateDownloading);
    item->isDownloaded = false;
    post(kDVExpansionLoadingProgressUpdated, item,
         {{"ProductID", productID}, {"Progress", static_cast<double>(static_cast<float>(progress))}});
    for (const auto& bundle : bundlesOf(item))
        if (bundle->loadingState() == DVExpansionLoadingStateDownloading)
            updateBundleProgress(bundle, progress);
}

void ExpansionManager::failedWithError(const std::string& message, const std::string& productID,
                                       bool wasCancelled)
{
    // Only a cancelled pack leaves the saved queue. After other failures the entry stays, so
    // restartQueuedDownloads can try it again.
    if (wasCancelled) m_itemState->removeFromDownloadQueue(productID);
    const auto item = find(productID);
    // A second report for the same failure finds the entry idle and skips the reset and the
    // started notification. The entry must be idle before the bundles are updated, because their
    // size adds up idle members.
    if (item && item->loadingState() != DVExpansionLoadingStateIdle) {
        item->setLoadingState(DVExpansionLoadingStateIdle);
        item->isDownloaded = false;
        item->isInstalled = false;
        item->downloadProgress = 0.0;
        updateDownloadingBundlesForItem(item);
        loadingStateChangedForProductID(productID);
    } else {
        updateDownloadingBundlesForItem(item);
    }
    distributeError(message, item, wasCancelled);
}

// Tells observers about an error without touching the entry or the queue. A null item gives an
// empty ProductID, and an empty message becomes the general text.
void ExpansionManager::distributeError(const std::string& message, const DVExpansionStoreItemPtr& item,
                                       bool wasCancelled)
{
    post(kDVExpansionLoadingFinishedWithError, item,
         {{"ProductID", item ? item->productID : std::string()},
          {"ErrorMessage", message.empty() ? std::string(kSomethingWentWrongText) : message},
          {"Cancelled", wasCancelled}});
}

void ExpansionManager::appStorePurchaseQueuedDownload(AppStorePurchase&, const std::string& productID)
{
    if (const auto item = find(productID)) item->setLoadingState(DVExpansionLoadingStateQueued);
}

bool ExpansionManager::appStorePurchaseNeedsVerifyTransaction(AppStorePurchase&, const std::string& productID,
                                                              const std::string& md5)
{
    const auto item = find(productID);
    if (!item) {
        foundation::logMessage("Cannot verify MD5 hash, product %s not found", productID.c_str());
        return false;
    }
    // The comparison is exact, including letter case, so the catalogue must spell the hash as the
    // downloader does.
    if (item->md5Hash != md5) {
        foundation::logMessage(
            "MD5 Hash not correct!! \n\t Downloaded File MD5: %s \n\t XML  Stored   MD5:    %s", md5.c_str(),
            item->md5Hash.c_str());
        return false;
    }
    return true;
}

// The archive has arrived but is not installed, so the entry moves to installing and the bundle's
// completed count stays as it is.
void ExpansionManager::appStorePurchaseFinishedDownload(AppStorePurchase&, const std::string& productID)
{
    const auto item = find(productID);
    if (!item) return;
    item->isDownloaded = true;
    item->setLoadingState(DVExpansionLoadingStateInstalling);
    post(kDVExpansionLoadingFinishedSuccessfuly, item, {{"ProductID", productID}});
    for (const auto& bundle : bundlesOf(item)) {
        updateBundleDownloadSize(bundle);
        // Passing 1.0 counts this member as whole before its install ends. With 4 members and 1
        // complete, the bundle shows 1/4 + 1/4 = 0.5; once the install raises the count to 2, the
        // base is again 0.5 and the bar doesn't jump.
        if (bundle->loadingState() == DVExpansionLoadingStateDownloading) updateBundleProgress(bundle, 1.0);
    }
}

void ExpansionManager::appStorePurchaseFailedDownload(AppStorePurchase&, const std::string& productID,
                                                      bool wasCancelled, const std::string& why)
{
    foundation::logMessage("failed download %s", productID.c_str());
    failedWithError(why.empty() ? std::string(kPleaseTryAgainText) : why, productID, wasCancelled);
}

void ExpansionManager::appStorePurchaseInstalled(AppStorePurchase&, const std::string& productID,
                                                 std::uint64_t sizeOnDisk)
{
    // Setting the size doesn't save by itself, so it comes before the changes that write the file.
    // The record is kept even when the catalogue has no entry for the id.
    m_itemState->setSizeOnDisk(sizeOnDisk, productID);
    m_itemState->markDownloadComplete(productID);
    m_itemState->setIsInstalled(true, productID);
    const auto item = find(productID);
    if (item) {
        item->setLoadingState(DVExpansionLoadingStateIdle);
        item->isInstalled = true;
        item->sizeOnDisk = sizeOnDisk;
    }
    post(kDVExpansionInstallationStateChanged, item, {{"ProductID", productID}, {"Installed", true}});
    for (const auto& bundle : bundlesOf(item)) {
        // Counts the member's end before testing whether the run is done. If it isn't, or if no
        // run is active because the pack was bought alone, the bundle's installed flag is still
        // refreshed from its members.
        if (countMemberOnce(bundle, productID)) ++bundle->bundleMembersDownloadCompleteCount;
        if (!finishBundleDownloadIfDone(bundle)) {
            updateBundleInstallStatus(bundle);
            post(kDVExpansionLoadingFinishedSuccessfuly, bundle, {{"ProductID", bundle->productID}});
        }
    }
}

void ExpansionManager::appStorePurchaseUninstalled(AppStorePurchase&, const std::string& productID)
{
    // The size is cleared first so that the save made by setIsInstalled includes it.
    m_itemState->setSizeOnDisk(0, productID);
    m_itemState->setIsInstalled(false, productID);
    const auto item = find(productID);
    if (item) {
        item->setLoadingState(DVExpansionLoadingStateIdle);
        item->isDownloaded = false;
        item->isInstalled = false;
        item->sizeOnDisk = 0;
    }
    post(kDVExpansionInstallationStateChanged, item, {{"ProductID", productID}, {"Installed", false}});
    // One missing member is enough to make a bundle not installed, so its flags are cleared
    // without a recount. The member was reset above, which lets its size count towards the
    // bundle's download again.
    for (const auto& bundle : bundlesOf(item)) {
        bundle->isDownloaded = false;
        bundle->isInstalled = false;
        updateBundleDownloadSize(bundle);
        post(kDVExpansionInstallationStateChanged, bundle,
             {{"ProductID", bundle->productID}, {"Installed", false}});
    }
}

void ExpansionManager::configureNetworkMonitor(net::NetworkStatus status)
{
    switch (status) {
    case net::NetworkStatus::NotReachable:
        m_onlineStatus = DVOnlineStatusOffline;
        break;
    case net::NetworkStatus::ReachableViaWiFi:
        m_onlineStatus = DVOnlineStatusWiFi;
        break;
    case net::NetworkStatus::ReachableViaWWAN:
        m_onlineStatus = DVOnlineStatusCellular;
        break;
    }
}

// Compares the status before and after the change. Coming back from offline requests the product
// list if none was obtained; reaching Wi-Fi from either other status resumes the queue; Wi-Fi to
// cellular does nothing here.
void ExpansionManager::networkStatusChanged()
{
    const int old = m_onlineStatus;
    configureNetworkMonitor(m_networkMonitor->currentReachabilityStatus());
    const int now = m_onlineStatus;
    if (old != DVOnlineStatusWiFi) {
        if (old == DVOnlineStatusOffline && now != DVOnlineStatusOffline &&
            m_storeKit->productSource() == DVProductListSourceNone)
            m_storeKit->getProductListAndStartRequest();
        if (now == DVOnlineStatusWiFi) {
            restartQueuedDownloads();
            return;
        }
        if (old == DVOnlineStatusOffline) return;
    }
    // From here on the connection was there before, so offline now means it was lost.
    if (now != DVOnlineStatusOffline) return;
    if (m_itemState->getDownloadQueueSize() == 0) return;
    // Reports the loss for one downloading entry. Its state and the saved queue stay as they are,
    // so the queue can resume on Wi-Fi.
    if (const auto item = expansionList()->findItemBeingDownloaded())
        distributeError(kConnectionLostText, item, false);
}
