/*
 * Finds wave files and project zips in the Documents folder and queues the chosen ones for import.
 * The load methods walk the folder, skip files the app exported there itself, and replace the
 * lists that the row-based methods read. Rows therefore refer to the latest load and shift when an
 * entry is removed. Lists and queues are shared under m_mutex, and the slow folder walk and wave
 * checks run before it is taken. Names of own exports and of invalid files already shown are kept
 * in the user defaults.
 */
#include "Common/ProjectIO/Operations/ImportProject.h"

#include "Common/AudioIO/WaveParser.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/ProjectIO/FileHelper.h"
#include "Common/ProjectIO/ProjectParser.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/FolderWalk.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

using foundation::appendingPathComponent;

namespace {

std::string documentsPath(std::string_view name)
{
    return appendingPathComponent(ConstStrings::sharedString().documentsPath(), name);
}

// A missing array gives an empty list, and values that are not strings are skipped.
std::vector<std::string> stringsOf(const std::optional<foundation::Array>& array)
{
    std::vector<std::string> out;
    if (!array) return out;
    for (const foundation::Value& v : *array)
        if (const std::string* s = v.getString()) out.push_back(*s);
    return out;
}

foundation::Array arrayOf(const std::vector<std::string>& strings)
{
    return foundation::Array(strings.begin(), strings.end());
}

// Valid rows run from 0 to one below the size: with three entries 0 to 2 pass, while -1 and 3
// fail. Callers hold m_mutex so that the list cannot change between this check and the access.
template <class T> bool inRange(const std::vector<T>& list, int row)
{
    return row >= 0 && static_cast<std::size_t>(row) < list.size();
}

// Each step may come up empty: no store, no context, no library entry or no root path. Any of
// these falls back to the standard user content folder.
std::string userLibraryRoot()
{
    CoreDataManager& manager = CoreDataManager::sharedInstance();
    if (manager.store() != nullptr)
        if (auto context = manager.getManagedContext())
            if (CDExpansion* library = CDExpansion::expansionByProductId("userlibrary", *context))
                if (auto root = library->absoluteRootPath()) return *root;
    return ConstStrings::sharedString().userContentPath();
}

} // namespace

ImportProject::ImportProject(foundation::UserDefaults* defaults)
    : m_defaults(defaults != nullptr ? *defaults : foundation::UserDefaults::standard()),
      m_destinationRoot(userLibraryRoot())
{}

ImportProject::~ImportProject()
{
    // The import is told to stop before the wait, and the wait comes before the members go away,
    // since the thread may still be using them. The project list is refreshed last, and only if a
    // project was ever queued.
    cancelCurrentImport();
    waitForImportThread();
    *m_alive = false;
    if (m_projectsImported) ProjectParser::updateProjects();
}

// ---- Listing

std::vector<std::string> ImportProject::listDocuments(std::string_view key, bool waves)
{
    const ConstStrings& s = ConstStrings::sharedString();
    std::vector<std::string> ownExports = stringsOf(m_defaults.arrayForKey(key));
    // Starts as a copy of the stored names and loses each one met on the walk, so what remains has
    // left Documents. With a.wav and b.wav stored and a.wav and c.wav in the folder, c.wav is
    // listed, b.wav remains here, and the stored list shrinks to a.wav.
    std::vector<std::string> notSeen = ownExports;
    std::vector<std::string> found;
    foundation::walkFolder(s.documentsPath(), {}, [&](const foundation::WalkEntry& e) {
        const std::string ext = foundation::pathExtension(e.name);
        const bool wanted = waves ? ext == s.wavPathExt() || ext == s.WAVPathExt() : ext == s.zipPathExt();
        if (!wanted) return;
        // Compared by path relative to Documents, so a file of the same name in another subfolder
        // is not taken for an own export.
        if (std::find(ownExports.begin(), ownExports.end(), e.relative) != ownExports.end()) {
            notSeen.erase(std::remove(notSeen.begin(), notSeen.end(), e.relative), notSeen.end());
            return;
        }
        found.push_back(e.relative);
    });
    // Own exports that have left Documents are forgotten.
    if (!notSeen.empty()) {
        std::erase_if(ownExports, [&](const std::string& name) {
            return std::find(notSeen.begin(), notSeen.end(), name) != notSeen.end();
        });
        m_defaults.setArray(key, arrayOf(ownExports));
        m_defaults.synchronize();
    }
    return found;
}

