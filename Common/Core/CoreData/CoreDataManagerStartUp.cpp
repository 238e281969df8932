// CoreDataManager: start-up, the rebuild decision, the background passes with their progress, and shut-down.
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/CoreData/FileParser.h"
#include "Common/Utils/DVWakeLock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

thread_local bool CoreDataManager::s_onPassThread = false;

namespace {

// A progress step smaller than this is not announced (about one step per percent of a 261-step bar).
constexpr double kProgressStep = 1.0 / 261.0;

void postProgress(float progress)
{
    foundation::dispatch::mainQueue().async([progress] {
        foundation::NotificationCenter::defaultCenter().post(
            CoreDataManager::kInitProgress, nullptr, {},
            foundation::Dictionary{{"progress", foundation::Value(static_cast<double>(progress))}});
    });
}

fs::path withSuffix(const fs::path& url, const char* suffix)
{
    fs::path out = url;
    out += suffix;
    return out;
}

// Renames the store and its companion files to "<name>.damaged-<seconds>[-wal|-shm]" and drops the marker
// of a complete build; false (logged) when there is no store there or it cannot be moved.
bool moveDamagedStoreAside(const fs::path& url)
{
    std::error_code ec;
    if (!fs::is_regular_file(url, ec)) return false;
    const auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const fs::path aside = withSuffix(url, (".damaged-" + std::to_string(stamp)).c_str());
    fs::rename(url, aside, ec);
    if (ec) {
        foundation::logMessage("CoreDataManager: the damaged content database could not be moved aside: %s",
                               ec.message().c_str());
        return false;
    }
    for (const char* companion : {"-wal", "-shm"}) {
        std::error_code ignored; // a missing file is fine
        fs::rename(withSuffix(url, companion), withSuffix(aside, companion), ignored);
    }
    std::error_code ignored;
    fs::remove(withSuffix(url, ".complete"), ignored);
    foundation::logMessage(
        "CoreDataManager: the content database could not be opened; kept as %s and rebuilt", aside.c_str());
    return true;
}

} // namespace

// ---- Rebuild decision

fs::path CoreDataManager::rebuildMarkerPath(const fs::path& url)
{
    return withSuffix(url, ".complete");
}

bool CoreDataManager::decideRebuildForStoreURL(const fs::path& url)
{
    auto& defaults = foundation::UserDefaults::standard();
    if (defaults.boolForKey(kShouldResetBrowserDatabase)) {
        std::error_code ignored; // a missing file is fine
        for (const fs::path& file :
             {url, withSuffix(url, "-wal"), withSuffix(url, "-shm"), rebuildMarkerPath(url)})
            fs::remove(file, ignored);
        return true;
    }
    if (!defaults.boolForKey(kDatabaseSucceeded)) return true;
    std::error_code ec;
    return !fs::exists(url, ec) || !fs::exists(rebuildMarkerPath(url), ec);
}

fs::path CoreDataManager::getDefaultStorePath(bool* outRebuild) const
{
    const fs::path url = defaultStoreURL();
    const bool rebuild = decideRebuildForStoreURL(url);
    if (outRebuild != nullptr) *outRebuild = rebuild;
    return url;
}

// ---- Start-up and shut-down

void CoreDataManager::startUp()
{
    startUp(defaultStoreURL());
}

void CoreDataManager::startUp(const fs::path& storeURL)
{
    if (m_isStarted) return;
    m_isStarted = true;

    const bool rebuild = decideRebuildForStoreURL(storeURL);
    // An interrupted rebuild must not pass for a complete one at the next start.
    std::error_code ignored;
    if (rebuild) fs::remove(rebuildMarkerPath(storeURL), ignored);
    bool damaged = false;
    if (!setupCoreDataStackWithStoreURL(storeURL, &damaged)) {
        // A store SQLite calls corrupt or not a database is kept aside, as an unreadable working copy is,
        // and a fresh one is built from the content folders. Any other failure (a full disk, an I/O or
        // permission error) says nothing against the store: it stays as it is, with every row only it
        // holds, and the content library stays unavailable until it opens again; loads, autosaves and
        // the mixdown see that and name the cause (storeUnavailableReason).
        if (!damaged) {
            foundation::logMessage("CoreDataManager: the content database was kept as it is: %s",
                                   storeUnavailableReason().c_str());
            return;
        }
        if (!moveDamagedStoreAside(storeURL) || !setupCoreDataStackWithStoreURL(storeURL)) return; // logged
        spawnPass(PassKind::Full);
        return;
    }

    if (rebuild) {
        spawnPass(PassKind::Full);
        return;
    }
    if (foundation::UserDefaults::standard().boolForKey(kShouldResetAppGroupDatabase)) {
        spawnPass(PassKind::AppGroup);
        return;
    }
    startUpPrivate(false);
}

void CoreDataManager::spawnAppGroupUpdateTask()
{
    if (!m_isStarted || !foundation::UserDefaults::standard().boolForKey(kShouldResetAppGroupDatabase))
        return;
    spawnPass(PassKind::AppGroup);
}

void CoreDataManager::shutDown()
{
    stopPass();
    closeStore();
    m_isStarted = false;
}

void CoreDataManager::setExpansionCatalogLookup(std::shared_ptr<const ExpansionCatalogLookup> lookup)
{
    {
        std::lock_guard lock(m_mutex);
        m_catalog = std::move(lookup);
    }
    // A pass running now adopts the ids itself once its packs are registered.
    if (!m_waitingToReinitializeDatabase.load()) adoptCatalogueIds();
}

