#pragma once
// The shared manager of the content database: the store and its contexts, object URIs, the mapping of
// folders to libraries, the user library's root folders and rows, and its folder tags.
//
// Rows cross threads only as object ids or URIs. The main context serves the main thread; other threads
// work in private contexts (getManagedContext gives a new one per call).

#include "Common/Core/CoreData/CDExpansion.h"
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
class CDSample;
class CDUserPathNode;

class CoreDataManager
{
public:
    // Created on first use, kept for the life of the process. any thread
    static CoreDataManager& sharedInstance();

    CoreDataManager(const CoreDataManager&) = delete;
    CoreDataManager& operator=(const CoreDataManager&) = delete;

    // ---- The store (opening decisions and rebuilds come with start-up) ----

    // The store file at the default location (Library/Application Support).
    static std::filesystem::path defaultStoreURL();
    // Opens (creating when missing) the store at url, replacing any open one; false when it cannot be
    // opened. main thread
    bool setupCoreDataStackWithStoreURL(const std::filesystem::path& url);
    // The same at the default location. main thread
    bool setupCoreDataStack() { return setupCoreDataStackWithStoreURL(defaultStoreURL()); }
    // Closes the store; contexts still held elsewhere keep it open until they go. main thread
    void shutDown();
    // The open store, or nullptr. any thread
    std::shared_ptr<data::Store> store() const;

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
    // Counts one indexed file of the running pass.
    void incrementIngestProgress();
    std::uint64_t currentIngestCount() const { return m_currentIngestCount.load(); }

private:
    CoreDataManager() = default;
    // Hands a finished thread's context (and its connection) back when the thread ends.
    struct ThreadExit;
    void releaseThreadContext(std::thread::id thread);
    CDUserPathNode* userRootNamed(const std::string& name, data::Context& context);
    template <typename Asset>
    void addAssetsForCoreData(const std::vector<std::string>& relPaths, CDExpansion* expansion,
                              data::Context& context);

    mutable std::mutex m_mutex;
    std::shared_ptr<data::Store> m_store;
    std::map<std::thread::id, std::shared_ptr<data::Context>> m_threadContexts;

    // Start-up and rebuild state, driven by the start-up pass.
    bool m_isStarted = false;
    std::atomic<bool> m_waitingToReinitializeDatabase{false};
    std::atomic<std::uint64_t> m_currentIngestCount{0};
    std::atomic<std::uint64_t> m_ingestTotal{0};
    float m_prevIngestProgress = 0.0f;
};
