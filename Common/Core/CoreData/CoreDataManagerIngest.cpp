// CoreDataManager: library registration, the ingest passes over the content folders, their batches, and the
// sound-pack rows kept in step with installation.
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDProject.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataAssert.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/CoreData/FileParser.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/UserDefaults.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Packs share this source type with the user library, so the source alone does not identify a
// pack; queries also test is_system and user_created.
constexpr std::uint32_t kPackSource = DVExpansionSourceUser;

// One row of the table below. productId is the key addExpansion searches by, so it must be unique;
// name and relPath need not be, as the two user libraries share both and differ in source.
struct BuiltInLibrary
{
    const char* productId;
    const char* name;
    const char* relPath;
    DVExpansionSourceType source;
    bool userCreated;
    std::int32_t sortRank;
};

// Registered in this order at every rebuild, never removed.
constexpr BuiltInLibrary kBuiltInLibraries[] = {
    {"factorylibrary", "Drumvale 2 Library", "Drumvale 2 Library", DVExpansionSourceFactory, false, 2},
    {"factorylibrarylegacy", "Drumvale 1 Library", "Drumvale Library", DVExpansionSourceFactory, false, 1},
    {"userlibrary", "User Library", "User Library", DVExpansionSourceUser, true, 2},
    {"userlibrarylegacy", "User Library", "User Library", DVExpansionSourceAppGroup, true, 1},
};

double secondsSince1970()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The error_code overload keeps a file system error from throwing; such a path simply counts as
// not readable. Directories are refused even when access would allow them.
bool isReadableFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), R_OK) == 0;
}

// Queued on the main thread, so the caller, often the installer's thread, goes on before the
// observers have run.
void notifyReloadSoundBrowser()
{
    foundation::dispatch::mainQueue().async(
        [] { foundation::NotificationCenter::defaultCenter().post(CoreDataManager::kReloadSoundBrowser); });
}

// Declared without a general body, so using a row type that has no specialisation fails at link
// time. Each query takes the library's row id as ?1.
template <typename Asset> const char* assetTable();
template <> const char* assetTable<CDKit>()
{
    return "SELECT id FROM cdkit WHERE cdexpansion = ?1 ORDER BY id";
}
template <> const char* assetTable<CDInstrument>()
{
    return "SELECT id FROM cdinstrument WHERE cdexpansion = ?1 ORDER BY id";
}
template <> const char* assetTable<CDSample>()
{
    return "SELECT id FROM cdsample WHERE cdexpansion = ?1 ORDER BY id";
}

} // namespace

// ---- Libraries

bool CoreDataManager::addExpansion(std::string_view name, std::string_view relPath,
                                   std::string_view productID, std::uint32_t source, bool isUser,
                                   std::int32_t sortRank, bool isSystem)
{
    auto current = store();
    if (!current) return false;
    bool created = false;
    // The row is matched by product id alone, so calling again with the same id overwrites name,
    // path, source and install date instead of adding a second row.
    const bool saved = current->saveWithBlockAndWait([&](data::Context& context) {
        CDExpansion* expansion = CDExpansion::expansionByProductId(productID, context);
        if (expansion == nullptr) {
            expansion = context.insertNewObject<CDExpansion>();
            if (expansion == nullptr) return;
            created = true;
        }
        expansion->setSource_type(source);
        expansion->setName(name);
        expansion->setRel_path(relPath);
        expansion->setProduct_id(productID);
        expansion->setInstalled(true);
        expansion->setUser_created(isUser);
        expansion->setSort_rank(sortRank);
        expansion->setIs_system(isSystem);
        expansion->setInstall_date(secondsSince1970());
    });
    // False covers three cases: the row already existed, the save failed, or no store is open.
    // Callers can't tell them apart from the result.
    return saved && created;
}

