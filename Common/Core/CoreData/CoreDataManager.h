#pragma once
// The shared manager of the content database: the store and its contexts, object URIs, the mapping of
// folders to libraries, the user library's root folders and rows, and its folder tags.
//
// Rows cross threads only as object ids or URIs. The main context serves the main thread; other threads
// work in private contexts (getManagedContext gives a new one per call).
//
// Start-up opens the store and, when it has to be rebuilt from the content folders (or the first
// generation's user library re-indexed), runs that pass on a background thread of its own: isReady answers
// false meanwhile, and "DVCoreDataInitStarted", "DVCoreDataInitProgress" ("progress": 0..1, strictly
// increasing) and "DVCoreDataInitComplete" follow the pass on the main thread. Observers of
// "DVLegacyBrowserDataUpdated", posted on the ingest thread, must not wait for the main thread: shutDown
// waits for a running pass to stop.

#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/ExpansionCatalogLookup.h"
#include "platform/data/Context.h"
#include "platform/data/Store.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class CDGenre;
class CDInstrument;
class CDKit;
class CDProject;
class CDSample;
class CDUserPathNode;

class CoreDataManager
{
public:
    // Created on first use, kept for the life of the process. any thread
    static CoreDataManager& sharedInstance();

    CoreDataManager(const CoreDataManager&) = delete;
    CoreDataManager& operator=(const CoreDataManager&) = delete;

    // ---- Notification names and user-defaults keys ----

    static constexpr const char* kInitStarted = "DVCoreDataInitStarted";
    static constexpr const char* kInitProgress = "DVCoreDataInitProgress";
    static constexpr const char* kInitComplete = "DVCoreDataInitComplete";
    static constexpr const char* kLegacyBrowserDataUpdated = "DVLegacyBrowserDataUpdated";
    static constexpr const char* kReloadSoundBrowser = "DVReloadSoundBrowser";
    static constexpr const char* kShouldResetBrowserDatabase = "ShouldResetBrowserDatabase";
    static constexpr const char* kDatabaseSucceeded = "dval212DatabaseSucceeded";
    static constexpr const char* kShouldResetAppGroupDatabase = "ShouldResetAppGroupDatabase";

    // ---- Start-up, rebuild and shut-down (CoreDataManagerStartUp.cpp) ----

    // Opens the store at the default location and starts whatever work it needs: a full rebuild, a
    // re-index of the first generation's user library, or the light pass. Once until shutDown. main thread
    void startUp();
    // The same on a store file of the caller's choosing.
    void startUp(const std::filesystem::path& storeURL);
    // False while a rebuild or a re-index runs. any thread
    bool isReady() const { return !m_waitingToReinitializeDatabase.load(); }
    // shutDown has asked the running pass to stop and waits for it. any thread
    bool isStopping() const { return m_cancelPass.load(); }
    // Starts the re-index of the first generation's user library when "ShouldResetAppGroupDatabase" asks
    // for it and no pass runs (the application became active). main thread
    void spawnAppGroupUpdateTask();
    // Stops a running pass (it ends after the file it is indexing), then closes the store; startUp may run
    // again. Contexts still held elsewhere keep the store open until they go. main thread
    void shutDown();

    // The default store URL and whether the store must be rebuilt (see decideRebuildForStoreURL).
    std::filesystem::path getDefaultStorePath(bool* outRebuild) const;
    // The rebuild decision for a store file: on "ShouldResetBrowserDatabase" the store, its "-wal" and "-shm"
    // companions and its rebuild marker are deleted and the answer is yes; otherwise yes unless
    // "dval212DatabaseSucceeded" is set and both the store file and its marker exist. The companions are not
    // asked for: SQLite removes them on a clean close. any thread
    static bool decideRebuildForStoreURL(const std::filesystem::path& url);
    // The marker written next to the store when a full rebuild completes.
    static std::filesystem::path rebuildMarkerPath(const std::filesystem::path& url);

