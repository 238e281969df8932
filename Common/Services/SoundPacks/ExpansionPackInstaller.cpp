/*
 * Runs a queue of downloaded archives through unpacking, root choice, folder swap and
 * registration. doInstall queues startImportLoop, which hands a sorted snapshot of the download
 * folder to importFile one archive at a time and then queues another pass, until a pass finds the
 * folder empty. The queue drains because importFile removes its archive on success and on failure
 * alike. The id list, the shown file name and the expected sizes are shared with other threads
 * under m_infoLock; the delegate pointer, the flags and the count are atomic.
 */
#include "Common/Services/SoundPacks/ExpansionPackInstaller.h"

#include "Common/Consts/ConstStrings.h"
#include "Common/Services/SoundPacks/ExpansionRegistrar.h"
#include "Common/Utils/DVZipper.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Uuid.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kMacMetadataFolder = "__MACOSX";
constexpr const char* kUnzipFilesText = "Unzip Files";
// A top folder holding one of these is a pack root, not a wrapper around one.
constexpr const char* kPackContentFolders[] = {"Projects", "Kits", "Instruments", "Samples"};

// The entries directly inside folder, sorted by name (directory order differs between systems).
std::vector<fs::directory_entry> sortedEntries(const std::string& folder)
{
    // A folder that cannot be read gives an empty list, and an error midway ends the list early;
    // neither throws.
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

bool isRealDirectory(const fs::directory_entry& e)
{
    std::error_code ec;
    // is_directory follows links, so a link to a folder would pass without the second test.
    return e.is_directory(ec) && !e.is_symlink(ec);
}

std::uint64_t allocatedSize(const std::string& folder)
{
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st
        {};
        // st_blocks counts units of 512 bytes, so a 1-byte file holding 8 blocks adds 4096. lstat
        // keeps a link from adding its target's size.
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            total += static_cast<std::uint64_t>(st.st_blocks) * 512u;
    }
    return total;
}

void emptyFolder(const std::string& folder)
{
    foundation::removeItem(folder);
    foundation::createDirectories(folder);
}

} // namespace

bool ExpansionPackInstaller::isReservedFolderName(const std::string& name)
{
    const ConstStrings& s = ConstStrings::sharedString();
    return name == s.userLibraryFolderName() || name == s.factoryLibraryFolderName() ||
           name == s.factoryLibrary2FolderName() || name == kMacMetadataFolder;
}

bool ExpansionPackInstaller::isUsablePackFolderName(const std::string& name)
{
    // The leading-dot test also rejects the hidden names swapIntoUserContent gives to trees it
    // moves aside.
    if (name.empty() || name == "." || name == ".." || name.front() == '.') return false;
    // A zero byte would cut the path short at c_str(), so the name checked would differ from the
    // one used.
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return false;
    return !isReservedFolderName(name);
}

ExpansionPackInstaller::ExpansionPackInstaller(SoundPackFolders folders, ExpansionRegistrar* registrar,
                                               std::function<std::uint64_t()> freeDiskSpace)
    : m_folders(std::move(folders)), m_registrar(registrar), m_freeDiskSpace(std::move(freeDiskSpace))
{}

// A later call for the same id overwrites the size, and removeImportingID drops it, so each
// archive needs it set anew before its pass. Zero counts as unknown in unpackLimit.
void ExpansionPackInstaller::setExpectedArchiveSize(const std::string& productID, std::uint64_t bytes)
{
    std::lock_guard lock(m_infoLock);
    m_expectedSizes[productID] = bytes;
}

std::uint64_t ExpansionPackInstaller::unpackLimit(const std::string& productID, std::uint64_t archiveSize,
                                                  bool* roomBound)
{
    // The catalogue's word alone is not trusted: the archive on disk bounds the size too.
    std::uint64_t size = archiveSize;
    {
        std::lock_guard lock(m_infoLock);
        const auto it = m_expectedSizes.find(productID);
        if (it != m_expectedSizes.end() && it->second > 0) size = std::min(size, it->second);
    }
    std::uint64_t limit = kMaxUnpackedBytes;
    // With these constants the boundary is (4096 - 16) / 4 = 1020 MiB: a 100 MiB archive may
    // unpack to 416 MiB, while one of 1020 MiB or more gets the 4 GiB cap. Dividing the cap
    // instead of multiplying the size first keeps a huge size from overflowing.
    if (size < (kMaxUnpackedBytes - kUnpackSlack) / kUnpackFactor)
        limit = size * kUnpackFactor + kUnpackSlack;
    const std::uint64_t room = m_freeDiskSpace ? m_freeDiskSpace() : UINT64_MAX;
    if (roomBound != nullptr) *roomBound = room < limit;
    return std::min(limit, room);
}

