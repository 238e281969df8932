// CoreDataManager: the user library's root folders, rows and folder tags, and the ingest of path lists.
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDAsset.h"
#include "Common/Core/CoreData/CDGenre.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CDUserPathNodeSearcher.h"
#include "Common/Core/CoreData/CoreDataAssert.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/TextUtils.h"

#include <algorithm>
#include <set>

namespace {
// Product ids matched against cdexpansion.product_id. The first finds the library that user
// samples are registered under; the second marks the one library whose stale rows the list ingest
// may delete.
constexpr const char* kUserLibraryProductId = "userlibrary";
constexpr const char* kUserLibraryLegacyProductId = "userlibrarylegacy";

// Per-entity statements of the list ingest, built once.
struct AssetSql
{
    // The table name is concatenated because SQL parameters can stand for values but not for
    // identifiers. Pass only fixed table names here, as the specializations below do.
    explicit AssetSql(const std::string& table)
        : byPathAndLibrary("SELECT id FROM " + table +
                           " WHERE rel_path = ?1 AND cdexpansion = ?2 ORDER BY id"),
          byLibraryProduct(
              "SELECT a.id FROM " + table +
              " a JOIN cdexpansion e ON e.id = a.cdexpansion WHERE e.product_id = ?1 ORDER BY a.id")
    {}
    // ?1 is the relative path and ?2 the row id of the library, so the same path in two libraries
    // gives two separate rows.
    std::string byPathAndLibrary;
    std::string byLibraryProduct;
};

// Declared without a general body: an asset type that has no specialization compiles here but
// fails to link.
template <typename Asset> const AssetSql& assetSql();
template <> const AssetSql& assetSql<CDKit>()
{
    // Built on the first call. C++ initializes a local static once even when several threads
    // arrive together, so the returned reference can be kept.
    static const AssetSql sql("cdkit");
    return sql;
}
template <> const AssetSql& assetSql<CDInstrument>()
{
    static const AssetSql sql("cdinstrument");
    return sql;
}
template <> const AssetSql& assetSql<CDSample>()
{
    static const AssetSql sql("cdsample");
    return sql;
}

// Independent of the locale: bytes outside A-Z, including those of multi-byte UTF-8 characters,
// come back unchanged.
char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Position of the first " Kit" in s, compared without regard to case.
std::size_t findKitSuffix(const std::string& s)
{
    constexpr std::string_view kNeedle = " kit";
    if (s.size() < kNeedle.size()) return std::string::npos;
    // The bound is a sum so that the unsigned arithmetic cannot wrap below zero. For "Rock Kit" (8
    // characters) i runs from 0 to 4 and the match is found at 4.
    for (std::size_t i = 0; i + kNeedle.size() <= s.size(); ++i) {
        bool match = true;
        for (std::size_t j = 0; j < kNeedle.size() && match; ++j) match = asciiLower(s[i + j]) == kNeedle[j];
        if (match) return i;
    }
    return std::string::npos;
}
} // namespace

// ---- Roots

CDUserPathNode* CoreDataManager::userRootNamed(const std::string& name, data::Context& context)
{
    // A root is a folder node without a parent. If several share the name, the one with the lowest
    // id is used, so repeated lookups agree.
    return context.fetchFirst<CDUserPathNode>("SELECT id FROM cduserpathnode WHERE parent IS NULL AND name = "
                                              "?1 AND is_folder = 1 ORDER BY id LIMIT 1",
                                              name);
}

// The samples root goes by userSampleFolderName, not by the sampleFolderName that
// getGenreFromPathComponents compares with.
CDUserPathNode* CoreDataManager::userSamplesRootInContext(data::Context& context)
{
    return userRootNamed(ConstStrings::sharedString().userSampleFolderName(), context);
}
CDUserPathNode* CoreDataManager::userKitsRootInContext(data::Context& context)
{
    return userRootNamed(ConstStrings::sharedString().kitFolderName(), context);
}
CDUserPathNode* CoreDataManager::userInstrumentsRootInContext(data::Context& context)
{
    return userRootNamed(ConstStrings::sharedString().soundFolderName(), context);
}
CDUserPathNode* CoreDataManager::userUnsavedRecordingsNodeInContext(data::Context& context)
{
    return userRootNamed(ConstStrings::sharedString().unsavedRecordingsFolderName(), context);
}

