// Bundles, the packs a project misses, and the restart of the persistent download queue.
#include "Common/Services/SoundPacks/ExpansionManager.h"

#include "platform/foundation/Log.h"

namespace {
// A cancelled bundle still counts as running: its members' failures have yet to be counted, and
// finishBundleDownloadIfDone then returns it to idle.
bool isRunning(const DVExpansionStoreItem& bundle)
{
    const int state = bundle.loadingState();
    return state == DVExpansionLoadingStateDownloading || state == DVExpansionLoadingStateCancelled;
}
} // namespace

// Links members to their bundles and derives each bundle's size and installed flag. It searches
// the given list because that list is not published yet when rawDataUpdated calls it.
void ExpansionManager::tagBundleMembers(DVExpansionsList& list)
{
    auto tag = [&](const DVExpansionStoreItemPtr& bundle) {
        if (!bundle->getIsBundle()) return;
        std::uint64_t size = 0;
        std::size_t installed = 0;
        for (const std::string& id : bundle->bundleMembers) {
            const auto member = list.findItemWithProductID(id);
            // A member missing from the catalogue is not counted as installed but still belongs to
            // the total, so its bundle can't read as installed.
            if (!member) continue;
            member->addBundleParentID(bundle->productID);
            if (member->isInstalled) ++installed;
            if (member->loadingState() == DVExpansionLoadingStateIdle && !member->isInstalled)
                size += member->sizeOfDownload;
        }
        // With members of 100, 200 and 300 bytes and the first one installed, the size is 500 and
        // the flag is false, 1 of 3.
        bundle->sizeOfDownload = size;
        bundle->isInstalled = installed == bundle->bundleMembers.size();
    };
    for (const auto& bundle : list.bundleItems) tag(bundle);
    for (const auto& bundle : list.latestItems) tag(bundle);
}

// Checks the members themselves instead of the bundle's stored flag, which is changed only at
// certain events.
bool ExpansionManager::areAllMembersInstalledForBundle(const DVExpansionStoreItemPtr& item) const
{
    if (!item || !item->getIsBundle()) return false;
    for (const std::string& id : item->bundleMembers) {
        const auto member = find(id);
        if (!member || !member->isInstalled) return false;
    }
    return true;
}

void ExpansionManager::downloadBundleMembers(const DVExpansionStoreItemPtr& bundle)
{
    downloadBundle(bundle, bundle->bundleMembers, false);
}

// Starts or resumes a run. On a restart, members finished earlier count as complete: with 2 done
// and 3 requested the run has 5 members and starts at 2/5 = 0.4. If nothing could be requested,
// the bundle's state and counters stay as they were.
void ExpansionManager::downloadBundle(const DVExpansionStoreItemPtr& bundle,
                                      const std::vector<std::string>& ids, bool restart)
{
    if (!bundle) return;
    const int completed = restart ? m_itemState->getCompletedCountForBundle(bundle->productID) : 0;
    // A new run must be able to count members that ended in an earlier one.
    m_runMembersCounted.erase(bundle->productID);
    const int requested = downloadProductIDs(ids, bundle->productID, restart);
    if (requested <= 0) return;
    bundle->setLoadingState(DVExpansionLoadingStateDownloading);
    bundle->isDownloaded = false;
    bundle->isInstalled = false;
    bundle->bundleMembersDownloadCompleteCount = completed;
    bundle->bundleMembersDownloadingCount = requested + completed;
    loadingStateChangedForProductID(bundle->productID);
    // The announcement zeroes an entry's progress; a resumed run starts where its done members put it.
    bundle->downloadProgress = static_cast<double>(completed) / static_cast<double>(requested + completed);
}

// Counts ids that are known and not installed, even if the acquire call returned early because the
// pack was already active. A bundle's run therefore also waits for a member that was being
// downloaded on its own.
int ExpansionManager::downloadProductIDs(const std::vector<std::string>& ids,
                                         const std::optional<std::string>& bundleID, bool restart)
{
    int requested = 0;
    for (const std::string& id : ids) {
        const auto item = find(id);
        if (!item || item->isInstalled) continue;
        acquireExpansionPackInternal(id, bundleID, restart);
        loadingStateChangedForProductID(id);
        ++requested;
    }
    return requested;
}

void ExpansionManager::downloadMissingProducts(const std::vector<std::string>& ids)
{
    downloadProductIDs(ids, std::nullopt, false);
}

// Adds the current member's share to the finished ones: with 4 members, 1 complete and current at
// 0.5, the result is 0.25 + 0.125 = 0.375. The check avoids a division by zero when no run is
// active and ignores reports after the last member's end.
void ExpansionManager::updateBundleProgress(const DVExpansionStoreItemPtr& bundle, double current)
{
    const int downloading = bundle->bundleMembersDownloadingCount;
    const int complete = bundle->bundleMembersDownloadCompleteCount;
    if (downloading == 0 || complete >= downloading) return;
    bundle->downloadProgress = static_cast<double>(complete) / downloading + current / downloading;
    post(kDVExpansionLoadingProgressUpdated, bundle,
         {{"ProductID", bundle->productID},
          {"Progress", static_cast<double>(static_cast<float>(bundle->downloadProgress))}});
}