ExpansionPackInstaller::~ExpansionPackInstaller()
{
    // Cleared first, so passes still queued find no delegate to call; the wait is needed because
    // queued tasks hold a bare this.
    m_delegate.store(nullptr);
    m_thread.waitUntilIdle();
}

std::vector<std::string> ExpansionPackInstaller::currentImportingIDs() const
{
    std::lock_guard lock(m_infoLock);
    return m_currentImportingIDs;
}

std::string ExpansionPackInstaller::currentImportingFileName() const
{
    std::lock_guard lock(m_infoLock);
    return m_currentImportingFileName;
}

void ExpansionPackInstaller::setCurrentFileName(std::string name)
{
    std::lock_guard lock(m_infoLock);
    m_currentImportingFileName = std::move(name);
}

void ExpansionPackInstaller::addImportingID(const std::string& id)
{
    std::lock_guard lock(m_infoLock);
    m_currentImportingIDs.push_back(id);
}

void ExpansionPackInstaller::removeImportingID(const std::string& id)
{
    std::lock_guard lock(m_infoLock);
    std::erase(m_currentImportingIDs, id);
    m_expectedSizes.erase(id); // the pass over its archive is done, installed or not
}

void ExpansionPackInstaller::doInstall()
{
    m_thread.async([this] { startImportLoop(); });
}

void ExpansionPackInstaller::startImportLoop()
{
    // Both ways out below must clear this flag, or later passes would return here at once.
    if (m_isImportRunning.exchange(true)) return;
    m_downloadReadyWaitForImportStart.store(false);
    std::vector<std::string> archives;
    for (const auto& e : sortedEntries(m_folders.downloadFolder)) archives.push_back(e.path().string());
    m_currentImportCount.store(static_cast<int>(archives.size()));
    if (archives.empty()) {
        m_isImportRunning.store(false);
        if (auto* d = m_delegate.load()) d->installerCompleted();
        return;
    }
    for (const std::string& archive : archives) importFile(archive);
    m_isImportRunning.store(false);
    // Archives that arrived meanwhile are picked up by the next pass, which reports completion.
    doInstall();
}

void ExpansionPackInstaller::fail(const std::string& productID, const std::string& archive, const char* why,
                                  const std::string& shown)
{
    // The files and the id entry go before the delegate is called, so it finds the product no
    // longer listed as importing.
    foundation::logMessage("Installing %s failed: %s", productID.c_str(), why);
    foundation::removeItem(archive);
    emptyFolder(m_folders.stagingFolder);
    removeImportingID(productID);
    if (auto* d = m_delegate.load()) d->productInstallFailed(productID, shown);
}

void ExpansionPackInstaller::importFile(const std::string& path)
{
    const std::string fileName = foundation::lastPathComponent(path);
    const std::string productID = foundation::deletingPathExtension(fileName);
    struct stat st
    {};
    // lstat refuses a link in place of a file, and its st_size later feeds unpackLimit. The id is
    // the file name less its extension, abc for abc.zip. Items refused here get no id entry, and
    // the delegate is not told.
    if (foundation::pathExtension(fileName) != "zip" || !isSafeFileComponent(productID) ||
        ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        foundation::logMessage("Removing %s from the download folder: not a pack archive", fileName.c_str());
        foundation::removeItem(path);
        return;
    }
    addImportingID(productID);

    emptyFolder(m_folders.stagingFolder);
    setCurrentFileName(kUnzipFilesText);
    DVZipper zipper;
    if (!zipper.unzipOpenFile(path)) return fail(productID, path, "the archive cannot be read");
    bool roomBound = false;
    const bool unpacked =
        zipper.unzipFileTo(m_folders.stagingFolder, true,
                           unpackLimit(productID, static_cast<std::uint64_t>(st.st_size), &roomBound));
    // Closed before either outcome is handled, because every path from here on deletes the
    // archive.
    zipper.unzipCloseFile();
    if (!unpacked) {
        foundation::logMessage("Unzip failed: %s", zipper.lastError().c_str());
        // A pack too large for the disk says so; one too large for its own size is a broken archive.
        const bool tooLarge = zipper.lastError().find("archive too large") != std::string::npos;
        // This rests on the wording of the zipper's error: without a match, a full disk would be
        // reported as a plain unpack failure.
        if (tooLarge && roomBound) return fail(productID, path, "no room on the disk for it", kNoRoomText);
        return fail(productID, path, "the archive does not unpack");
    }

    const std::string source = chooseSourceFolder();
    std::string why = "the archive holds no pack folder";
    const std::string rootName = choosePackRoot(source, productID, why);
    if (rootName.empty()) return fail(productID, path, why.c_str());
    const std::string root = foundation::appendingPathComponent(source, rootName);
    // Measured before the swap, since the rename takes the tree away from this path.
    const std::uint64_t size = allocatedSize(root);
    if (!swapIntoUserContent(root, rootName)) return fail(productID, path, "the pack folder cannot be moved");

    foundation::removeItem(path);
    emptyFolder(m_folders.stagingFolder);
    removeImportingID(productID);
    if (m_registrar != nullptr) m_registrar->addExpansion(productID, rootName);
    if (auto* d = m_delegate.load()) d->productInstalled(productID, size);
}