void CoreDataManager::setupExpansions()
{
    // The last argument marks these rows as system libraries, which checkExpansionsExist and
    // adoptCatalogueIds leave out of their queries.
    for (const BuiltInLibrary& l : kBuiltInLibraries)
        addExpansion(l.name, l.relPath, l.productId, l.source, l.userCreated, l.sortRank, true);
}

void CoreDataManager::setupExpansions(const std::vector<std::string>& names)
{
    const auto lookup = catalog();
    for (const std::string& folder : names) {
        std::optional<ExpansionCatalogEntry> entry;
        if (lookup) entry = lookup->findItemWithTitle(folder);
        if (entry) {
            // The path stored is the catalogue's root folder for the pack, which may differ from
            // its title; without one the scanned folder name is kept.
            const std::string root = lookup->getRootFolderForExpansion(*entry).value_or(folder);
            addExpansion(entry->productTitle, root, entry->productID, kPackSource, false, 0, false);
        } else {
            // The folder name serves as name, path and product id at once. That equality of
            // product_id and rel_path is the mark by which adoptCatalogueIds later finds such
            // packs.
            addExpansion(folder, folder, folder, kPackSource, false, 0, false);
        }
    }
}

std::string CoreDataManager::getRootFolderForExpansionName(std::string_view name) const
{
    if (const auto lookup = catalog()) {
        if (const auto entry = lookup->findItemWithTitle(name)) {
            // A pack the catalogue knows but whose folder the manager cannot find keeps its folder name.
            if (auto root = lookup->getRootFolderForExpansion(*entry)) return *root;
        }
    }
    return std::string(name);
}

void CoreDataManager::addExpansion(std::string_view productID, std::string_view rootPath)
{
    const auto lookup = catalog();
    std::optional<ExpansionCatalogEntry> entry;
    if (lookup) entry = lookup->findItemWithProductID(productID);
    // Unlike setupExpansions, which falls back to the folder name, an installation the catalogue
    // does not know is only logged and leaves no row.
    if (!entry) {
        foundation::logMessage("addExpansion NIL %.*s %.*s", static_cast<int>(productID.size()),
                               productID.data(), static_cast<int>(rootPath.size()), rootPath.data());
        return;
    }
    // The row must be saved before indexing starts, because addAssetBatch finds the library by
    // looking up its folder in the table.
    const bool created =
        addExpansion(entry->productTitle, rootPath, entry->productID, kPackSource, false, 0, false);
    updateExpansionForName(entry->productTitle);
    // Pruning comes after indexing and is skipped for a new row, which has no older files to lose.
    // It also runs when the save failed, and then deletes just rows whose files are missing.
    if (!created) pruneExpansion(entry->productID);
    notifyReloadSoundBrowser();
}

void CoreDataManager::removeExpansion(std::string_view productID)
{
    auto current = store();
    data::Context* context = contextForCurrentThread();
    if (!current || context == nullptr) return;
    CDExpansion* expansion = CDExpansion::expansionByProductId(productID, *context);
    if (expansion == nullptr) return;
    // The id, not the row, goes into the block: the row belongs to this thread's context, while
    // the block works in a context of its own.
    const data::ObjectId id = expansion->objectID();
    current->saveWithBlock(
        [id](data::Context& local) {
            // The row may have been deleted before the block runs, in which case nothing is
            // changed but the notification is still posted.
            if (auto* row = local.existingObjectWithID<CDExpansion>(id)) row->setInstalled(false);
        },
        [](bool) { foundation::NotificationCenter::defaultCenter().post(kReloadSoundBrowser); });
}

template <typename Asset> void CoreDataManager::pruneAssets(CDExpansion* expansion, data::Context& context)
{
    const auto root = expansion->absoluteRootPath();
    // Without a root no path can be checked, so no row is dropped.
    if (!root) return;
    for (Asset* row : context.fetchAll<Asset>(assetTable<Asset>(), expansion->objectID().row)) {
        if (isReadableFile(foundation::appendingPathComponent(*root, row->rel_path()))) continue;
        // The node is read from the row, so it has to be handled before the row is deleted.
        // deleteAssetNode also takes the library's tag off folders that no longer hold any of its
        // content.
        if (CDUserPathNode* node = row->cduserpathnode()) deleteAssetNode(node, expansion, context);
        context.deleteObject(row);
    }
}

