// The queue runs of the importer and the import of one WAV file or zip. These run on the import thread
// (or, for a short WAV queue, on the main thread).
#include "Common/ProjectIO/ImportProject.h"

#include "Common/AudioIO/AudioFileIO.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/ProjectIO/FileRW/DocumentPaths.h"
#include "Common/Utils/DVZipper.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/FolderWalk.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;
using foundation::appendingPathComponent;
using foundation::pathComponents;

namespace {

// Makes way for a new file at target: its folder is created and a file or link of that name removed;
// an existing folder there is never removed.
void prepareTarget(const std::string& target)
{
    std::error_code ec;
    fs::create_directories(fs::path(target).parent_path(), ec);
    const fs::file_status status = fs::symlink_status(target, ec);
    if (fs::exists(status) && !fs::is_directory(status)) fs::remove(target, ec);
}

// Replaces target with a copy of source.
bool replaceFile(const std::string& source, const std::string& target)
{
    prepareTarget(target);
    std::error_code ec;
    return fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec) && !ec;
}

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
    prepareTarget(target);
    if (cut != nullptr) *cut = frames > end;
    return io.writeCuttedFile(0, static_cast<int>(end), source, target);
}

bool ImportProject::importWaveFromDictionary(const WaveImport& entry)
{
    if (!documentpaths::isSafeRelativePath(entry.relativeDestinationPath)) {
        foundation::logMessage("Refused import destination %s", entry.relativeDestinationPath.c_str());
        return false;
    }
    const std::string target = appendingPathComponent(m_destinationRoot, entry.relativeDestinationPath);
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
    CoreDataManager::sharedInstance().addUserSamplesWithRelPath({entry.relativeDestinationPath});
    return true;
}

// ---- One zip

bool ImportProject::importProjectFromDictionary(const ProjectImport& entry)
{
    const ConstStrings& s = ConstStrings::sharedString();
    const std::string zip = appendingPathComponent(s.documentsPath(), entry.rowObject);
    // A staging folder of our own: removing it afterwards can never take anything else with it.
    foundation::createDirectories(s.tmpPath());
    std::string unpacked = appendingPathComponent(s.tmpPath(), "DVImport-XXXXXX");
    if (::mkdtemp(unpacked.data()) == nullptr) {
        foundation::logMessage("ImportProject failed: %s", std::strerror(errno));
        return false;
    }

    DVZipper zipper;
    bool ok = zipper.unzipOpenFile(zip) && zipper.unzipFileTo(unpacked, true);
    zipper.unzipCloseFile();
    if (!ok) foundation::logMessage("ImportProject failed: %s %s", zip.c_str(), zipper.lastError().c_str());

    std::vector<std::string> newSamples;
    const std::string root = projectRoot(unpacked);
    if (ok)
        foundation::walkFolder(root, {}, [&](const foundation::WalkEntry& e) {
            const std::vector<std::string> parts = pathComponents(e.relative);
            if (foundation::isDotEntry(e.name) || parts.front() == kMacResourceFolder) return;
            const bool project = isProjectExtension(parts.front());
            const bool library = parts.front() == s.userLibraryFolderName();
            if (!project && !library) return; // a read-me, a mixdown, factory samples
            const std::string target =
                appendingPathComponent(project ? entry.fileName : m_destinationRoot, e.relative);
            if (e.isDirectory) {
                foundation::createDirectories(target);
                return;
            }
            if (!e.isRegularFile) return;
            if (!replaceFile(appendingPathComponent(root, e.relative), target)) {
                foundation::logMessage("ImportProject failed to copy %s", e.relative.c_str());
                ok = false;
                return;
            }
            if (library && parts.size() > 1 &&
                parts[1] != foundation::lastPathComponent(s.userRecordingTracksPath()))
                newSamples.push_back(e.relative);
        });
    if (!newSamples.empty()) CoreDataManager::sharedInstance().addUserSamplesWithRelPath(newSamples);

    foundation::removeItem(unpacked);
    // A zip that could not be imported in full stays in Documents for another try.
    if (ok) {
        std::error_code ec;
        fs::remove(zip, ec);
        foundation::logMessage("import Done: %s", entry.rowObject.c_str());
    }
    foundation::NotificationCenter::defaultCenter().post(std::string(kImportProjectDidFinish), this);
    return ok;
}