    // The expected number of entries of a pass, from the scanner's counts. any thread
    std::uint64_t calculateIngestTotalWithLibrary(bool library, bool appGroup);
    // Counts one indexed file; only the pass thread counts (the installer's ingest does not move the
    // progress). ingest thread
    void incrementIngestProgress();
    std::uint64_t currentIngestCount() const { return m_currentIngestCount.load(); }

    // The sound-pack catalogue the ingest consults; without one every pack is known by its folder name.
    // A catalogue that arrives after the store was (re)built gives the packs registered by folder name
    // meanwhile their ids (adoptCatalogueIds). main thread
    void setExpansionCatalogLookup(std::shared_ptr<const ExpansionCatalogLookup> lookup);

    // ---- The store ----

    // The store file at the default location (Library/Application Support).
    static std::filesystem::path defaultStoreURL();
    // Opens (creating when missing) the store at url, replacing any open one (a running pass is stopped
    // first); false when it cannot be opened, and then damaged (when given) tells whether SQLite found the
    // file corrupt or not a database, and storeUnavailableReason() says why. main thread
    bool setupCoreDataStackWithStoreURL(const std::filesystem::path& url, bool* damaged = nullptr);
    // The same at the default location. main thread
    bool setupCoreDataStack() { return setupCoreDataStackWithStoreURL(defaultStoreURL()); }
    // The open store, or nullptr. any thread
    std::shared_ptr<data::Store> store() const;
    // Why the last attempt to open the store failed ("" after one that succeeded), e.g. "disk I/O error
    // (No space left on device)". any thread
    std::string storeUnavailableReason() const;

    // ---- Contexts and URIs ----

    // The main context on the main thread; elsewhere a new private context per call. nullptr when no
    // store is open. any thread
    std::shared_ptr<data::Context> getManagedContext();
    // The context the calls without an explicit context use: the main context on the main thread, and on
    // any other thread one private context kept for that thread until the thread ends or the store closes
    // (its objects stay valid that long). nullptr when no store is open. any thread
    data::Context* contextForCurrentThread();
    // The row with that URI in that context, or nullptr for an empty URI, a URI of another store (another
    // device, a rebuilt store) or a row that no longer exists; callers then fall back to relative paths.
    data::Object* getCDObjectForURL(std::string_view url, data::Context& context);

    // ---- Folder to library ----

    // The root (source type) an absolute folder lies in, tried in the order factory, user, app group, and
    // the folder's path relative to that root. Roots match only at a path-component boundary.
    bool determinePath(std::string_view folder, DVExpansionSourceType* outSourceType,
                       std::string* outRelativePath) const;
    // The library that owns an absolute folder: the row of that source type whose rel_path is the first
    // component below the root; nullptr when none.
    CDExpansion* findExpansionForDirectory(std::string_view folder, data::Context& context);

    // ---- User library roots ----

    CDUserPathNode* userSamplesRoot();
    CDUserPathNode* userSamplesRootInContext(data::Context& context);
    CDUserPathNode* userKitsRoot();
    CDUserPathNode* userKitsRootInContext(data::Context& context);
    CDUserPathNode* userInstrumentsRoot();
    CDUserPathNode* userInstrumentsRootInContext(data::Context& context);
    CDUserPathNode* userUnsavedRecordingsNode();
    CDUserPathNode* userUnsavedRecordingsNodeInContext(data::Context& context);
    // The first root node named "Unsaved Recordings", folder or not.
    CDUserPathNode* getUnsavedRecordingsNodeInContext(data::Context& context);

    // ---- User rows ----

