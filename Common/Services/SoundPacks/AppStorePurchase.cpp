/*
 * Downloads sound packs one at a time and hands each archive to the installer. addDownload queues
 * an item, startDownloadLoop sends the head of the queue to the transfer queue, and
 * onTransferDone, back on the main thread, has the delegate verify the archive, moves it to the
 * download folder and starts the install. completeTransfer then drops the head and tries the next
 * item, which may have to wait until installerCompleted restarts the loop. A generation number,
 * raised for each transfer and on closing, separates reports of the current transfer from late
 * ones.
 */
#include "Common/Services/SoundPacks/AppStorePurchase.h"

#include "Common/ProjectIO/FileHelper.h"
#include "Common/Services/SoundPacks/ExpansionRegistrar.h"
#include "Common/Utils/DVWakeLock.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Md5.h"
#include "platform/foundation/PathUtils.h"
#include "platform/net/Transfer.h"

#include <algorithm>
#include <cstdio>

namespace {
// Characters that percent-escaping would change, trimmed from the end of an address (at most four).
bool isEscapedByUrlEncoding(char c)
{
    // Without the cast, a byte of 0x80 or more would be negative where char is signed and would
    // pass as a control character; as unsigned it falls under the upper limit.
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
           c == '{' || c == '|' || c == '}';
}
constexpr int kMaxTrailingTrim = 4;
} // namespace

// What one transfer brings back to the main thread. The checksum is computed on the transfer
// queue, so reading a large archive does not hold up the main loop.
struct AppStorePurchase::Arrival
{
    std::uint64_t generation = 0;
    net::TransferResult result;
    std::string md5; // of the arrived archive; "" when unreadable
};

AppStorePurchase::AppStorePurchase(SoundPackFolders folders, Services services,
                                   AppStorePurchaseDelegate* delegate)
    : m_folders(std::move(folders)), m_services(std::move(services)), m_delegate(delegate)
{
    // A caller may supply its own measure of free space; the installer below receives the same
    // function, so this default must be in place first.
    if (!m_services.freeDiskSpace)
        m_services.freeDiskSpace = [] { return FileManagerHelper::getFreeDiskSpaceInBytes(); };
    m_freeDiskSpace = m_services.freeDiskSpace();
    foundation::createDirectories(m_folders.downloadFolder);
    foundation::createDirectories(m_folders.transferFolder);
    m_installer =
        std::make_unique<ExpansionPackInstaller>(m_folders, m_services.registrar, m_services.freeDiskSpace);
    m_installer->setDelegate(this);
    // Archives left by an earlier run are installed before any new transfer starts: the start procedure
    // waits until this pass has begun, and the pass's completion restarts it.
    m_installer->setDownloadReadyWaitForImportStart(true);
    m_installer->doInstall();
}

AppStorePurchase::~AppStorePurchase()
{
    // The order matters: cancelling first lets a running transfer end early, and removing the
    // delegate stops further installer reports, before both workers are waited for. Tasks already
    // on the main queue are dropped by their check of m_alive.
    cancelLoop();
    m_installer->setDelegate(nullptr);
    m_installer->waitUntilIdle();
    m_transferQueue.waitUntilIdle();
    if (m_wakeLockHeld) DVWakeLock::unlock();
}

void AppStorePurchase::onMain(std::function<void()> task)
{
    // Only a weak reference goes with the task, so a pending task does not prolong the life of
    // this object and does nothing once it is gone.
    std::weak_ptr<char> alive = m_alive;
    foundation::dispatch::mainQueue().async([alive, task = std::move(task)] {
        if (alive.lock()) task();
    });
}

std::size_t AppStorePurchase::queuedCount() const
{
    std::lock_guard lock(m_queueLock);
    return m_downloadItems.size();
}

std::string AppStorePurchase::transferPathFor(const std::string& productID) const
{
    return foundation::appendingPathComponent(m_folders.transferFolder, productID + ".zip");
}