std::shared_ptr<const ExpansionCatalogLookup> CoreDataManager::catalog() const
{
    std::lock_guard lock(m_mutex);
    return m_catalog;
}

// ---- Passes

bool CoreDataManager::spawnPass(PassKind kind)
{
    bool expected = false;
    if (!m_waitingToReinitializeDatabase.compare_exchange_strong(expected, true)) return false;
    if (m_passThread.joinable()) m_passThread.join(); // a finished pass's thread, at its very end

    foundation::NotificationCenter::defaultCenter().post(kInitStarted);
    ++m_passWakeLocks;
    DVWakeLock::lock();
    m_cancelPass = false;
    m_passThread = std::thread([this, kind] { runPass(kind); });
    return true;
}

void CoreDataManager::runPass(PassKind kind)
{
    s_onPassThread = true;
    const bool full = kind == PassKind::Full;
    m_currentIngestCount = 0;
    m_prevIngestProgress = 0.0f;
    // The pack list is refreshed first so that the packs count in the total.
    if (full) FileParser::instance().reloadData();
    m_ingestTotal = calculateIngestTotalWithLibrary(full, true);

    if (full) startUpPrivate(true);
    if (!passCancelled()) reloadUserLegacyData();

    const bool finished = !passCancelled();
    if (finished && full) {
        auto& defaults = foundation::UserDefaults::standard();
        defaults.setBool(kDatabaseSucceeded, true);
        defaults.setBool(kShouldResetBrowserDatabase, false);
        defaults.synchronize();
        if (auto current = store()) {
            std::ofstream marker(rebuildMarkerPath(current->path()), std::ios::trunc);
            marker << current->uuid() << '\n';
            if (!marker.flush())
                foundation::logString(
                    "CoreDataManager: cannot write the rebuild marker; the next start rebuilds");
        }
    }
    // The count includes entries that are not indexed (folders), so the bar is completed here.
    if (finished && m_prevIngestProgress < 1.0f) postProgress(1.0f);

    s_onPassThread = false;
    m_waitingToReinitializeDatabase = false;
    if (finished) foundation::dispatch::mainQueue().async([this] { sendInitCompletedNotification(); });
}

void CoreDataManager::startUpPrivate(bool full)
{
    FileParser::instance().reloadData();
    if (!full) {
        adoptCatalogueIds();
        checkExpansionsExist();
        return;
    }
    setupExpansions();
    createDefaultUserLibraryNodes();
    if (passCancelled()) return;
    updateFactoryForCoreData();
    if (passCancelled()) return;
    updateUserForCoreData();
    if (passCancelled()) return;
    updateExpansionsForCoreData();
    if (passCancelled()) return;
    adoptCatalogueIds();
    checkExpansionsExist();
}

void CoreDataManager::sendInitCompletedNotification()
{
    releasePassWakeLock();
    foundation::NotificationCenter::defaultCenter().post(kInitComplete);
}

void CoreDataManager::stopPass()
{
    m_cancelPass = true;
    if (m_passThread.joinable()) m_passThread.join();
    m_cancelPass = false;
    m_waitingToReinitializeDatabase = false;
    // A stopped pass never sends its completion; a finished one may still have it queued, and then finds
    // its lock already released.
    while (releasePassWakeLock()) {}
}

bool CoreDataManager::releasePassWakeLock()
{
    int held = m_passWakeLocks.load();
    while (held > 0) {
        if (m_passWakeLocks.compare_exchange_weak(held, held - 1)) {
            DVWakeLock::unlock();
            return true;
        }
    }
    return false;
}

bool CoreDataManager::passCancelled() const
{
    return s_onPassThread && m_cancelPass.load();
}

// ---- Progress

std::uint64_t CoreDataManager::calculateIngestTotalWithLibrary(bool library, bool appGroup)
{
    const ConstStrings& s = ConstStrings::sharedString();
    const FileParser& scanner = FileParser::instance();
    const std::vector<std::string> categories{s.kitFolderName(), s.soundFolderName(), s.sampleFolderName()};
    std::uint64_t total = 0;
    if (library) {
        total +=
            scanner.countFileTypes(categories, {s.factoryLibrary2FolderName(), s.factoryLibraryFolderName()});
        total += scanner.countUserFileTypes({s.kitFolderName(), s.soundFolderName(), s.userSampleFolderName(),
                                             s.sampleFolderName(), s.unsavedRecordingsFolderName(),
                                             s.unsavedRecordingFolderNameDVal1Import()});
        for (const std::string& name : scanner.expansionPackNames())
            total += scanner.countExpansionFileTypes(categories, name, getRootFolderForExpansionName(name));
    }
    if (appGroup)
        total += scanner.countLegacyTypes(
            {s.kitFolderName(), s.soundFolderName(), s.sampleFolderName(), s.unsavedRecordingsFolderName()});
    return total;
}

void CoreDataManager::incrementIngestProgress()
{
    // The installer's ingest runs beside a pass on its own thread; its files are not part of the bar.
    if (!s_onPassThread) return;
    const std::uint64_t count = ++m_currentIngestCount;
    const std::uint64_t total = m_ingestTotal.load();
    if (total == 0) return;
    // Packs installed after the count was taken can push the count past the total: the bar stops at 1.
    const float progress = std::min(1.0f, static_cast<float>(count) / static_cast<float>(total));
    if (static_cast<double>(progress) - static_cast<double>(m_prevIngestProgress) > kProgressStep) {
        m_prevIngestProgress = progress;
        postProgress(progress);
    }
}