    // Finds or creates the sample row of (relPath, library), gives it a file node in folder (moving the node
    // there when it sits elsewhere) and tags the folder's branch. The caller saves.
    CDSample* createUserSample(std::string_view name, std::string_view relPath, CDExpansion* expansion,
                               CDUserPathNode* folder, data::Context& context);
    // Registers files already in place below the user content root (paths beginning with "User Library") as
    // samples of the user library, in one save that the call waits for; registered paths are skipped.
    // any thread
    void addUserSamplesWithRelPath(const std::vector<std::string>& relPaths);
    // Adds the library to the tags of every folder from node up to its root.
    void tagUserLibraryBranch(CDUserPathNode* node, CDExpansion* expansion, data::Context& context);
    // Walks up from node and removes the library's tag from each folder until one still holds something
    // of that library. Note the argument order.
    void removeExpansionTag(CDExpansion* expansion, CDUserPathNode* node, data::Context& context);
    // Deletes a file node and, given a library, untags upward from its parent.
    void deleteAssetNode(CDUserPathNode* node, CDExpansion* expansion, data::Context& context);
    // Deletes a node and its kit, instrument or sample row in one save that the call waits for. any thread
    void deleteUserPathNode(CDUserPathNode* node);

    // ---- Questions about a channel's content ----

    // The row belongs to a user_created library. any thread
    bool isUserObjectForURL(std::string_view url);
    // The row is a sample of a user_created library that is not an unsaved recording. any thread
    bool isUserSampleAndSavedForURL(std::string_view url);

    // ---- Libraries (CoreDataManagerIngest.cpp) ----

    // Registers (or refreshes) the library with that product id, installed, with install_date now, in one
    // save that the call waits for; true when the row is new. any thread
    bool addExpansion(std::string_view name, std::string_view relPath, std::string_view productID,
                      std::uint32_t source, bool isUser, std::int32_t sortRank, bool isSystem);
    // The four built-in libraries.
    void setupExpansions();
    // One pack row per pack folder name, named after its catalogue entry when the catalogue knows it.
    void setupExpansions(const std::vector<std::string>& names);
    // Registers and indexes a pack the installer has put in place; a re-installation also drops the rows
    // of files the new version no longer has. Posts "DVReloadSoundBrowser". installer thread
    void addExpansion(std::string_view productID, std::string_view rootPath);
    // Marks a pack not installed (its rows stay), then posts "DVReloadSoundBrowser". any thread
    void removeExpansion(std::string_view productID);
    // Deletes the pack's rows whose file is no longer a readable file. any thread
    void pruneExpansion(std::string_view productID);
    // Marks packs whose folder is gone as not installed, in a save that the call does not wait for.
    void checkExpansionsExist();
    // A pack registered under its folder name (the store was rebuilt while no catalogue was known, as a
    // mixdown or a start before the catalogue does) whose title the catalogue now knows takes the
    // catalogue's product id and title, keeping its rows; one whose id has a row of its own already is
    // left as it is. In a save that the call does not wait for; posts "DVReloadSoundBrowser" when a row
    // changed. any thread
    void adoptCatalogueIds();
    // The pack's root folder under the user content root: the catalogue's answer, else the name itself.
    std::string getRootFolderForExpansionName(std::string_view name) const;

    // ---- Ingest passes (the pass thread, or the installer's for one pack) ----

    void createDefaultUserLibraryNodes();
    // Creates the root folder unless one with that name exists; true when created.
    bool insertUserRootNodeIfNotExists(std::string_view name, data::Context& context);
    void updateFactoryForCoreData();
    void updateUserForCoreData();
    void reloadUserKits();
    void reloadUserInstruments();
    void reloadUserSamples();
    // Indexes the first generation's user library and clears "ShouldResetAppGroupDatabase". Rows of files
    // gone from it are deleted only when its folders could be listed completely.
    void reloadUserLegacyData();
    // Registers and indexes every pack folder of the scanner's list.
    void updateExpansionsForCoreData();
    void updateExpansionForName(std::string_view name);