void CoreDataManager::pruneExpansion(std::string_view productID)
{
    auto current = store();
    if (!current) return;
    // The three kinds are pruned in one save, so a reader does not see kits already cleaned while
    // samples still list missing files.
    current->saveWithBlockAndWait([&](data::Context& context) {
        CDExpansion* expansion = CDExpansion::expansionByProductId(productID, context);
        if (expansion == nullptr) return;
        pruneAssets<CDKit>(expansion, context);
        pruneAssets<CDInstrument>(expansion, context);
        pruneAssets<CDSample>(expansion, context);
    });
}

void CoreDataManager::checkExpansionsExist()
{
    auto current = store();
    if (!current) return;
    // The block captures nothing because it may run after this method has returned. Rows already
    // marked as not installed are left out; only a new registration through addExpansion sets them
    // back to installed.
    current->saveWithBlock([](data::Context& context) {
        for (CDExpansion* expansion : context.fetchAll<CDExpansion>(
                 "SELECT id FROM cdexpansion WHERE is_system = 0 AND installed = 1 ORDER BY id")) {
            const auto root = expansion->absoluteRootPath();
            std::error_code ec;
            // Only a folder that is really gone counts: an unreadable answer leaves the pack as it was.
            if (root && !fs::exists(foundation::appendingPathComponent(*root, expansion->rel_path()), ec) &&
                !ec)
                expansion->setInstalled(false);
        }
    });
}

void CoreDataManager::adoptCatalogueIds()
{
    const auto lookup = catalog();
    auto current = store();
    if (!lookup || !current) return;
    // Shared ownership is needed because both blocks can run after this method has returned, when
    // a local bool would be gone.
    auto changed = std::make_shared<bool>(false);
    current->saveWithBlock(
        [lookup, changed](data::Context& context) {
            for (CDExpansion* expansion :
                 context.fetchAll<CDExpansion>("SELECT id FROM cdexpansion WHERE is_system = 0 AND "
                                               "user_created = 0 AND source_type = ?1 "
                                               "AND product_id = rel_path ORDER BY id",
                                               static_cast<std::int64_t>(kPackSource))) {
                const std::optional<ExpansionCatalogEntry> entry =
                    lookup->findItemWithTitle(expansion->name());
                // A pack whose title is also its catalogue id already carries the right id, so
                // there is nothing to change.
                if (!entry || entry->productID == expansion->product_id()) continue;
                // Product ids are the lookup key for libraries, so a second row with the same id
                // would make expansionByProductId ambiguous. The pack keeps its folder name and
                // its own rows instead.
                if (CDExpansion::expansionByProductId(entry->productID, context) != nullptr) {
                    foundation::logMessage("The pack folder %s stays under its name: %s has a row already",
                                           expansion->rel_path().c_str(), entry->productID.c_str());
                    continue;
                }
                // rel_path is left alone, so the pack's files are still found. For a folder "Deep"
                // given the id "p1", product_id no longer equals rel_path and later runs skip the
                // row.
                expansion->setProduct_id(entry->productID);
                expansion->setName(entry->productTitle);
                *changed = true;
            }
        },
        [changed](bool saved) {
            // Posted only after a successful save, so observers that reload read the new names.
            if (saved && *changed) foundation::NotificationCenter::defaultCenter().post(kReloadSoundBrowser);
        });
}

// ---- User root folders

bool CoreDataManager::insertUserRootNodeIfNotExists(std::string_view name, data::Context& context)
{
    // The name is taken only if a folder at the top has it; a file node or a deeper folder of that
    // name does not count. The new node gets no parent, which is what makes it a root.
    if (context.fetchFirst<CDUserPathNode>(
            "SELECT id FROM cduserpathnode WHERE name = ?1 AND parent IS NULL AND is_folder = 1 LIMIT 1",
            name))
        return false;
    CDUserPathNode* node = context.insertNewObject<CDUserPathNode>();
    if (node == nullptr) return false;
    node->setName(name);
    node->setIs_folder(true);
    return true;
}

