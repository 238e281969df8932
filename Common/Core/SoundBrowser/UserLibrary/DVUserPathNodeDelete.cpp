// Deleting entries of the user-library tree, and the three kinds of tree.

#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataAssert.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/SoundBrowser/DVBrowserSession.h"
#include "Common/Core/SoundBrowser/UserLibrary/DVUserPathNodeViewModel.h"
#include "platform/foundation/Log.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Deletes a user-library entry from disk and database, and supplies what tells the kit, instrument
// and sample trees apart: their root node and the node of the sound loaded now. A delete starts
// from a table row, resolves it to a node and recurses through the folder's children for one
// library. For an item the file goes first and the database node second, so a refused path leaves
// both in place. A folder's own node is handled after its children, and the tree is rebuilt once
// at the end around the deleted node's parent.
CoreDataManager& manager()
{
    return CoreDataManager::sharedInstance();
}

// Keys other than the first two fall through to the sample, which fits the three strings the
// subclasses return. The delete code reads a null result as "no content here" and goes on to check
// for a folder.
CDAsset* contentOf(CDUserPathNode* node, const std::string& keyPath)
{
    if (keyPath == "cdkit") return node->cdkit();
    if (keyPath == "cdinstrument") return node->cdinstrument();
    return node->cdsample();
}

// The library's own folder, resolved; nothing when it cannot be resolved.
std::optional<fs::path> libraryFolder(CDExpansion* library)
{
    const std::optional<std::string> root = library->absoluteRootPath();
    if (!root) return std::nullopt;
    std::error_code ec;
    // Links are resolved here because isInside compares path components as text; an unresolved
    // link on one side would make the same place look like two. The weak form also accepts a path
    // whose last parts do not exist.
    fs::path folder = fs::weakly_canonical(fs::path(*root) / library->rel_path(), ec);
    if (ec) return std::nullopt;
    return folder;
}

// `path` lies strictly below `folder` (both resolved).
bool isInside(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue; // a trailing separator
        // Whole components are compared, so with the folder /data/User the path /data/User2/a
        // fails at "User2", although it would pass a plain string prefix test.
        if (p == path.end() || *p != *f) return false;
    }
    // Something must be left over after the folder's components: /data/User/Kits leaves "Kits" and
    // passes, while /data/User itself leaves nothing and fails.
    return p != path.end() && !p->empty();
}

bool hasParentComponent(const std::string& relPath)
{
    // Matches a full component, so "Kits/../a" is caught while a name such as "a..b" is allowed.
    for (const fs::path& part : fs::path(relPath))
        if (part == "..") return true;
    return false;
}

} // namespace

std::optional<std::string> DVUserPathNodeViewModel::safeAssetPath(CDExpansion* library,
                                                                  const std::string& relPath)
{
    // Absolute paths are turned away before the join below, because operator/ drops its left side
    // when the right side is absolute.
    if (relPath.empty() || hasParentComponent(relPath) || fs::path(relPath).is_absolute())
        return std::nullopt;
    const std::optional<std::string> root = library->absoluteRootPath();
    const std::optional<fs::path> folder = libraryFolder(library);
    if (!root || !folder) return std::nullopt;
    // The path is joined to the root and not to the library's folder, so relPath has to include
    // that folder. With root /data and library folder User, "User/Kits/a.kit" is accepted and
    // "Other/a.kit" is refused.
    const fs::path file = fs::path(*root) / relPath;
    std::error_code ec;
    // The file itself may be a link: the link is what gets removed, so its own folder must be inside.
    const fs::path resolvedParent = fs::weakly_canonical(file.parent_path(), ec);
    if (ec || !(resolvedParent == *folder || isInside(resolvedParent, *folder))) return std::nullopt;
    // Built from the resolved parent, so the path handed back is the one that was checked; the
    // last component stays unresolved.
    return (resolvedParent / file.filename()).string();
}

void DVUserPathNodeViewModel::removeEmptyDirectory(CDExpansion* library, const std::string& relPath)
{
    const std::optional<std::string> file = safeAssetPath(library, relPath);
    const std::optional<fs::path> folder = libraryFolder(library);
    if (!file || !folder) return;
    const fs::path directory = fs::path(*file).parent_path();
    // relPath names a file, and its parent is the candidate for removal. For a file lying directly
    // in the library's folder that parent is the folder itself, which the strict test rejects.
    if (!isInside(directory, *folder)) return; // never the library's own folder
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    // A first entry means the directory is in use. If it could not be opened, control still
    // reaches the remove call, which fails on a directory with contents.
    if (!ec && it != fs::directory_iterator()) return;
    fs::remove(directory, ec); // only an empty directory goes; failures stay silent
}

void DVUserPathNodeViewModel::userDidDeleteData(const DVNodePtr& row)
{
    if (!row || !row->metadataID()) return;
    std::shared_ptr<data::Context> context = manager().getManagedContext();
    if (!context) return;
    std::optional<data::ObjectId> parentID;
    context->performAndWait([&] {
        auto* node = context->existingObjectWithID<CDUserPathNode>(*row->metadataID());
        if (node == nullptr) return;
        // The parent's id is taken before the delete, since the rebuilt tree reopens there. A node
        // without a parent leaves it empty, and the tree then opens at its first level.
        if (CDUserPathNode* parent = node->parent()) parentID = parent->objectID();
        m_currentViewNodeID = parentID;
        // Each step saves on its own (a save never waits for another from inside one).
        userDidDeleteDataWithID(node, row, *context);
    });
    // Runs after the block has ended, because the rebuild enters performAndWait on its own. It
    // also runs when the node was no longer found, which drops the stale row.
    refresh(true, true, parentID);
}