void AppStorePurchase::addDownload(const std::string& address, const std::string& productID,
                                   DVAppStorePurchaseDelegate* receiver, std::uint64_t expectedSize)
{
    if (address.empty() || m_closed) return;
    {
        std::lock_guard lock(m_queueLock);
        m_downloadItems.push_back(DVAppStorePurchaseItem{productID, address, receiver, expectedSize});
    }
    // The delegate is called after the lock is released, so it can ask for the queue's state from
    // within the call.
    if (m_delegate != nullptr) m_delegate->appStorePurchaseQueuedDownload(*this, productID);
    startDownloadLoop();
}

void AppStorePurchase::startDownloadLoop()
{
    // A pass ends the loop by finding a reason to wait or by starting one transfer. Only a head
    // that cannot be started is dropped and followed by another pass.
    for (;;) {
        DVAppStorePurchaseItem head;
        {
            std::lock_guard lock(m_queueLock);
            // Two flags are needed: after a stop m_isDownloadRunning is already false, while
            // m_transferActive stays true until the cancelled transfer has reported back. The
            // installer's two conditions keep a new transfer from starting while an import runs or
            // is about to.
            if (m_isDownloadRunning || m_transferActive || m_closed || m_installer->isImportRunning() ||
                m_installer->downloadReadyWaitForImportStart() || m_downloadItems.empty())
                return;
            head = m_downloadItems.front();
        }
        std::string address = head.downloadPath;
        // Line ends and blanks left behind an address are cut off. "pack.zip" followed by a
        // carriage return and a line feed loses both; with five blanks behind it, one remains.
        for (int i = 0; i < kMaxTrailingTrim && !address.empty() && isEscapedByUrlEncoding(address.back());
             ++i)
            address.pop_back();
        const auto url = net::requestUrlFromText(address);
        // The id names the stored archive: it must be a plain file name.
        if (!url || !isSafeFileComponent(head.productID)) {
            // Nothing has been started for this item yet, so there is no wake lock or transfer to
            // undo: its receiver is told and it leaves the queue.
            head.markAsFailedWithError(kCouldNotStartText, false);
            {
                std::lock_guard lock(m_queueLock);
                if (!m_downloadItems.empty()) m_downloadItems.pop_front();
            }
            continue;
        }

        DVWakeLock::lock();
        m_wakeLockHeld = true;
        m_isDownloadRunning = true;
        m_transferActive = true;
        m_stopRequested = false;
        m_downloadedData = 0.0f;
        m_downloadSize = 0.0f;
        m_freeDiskSpace = m_services.freeDiskSpace();
        // The job below carries this number, and onProgress and onTransferDone ignore a report
        // whose number is no longer the current one.
        const std::uint64_t generation = ++m_generation;
        // The flag is shared between this object and the transfer job, so it remains valid for the
        // job even after completeTransfer or a new transfer replaces m_cancelCurrent.
        auto cancelFlag = std::make_shared<std::atomic<bool>>(false);
        m_cancelCurrent = cancelFlag;

        net::TransferRequest request;
        request.url = *url;
        request.timeoutSeconds = kTimeoutSeconds;
        request.connectTimeoutSeconds = kTimeoutSeconds;
        request.destinationPath = transferPathFor(head.productID);
        // Whatever the server says or leaves unsaid about the length, the body stops at the catalogue's
        // size with a margin; the free-space rule is checked on the main thread as bytes arrive.
        if (head.expectedSize > 0 && head.expectedSize < UINT64_MAX / 2)
            request.maxBodyBytes = head.expectedSize + head.expectedSize / 4 + kArchiveSlack;
        std::weak_ptr<char> alive = m_alive;
        m_transferQueue.async([this, alive, request, cancelFlag, generation] {
            // Progress is reported when it moved by a 500th of the whole, or every 256 KiB when the size
            // is unknown, so a large pack does not flood the main loop.
            std::int64_t lastReported = -1;
            net::TransferHooks hooks;
            hooks.onProgress = [&](std::int64_t written, std::int64_t expected) {
                // For 100,000,000 bytes the step is 200,000. For 300 bytes the division gives 0,
                // which is raised to 1.
                const std::int64_t step =
                    expected > 0 ? std::max<std::int64_t>(1, expected / 500) : 256 * 1024;
                // The start value of -1 lets the first report through, and a report where written
                // equals expected is passed on however small the last step was, so the display
                // reaches the end.
                if (lastReported >= 0 && written - lastReported < step && written != expected) return;
                lastReported = written;
                foundation::dispatch::mainQueue().async([this, alive, generation, written, expected] {
                    if (alive.lock()) onProgress(generation, written, expected);
                });
            };
            auto arrival = std::make_shared<Arrival>();
            arrival->generation = generation;
            // The call blocks this queue until the transfer has ended, so the hook may refer to
            // the local lastReported.
            arrival->result = net::performTransfer(request, hooks, cancelFlag.get());
            // Only a complete, successful reply is worth a checksum. In other cases whatever was
            // written is deleted here, before the main thread hears of it.
            if (arrival->result.outcome == net::TransferOutcome::Completed &&
                arrival->result.response.isSuccess())
                arrival->md5 = foundation::md5HexOfFile(request.destinationPath).value_or("");
            else
                std::remove(request.destinationPath.c_str());
            foundation::dispatch::mainQueue().async([this, alive, arrival] {
                if (alive.lock()) onTransferDone(arrival);
            });
        });
        return;
    }
}