// The variants without a context argument use the calling thread's context. Null can mean either
// that there is no context or that the root does not exist.
CDUserPathNode* CoreDataManager::userSamplesRoot()
{
    data::Context* context = contextForCurrentThread();
    return context != nullptr ? userSamplesRootInContext(*context) : nullptr;
}
CDUserPathNode* CoreDataManager::userKitsRoot()
{
    data::Context* context = contextForCurrentThread();
    return context != nullptr ? userKitsRootInContext(*context) : nullptr;
}
CDUserPathNode* CoreDataManager::userInstrumentsRoot()
{
    data::Context* context = contextForCurrentThread();
    return context != nullptr ? userInstrumentsRootInContext(*context) : nullptr;
}
CDUserPathNode* CoreDataManager::userUnsavedRecordingsNode()
{
    data::Context* context = contextForCurrentThread();
    return context != nullptr ? userUnsavedRecordingsNodeInContext(*context) : nullptr;
}

// Unlike userUnsavedRecordingsNodeInContext, this lookup does not test is_folder, so any
// parentless node with the name qualifies.
CDUserPathNode* CoreDataManager::getUnsavedRecordingsNodeInContext(data::Context& context)
{
    return context.fetchFirst<CDUserPathNode>(
        "SELECT id FROM cduserpathnode WHERE parent IS NULL AND name = ?1 ORDER BY id LIMIT 1",
        ConstStrings::sharedString().unsavedRecordingsFolderName());
}

// ---- User rows

CDSample* CoreDataManager::createUserSample(std::string_view name, std::string_view relPath,
                                            CDExpansion* expansion, CDUserPathNode* folder,
                                            data::Context& context)
{
    if (expansion == nullptr) {
        CD_ASSERT(false, "expansion cannot be nil");
        return nullptr;
    }
    // Path and library together identify a sample. When a row already exists it is reused with its
    // stored name, and the name argument is ignored.
    CDSample* sample = context.fetchFirst<CDSample>(assetSql<CDSample>().byPathAndLibrary, relPath,
                                                    expansion->objectID().row);
    if (sample == nullptr) {
        sample = context.insertNewObject<CDSample>();
        if (sample == nullptr) return nullptr;
        sample->setCdexpansion(expansion);
        sample->setRel_path(relPath);
        sample->setName(name);
    }

    // An existing node is moved rather than duplicated. Parents are compared by pointer, so folder
    // has to come from the same context as the sample.
    if (CDUserPathNode* node = sample->cduserpathnode()) {
        if (node->parent() != folder) {
            node->setParent(folder);
            node->setName(sample->name());
        }
    } else if (CDUserPathNode* fresh = context.insertNewObject<CDUserPathNode>()) {
        fresh->setParent(folder);
        fresh->setName(sample->name());
        fresh->setIs_folder(false);
        fresh->setCdsample(sample);
    }

    // Runs even when the sample and its node were already in place, so a repeated call also
    // restores missing tags on the branch. A null folder leaves nothing to tag.
    tagUserLibraryBranch(folder, expansion, context);
    return sample;
}

// Registers the paths under the user library. The folder of each sample is derived from its path,
// whereas createUserSample is handed one.
void CoreDataManager::addUserSamplesWithRelPath(const std::vector<std::string>& relPaths)
{
    if (relPaths.empty()) return;
    auto current = store();
    if (!current) return;
    // The block captures locals by reference, which works only because the call waits for it to
    // finish.
    const bool saved = current->saveWithBlockAndWait([&](data::Context& context) {
        CDExpansion* library = CDExpansion::expansionByProductId(kUserLibraryProductId, context);
        addSamplesForCoreData(relPaths, library, context);
    });
    if (!saved) foundation::logString("CoreDataManager: registering user samples failed");
}