std::string ExpansionPackInstaller::chooseSourceFolder() const
{
    // The first folder that passes the filters decides. With Wrap/Kit A/Samples, Wrap holds none
    // of the content folders, so Wrap becomes the source; with Kit A/Samples at the top, staging
    // stays the source and Kit A is a candidate root.
    for (const auto& e : sortedEntries(m_folders.stagingFolder)) {
        const std::string name = e.path().filename().string();
        if (!foundation::pathExtension(name).empty() || name.front() == '.' || name == kMacMetadataFolder)
            continue;
        if (!isRealDirectory(e)) continue;
        for (const char* content : kPackContentFolders)
            if (foundation::directoryExists((e.path() / content).string())) return m_folders.stagingFolder;
        return e.path().string(); // a wrapper around the pack folder
    }
    return m_folders.stagingFolder;
}

std::string ExpansionPackInstaller::choosePackRoot(const std::string& source, const std::string& productID,
                                                   std::string& why)
{
    std::vector<std::string> usable;
    for (const auto& e : sortedEntries(source)) {
        const std::string name = e.path().filename().string();
        if (name == kMacMetadataFolder || !isRealDirectory(e)) continue;
        if (!isUsablePackFolderName(name)) {
            foundation::logMessage("Skipping pack folder %s: not a usable name", name.c_str());
            continue;
        }
        // Installing it would replace another pack's files and leave that pack's database rows stale.
        const std::optional<std::string> owner =
            m_registrar != nullptr ? m_registrar->expansionOfRootPath(name) : std::nullopt;
        // Checked for each usable folder, not just the one finally chosen, so one foreign folder
        // refuses the whole archive; the pack's own folder passes, which permits a re-install.
        if (owner && *owner != productID) {
            why = "the archive holds the folder of another pack";
            return {};
        }
        usable.push_back(name);
    }
    if (usable.empty()) return {};
    std::string root = usable.front();
    // With A and B usable, a pack registered under B gets B, and one unregistered or registered
    // under C gets A. Keeping the registered root makes a re-install replace the old tree rather
    // than add a second one.
    const std::optional<std::string> registered =
        m_registrar != nullptr ? m_registrar->rootPathOfExpansion(productID) : std::nullopt;
    if (registered && std::find(usable.begin(), usable.end(), *registered) != usable.end())
        root = *registered;
    for (const std::string& name : usable)
        if (name != root) foundation::logMessage("Skipping folder %s: not the pack's root", name.c_str());
    return root;
}

bool ExpansionPackInstaller::swapIntoUserContent(const std::string& source, const std::string& rootName)
{
    foundation::createDirectories(m_folders.userContentPath);
    setCurrentFileName(rootName);
    const std::string target = foundation::appendingPathComponent(m_folders.userContentPath, rootName);
    std::string previous;
    if (foundation::fileExists(target)) {
        // A rename cannot put a folder over one that has content, so the old tree first steps
        // aside within the same parent; the UUID keeps its temporary name from meeting an existing
        // one.
        previous = foundation::appendingPathComponent(
            m_folders.userContentPath, "." + rootName + ".replaced-" + foundation::makeUuidString());
        if (std::rename(target.c_str(), previous.c_str()) != 0) {
            foundation::logMessage("Cannot replace %s", target.c_str());
            return false;
        }
    }
    // Rename works only within one file system, so staging and user content must share one. The
    // old tree is deleted only after this succeeds, which leaves it available for the move back on
    // failure.
    if (std::rename(source.c_str(), target.c_str()) != 0) {
        foundation::logMessage("Cannot move %s into the user content folder", rootName.c_str());
        if (!previous.empty()) std::rename(previous.c_str(), target.c_str());
        return false;
    }
    if (!previous.empty()) foundation::removeItem(previous);
    ConstStrings::setNoICloudBackupFlag(target);
    return true;
}