// Answers whether there is something to show: a valid wave, or an invalid one the user has not
// been told about. Invalid files that were all shown before give false.
bool ImportProject::loadWavesFromDocuments()
{
    const std::vector<std::string> listed = listDocuments(kAudioFilesExportedKey, true);
    std::vector<bool> validity;
    std::vector<std::string> valid, invalid;
    for (const std::string& name : listed) {
        WaveParser parser;
        const bool ok = parser.openWavFile(documentsPath(name));
        // One flag per listed file in listing order, whereas the names are split in two. If a and
        // c open but b does not, the flags are true, false, true, and c is row 1 of the valid
        // names.
        validity.push_back(ok);
        (ok ? valid : invalid).push_back(name);
    }
    bool anyValid = false;
    {
        std::lock_guard lock(m_mutex);
        m_waveValidity = std::move(validity);
        m_validWaves = std::move(valid);
        m_invalidWaves = std::move(invalid);
        anyValid = !m_validWaves.empty();
    }
    // Outside the lock: the check takes it again.
    return anyValid || newInvalidWavesExist();
}

bool ImportProject::loadProjectFromDocuments()
{
    std::vector<std::string> listed = listDocuments(kProjectsExportedKey, false);
    std::lock_guard lock(m_mutex);
    m_listedProjects = std::move(listed);
    return !m_listedProjects.empty();
}

int ImportProject::getValidWaveCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_validWaves.size());
}

int ImportProject::getInvalidWaveCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_invalidWaves.size());
}

int ImportProject::getProjectCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_listedProjects.size());
}

// A row out of range gives an empty name, which isEnoughSpaceToImportFile answers with false.
std::string ImportProject::getNameOfValidWav(int row) const
{
    std::lock_guard lock(m_mutex);
    return inRange(m_validWaves, row) ? m_validWaves[static_cast<std::size_t>(row)] : std::string();
}

std::string ImportProject::getNameOfInvalidWav(int row) const
{
    std::lock_guard lock(m_mutex);
    return inRange(m_invalidWaves, row) ? m_invalidWaves[static_cast<std::size_t>(row)] : std::string();
}

std::string ImportProject::getNameOfProject(int row) const
{
    std::lock_guard lock(m_mutex);
    return inRange(m_listedProjects, row) ? m_listedProjects[static_cast<std::size_t>(row)] : std::string();
}

std::vector<std::string> ImportProject::getInvalidWaveNames() const
{
    std::lock_guard lock(m_mutex);
    return m_invalidWaves;
}

bool ImportProject::isWaveValidAtRow(int row) const
{
    std::lock_guard lock(m_mutex);
    return inRange(m_waveValidity, row) && m_waveValidity[static_cast<std::size_t>(row)];
}

bool ImportProject::invalidWavesExist() const
{
    std::lock_guard lock(m_mutex);
    return !m_invalidWaves.empty();
}

bool ImportProject::newInvalidWavesExist() const
{
    const std::vector<std::string> invalid = getInvalidWaveNames();
    if (invalid.empty()) return false;
    // Without the key nothing has been shown yet, so every invalid file counts as new. Otherwise
    // one name missing from the shown list is enough.
    if (!m_defaults.contains(kShownInvalidWaveFilesKey)) return true;
    const std::vector<std::string> shown = stringsOf(m_defaults.arrayForKey(kShownInvalidWaveFilesKey));
    return std::any_of(invalid.begin(), invalid.end(), [&](const std::string& name) {
        return std::find(shown.begin(), shown.end(), name) == shown.end();
    });
}