// Walks from the node up to its root and adds the library to the filter of each folder on the way;
// nodes that are not folders are passed over.
void CoreDataManager::tagUserLibraryBranch(CDUserPathNode* node, CDExpansion* expansion,
                                           data::Context& context)
{
    (void)context; // the node's own context does the writing
    CD_ASSERT(expansion != nullptr, "expansion cannot be nil");
    if (expansion == nullptr) return;
    // The depth limit ends the walk even if damaged parent links form a loop.
    for (int depth = 0; node != nullptr && depth < CDUserPathNode::kMaxDepth; ++depth) {
        if (node->is_folder()) node->addCdexpansionfilterObject(expansion);
        node = node->parent();
    }
}

// Reverses tagUserLibraryBranch from the bottom up: a folder loses the tag once none of its direct
// children belongs to the library. For A/B/C, if C is left empty but B holds another sample of the
// library, C is untagged and the walk stops at B. Delete or move the departing node first, or it
// still counts as content.
void CoreDataManager::removeExpansionTag(CDExpansion* expansion, CDUserPathNode* node, data::Context& context)
{
    CD_ASSERT(expansion != nullptr, "expansion cannot be nil");
    if (expansion == nullptr) return;
    const std::int64_t library = expansion->objectID().row;
    for (int depth = 0; node != nullptr && depth < CDUserPathNode::kMaxDepth; ++depth) {
        if (node->is_folder()) {
            const std::int64_t folder = node->objectID().row;
            bool holds = false;
            {
                // Looking at direct children is enough, because a tagged child folder already
                // stands for whatever lies beneath it.
                data::Query q = context.query(
                    "SELECT 1 FROM cduserpathnode c JOIN cduserpathnode_cdexpansionfilter f ON f.node = c.id "
                    "WHERE c.parent = ?1 AND c.is_folder = 1 AND f.expansion = ?2 LIMIT 1");
                q.bindAll(folder, library);
                holds = q.step();
            }
            if (!holds) {
                // A leaf has no library of its own; it is taken from the linked kit, instrument or
                // sample. The LEFT JOINs keep leaves that lack the other two links, whose NULL
                // columns simply do not match.
                data::Query q = context.query(
                    "SELECT 1 FROM cduserpathnode c "
                    "LEFT JOIN cdkit k ON k.id = c.cdkit "
                    "LEFT JOIN cdinstrument i ON i.id = c.cdinstrument "
                    "LEFT JOIN cdsample s ON s.id = c.cdsample "
                    "WHERE c.parent = ?1 AND c.is_folder = 0 "
                    "AND (k.cdexpansion = ?2 OR i.cdexpansion = ?2 OR s.cdexpansion = ?2) LIMIT 1");
                q.bindAll(folder, library);
                holds = q.step();
            }
            // This folder keeps its tag, so the folders above it must keep theirs as well and the
            // walk can end.
            if (holds) return;
            // Has to happen before moving up, since the parent's check reads the tags of its child
            // folders.
            node->removeCdexpansionfilterObject(expansion);
        }
        node = node->parent();
    }
}

// Removes only the tree node and the tags it leaves unsupported; the asset row remains for the
// caller to delete.
void CoreDataManager::deleteAssetNode(CDUserPathNode* node, CDExpansion* expansion, data::Context& context)
{
    if (node == nullptr) return;
    // Read before the deletion, because the tag check afterwards starts from the parent and must
    // no longer find this node.
    CDUserPathNode* parent = node->parent();
    context.deleteObject(node);
    if (expansion != nullptr && parent != nullptr) removeExpansionTag(expansion, parent, context);
}

void CoreDataManager::deleteUserPathNode(CDUserPathNode* node)
{
    if (node == nullptr) return;
    // The node may belong to another context, so only its id is carried into the save block, where
    // the object is fetched again.
    const data::ObjectId id = node->objectID();
    auto current = store();
    // Row ids mean something only within their own store; an id from a store that has since been
    // replaced could hit an unrelated row.
    if (!current || id.store != current.get()) return;
    current->saveWithBlockAndWait([&](data::Context& context) {
        auto* local = context.existingObjectWithID<CDUserPathNode>(id);
        // The node may have been deleted before this block ran; there is then nothing left to do.
        if (local == nullptr) return;
        // The linked asset rows go first, while the node can still lead to them.
        if (CDKit* kit = local->cdkit()) context.deleteObject(kit);
        if (CDInstrument* instrument = local->cdinstrument()) context.deleteObject(instrument);
        if (CDSample* sample = local->cdsample()) context.deleteObject(sample);
        context.deleteObject(local);
    });
}