// Adds up what is still to be fetched. Members that are active, downloaded or installed are left
// out, so callers update the member's state first.
void ExpansionManager::updateBundleDownloadSize(const DVExpansionStoreItemPtr& bundle)
{
    if (!bundle || !bundle->getIsBundle()) return;
    std::uint64_t size = 0;
    for (const std::string& id : bundle->bundleMembers) {
        const auto member = find(id);
        if (member && member->loadingState() == DVExpansionLoadingStateIdle && !member->isInstalled &&
            !member->isDownloaded)
            size += member->sizeOfDownload;
    }
    bundle->sizeOfDownload = size;
}

void ExpansionManager::updateBundleInstallStatus(const DVExpansionStoreItemPtr& bundle)
{
    if (!bundle || !bundle->getIsBundle()) return;
    std::size_t installed = 0;
    for (const std::string& id : bundle->bundleMembers) {
        const auto member = find(id);
        if (member && member->isInstalled) ++installed;
    }
    bundle->isInstalled = installed == bundle->bundleMembers.size();
}

// Ends a run once its completed count reaches its member count; a count of zero means no run.
// Failed members count as ended too, so the installed flag is worked out from the members and not
// from the counters.
bool ExpansionManager::finishBundleDownloadIfDone(const DVExpansionStoreItemPtr& bundle)
{
    if (bundle->bundleMembersDownloadingCount == 0 ||
        bundle->bundleMembersDownloadCompleteCount < bundle->bundleMembersDownloadingCount)
        return false;
    bundle->setLoadingState(DVExpansionLoadingStateIdle);
    bundle->bundleMembersDownloadingCount = 0;
    bundle->bundleMembersDownloadCompleteCount = 0;
    m_runMembersCounted.erase(bundle->productID);
    updateBundleInstallStatus(bundle);
    // Finished entries stay while another member is still queued, because a restart needs them for
    // its completed count.
    if (m_itemState->isQueueCompleteForBundle(bundle->productID))
        m_itemState->removeCompletedFromDownloadQueueForBundle(bundle->productID);
    post(kDVExpansionLoadingFinishedSuccessfuly, bundle, {{"ProductID", bundle->productID}});
    return true;
}

// Indexing creates the bundle's set on first use, and insert reports true only if the id was not
// in it.
bool ExpansionManager::countMemberOnce(const DVExpansionStoreItemPtr& bundle, const std::string& memberID)
{
    // A stopped transfer reports its failure twice (the stop, then the transfer's end): one member ends
    // a run once.
    return m_runMembersCounted[bundle->productID].insert(memberID).second;
}

// Counts a failed member as ended in its running bundles. Progress is updated with 0.0 because
// this member adds nothing beyond the raised count, and the finish test comes last because it
// resets the counters that the progress needs.
void ExpansionManager::updateDownloadingBundlesForItem(const DVExpansionStoreItemPtr& member)
{
    if (!member) return;
    for (const auto& bundle : bundlesOf(member)) {
        if (!isRunning(*bundle)) continue;
        if (!countMemberOnce(bundle, member->productID)) continue;
        ++bundle->bundleMembersDownloadCompleteCount;
        updateBundleDownloadSize(bundle);
        updateBundleProgress(bundle, 0.0);
        finishBundleDownloadIfDone(bundle);
    }
}

// Resumes the saved queue on Wi-Fi: bundles first, then packs queued without a bundle. The local
// list pointer keeps the entries alive during the loops.
void ExpansionManager::restartQueuedDownloads()
{
    if (m_onlineStatus != DVOnlineStatusWiFi || m_itemState->getDownloadQueueSize() == 0) return;
    const auto list = expansionList();
    auto restart = [&](const DVExpansionStoreItemPtr& bundle) {
        if (!bundle->getIsBundle()) return;
        // With nothing left to fetch, the bundle's finished entries are dropped so that they don't
        // count in a later run.
        const auto unfinished = m_itemState->getDownloadQueueForBundle(bundle->productID);
        if (!unfinished.empty())
            downloadBundle(bundle, unfinished, true);
        else
            m_itemState->removeCompletedFromDownloadQueueForBundle(bundle->productID);
    };
    for (const auto& bundle : list->bundleItems) restart(bundle);
    for (const auto& bundle : list->latestItems) restart(bundle);
    const int requested =
        downloadProductIDs(m_itemState->getDownloadQueueForBundle(std::nullopt), std::nullopt, true);
    // Zero means that no queued single pack is both known to the catalogue and still to be
    // installed, so finished leftovers can go.
    if (requested == 0) m_itemState->removeCompletedFromDownloadQueueForBundle(std::nullopt);
}