void AppStorePurchase::onProgress(std::uint64_t generation, std::int64_t written, std::int64_t expected)
{
    // A report may still be waiting on the main queue when its transfer is stopped or replaced; it
    // must not touch the figures of the next one.
    if (generation != m_generation || !m_isDownloadRunning) return;
    m_downloadedData = static_cast<float>(written);
    m_downloadSize = static_cast<float>(expected);
    // Without a stated length, the bytes so far must fit the same rule.
    const std::uint64_t needed = static_cast<std::uint64_t>(std::max(expected, written));
    // The archive must fit several times over, by kFreeSpaceFactor, into the space measured when
    // the transfer started. Dividing the space, rather than multiplying the size, avoids an
    // overflow when a huge length is stated.
    if (needed > 0 && m_freeDiskSpace / kFreeSpaceFactor < needed) {
        stopDownloadItem(kNoDiskSpaceText, false);
        return;
    }
    DVAppStorePurchaseItem head;
    {
        std::lock_guard lock(m_queueLock);
        if (m_downloadItems.empty()) return;
        // A copy is taken so that the receiver is called without the queue lock held.
        head = m_downloadItems.front();
    }
    head.updateProgress(getProgressOfCurrentDownload());
}

float AppStorePurchase::getProgressOfCurrentDownload() const
{
    // -1 means that no fraction can be given: nothing is running or the whole size is unknown.
    // Otherwise 50 of 200 bytes gives 0.25.
    if (!m_isDownloadRunning || m_downloadSize <= 0.0f) return -1.0f;
    return m_downloadedData / m_downloadSize;
}

void AppStorePurchase::stopDownloadItem(const std::string& message, bool wasCancelled)
{
    DVAppStorePurchaseItem head;
    {
        std::lock_guard lock(m_queueLock);
        if (!m_downloadItems.empty()) head = m_downloadItems.front();
    }
    head.markAsFailedWithError(message, wasCancelled);
    // This only asks the transfer to end. m_transferActive is left true on purpose, so the loop
    // starts nothing new until onTransferDone has run for this transfer.
    if (m_cancelCurrent) m_cancelCurrent->store(true);
    m_stopRequested = true; // even a transfer that completed meanwhile now ends as cancelled
    m_isDownloadRunning = false;
    m_downloadedData = 0.0f;
    // The head stays queued: the cancelled transfer's completion drops it.
}

