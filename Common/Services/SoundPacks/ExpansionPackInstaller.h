#pragma once
// Turns verified pack archives in the download folder into installed content: each archive is unpacked
// into an emptied staging folder, the pack's root folder is swapped into the user content folder (a
// re-install replaces the old tree instead of merging into it), the pack is registered with the content
// database and its size on disk reported. An archive installs only its own pack root: one that holds the
// root folder of another installed pack is refused whole, and one that would unpack to more than its
// catalogue size allows (with a margin) or than the free space is refused before a byte is written. Passes
// run one at a time on the installer's own thread; an archive that cannot be installed is deleted and
// reported, so it never blocks the queue.
#include "Common/Services/SoundPacks/SoundPackSettings.h"
#include "platform/foundation/Dispatch.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class ExpansionRegistrar;

// Installer thread.
class ExpansionPackInstallerDelegate
{
public:
    virtual ~ExpansionPackInstallerDelegate() = default;
    virtual void productInstalled(const std::string& productID, std::uint64_t sizeOnDisk) = 0;
    // The archive could not be unpacked or held no pack; it has been deleted. why names the cause for the
    // user ("" when there is nothing more to say than that it failed).
    virtual void productInstallFailed(const std::string& productID, const std::string& why) = 0;
    // A pass found the download folder empty.
    virtual void installerCompleted() = 0;
};

class ExpansionPackInstaller
{
public:
    // Folders that may never be replaced or deleted as a pack's root.
    static bool isReservedFolderName(const std::string& name);
    // A name that can be a pack's root below the user content folder: one component, not hidden, not
    // reserved.
    static bool isUsablePackFolderName(const std::string& name);

    // The unpacked total of an archive may reach this many times its size (the smaller of the catalogue's
    // and the downloaded file's), plus kUnpackSlack: sound material barely compresses, so anything far
    // beyond is a bomb. Never more than kMaxUnpackedBytes, whatever a catalogue claims, nor than the
    // free disk space.
    static constexpr std::uint64_t kUnpackFactor = 4;
    static constexpr std::uint64_t kUnpackSlack = 16u << 20;
    static constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t{4} << 30;
    // The cause given when the disk has no room for the unpacked pack.
    static constexpr const char* kNoRoomText =
        "There is not enough disk space available to install the expansion";

    // freeDiskSpace, when set, bounds what an archive may unpack to. Any thread may call it.
    ExpansionPackInstaller(SoundPackFolders folders, ExpansionRegistrar* registrar,
                           std::function<std::uint64_t()> freeDiskSpace = {});
    // Waits for a running pass. Main thread.
    ~ExpansionPackInstaller();
    ExpansionPackInstaller(const ExpansionPackInstaller&) = delete;
    ExpansionPackInstaller& operator=(const ExpansionPackInstaller&) = delete;

    void setDelegate(ExpansionPackInstallerDelegate* delegate) { m_delegate.store(delegate); } // main thread
    // The archive size the catalogue states for the pack; its archive's unpacked total is bounded by it.
    // Any thread.
    void setExpectedArchiveSize(const std::string& productID, std::uint64_t bytes);
    // Starts a pass on the installer's thread and returns at once. Any thread.
    void doInstall();
    // Blocks until no pass is queued or running (tests, shutdown). Not on the installer's thread.
    void waitUntilIdle() { m_thread.waitUntilIdle(); }

    bool isImportRunning() const { return m_isImportRunning.load(); }
    bool downloadReadyWaitForImportStart() const { return m_downloadReadyWaitForImportStart.load(); }
    void setDownloadReadyWaitForImportStart(bool value) { m_downloadReadyWaitForImportStart.store(value); }
    int currentImportCount() const { return m_currentImportCount.load(); }
    std::vector<std::string> currentImportingIDs() const;
    std::string currentImportingFileName() const;

private:
    void startImportLoop();                   // installer thread
    void importFile(const std::string& path); // installer thread
    // The folder whose entries are the pack's top level: a wrapper folder, or staging itself.
    std::string chooseSourceFolder() const;
    // The most the archive of the pack may unpack to.
    // roomBound, when given, tells whether the free disk space set the limit.
    std::uint64_t unpackLimit(const std::string& productID, std::uint64_t archiveSize, bool* roomBound);
    // The pack's root folder among the source's top-level folders: the one the pack is registered with,
    // or the first usable one. Empty when there is none, or when a top-level folder is the root of
    // another installed pack (the archive is refused then).
    std::string choosePackRoot(const std::string& source, const std::string& productID, std::string& why);
    // Moves the pack's root folder into the user content folder, replacing an older copy; false when it
    // cannot be moved.
    bool swapIntoUserContent(const std::string& source, const std::string& rootName);
    void setCurrentFileName(std::string name);
    void addImportingID(const std::string& id);
    void removeImportingID(const std::string& id);
    // why goes to the log; shown (when given) to the user.
    void fail(const std::string& productID, const std::string& archive, const char* why,
              const std::string& shown = {});

    SoundPackFolders m_folders;
    ExpansionRegistrar* m_registrar;
    std::function<std::uint64_t()> m_freeDiskSpace;
    std::atomic<ExpansionPackInstallerDelegate*> m_delegate{nullptr};
    std::atomic<bool> m_isImportRunning{false};
    std::atomic<bool> m_downloadReadyWaitForImportStart{false};
    std::atomic<int> m_currentImportCount{0};
    mutable std::mutex m_infoLock;
    std::vector<std::string> m_currentImportingIDs;
    std::string m_currentImportingFileName;
    std::map<std::string, std::uint64_t> m_expectedSizes; // by product id; guarded by m_infoLock
    foundation::dispatch::SerialQueue m_thread{"ExpansionPackInstaller"}; // last: destroyed (joined) first
};