// ---- Ingest

void CoreDataManager::addKitsForCoreData(const std::vector<std::string>& relPaths, CDExpansion* expansion,
                                         data::Context& context)
{
    addAssetsForCoreData<CDKit>(relPaths, expansion, context);
}

void CoreDataManager::addInstrumentsForCoreData(const std::vector<std::string>& relPaths,
                                                CDExpansion* expansion, data::Context& context)
{
    addAssetsForCoreData<CDInstrument>(relPaths, expansion, context);
}

void CoreDataManager::addSamplesForCoreData(const std::vector<std::string>& relPaths, CDExpansion* expansion,
                                            data::Context& context)
{
    addAssetsForCoreData<CDSample>(relPaths, expansion, context);
}

// Adds a row for each path not yet in the library and leaves existing rows untouched, so the same
// list can be ingested again. New rows are placed in the folder tree or given a genre, depending
// on the library. With pruning, rows of the legacy library that the list lacks are deleted.
template <typename Asset>
void CoreDataManager::addAssetsForCoreData(const std::vector<std::string>& relPaths, CDExpansion* expansion,
                                           data::Context& context, bool pruneLegacy)
{
    if (expansion == nullptr) {
        CD_ASSERT(false, "must have FK to expansion");
        return;
    }
    const AssetSql& sql = assetSql<Asset>();
    const std::int64_t library = expansion->objectID().row;
    // Pruning needs both the caller's request and the legacy library. The list must then be
    // complete, because a path missing from it counts as a deleted file.
    const bool legacy = pruneLegacy && expansion->product_id() == kUserLibraryLegacyProductId;
    const bool userCreated = expansion->user_created();

    std::vector<Asset*> candidates;
    // Fetched before the loop, so rows inserted by this call are not among the candidates for
    // deletion.
    if (legacy) candidates = context.fetchAll<Asset>(sql.byLibraryProduct, kUserLibraryLegacyProductId);

    std::set<std::int64_t> seen;
    bool changed = false;
    CDUserPathNodeSearcher searcher(context);
    for (const std::string& relPath : relPaths) {
        if (passCancelled()) return; // nothing deleted: the stopped pass has not seen every file
        // Entries without an extension, such as folders, are skipped before the progress count.
        if (foundation::pathExtension(relPath).empty()) continue;
        std::vector<std::string> components = foundation::pathComponents(relPath);
        // A relative path always starts with its library's folder; a bare file name (a caller's mistake)
        // would leave no folder to hang the row in, so it is skipped rather than indexed somewhere wrong.
        if (components.size() < 2) {
            foundation::logMessage("CoreDataManager: skipping \"%s\": not inside a library folder",
                                   relPath.c_str());
            continue;
        }
        // Counted before the lookup, so files that are already indexed move the bar too.
        incrementIngestProgress();

        // Fetches all matches, not just the first: if the path has duplicate rows, each is marked
        // as seen and survives the pruning.
        const std::vector<Asset*> existing = context.fetchAll<Asset>(sql.byPathAndLibrary, relPath, library);
        if (!existing.empty()) {
            for (Asset* row : existing) seen.insert(row->objectID().row);
            continue;
        }

        Asset* row = context.template insertNewObject<Asset>();
        if (row == nullptr) return; // the write failed; the caller's save reports it
        row->setRel_path(relPath);
        row->setName(foundation::deletingPathExtension(foundation::lastPathComponent(relPath)));
        row->setCdexpansion(expansion);
        seen.insert(row->objectID().row);

        // "Lib/Kits/Rock/a.x" leaves {Kits, Rock}. A file directly in the library's folder leaves
        // an empty list; the size check above guarantees an element for both removals.
        components.erase(components.begin()); // the library's folder
        components.pop_back();                // the file name

        // User-created libraries are browsed through folder nodes, so the row gets a leaf under
        // its folders; rows of other libraries get a genre instead.
        if (userCreated) {
            CDUserPathNode* folder = searcher.createUserPathNodesFromPathComponents(components, expansion);
            if (CDUserPathNode* node = context.insertNewObject<CDUserPathNode>()) {
                node->setName(row->name());
                node->setIs_folder(false);
                node->setAsset(row);
                node->setParent(folder);
            }
        } else {
            row->setCdgenre(getGenreFromPathComponents(components, context));
        }
        changed = true;
    }

    for (Asset* row : candidates) {
        if (seen.contains(row->objectID().row)) continue;
        // Must precede the deletion of the row, which is what leads to the node. It also clears
        // tags from folders that no longer hold anything of this library.
        deleteAssetNode(row->cduserpathnode(), expansion, context);
        context.deleteObject(row);
        changed = true;
    }

    // Posted at most once per list, and not at all when nothing was added or removed.
    if (changed) foundation::NotificationCenter::defaultCenter().post(kLegacyBrowserDataUpdated);
}