void CoreDataManager::createDefaultUserLibraryNodes()
{
    auto current = store();
    if (!current) return;
    const ConstStrings& s = ConstStrings::sharedString();
    current->saveWithBlockAndWait([&](data::Context& context) {
        // Existing roots are left as they are, so this can run again on a filled store and adds
        // just the missing ones.
        for (const std::string* name : {&s.kitFolderName(), &s.soundFolderName(), &s.userSampleFolderName(),
                                        &s.unsavedRecordingsFolderName()})
            insertUserRootNodeIfNotExists(*name, context);
    });
}

// ---- Passes

void CoreDataManager::updateFactoryForCoreData()
{
    const ConstStrings& s = ConstStrings::sharedString();
    const FileParser& scanner = FileParser::instance();
    // Three kinds times two libraries give six batches, each with its own save. Cancellation is
    // tested before each one, so a stopped pass keeps the batches it has finished.
    for (int kind = 0; kind < 3; ++kind) {
        const std::string& folder = kind == 0   ? s.kitFolderName()
                                    : kind == 1 ? s.soundFolderName()
                                                : s.sampleFolderName();
        for (const std::string* library : {&s.factoryLibrary2FolderName(), &s.factoryLibraryFolderName()}) {
            if (passCancelled()) return;
            std::string enumPath;
            // The scanner fills enumPath while listing, so the list has to be built before the
            // path is passed on. The batch uses that path to find the library.
            const std::vector<std::vector<std::string>> lists{
                scanner.createFactoryDataForFolder(folder, *library, &enumPath)};
            if (kind == 0) addKitsForCoreData(lists, enumPath);
            if (kind == 1) addInstrumentsForCoreData(lists, enumPath);
            if (kind == 2) addSamplesForCoreData(lists, enumPath);
        }
    }
}

void CoreDataManager::updateUserForCoreData()
{
    // Each of the three checks for cancellation itself, so a stop during the kits skips the other
    // two.
    reloadUserKits();
    reloadUserInstruments();
    reloadUserSamples();
}

void CoreDataManager::reloadUserKits()
{
    if (passCancelled()) return;
    std::string enumPath;
    const auto lists = FileParser::instance().createUserDataForFolder(
        ConstStrings::sharedString().kitFolderName(), &enumPath);
    addKitsForCoreData(lists, enumPath);
}

void CoreDataManager::reloadUserInstruments()
{
    if (passCancelled()) return;
    std::string enumPath;
    const auto lists = FileParser::instance().createUserDataForFolder(
        ConstStrings::sharedString().soundFolderName(), &enumPath);
    addInstrumentsForCoreData(lists, enumPath);
}

void CoreDataManager::reloadUserSamples()
{
    if (passCancelled()) return;
    const ConstStrings& s = ConstStrings::sharedString();
    std::vector<std::vector<std::string>> lists;
    std::string enumPath;
    // The four folders go into one batch. Each call writes enumPath anew and only the last value
    // is passed on, so all four must lie in the same library for their samples to be filed
    // correctly.
    for (const std::string* folder :
         {&s.userSampleFolderName(), &s.sampleFolderName(), &s.unsavedRecordingsFolderName(),
          &s.unsavedRecordingFolderNameDVal1Import()})
        for (auto& list : FileParser::instance().createUserDataForFolder(*folder, &enumPath))
            lists.push_back(std::move(list));
    addSamplesForCoreData(lists, enumPath);
}