void AppStorePurchase::onTransferDone(const std::shared_ptr<Arrival>& arrival)
{
    if (arrival->generation != m_generation) return;
    const net::TransferResult& r = arrival->result;
    DVAppStorePurchaseItem head;
    {
        std::lock_guard lock(m_queueLock);
        if (m_downloadItems.empty()) return;
        head = m_downloadItems.front();
    }
    const std::string transferred = transferPathFor(head.productID);
    // A stop outranks the result: an archive that arrived in full just before the stop is deleted
    // and not installed.
    if (m_stopRequested) {
        std::remove(transferred.c_str());
        foundation::logMessage("Downloading Content Failed. Error: %s", net::kTransferCancelledText);
        head.markAsFailedWithError(net::kTransferCancelledText, true);
    } else if (r.outcome == net::TransferOutcome::Completed && r.response.isSuccess()) {
        foundation::logMessage("DownloadSize: %.2f   Downloaded: %.2f  %s",
                               static_cast<double>(m_downloadSize), static_cast<double>(r.bytesReceived),
                               head.productID.c_str());
        // The verdict is needed at once, as it decides whether the archive leaves the transfer
        // folder. Without a delegate it is accepted. An archive that could not be read arrives
        // here with an empty checksum.
        const bool accepted = m_delegate == nullptr || m_delegate->appStorePurchaseNeedsVerifyTransaction(
                                                           *this, head.productID, arrival->md5);
        if (!accepted) {
            std::remove(transferred.c_str());
            m_isDownloadRunning = false;
            if (m_delegate != nullptr)
                m_delegate->appStorePurchaseFailedDownload(*this, head.productID, false);
        } else {
            // Stored under the verified id, never under a name the server suggests.
            const std::string stored =
                foundation::appendingPathComponent(m_folders.downloadFolder, head.productID + ".zip");
            foundation::createDirectories(m_folders.downloadFolder);
            // Within one file system the move is a single step, so the installer does not see a
            // half-copied archive. Between two file systems rename fails, and the download then
            // counts as failed.
            if (std::rename(transferred.c_str(), stored.c_str()) != 0) {
                foundation::logMessage("Failed to move zip.");
                std::remove(transferred.c_str());
                m_isDownloadRunning = false;
                if (m_delegate != nullptr)
                    m_delegate->appStorePurchaseFailedDownload(*this, head.productID, false);
            } else {
                // The installer must know the expected size before doInstall. The wait flag is set
                // before completeTransfer calls the loop below, so the next transfer holds back
                // until this import has begun, and installerCompleted sets the queue going again.
                m_installer->setExpectedArchiveSize(head.productID, head.expectedSize);
                m_installer->setDownloadReadyWaitForImportStart(true);
                if (m_delegate != nullptr)
                    m_delegate->appStorePurchaseFinishedDownload(*this, head.productID);
                m_isDownloadRunning = false;
                m_installer->doInstall();
            }
        }
    } else if (r.outcome == net::TransferOutcome::Completed) {
        // An error page is no archive: the pack failed to arrive.
        foundation::logMessage("Downloading Content Failed. Error: HTTP status %ld", r.response.status);
        m_isDownloadRunning = false;
        m_downloadedData = 0.0f;
        if (m_delegate != nullptr) m_delegate->appStorePurchaseFailedDownload(*this, head.productID, false);
    } else {
        foundation::logMessage("Downloading Content Failed. Error: %s", r.error.c_str());
        m_isDownloadRunning = false;
        m_downloadedData = 0.0f;
        // Here the item's receiver is told, with the transfer's own error text; the second
        // argument tells a cancelled transfer from a broken one.
        head.markAsFailedWithError(r.error, r.outcome == net::TransferOutcome::Cancelled);
    }
    // Success, refusal and failure all come through here, so the head is removed and the next item
    // gets its turn whatever the result.
    completeTransfer(arrival->generation);
}

void AppStorePurchase::completeTransfer(std::uint64_t generation)
{
    if (generation != m_generation) return;
    m_cancelCurrent.reset();
    m_transferActive = false;
    {
        std::lock_guard lock(m_queueLock);
        if (!m_downloadItems.empty()) m_downloadItems.pop_front();
    }
    // The hold is noted and its flag cleared before the loop runs, because a new transfer sets the
    // flag for itself. The old hold is released last, after the next transfer has taken its own,
    // so there is no gap between two downloads.
    const bool release = m_wakeLockHeld;
    m_wakeLockHeld = false;
    startDownloadLoop();
    if (release) DVWakeLock::unlock();
}

