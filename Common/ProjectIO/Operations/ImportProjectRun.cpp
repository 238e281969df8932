// The queue runs of the importer and the import of one WAV file or zip. These run on the import thread
// (or, for a short WAV queue, on the main thread).
#include "Common/ProjectIO/Operations/ImportProject.h"

#include "Common/AudioIO/AudioFileIO.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/ProjectIO/FileRW/DocumentPaths.h"
#include "Common/ProjectIO/FileRW/ImporterDV2.h"
#include "Common/ProjectIO/WorkTemporaries.h"
#include "Common/Utils/DVZipper.h"
#include "Common/Utils/LibraryFileNames.h"
#include "io/src/dataClasses/Project.h"
#include "io/src/utils/StringHelper.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/FolderWalk.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/ReplacementFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TemporaryFiles.h"
#include "platform/foundation/TextUtils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;
using foundation::appendingPathComponent;
using foundation::pathComponents;

namespace {

// Makes way for a new file at target: its folder is created and a file or link of that name removed;
// an existing folder there is never removed.

bool isProjectExtension(std::string_view name)
{
    const ConstStrings& s = ConstStrings::sharedString();
    const std::string ext = foundation::pathExtension(name);
    return ext == s.projectPathExt() || ext == s.ProjectPathExt() || ext == s.projectPathExtV2();
}

// The folder of the archive that holds the project: its first top-level folder without an extension
// that is neither hidden nor the resource-fork folder, else the archive's top itself.
std::string projectRoot(const std::string& unpacked)
{
    for (const std::string& name : foundation::folderEntryNames(unpacked)) {
        const std::string path = appendingPathComponent(unpacked, name);
        if (foundation::pathExtension(name).empty() && !foundation::isDotEntry(name) &&
            name != ImportProject::kMacResourceFolder && foundation::directoryExists(path))
            return path;
    }
    return unpacked;
}

// The samples the archive's project documents play: the only library files an import may write, so an
// archive can never replace a file of the user's library that its project does not use.
std::set<std::string> referencedSamples(const std::string& root)
{
    std::set<std::string> out;
    const std::string v2 = ConstStrings::sharedString().projectPathExtV2();
    for (const std::string& name : foundation::folderEntryNames(root)) {
        KV::DVIO2::Project project;
        if (foundation::pathExtension(name) != v2 ||
            !ImporterDV2::readProject(appendingPathComponent(root, name), project))
            continue;
        const auto take = [&out](const KV::DVIO2::Channel& channel) {
            for (const KV::DVIO2::Zone& zone : channel.zone) {
                const std::string reference = KV::DVIO::StringHelper::convertWStringToUtf8(zone.filename);
                if (documentpaths::isSafeRelativePath(reference)) out.insert(reference);
            }
        };
        for (const KV::DVIO2::Group& group : project.group) {
            for (const KV::DVIO2::Channel& pad : group.padchan) take(pad);
            take(group.keychan);
            take(group.audiochan);
        }
    }
    return out;
}

bool isAudioFileName(std::string_view name)
{
    std::string ext = foundation::pathExtension(name);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == "wav" || ext == "aif" || ext == "aiff" || ext == "caf" || ext == "m4a";
}

// Free bytes where path is, or on the nearest folder above it that exists.
std::uint64_t availableBytes(fs::path path, dev_t* device)
{
    std::error_code ec;
    while (!path.empty() && !fs::exists(path, ec) && path != path.parent_path()) path = path.parent_path();
    struct stat st
    {};
    *device = ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
    const fs::space_info space = fs::space(path, ec);
    return ec ? 0 : static_cast<std::uint64_t>(space.available);
}

// How much an archive may unpack to: a multiple of its own size (documents and samples compress far less
// than a crafted archive does), never more than the fixed ceiling, and only what the disks hold for the
// staging copy and the copy into the library (both on one disk: half of its free space each). roomBound
// tells whether the disk set the limit.
std::uint64_t importUnpackLimit(const std::string& zip, const std::string& staging, const std::string& target,
                                bool& roomBound)
{
    std::error_code ec;
    const std::uint64_t zipSize = fs::file_size(zip, ec);
    std::uint64_t limit = ImportProject::kMaxUnpackedBytes;
    if (!ec && zipSize < (limit - ImportProject::kUnpackSlack) / ImportProject::kUnpackFactor)
        limit = zipSize * ImportProject::kUnpackFactor + ImportProject::kUnpackSlack;
    dev_t stagingDevice = 0;
    dev_t targetDevice = 0;
    const std::uint64_t stagingFree = availableBytes(staging, &stagingDevice);
    const std::uint64_t targetFree = availableBytes(target, &targetDevice);
    const std::uint64_t room =
        stagingDevice == targetDevice ? stagingFree / 2 : std::min(stagingFree, targetFree);
    roomBound = room < limit;
    return std::min(limit, room);
}

std::string unpackFailure(const std::string& zipError, bool roomBound)
{
    if (zipError.find("archive too large") != std::string::npos)
        return roomBound ? "there is not enough disk space to unpack it"
                         : "it would unpack to far more than its own size";
    return zipError.empty() ? std::string("the archive cannot be read") : zipError;
}

} // namespace