    // ---- Batches: listings of one kind under one enumeration path, in one waiting save ----
    //
    // The inner lists are indexed together, so the first generation's clean-up sees the whole batch.
    // listingComplete false keeps that clean-up from deleting anything.
    void addKitsForCoreData(const std::vector<std::vector<std::string>>& lists,
                            std::string_view rootDirectory, bool listingComplete = true);
    void addInstrumentsForCoreData(const std::vector<std::vector<std::string>>& lists,
                                   std::string_view rootDirectory, bool listingComplete = true);
    void addSamplesForCoreData(const std::vector<std::vector<std::string>>& lists,
                               std::string_view rootDirectory, bool listingComplete = true);
    // Project rows (no pass indexes projects; nothing counted, no folder node, genre or notification).
    void addProjectsForCoreData(const std::vector<std::vector<std::string>>& lists,
                                std::string_view rootDirectory);
    void addProjectsForCoreData(const std::vector<std::string>& relPaths, CDExpansion* expansion,
                                data::Context& context);

    // ---- Ingest of one list of relative paths into a library ----

    // Adds a row (and, for user libraries, its folder chain and file node; otherwise its genre) for each
    // path with an extension that the library does not hold yet; for the first-generation user library it
    // also removes rows whose path is no longer listed. Posts "DVLegacyBrowserDataUpdated" when something
    // changed. Runs in the caller's context; the caller saves.
    void addKitsForCoreData(const std::vector<std::string>& relPaths, CDExpansion* expansion,
                            data::Context& context);
    void addInstrumentsForCoreData(const std::vector<std::string>& relPaths, CDExpansion* expansion,
                                   data::Context& context);
    void addSamplesForCoreData(const std::vector<std::string>& relPaths, CDExpansion* expansion,
                               data::Context& context);
    // The genre of a factory or pack row from its folder components (category folder first); nullptr when
    // no component is left.
    CDGenre* getGenreFromPathComponents(const std::vector<std::string>& components, data::Context& context);
    CDGenre* getGenre(std::string_view name, CDGenre* parent, data::Context& context);

private:
    CoreDataManager() = default;
    enum class PassKind { Full, AppGroup };
    // Starts a pass unless one runs; true when started. main thread
    bool spawnPass(PassKind kind);
    void runPass(PassKind kind);
    void startUpPrivate(bool full);
    void sendInitCompletedNotification();
    // Asks a running pass to stop and waits for its thread; releases what the pass held. main thread
    void stopPass();
    // Releases one wake lock taken for a pass; false when none is held.
    bool releasePassWakeLock();
    void closeStore();
    std::shared_ptr<const ExpansionCatalogLookup> catalog() const;
    // A running pass was asked to stop and this is its thread.
    bool passCancelled() const;
    template <typename Asset>
    void addAssetBatch(const std::vector<std::vector<std::string>>& lists, std::string_view rootDirectory,
                       bool listingComplete);
    template <typename Asset> void pruneAssets(CDExpansion* expansion, data::Context& context);
    // Hands a finished thread's context (and its connection) back when the thread ends.
    struct ThreadExit;
    void releaseThreadContext(std::thread::id thread);
    CDUserPathNode* userRootNamed(const std::string& name, data::Context& context);
    template <typename Asset>
    void addAssetsForCoreData(const std::vector<std::string>& relPaths, CDExpansion* expansion,
                              data::Context& context, bool pruneLegacy = true);

    mutable std::mutex m_mutex;
    std::shared_ptr<data::Store> m_store;
    std::string m_storeUnavailableReason; // guarded by m_mutex
    std::map<std::thread::id, std::shared_ptr<data::Context>> m_threadContexts;

    std::shared_ptr<const ExpansionCatalogLookup> m_catalog; // guarded by m_mutex

    // Start-up and rebuild state. The pass guard is m_waitingToReinitializeDatabase, taken by a
    // compare-exchange, so two passes never run at once.
    bool m_isStarted = false; // main thread
    std::atomic<bool> m_waitingToReinitializeDatabase{false};
    std::atomic<bool> m_cancelPass{false};
    std::thread m_passThread;            // main thread
    std::atomic<int> m_passWakeLocks{0}; // wake locks taken for passes and not yet released
    std::atomic<std::uint64_t> m_currentIngestCount{0};
    std::atomic<std::uint64_t> m_ingestTotal{0};
    float m_prevIngestProgress = 0.0f; // pass thread
    static thread_local bool s_onPassThread;
};