// Turns folder names into a chain of nested genres and returns the deepest, or null when no names
// remain.
CDGenre* CoreDataManager::getGenreFromPathComponents(const std::vector<std::string>& components,
                                                     data::Context& context)
{
    const ConstStrings& strings = ConstStrings::sharedString();
    std::vector<std::string> names = components;
    if (!names.empty() && names.front() == strings.kitFolderName()) {
        // Starts at 1 because the kit folder itself stays as the top genre. "Rock Kit" is cut to
        // "Rock", and anything after the match is dropped too.
        for (std::size_t i = 1; i < names.size(); ++i) {
            const auto cut = findKitSuffix(names[i]);
            if (cut != std::string::npos) names[i].erase(cut);
        }
    } else if (!names.empty() && names.front() == strings.sampleFolderName()) {
        // Sample paths keep at most two levels, the first and the last: after the sample folder is
        // removed, {A, B, C, D} becomes {A, D}.
        names.erase(names.begin());
        while (names.size() > 2) names.erase(names.begin() + 1);
    }
    CDGenre* genre = nullptr;
    for (const std::string& name : names) {
        genre = getGenre(name, genre, context);
        if (genre == nullptr) return nullptr;
    }
    return genre;
}

// Finds or creates the genre with this name under this parent; equal names under different parents
// are separate genres.
CDGenre* CoreDataManager::getGenre(std::string_view name, CDGenre* parent, data::Context& context)
{
    const std::string clean = foundation::trimmed(name);
    // Stays empty for a top-level genre. The query compares with IS because = never matches NULL
    // in SQL, which would create a new top-level genre on each call.
    std::optional<std::int64_t> parentRow;
    if (parent != nullptr) parentRow = parent->objectID().row;
    // NOCASE folds ASCII letters only; genre names of the shipped content are ASCII.
    CDGenre* genre = context.fetchFirst<CDGenre>(
        "SELECT id FROM cdgenre WHERE name = ?1 COLLATE NOCASE AND supergenre IS ?2 ORDER BY id LIMIT 1",
        clean, parentRow);
    if (genre == nullptr) {
        genre = context.insertNewObject<CDGenre>();
        if (genre == nullptr) return nullptr;
        // The first spelling met is the one stored; later ones that differ only in ASCII case
        // reuse this row.
        genre->setName(clean);
        genre->setSupergenre(parent);
    }
    return genre;
}

// The batches of the ingest passes (CoreDataManagerIngest.cpp) run the list ingest with their own clean-up
// decision.
template void CoreDataManager::addAssetsForCoreData<CDKit>(const std::vector<std::string>&, CDExpansion*,
                                                           data::Context&, bool);
// The template's body exists only in this file, so each asset type used from another source file
// needs its own instantiation here.
template void CoreDataManager::addAssetsForCoreData<CDInstrument>(const std::vector<std::string>&,
                                                                  CDExpansion*, data::Context&, bool);
template void CoreDataManager::addAssetsForCoreData<CDSample>(const std::vector<std::string>&, CDExpansion*,
                                                              data::Context&, bool);