void ImportProject::waitForImportThread()
{
    if (m_worker.joinable()) m_worker.join();
}

void ImportProject::startThread(void (ImportProject::*run)())
{
    waitForImportThread(); // a finished run's thread
    m_worker = std::thread([this, run] { (this->*run)(); });
}

void ImportProject::importWavesInQueueInBackground(bool inBackground)
{
    m_isImportCancelled = false;
    if (inBackground)
        startThread(&ImportProject::runWaveQueue);
    else
        runWaveQueue();
}

void ImportProject::importProjectsInQueue()
{
    m_isImportCancelled = false;
    startThread(&ImportProject::runProjectQueue);
}

template <class Entry>
void ImportProject::runQueue(std::vector<Entry>& queue, bool (ImportProject::*importOne)(const Entry&),
                             std::string_view notification)
{
    std::vector<Entry> entries;
    {
        std::lock_guard lock(m_mutex);
        entries = queue;
    }
    for (const Entry& entry : entries) {
        if (m_isImportCancelled) break;
        (this->*importOne)(entry);
    }
    {
        std::lock_guard lock(m_mutex);
        queue.clear();
    }
    reportEnd(notification);
}

void ImportProject::runWaveQueue()
{
    runQueue(m_waveQueue, &ImportProject::importWaveFromDictionary, kWaveFileImported);
}

void ImportProject::runProjectQueue()
{
    runQueue(m_projectQueue, &ImportProject::importProjectFromDictionary, kProjectImportedNotification);
}

void ImportProject::reportEnd(std::string_view notification)
{
    auto report = [this, alive = m_alive, name = std::string(notification)] {
        if (!*alive) return;
        foundation::NotificationCenter::defaultCenter().post(name);
        if (m_delegate != nullptr) {
            if (m_isImportCancelled)
                m_delegate->importProjectDidCancelImporting(*this);
            else
                m_delegate->importProjectDidFinishImporting(*this);
        }
        m_isImportCancelled = false;
    };
    // On the main thread (a short WAV queue) the report comes before the call returns; from the import
    // thread it waits on the main queue without holding the thread, so the importer can always join it.
    if (foundation::isMainThread())
        report();
    else
        foundation::dispatch::mainQueue().async(std::move(report));
}

// ---- One WAV file

bool ImportProject::saveFilePart(const std::string& source, const std::string& target, bool* cut)
{
    AudioFileIO io;
    AudioFileID file;
    if (!io.openFile(source, file) || !io.readProperties(file)) return false;
    const std::uint64_t frames = io.packetCount();
    const double rate = io.frequency();
    file.reset();
    const auto limit = static_cast<std::uint64_t>(static_cast<int>(rate * kMaxImportSeconds));
    const std::uint64_t end = std::min(frames, limit);
    if (end == 0) return false; // nothing to import, or the file changed since it was listed
    std::error_code ec;
    fs::create_directories(fs::path(target).parent_path(), ec);
    if (cut != nullptr) *cut = frames > end;
    // A sample of the same name is replaced only by a complete copy: a write that fails keeps it.
    foundation::ReplacementFile replacement(target);
    if (!io.writeCuttedFile(0, static_cast<int>(end), source, replacement.temporaryPath())) return false;
    std::string why;
    if (replacement.commit(&why)) return true;
    foundation::logMessage("Import of %s failed: %s", target.c_str(), why.c_str());
    return false;
}

bool ImportProject::importWaveFromDictionary(const WaveImport& entry)
{
    if (!documentpaths::isSafeRelativePath(entry.relativeDestinationPath)) {
        foundation::logMessage("Refused import destination %s", entry.relativeDestinationPath.c_str());
        return false;
    }
    // Projects and kits refer to their samples in UTF-8 documents: a file named otherwise (Latin-1, from an
    // old disk or archive) enters the library under the UTF-8 form of its name, which they can spell.
    std::string relative = foundation::utf8::fromUtf8OrWindows1252(entry.relativeDestinationPath);
    if (relative != entry.relativeDestinationPath) {
        // The converted name may be that of a different sample already in the library, which the user's
        // projects play: it is never replaced by a name the user did not give, so the import takes the
        // next free one. A folder that cannot be searched leaves the file out, and the user is told.
        const std::string folder = foundation::deletingLastPathComponent(relative);
        const libraryfilenames::FreeName name = libraryfilenames::freeName(
            appendingPathComponent(m_destinationRoot, folder), foundation::lastPathComponent(relative));
        if (!name) {
            recordFailure(foundation::lastPathComponent(relative),
                          std::string("the library folder cannot be searched for a free name: ") +
                              std::strerror(name.error));
            return false;
        }
        relative = appendingPathComponent(folder, name.name);
        foundation::logMessage("Importing %s as %s: its name is not UTF-8",
                               foundation::escapedForLog(entry.relativeDestinationPath).c_str(),
                               relative.c_str());
    }
    const std::string target = appendingPathComponent(m_destinationRoot, relative);
    bool cut = false;
    if (!saveFilePart(entry.sourcePath, target, &cut)) return false;
    // A longer file was imported as its first seconds only: the whole recording stays in Documents.
    if (!cut) {
        std::error_code ec;
        fs::remove(entry.sourcePath, ec);
    }
    {
        std::lock_guard lock(m_mutex);
        if (entry.row >= 0 && static_cast<std::size_t>(entry.row) < m_validWaves.size())
            m_validWaves.erase(m_validWaves.begin() + entry.row);
    }
    CoreDataManager::sharedInstance().addUserSamplesWithRelPath({relative});
    return true;
}