void DVUserPathNodeViewModel::userDidDeleteDataWithID(CDUserPathNode* node, const DVNodePtr& referenceRow,
                                                      data::Context& context)
{
    CD_ASSERT(node != nullptr, "can only delete CDUserPathNode!");
    if (node == nullptr) return;
    if (CDAsset* content = contentOf(node, keyPathToContent())) {
        CDExpansion* library = content->cdexpansion();
        const std::string relPath = content->rel_path();
        CD_ASSERT(library != nullptr && !relPath.empty(), "failed to pull data genericly for delete");
        if (library == nullptr || relPath.empty()) return;
        const std::optional<std::string> path = safeAssetPath(library, relPath);
        if (!path) {
            foundation::logMessage("Refusing to delete a file outside its library: %s", relPath.c_str());
            return;
        }
        std::error_code ec;
        fs::remove(*path, ec);
        if (ec) {
            foundation::logMessage("Could not delete file at Path: \n%s\n Error description: %s",
                                   path->c_str(), ec.message().c_str());
            // A failed removal keeps the database entry as long as the file can still be read. A
            // file that was already missing sets no error, so its entry is deleted as usual.
            if (::access(path->c_str(), R_OK) == 0) return;
        }
        // Read before the node is deleted, so the hook below does not have to touch the content
        // object afterwards.
        const std::string uri = content->uriRepresentation();
        manager().deleteUserPathNode(node);
        onContentWasDeleted(uri);
        return;
    }
    if (!node->is_folder()) return;
    // The recursion passes the row the user chose all the way down, so nested folders find the
    // same library without having rows of their own.
    const std::optional<data::ObjectId> libraryID = libraryOfRow(referenceRow);
    auto* library = libraryID ? context.existingObjectWithID<CDExpansion>(*libraryID) : nullptr;
    CD_ASSERT(library != nullptr, "corrupt table data metadata");
    if (library == nullptr) return;
    std::optional<std::string> lastRelPath;
    // getChildren returns a finished list of ids, so deleting nodes inside the loop does not
    // disturb the iteration. It lists this library's entries only, which leaves those of other
    // libraries alone.
    for (const ChildRow& child : getChildren(node, library, context)) {
        auto* childNode = context.existingObjectWithID<CDUserPathNode>(child.node);
        if (childNode == nullptr) continue;
        // The path must be read before the recursive call deletes the child. The last child with
        // content decides which directory is tried; a folder that holds only subfolders sets none.
        if (CDAsset* content = contentOf(childNode, keyPathToContent())) lastRelPath = content->rel_path();
        userDidDeleteDataWithID(childNode, referenceRow, context);
    }
    if (lastRelPath) removeEmptyDirectory(library, *lastRelPath);
    const data::ObjectId folderID = node->objectID();
    if (!node->children().empty()) {
        // Still holds entries of other libraries: only this library's tags go.
        const data::ObjectId libraryRow = library->objectID();
        if (std::shared_ptr<data::Store> store = manager().store()) {
            // The save block gets a context of its own, so folder and library are looked up again
            // by id there instead of using the outer pointers.
            store->saveWithBlockAndWait([&](data::Context& save) {
                auto* folder = save.existingObjectWithID<CDUserPathNode>(folderID);
                auto* lib = save.existingObjectWithID<CDExpansion>(libraryRow);
                if (folder != nullptr && lib != nullptr) manager().removeExpansionTag(lib, folder, save);
            });
        }
    } else {
        manager().deleteUserPathNode(node);
    }
}

// ---- the three kinds ----

CDUserPathNode* DVUserLibraryKitsViewModel::getRootNodeInContext(data::Context& context)
{
    return manager().userKitsRootInContext(context);
}

data::Object* DVUserLibraryKitsViewModel::selectedObjectInContext(data::Context& context)
{
    // Null means that nothing of this kind is loaded, and the tree then has no loaded sound to
    // open on.
    if (groupInfo() == nullptr) return nullptr;
    CDKit* kit = objectForURI<CDKit>(groupInfo()->getKitURI(), context);
    return kit != nullptr ? kit->cduserpathnode() : nullptr;
}

CDUserPathNode* DVUserLibraryInstrumentsViewModel::getRootNodeInContext(data::Context& context)
{
    return manager().userInstrumentsRootInContext(context);
}

data::Object* DVUserLibraryInstrumentsViewModel::selectedObjectInContext(data::Context& context)
{
    if (groupInfo() == nullptr) return nullptr;
    const std::string& uri = groupInfo()->getMidiChannel(GroupInfo::kKeysIndex)->getInstrumentURI();
    CDInstrument* instrument = objectForURI<CDInstrument>(uri, context);
    return instrument != nullptr ? instrument->cduserpathnode() : nullptr;
}

CDUserPathNode* DVUserLibrarySamplesViewModel::getRootNodeInContext(data::Context& context)
{
    return manager().userSamplesRootInContext(context);
}

data::Object* DVUserLibrarySamplesViewModel::selectedObjectInContext(data::Context& context)
{
    if (groupInfo() == nullptr) return nullptr;
    CDSample* sample = objectForURI<CDSample>(groupInfo()->getMidiChannel(-1)->getSampleURI(), context);
    return sample != nullptr ? sample->cduserpathnode() : nullptr;
}

void DVUserLibrarySamplesViewModel::onContentWasDeleted(const std::string& objectURI)
{
    // Samples are the one kind that overrides this hook; kits and instruments keep the empty
    // default.
    if (IBrowserSession* session = browserSession()) session->RemoveSampleIDURLFromCurrProject(objectURI);
}