void CoreDataManager::reloadUserLegacyData()
{
    const ConstStrings& s = ConstStrings::sharedString();
    const FileParser& scanner = FileParser::instance();
    // Without the first generation's folder on this machine there is nothing to index, and nothing of what
    // was indexed from it may be dropped.
    if (s.appGroupUserContentPath()) {
        const auto scan = [&](const std::string& folder, std::string& enumPath, bool& complete) {
            bool listed = false;
            auto lists = scanner.createLegacyUserDataForFolder(folder, &enumPath, &listed);
            // One incomplete listing spoils the whole kind: if the samples folder is listed but
            // the recordings folder is not, the flag ends as false. New files are still added
            // then, but no row is deleted.
            complete = complete && listed;
            return lists;
        };
        std::string enumPath;
        bool complete = true;
        if (!passCancelled()) {
            const auto kits = scan(s.kitFolderName(), enumPath, complete);
            addKitsForCoreData(kits, enumPath, complete);
        }
        if (!passCancelled()) {
            // Reset for each kind, so that a kits folder that could not be listed does not stop
            // the clean-up of instruments.
            complete = true;
            const auto instruments = scan(s.soundFolderName(), enumPath, complete);
            addInstrumentsForCoreData(instruments, enumPath, complete);
        }
        if (!passCancelled()) {
            complete = true;
            std::vector<std::vector<std::string>> samples = scan(s.sampleFolderName(), enumPath, complete);
            // Added to the same batch as the samples, since a batch of its own would treat the
            // samples as no longer listed.
            for (auto& list : scan(s.unsavedRecordingsFolderName(), enumPath, complete))
                samples.push_back(std::move(list));
            addSamplesForCoreData(samples, enumPath, complete);
        }
    }
    if (passCancelled()) return; // the request stands until a pass has really run
    auto& defaults = foundation::UserDefaults::standard();
    // Also reached when the first generation's folder does not exist, so the request is not
    // repeated on each activation with nothing to index.
    defaults.setBool(kShouldResetAppGroupDatabase, false);
    defaults.synchronize();
}

void CoreDataManager::updateExpansionsForCoreData()
{
    const std::string root = ConstStrings::sharedString().userContentPath();
    std::vector<std::string> names;
    for (std::string& name : FileParser::instance().expansionPackNames()) {
        // A stray file at the top of the content folder is no sound pack.
        std::error_code ec;
        if (fs::is_directory(foundation::appendingPathComponent(root, name), ec))
            names.push_back(std::move(name));
    }
    // All packs are registered before the first is indexed, because a batch with files needs its
    // library row to exist. The rows of packs not yet reached stay when the pass is cancelled.
    setupExpansions(names);
    for (const std::string& name : names) {
        if (passCancelled()) return;
        updateExpansionForName(name);
    }
}

void CoreDataManager::updateExpansionForName(std::string_view name)
{
    const ConstStrings& s = ConstStrings::sharedString();
    const FileParser& scanner = FileParser::instance();
    // The pack's title and its folder can differ, so the scanner is given both: the name as passed
    // in and the root folder resolved here.
    const std::string root = getRootFolderForExpansionName(name);
    for (int kind = 0; kind < 3; ++kind) {
        if (passCancelled()) return;
        const std::string& folder = kind == 0   ? s.kitFolderName()
                                    : kind == 1 ? s.soundFolderName()
                                                : s.sampleFolderName();
        // Starts as the root folder and is read again after the scan as the enumeration path. It
        // is set anew for each kind, so one scan's result does not become the next one's starting
        // point.
        std::optional<std::string> enumPath = root;
        const std::vector<std::vector<std::string>> lists{
            scanner.createExPackDataForFolder(folder, name, enumPath)};
        if (kind == 0) addKitsForCoreData(lists, enumPath.value_or(""));
        if (kind == 1) addInstrumentsForCoreData(lists, enumPath.value_or(""));
        if (kind == 2) addSamplesForCoreData(lists, enumPath.value_or(""));
    }
}

// ---- Batches