// ---- Failures, of a WAV file or a zip

void ImportProject::recordFailure(const std::string& name, const std::string& why)
{
    foundation::logMessage("ImportProject failed: %s: %s", name.c_str(), why.c_str());
    std::lock_guard lock(m_mutex);
    m_failures.push_back(name + ": " + why);
}

std::vector<std::string> ImportProject::failures() const
{
    std::lock_guard lock(m_mutex);
    return m_failures;
}

// ---- One zip

bool ImportProject::importProjectFromDictionary(const ProjectImport& entry)
{
    const ConstStrings& s = ConstStrings::sharedString();
    const std::string zip = appendingPathComponent(s.documentsPath(), entry.rowObject);
    // A staging folder of our own: removing it afterwards can never take anything else with it. This
    // process holds it in use (locked) until it removes it, so those of imports that were killed are
    // cleared here (and at start-up) once no process holds them.
    foundation::createDirectories(s.tmpPath());
    const std::string prefix(worktemporaries::kImportPrefix);
    foundation::removeUnusedTemporaryFolders(s.tmpPath(), prefix);
    const std::string unpacked =
        foundation::makeTemporaryFolderInUse(s.tmpPath(), prefix + std::to_string(::getpid()) + "-");
    if (unpacked.empty()) {
        recordFailure(entry.rowObject, std::string("no staging folder: ") + std::strerror(errno));
        return false;
    }

    DVZipper zipper;
    bool roomBound = false;
    bool ok = zipper.unzipOpenFile(zip) &&
              zipper.unzipFileTo(unpacked, true, importUnpackLimit(zip, unpacked, entry.fileName, roomBound));
    zipper.unzipCloseFile();
    if (!ok) recordFailure(entry.rowObject, unpackFailure(zipper.lastError(), roomBound));

    std::vector<std::string> newSamples;
    const std::string root = projectRoot(unpacked);
    const std::set<std::string> referenced = ok ? referencedSamples(root) : std::set<std::string>{};
    if (ok)
        foundation::walkFolder(root, {}, [&](const foundation::WalkEntry& e) {
            const std::vector<std::string> parts = pathComponents(e.relative);
            if (!ok || foundation::isDotEntry(e.name) || parts.front() == kMacResourceFolder) return;
            const bool project = isProjectExtension(parts.front());
            const bool library = parts.front() == s.userLibraryFolderName();
            if (!project && !library) return; // a read-me, a mixdown, factory samples
            if (library && !e.isDirectory &&
                (referenced.count(e.relative) == 0 || !isAudioFileName(e.name))) {
                foundation::logMessage("ImportProject skipped %s: the project does not use it",
                                       e.relative.c_str());
                return;
            }
            const std::string target =
                appendingPathComponent(project ? entry.fileName : m_destinationRoot, e.relative);
            if (e.isDirectory) {
                foundation::createDirectories(target);
                return;
            }
            if (!e.isRegularFile) return;
            // A file of the same name is replaced whole or not at all: a full disk leaves it as it was.
            std::error_code ec;
            fs::create_directories(fs::path(target).parent_path(), ec);
            if (std::string error;
                !foundation::replaceWithCopy(appendingPathComponent(root, e.relative), target, &error)) {
                recordFailure(entry.rowObject, error);
                ok = false;
                return;
            }
            if (library && parts.size() > 1 &&
                parts[1] != foundation::lastPathComponent(s.userRecordingTracksPath()))
                newSamples.push_back(e.relative);
        });
    if (!newSamples.empty()) CoreDataManager::sharedInstance().addUserSamplesWithRelPath(newSamples);

    if (foundation::removeItem(unpacked)) foundation::releaseTemporaryFolder(unpacked);
    // A zip that could not be imported in full stays in Documents for another try.
    if (ok) {
        std::error_code ec;
        fs::remove(zip, ec);
        foundation::logMessage("import Done: %s", entry.rowObject.c_str());
    }
    foundation::NotificationCenter::defaultCenter().post(std::string(kImportProjectDidFinish), this);
    return ok;
}