bool ImportProject::isEnoughSpaceToImportWaveAtRow(int row) const
{
    return isEnoughSpaceToImportFile(getNameOfValidWav(row));
}

bool ImportProject::isEnoughSpaceToImportProjectAtRow(int row) const
{
    return isEnoughSpaceToImportFile(getNameOfProject(row));
}

bool ImportProject::isEnoughSpaceToImportFile(const std::string& name) const
{
    std::error_code ec;
    // The error code form does not throw when the file has gone since the listing.
    const std::uintmax_t size = std::filesystem::file_size(documentsPath(name), ec);
    // An empty name would stand for the Documents folder itself, so it is refused.
    if (ec || name.empty()) return false;
    // The free space is divided rather than the size multiplied, so a very large size cannot
    // overflow.
    return FileManagerHelper::getFreeDiskSpaceInBytes() / kSpaceFactor >= size;
}

// ---- Deleting

void ImportProject::deleteDocumentAtRow(std::vector<std::string>& list, int row)
{
    // Held from the range check to the erase, so the row still means the same file when it is
    // deleted. Later rows move up by one: after row 1 of three is deleted, the old row 2 is row 1.
    std::lock_guard lock(m_mutex);
    if (!inRange(list, row)) return;
    std::error_code ec;
    std::filesystem::remove(documentsPath(list[static_cast<std::size_t>(row)]), ec);
    list.erase(list.begin() + row);
}

void ImportProject::deleteValidWaveFileAtRow(int row)
{
    deleteDocumentAtRow(m_validWaves, row);
}

bool ImportProject::deleteAllInvalidWaveFile()
{
    bool deleted = false;
    for (const std::string& name : getInvalidWaveNames()) {
        std::error_code ec;
        // The removal stands left of the "or" so that it runs for each file; the other way round,
        // the first success would skip the rest.
        deleted = std::filesystem::remove(documentsPath(name), ec) || deleted;
    }
    // Forgetting the shown names lets a later invalid file with one of these names be reported
    // again.
    m_defaults.removeObjectForKey(kShownInvalidWaveFilesKey);
    m_defaults.synchronize();
    return deleted;
}

void ImportProject::deleteProjectAtRow(int row)
{
    deleteDocumentAtRow(m_listedProjects, row);
}

// ---- Queues

void ImportProject::addWaveToImportQueueAtRow(int row, const std::string& relativeFolder)
{
    std::lock_guard lock(m_mutex);
    if (!inRange(m_validWaves, row)) return;
    const std::string& name = m_validWaves[static_cast<std::size_t>(row)];
    // Only the file name is kept for the destination: "Drums/kick.wav" queued for "Loops" becomes
    // "Loops/kick.wav". The wave stays in the valid list, so other rows do not shift.
    m_waveQueue.push_back({documentsPath(name),
                           appendingPathComponent(relativeFolder, foundation::lastPathComponent(name)), row});
}

void ImportProject::clearWavesImportQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_waveQueue.clear();
    }
    // Called after the lock is released, because the reload takes m_mutex itself.
    loadWavesFromDocuments();
}

int ImportProject::numberOfWavesInQueue() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_waveQueue.size());
}

void ImportProject::addProjectToImportQueueAtRow(int row, const std::string& absoluteFolder)
{
    std::lock_guard lock(m_mutex);
    if (!inRange(m_listedProjects, row)) return;
    // The name is copied into the queue before the erase, which would put the next project at this
    // row. Unlike waves, a queued project leaves the list, so a caller adding several rows must
    // allow for the shift.
    m_projectQueue.push_back({absoluteFolder, m_listedProjects[static_cast<std::size_t>(row)]});
    m_listedProjects.erase(m_listedProjects.begin() + row);
    // Set on queueing and read by the destructor to decide whether the project list needs a
    // refresh.
    m_projectsImported = true;
}

void ImportProject::clearProjectsImportQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_projectQueue.clear();
    }
    // Walks Documents again, so queued projects whose zips are still there return to the list.
    loadProjectFromDocuments();
}