template <typename Asset>
void CoreDataManager::addAssetBatch(const std::vector<std::vector<std::string>>& lists,
                                    std::string_view rootDirectory, bool listingComplete)
{
    auto current = store();
    if (!current) return;
    // One list for the whole batch: the first generation's clean-up deletes what the batch did not list,
    // and a listing split in two would have each half delete the other.
    std::vector<std::string> relPaths;
    for (const auto& list : lists) relPaths.insert(relPaths.end(), list.begin(), list.end());
    const bool saved = current->saveWithBlockAndWait([&](data::Context& context) {
        // Looked up inside the block, so the row belongs to the context that saves the new assets
        // and can be linked to them.
        CDExpansion* expansion = findExpansionForDirectory(rootDirectory, context);
        // An unregistered library with nothing to index (a folder of an absent root) is no error.
        if (expansion == nullptr && relPaths.empty()) return;
        // Reached without a library too when there are paths; only the case with neither is
        // dropped quietly above.
        addAssetsForCoreData<Asset>(relPaths, expansion, context, listingComplete);
    });
    // A failed batch is logged and the pass goes on with the next one, as the batches do not
    // depend on each other's rows.
    if (!saved) foundation::logString("CoreDataManager: a batch of the content ingest could not be saved");
}

// The three calls of this form differ only in the row type they pick for addAssetBatch.
void CoreDataManager::addKitsForCoreData(const std::vector<std::vector<std::string>>& lists,
                                         std::string_view rootDirectory, bool listingComplete)
{
    addAssetBatch<CDKit>(lists, rootDirectory, listingComplete);
}

void CoreDataManager::addInstrumentsForCoreData(const std::vector<std::vector<std::string>>& lists,
                                                std::string_view rootDirectory, bool listingComplete)
{
    addAssetBatch<CDInstrument>(lists, rootDirectory, listingComplete);
}

void CoreDataManager::addSamplesForCoreData(const std::vector<std::vector<std::string>>& lists,
                                            std::string_view rootDirectory, bool listingComplete)
{
    addAssetBatch<CDSample>(lists, rootDirectory, listingComplete);
}

void CoreDataManager::addProjectsForCoreData(const std::vector<std::vector<std::string>>& lists,
                                             std::string_view rootDirectory)
{
    auto current = store();
    if (!current) return;
    current->saveWithBlockAndWait([&](data::Context& context) {
        CDExpansion* expansion = findExpansionForDirectory(rootDirectory, context);
        // The lists need no merging here, because nothing is deleted and each path is checked by
        // itself. They still share one save.
        for (const auto& list : lists) addProjectsForCoreData(list, expansion, context);
    });
}

void CoreDataManager::addProjectsForCoreData(const std::vector<std::string>& relPaths, CDExpansion* expansion,
                                             data::Context& context)
{
    if (expansion == nullptr) {
        // Logs the text and stops a build with assertions enabled; with NDEBUG the method returns
        // and adds nothing.
        CD_ASSERT(false, "must have FK to expansion");
        return;
    }
    const std::int64_t library = expansion->objectID().row;
    for (const std::string& relPath : relPaths) {
        // Entries without an extension, such as a plain folder "Projects/Demo", are not taken as
        // project files.
        if (foundation::pathExtension(relPath).empty()) continue;
        // Path and library together identify a project, so the same relative path in another
        // library gets a row of its own, and indexing a folder again adds no second row.
        if (context.fetchFirst<CDProject>(
                "SELECT id FROM cdproject WHERE rel_path = ?1 AND cdexpansion = ?2 ORDER BY id LIMIT 1",
                relPath, library))
            continue;
        CDProject* project = context.insertNewObject<CDProject>();
        // Gives up on the rest of this list; rows inserted before it stay in the context for the
        // caller to save.
        if (project == nullptr) return;
        project->setRel_path(relPath);
        // The name shown is the file name alone: "Projects/Beat 1.xyz" becomes "Beat 1".
        project->setName(foundation::deletingPathExtension(foundation::lastPathComponent(relPath)));
        project->setCdexpansion(expansion);
    }
}