void AppStorePurchase::cancelDownload(const std::string& productID)
{
    std::unique_lock lock(m_queueLock);
    auto it = std::find_if(m_downloadItems.begin(), m_downloadItems.end(),
                           [&](const DVAppStorePurchaseItem& i) { return i.productID == productID; });
    if (it == m_downloadItems.end()) return;
    if (it == m_downloadItems.begin() && m_isDownloadRunning) {
        // stopDownloadItem takes the same lock, so it must be released first or the call would
        // block on itself.
        lock.unlock();
        stopDownloadItem(kCancelledText, true);
        return;
    }
    // An item that is not being transferred has nothing to wait for: it leaves the queue now and
    // the delegate is told at once that it was cancelled.
    m_downloadItems.erase(it);
    lock.unlock();
    if (m_delegate != nullptr) m_delegate->appStorePurchaseFailedDownload(*this, productID, true);
}

bool AppStorePurchase::getIsItemDownloading(const std::string& productID) const
{
    std::lock_guard lock(m_queueLock);
    // True for items still waiting as well as for the one being transferred, since both are in the
    // queue.
    return std::any_of(m_downloadItems.begin(), m_downloadItems.end(),
                       [&](const DVAppStorePurchaseItem& i) { return i.productID == productID; });
}

bool AppStorePurchase::uninstallExpansion(const std::string& folderName, const std::string& productID)
{
    const std::string path = foundation::appendingPathComponent(m_folders.userContentPath, folderName);
    // The folder is deleted only when the registrar names it as this product's own. Without a
    // registrar nothing is registered, so the request is refused.
    const std::optional<std::string> registered =
        m_services.registrar != nullptr ? m_services.registrar->rootPathOfExpansion(productID) : std::nullopt;
    const char* refusal = nullptr;
    if (!ExpansionPackInstaller::isUsablePackFolderName(folderName))
        refusal = "not a pack folder name";
    else if (!registered || *registered != folderName)
        refusal = "not the folder the pack was installed in";
    else if (!foundation::directoryExists(path))
        refusal = "no such folder";
    // The deletion is tried only when there is no refusal, as the first condition already settles
    // the test.
    if (refusal != nullptr || !foundation::removeItem(path)) {
        foundation::logMessage("Failed uninstalling %s from %s. %s", productID.c_str(), path.c_str(),
                               refusal != nullptr ? refusal : "cannot delete it");
        return false;
    }
    // The task takes copies and not this object, so it can finish after the object is gone. The
    // registrar is a plain pointer and has to outlive the task.
    ExpansionRegistrar* registrar = m_services.registrar;
    auto projectListsChanged = m_services.projectListsChanged;
    foundation::dispatch::globalQueue().async([registrar, projectListsChanged, productID] {
        if (projectListsChanged) projectListsChanged();
        if (registrar != nullptr) registrar->removeExpansion(productID);
    });
    if (m_delegate != nullptr) m_delegate->appStorePurchaseUninstalled(*this, productID);
    return true;
}

void AppStorePurchase::cancelLoop()
{
    if (m_cancelCurrent) m_cancelCurrent->store(true);
    {
        std::lock_guard lock(m_queueLock);
        m_downloadItems.clear();
        // Once closed, addDownload ignores new items and the loop starts nothing. The items
        // cleared here are dropped without a word to their receivers.
        m_closed = true;
    }
    ++m_generation; // the cancelled transfer's reports are dropped
    m_isDownloadRunning = false;
    m_transferActive = false;
    if (m_wakeLockHeld) {
        m_wakeLockHeld = false;
        DVWakeLock::unlock();
    }
}

void AppStorePurchase::productInstalled(const std::string& productID, std::uint64_t sizeOnDisk)
{
    // The project lists are refreshed directly on the calling thread, before the delegate's notice
    // is queued for the main thread.
    if (m_services.projectListsChanged) m_services.projectListsChanged();
    onMain([this, productID, sizeOnDisk] {
        if (m_delegate != nullptr) m_delegate->appStorePurchaseInstalled(*this, productID, sizeOnDisk);
    });
}

void AppStorePurchase::productInstallFailed(const std::string& productID, const std::string& why)
{
    onMain([this, productID, why] {
        // The false marks a failure and not a cancellation; the reason goes along as text.
        if (m_delegate != nullptr) m_delegate->appStorePurchaseFailedDownload(*this, productID, false, why);
    });
}

void AppStorePurchase::installerCompleted()
{
    // The loop checks its conditions again on the main thread, so this call has no effect if a
    // transfer is already active or the queue is empty.
    onMain([this] { startDownloadLoop(); });
}
