#pragma once
// The downloader of sound-pack archives: an ordered queue of pending downloads fetched one at a time
// (streamed to disk with progress), each archive's MD5 checked by the delegate before it is stored as
// "<product id>.zip" and handed to the installer, and the removal of installed packs.
//
// Every delegate message arrives on the main thread, and the queue and transfer state are changed only
// there; the transfer and the checksum run on the downloader's worker thread.
#include "Common/Services/SoundPacks/ExpansionPackInstaller.h"
#include "Common/Services/SoundPacks/SoundPackSettings.h"
#include "platform/foundation/Dispatch.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class AppStorePurchase;
class ExpansionRegistrar;

// Per-download progress receiver (the sound-pack manager). Main thread.
class DVAppStorePurchaseDelegate
{
public:
    virtual ~DVAppStorePurchaseDelegate() = default;
    // 0..1, or -1 while the expected size is unknown.
    virtual void updateProgress(double progress, const std::string& productID) = 0;
    virtual void failedWithError(const std::string& message, const std::string& productID,
                                 bool wasCancelled) = 0;
};

// One queued download.
class DVAppStorePurchaseItem
{
public:
    std::string productID;
    std::string downloadPath;
    DVAppStorePurchaseDelegate* receiver = nullptr; // not owned
    std::uint64_t expectedSize = 0;                 // the catalogue's archive size; 0 unknown

    void updateProgress(double progress) const
    {
        if (receiver != nullptr) receiver->updateProgress(progress, productID);
    }
    void markAsFailedWithError(const std::string& message, bool wasCancelled) const
    {
        if (receiver != nullptr) receiver->failedWithError(message, productID, wasCancelled);
    }
};

// The downloader's owner (the sound-pack manager). Main thread.
class AppStorePurchaseDelegate
{
public:
    virtual ~AppStorePurchaseDelegate() = default;
    virtual void appStorePurchaseQueuedDownload(AppStorePurchase& p, const std::string& productID) = 0;
    // The archive's MD5 as 32 lower-case hex digits ("" when it cannot be read); true accepts it.
    virtual bool appStorePurchaseNeedsVerifyTransaction(AppStorePurchase& p, const std::string& productID,
                                                        const std::string& md5) = 0;
    virtual void appStorePurchaseFinishedDownload(AppStorePurchase& p, const std::string& productID) = 0;
    // why, when not empty, names the cause for the user.
    virtual void appStorePurchaseFailedDownload(AppStorePurchase& p, const std::string& productID,
                                                bool wasCancelled, const std::string& why = {}) = 0;
    virtual void appStorePurchaseInstalled(AppStorePurchase& p, const std::string& productID,
                                           std::uint64_t sizeOnDisk) = 0;
    virtual void appStorePurchaseUninstalled(AppStorePurchase& p, const std::string& productID) = 0;
};

class AppStorePurchase : private ExpansionPackInstallerDelegate
{
public:
    static constexpr const char* kCouldNotStartText = "Could not start download";
    static constexpr const char* kNoDiskSpaceText = ExpansionPackInstaller::kNoRoomText;
    static constexpr const char* kCancelledText = "Cancelled";
    static constexpr double kTimeoutSeconds = 60.0;
    // An archive may exceed its catalogue size (stated in whole KB) by a quarter plus kArchiveSlack before
    // its transfer is stopped.
    static constexpr std::uint64_t kArchiveSlack = 1u << 20;
    // The free space a transfer needs: the archive, its unpacked copy and room to swap it in.
    static constexpr std::uint64_t kFreeSpaceFactor = 3;

    struct Services
    {
        ExpansionRegistrar* registrar = nullptr;      // not owned
        std::function<std::uint64_t()> freeDiskSpace; // default: the Documents volume
        std::function<void()> projectListsChanged;    // rebuilds the project lists; may be empty
    };

    // Creates the installer and lets it install archives left from an earlier run. Main thread.
    AppStorePurchase(SoundPackFolders folders, Services services, AppStorePurchaseDelegate* delegate);
    ~AppStorePurchase() override;
    AppStorePurchase(const AppStorePurchase&) = delete;
    AppStorePurchase& operator=(const AppStorePurchase&) = delete;

    // Main thread, all. expectedSize is the catalogue's size of the archive (0 when it states none): the
    // transfer and the unpacked total are bounded by it.
    void addDownload(const std::string& address, const std::string& productID,
                     DVAppStorePurchaseDelegate* receiver, std::uint64_t expectedSize = 0);
    void cancelDownload(const std::string& productID);
    bool getIsItemDownloading(const std::string& productID) const;
    float getProgressOfCurrentDownload() const;
    // Deletes the pack's root folder below the user content folder: only a usable folder name that is the
    // root the pack was registered with.
    bool uninstallExpansion(const std::string& folderName, const std::string& productID);
    void cancelLoop();

    AppStorePurchaseDelegate* delegate() const { return m_delegate; }
    void setDelegate(AppStorePurchaseDelegate* delegate) { m_delegate = delegate; }
    ExpansionPackInstaller& installer() { return *m_installer; }
    bool isDownloadRunning() const { return m_isDownloadRunning; }
    std::size_t queuedCount() const;
    // The free space measured when the running transfer started.
    std::uint64_t freeDiskSpace() const { return m_freeDiskSpace; }

private:
    struct Arrival;

    void startDownloadLoop(); // main thread
    void stopDownloadItem(const std::string& message, bool wasCancelled);
    void onProgress(std::uint64_t generation, std::int64_t written, std::int64_t expected);
    void onTransferDone(const std::shared_ptr<Arrival>& arrival);
    void completeTransfer(std::uint64_t generation);
    std::string transferPathFor(const std::string& productID) const;
    // Runs task on the main thread unless this object is gone by then.
    void onMain(std::function<void()> task);

    // ExpansionPackInstallerDelegate (installer thread)
    void productInstalled(const std::string& productID, std::uint64_t sizeOnDisk) override;
    void productInstallFailed(const std::string& productID, const std::string& why) override;
    void installerCompleted() override;

    SoundPackFolders m_folders;
    Services m_services;
    AppStorePurchaseDelegate* m_delegate;
    mutable std::mutex m_queueLock;
    std::deque<DVAppStorePurchaseItem> m_downloadItems; // front: the running or next transfer
    bool m_isDownloadRunning = false;
    bool m_transferActive = false;
    bool m_stopRequested = false; // the running transfer was stopped (cancel, disk space) // a transfer's
                                  // thread has not reported its end yet (also after a stop)
    bool m_closed = false;
    bool m_wakeLockHeld = false;
    float m_downloadedData = 0.0f;
    float m_downloadSize = 0.0f;
    std::uint64_t m_freeDiskSpace = 0;
    std::uint64_t m_generation = 0; // identifies the running transfer; stale reports are dropped
    std::shared_ptr<std::atomic<bool>> m_cancelCurrent;
    std::shared_ptr<char> m_alive = std::make_shared<char>();
    std::unique_ptr<ExpansionPackInstaller> m_installer;
    foundation::dispatch::SerialQueue m_transferQueue{"AppStorePurchase"}; // last: destroyed (joined) first
};
