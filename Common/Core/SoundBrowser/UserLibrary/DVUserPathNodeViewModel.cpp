/*
 * Builds and navigates the user-library tree as a stack of levels. The first query makes one
 * section per library, pushes that level and then drills down along a path of nodes to the loaded
 * sound or the last viewed entry. Opening a folder fills its row with children and pushes the row
 * as the next level; selecting an item starts a load that reports through callbacks. The
 * remembered view node and its in-use flag steer where a rebuild reopens, so they must be set
 * before the results are read again.
 */
#include "Common/Core/SoundBrowser/UserLibrary/DVUserPathNodeViewModel.h"

#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataAssert.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/SoundBrowser/AssetLoader/DVAssetLoader.h"
#include "platform/data/Collation.h"

#include <algorithm>

namespace {

CoreDataManager& userLibraryManager()
{
    return CoreDataManager::sharedInstance();
}

// Compares ids, not pointers, and treats null as equal to nothing, not even to another null.
bool sameNode(const CDUserPathNode* a, const CDUserPathNode* b)
{
    return a != nullptr && b != nullptr && a->objectID() == b->objectID();
}

} // namespace

// ---- queries ----

std::string DVUserPathNodeViewModel::childrenSql() const
{
    // The key path serves as both the column on the node and the name of the content table, so the
    // two must stay spelled alike. It is pasted into the SQL, which is why it has to be a fixed
    // identifier and not user text. Folders qualify through their tag for the library, items
    // through content that belongs to that library while it is installed and user-created. Folders
    // sort first, and the id settles equal names so the order is stable.
    const std::string t = keyPathToContent();
    return "SELECT n.id, n.name, n.is_folder, n.cdkit, n.cdinstrument, n.cdsample FROM cduserpathnode n "
           "WHERE n.parent = ?1 AND ((n.is_folder = 1 AND EXISTS (SELECT 1 FROM "
           "cduserpathnode_cdexpansionfilter f "
           "WHERE f.node = n.id AND f.expansion = ?2)) OR EXISTS (SELECT 1 FROM " +
           t + " a JOIN cdexpansion e ON e.id = a.cdexpansion WHERE a.id = n." + t +
           " AND e.installed = 1 AND e.user_created = 1 AND a.cdexpansion = ?2)) "
           "ORDER BY n.is_folder DESC, n.name COLLATE DVFOLD, n.id";
}

// Lists one folder's children for one library; a null folder stands for the root of this kind. A
// missing library or root gives an empty list. The column numbers read below follow the SELECT
// order in childrenSql, so both have to change together.
std::vector<DVUserPathNodeViewModel::ChildRow>
DVUserPathNodeViewModel::getChildren(CDUserPathNode* folder, CDExpansion* expansion, data::Context& context)
{
    std::vector<ChildRow> out;
    CD_ASSERT(expansion != nullptr, "expansion required");
    if (expansion == nullptr) return out;
    if (folder == nullptr) folder = getRootNodeInContext(context);
    if (folder == nullptr) return out;
    const int entity = context.store().entityIndex(CDUserPathNode::kEntityName);
    data::Query q = context.query(childrenSql());
    q.bindAll(folder->objectID().row, expansion->objectID().row);
    while (q.step()) {
        ChildRow r;
        r.node = data::ObjectId{entity, q.int64(0), &context.store()};
        r.name = q.text(1);
        r.isFolder = q.int64(2) != 0;
        // Sample wins over instrument and instrument over kit, the same precedence as in
        // categoryForNode. A plain folder has none of the three and keeps the default category.
        if (!q.isNull(5))
            r.category = DVBrowserItemCategorySample;
        else if (!q.isNull(4))
            r.category = DVBrowserItemCategoryInstrument;
        else if (!q.isNull(3))
            r.category = DVBrowserItemCategoryKit;
        out.push_back(std::move(r));
    }
    return out;
}

void DVUserPathNodeViewModel::fetchTopLevelExpansions(data::Context& context)
{
    m_topLevelExpansions.clear();
    CDUserPathNode* root = getRootNodeInContext(context);
    if (root == nullptr) return;
    std::vector<CDExpansion*> libraries = root->cdexpansionfilter();
    // Higher ranks come first, then names, then row ids. The last key keeps libraries with equal
    // rank and name in a fixed order.
    std::sort(libraries.begin(), libraries.end(), [](CDExpansion* a, CDExpansion* b) {
        if (a->sort_rank() != b->sort_rank()) return a->sort_rank() > b->sort_rank();
        if (const int byName = data::foldedCompare(a->name(), b->name()); byName != 0) return byName < 0;
        return a->objectID().row < b->objectID().row;
    });
    // A library can be tagged on the root and still have nothing to show, for example when it is
    // not installed and has no tagged folders; it gets no section.
    for (CDExpansion* library : libraries)
        if (!getChildren(root, library, context).empty()) m_topLevelExpansions.push_back(library->objectID());
}

std::string DVUserPathNodeViewModel::sectionNameForExpansion(CDExpansion* expansion) const
{
    // The order of the tests matters: the legacy library keeps its own title even when it stands
    // alone, while any other single library is called just "User Library". The count comes from
    // m_topLevelExpansions, so fetchTopLevelExpansions has to run first.
    const std::string product = expansion->product_id();
    if (product == "userlibrarylegacy") return "Drumvale 1 User Library";
    if (m_topLevelExpansions.size() == 1) return "User Library";
    if (product == "userlibrary") return "Drumvale 2 User Library";
    return expansion->name();
}

DVBrowserItemCategory DVUserPathNodeViewModel::categoryForNode(const CDUserPathNode* node)
{
    if (node->cdsample() != nullptr) return DVBrowserItemCategorySample;
    if (node->cdinstrument() != nullptr) return DVBrowserItemCategoryInstrument;
    if (node->cdkit() != nullptr) return DVBrowserItemCategoryKit;
    return DVBrowserItemCategoryNone;
}

DVNodePtr DVUserPathNodeViewModel::createRowForChild(const ChildRow& child) const
{
    DVNodePtr row = DVPlainTableCellData::createWithTitle(child.name);
    row->setMetadataID(child.node);
    row->setIsFolder(child.isFolder);
    row->setItemType(DVBrowserItemTypeUserLibrary);
    if (!child.isFolder) row->setItemCategory(child.category);
    return row;
}

std::optional<data::ObjectId> DVUserPathNodeViewModel::libraryOfRow(const DVNodePtr& row)
{
    DVNodePtr node = row;
    // Climbs until the parent carries no id. The first level has none, so for item, folder,
    // section, first level the walk stops at the section, whose id is the library's. The depth
    // limit ends the loop if parent links ever form a ring.
    for (int depth = 0; node && depth < CDUserPathNode::kMaxDepth; ++depth) {
        DVNodePtr parent = node->parentNodeRef();
        if (!parent || !parent->metadataID()) break;
        node = parent;
    }
    if (!node) return std::nullopt;
    return node->metadataID();
}

// ---- the tree ----

void DVUserPathNodeViewModel::performInitialQuery()
{
    std::shared_ptr<data::Context> context = userLibraryManager().getManagedContext();
    if (!context) return;
    bool told = false;
    context->performAndWait([&] {
        fetchTopLevelExpansions(*context);
        DVNodePtr first = DVPlainTableCellData::createWithTitle(title());
        first->setItemType(DVBrowserItemTypeUserLibrary);
        for (const data::ObjectId& id : m_topLevelExpansions) {
            auto* library = context->existingObjectWithID<CDExpansion>(id);
            if (library == nullptr) continue;
            DVNodePtr section = DVPlainTableCellData::createWithTitle(sectionNameForExpansion(library));
            section->setMetadataID(id);
            section->setParentNode(first);
            first->addSection(section);
            // Taken after the section was added, so it is that section's own position. Libraries
            // that were skipped above leave no gap in the numbering.
            const auto index = static_cast<std::int64_t>(first->section()->size()) - 1;
            for (const ChildRow& child : getChildren(nullptr, library, *context)) {
                DVNodePtr row = createRowForChild(child);
                row->setParentNode(section);
                section->addSectionItem(row, index);
            }
        }
        // The first level is pushed before drilling down, so that the opened folders land on top
        // of it and going back ends here.
        pushResults(first, false);
        told = drillDownToSelectedObject(first, *context);
    });
    // The drill-down announces the rebuild itself when it ends on an item. In the other cases,
    // including a path that ends on a folder, the announcement is made here, so it goes out once.
    if (!told) onBrowserStackRebuild();
}

std::vector<CDUserPathNode*> DVUserPathNodeViewModel::getSelectedPathInContext(data::Context& context)
{
    auto* target = dynamic_cast<CDUserPathNode*>(selectedObjectInContext(context));
    if (m_currentViewNodeInUse) {
        // In use but without an id means that the first level was asked for, so the path is empty
        // even if a sound is loaded.
        if (!m_currentViewNodeID) return {};
        auto* viewed = context.existingObjectWithID<CDUserPathNode>(*m_currentViewNodeID);
        // The viewed entry replaces the loaded sound unless both share a parent. If kit A in
        // folder F was viewed and kit B in F is loaded, the path is F, B; if B lies in another
        // folder, the path is F, A. A viewed root has no parent and leaves the target unchanged.
        if (viewed != nullptr && viewed->parent() != nullptr) {
            bool sibling = false;
            if (target != nullptr)
                for (CDUserPathNode* child : viewed->parent()->children())
                    if (sameNode(child, target)) sibling = true;
            if (!sibling) target = viewed;
        }
    }
    std::vector<CDUserPathNode*> path;
    // The root has no parent and is left out, so the first element is an entry of the first level
    // and the last one is the target.
    for (CDUserPathNode* node = target; node != nullptr && node->parent() != nullptr; node = node->parent()) {
        path.insert(path.begin(), node);
        // Stops a climb through parent links that do not end.
        if (path.size() > static_cast<std::size_t>(CDUserPathNode::kMaxDepth)) break;
    }
    return path;
}

bool DVUserPathNodeViewModel::drillDownToSelectedObject(const DVNodePtr& firstLevel, data::Context& context)
{
    const std::vector<CDUserPathNode*> path = getSelectedPathInContext(context);
    if (path.empty()) return false;
    DVNodePtr start = firstLevel->nodeByMetadataID(path.front()->objectID());
    DVNodePtr level = firstLevel;
    // A path of one entry has its section as the level, because the entry is to be found among
    // that section's items. A longer path begins with a folder, and its row is the one to be
    // filled.
    if (start) level = path.size() == 1 ? start->parentNodeRef() : start;
    // If the first entry is not shown, level is still the first level, which has no id, and the
    // drill-down gives up here.
    if (!level || !level->metadataID()) return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        CDUserPathNode* entry = path[i];
        if (entry->is_folder()) {
            // The level returned for one folder is the parent passed for the next, which is how
            // the following folder's row is found.
            level = createLevelForNode(entry, level, context);
            if (!level) return false;
            level->setItemType(DVBrowserItemTypeUserLibrary);
            pushResults(level, false);
            continue;
        }
        CD_ASSERT(i + 1 == path.size(), "mismanaged expectations");
        // The selection is set before the rebuild is announced and the change of selection is
        // reported after it, so listeners already have the new levels. An entry missing from the
        // level still counts as handled.
        const std::optional<DVIndexPath> place = level->nodeIndexPathForMetadataID(entry->objectID());
        if (place) level->setSelection(place->row, place->section);
        onBrowserStackRebuild();
        if (place)
            if (DVNodePtr row = level->nodeByIndexPath(*place)) onBrowserSelectionChanged(row);
        return true;
    }
    // Reached when the path ended on a folder: its levels are pushed, but the caller still has to
    // announce the rebuild.
    return false;
}

DVNodePtr DVUserPathNodeViewModel::createLevelForNode(CDUserPathNode* folder, DVNodePtr parent,
                                                      data::Context& context)
{
    CD_ASSERT(folder != nullptr && folder->is_folder(), "Must be a folder!");
    CD_ASSERT(parent != nullptr, "needs existing parent");
    if (folder == nullptr || !parent) return nullptr;
    // Worked out up front because both the reused and the newly filled level need the mark for the
    // loaded sound.
    const std::optional<data::ObjectId> selected = [&]() -> std::optional<data::ObjectId> {
        data::Object* object = selectedObjectInContext(context);
        if (object == nullptr) return std::nullopt;
        return object->objectID();
    }();
    // The parent may be a level that already has nodes, in which case the folder's row is looked
    // up inside it, or the folder's row itself, which is then filled directly.
    if (parent->nodes() != nullptr) {
        DVNodePtr row = parent->nodeByMetadataID(folder->objectID());
        if (!row) return nullptr;
        // Rows that were fetched earlier are reused without a query; just the selection is
        // renewed, since the loaded sound may have changed.
        if (row->hasRows()) {
            row->clearSelection();
            row->markSelection(selected);
            return row;
        }
        parent = row;
    }
    const std::optional<data::ObjectId> libraryID = libraryOfRow(parent);
    auto* library = libraryID ? context.existingObjectWithID<CDExpansion>(*libraryID) : nullptr;
    CD_ASSERT(library != nullptr, "corrupt table data metadata");
    if (library == nullptr) return nullptr;
    // A new list is set before the loop, so an empty folder also ends up with a node list and does
    // not keep old rows.
    parent->setNodes(std::make_unique<DVNodeList>());
    for (const ChildRow& child : getChildren(folder, library, context))
        parent->addCategoryNode(createRowForChild(child));
    parent->clearSelection();
    parent->markSelection(selected);
    return parent;
}

// ---- navigation ----

void DVUserPathNodeViewModel::userDidSelectData(const DVNodePtr& row)
{
    // Selections made while a load is running are dropped, so a second load is not started from
    // here before the first one has reported back.
    if (!row || isLoading() || !row->metadataID()) return;
    std::shared_ptr<data::Context> context = userLibraryManager().getManagedContext();
    if (!context) return;
    auto* node = context->existingObjectWithID<CDUserPathNode>(*row->metadataID());
    CD_ASSERT(node != nullptr, "improper data type in tree");
    if (node == nullptr) return;
    // Remembered for items as well as folders and before any load finishes, so a later rebuild can
    // reopen at this place.
    m_currentViewNodeID = node->objectID();
    m_currentViewNodeInUse = true;
    if (!node->is_folder()) {
        loadAssetFromUserPathNode(row, node);
        return;
    }
    row->setItemType(DVBrowserItemTypeUserLibrary);
    if (DVNodePtr level = createLevelForNode(node, row, *context)) pushResults(level);
}

void DVUserPathNodeViewModel::loadAssetFromUserPathNode(const DVNodePtr& row, CDUserPathNode* node)
{
    // The callbacks hold this shared pointer, which keeps the view model alive until the loader
    // lets go of them.
    auto self = std::static_pointer_cast<DVUserPathNodeViewModel>(shared_from_this());
    auto finish = [self, row](bool loaded) {
        if (loaded) {
            self->onBrowserSelectionChanged(row);
            self->onBrowserShouldPreviewCurrentChannel();
        } else {
            self->onBrowserLoadFailed();
        }
        self->setIsLoading(false);
    };
    if (CDSample* sample = node->cdsample()) {
        // Set before the loader is called, so that even a callback that runs during the call has
        // its reset to false come last.
        setIsLoading(true);
        DVAssetLoader::loadSampleID(sample->objectID(), groupInfo(), finish);
    } else if (CDInstrument* instrument = node->cdinstrument()) {
        setIsLoading(true);
        DVAssetLoader::loadInstrumentID(instrument->objectID(), groupInfo(), finish);
    } else if (CDKit* kit = node->cdkit()) {
        setIsLoading(true);
        DVAssetLoader::loadKitID(kit->objectID(), groupInfo(), kit->name(),
                                 [self, row](bool loaded, bool savedFirst) {
                                     if (!loaded) {
                                         self->onBrowserLoadFailed();
                                     } else if (savedFirst) {
                                         // The saved kit is a new user kit: the whole tree is rebuilt to list
                                         // it.
                                         self->clearResults();
                                         self->onBrowserStackRebuild();
                                     } else {
                                         self->onBrowserSelectionChanged(row);
                                     }
                                     self->setIsLoading(false);
                                 });
    }
}

void DVUserPathNodeViewModel::popSelectedNodeID()
{
    std::shared_ptr<data::Context> context = userLibraryManager().getManagedContext();
    if (!context) return;
    context->performAndWait([&] {
        const std::vector<CDUserPathNode*> path = getSelectedPathInContext(*context);
        if (path.size() < 2) return;
        const auto last = static_cast<std::ptrdiff_t>(path.size());
        // The new view node is the folder whose level shows after going back. With path F, G the
        // result is index 0, F. With F, G, kit the kit is shown inside G, so two steps are dropped
        // and the result is again F.
        const std::ptrdiff_t pos = path.back()->is_folder() ? last - 2 : last - 3;
        if (pos < 0) return;
        m_currentViewNodeID = path[static_cast<std::size_t>(pos)]->objectID();
        m_currentViewNodeInUse = true;
    });
}

void DVUserPathNodeViewModel::userDidSelectBack()
{
    // Has to come before popResults, so that the remembered node already matches the level that
    // becomes visible.
    popSelectedNodeID();
    popResults(true);
    DVNodePtr top = results();
    if (!top) return;
    std::shared_ptr<data::Context> context = userLibraryManager().getManagedContext();
    if (!context) return;
    context->performAndWait([&] {
        data::Object* selected = selectedObjectInContext(*context);
        // The loaded sound may not be in the level now on top; its old selection is then cleared
        // instead of being left on another row.
        if (selected == nullptr || !top->markSelection(selected->objectID())) top->clearSelection();
    });
}

void DVUserPathNodeViewModel::refresh(bool)
{
    // Forgets the viewed entry, so the rebuilt tree opens on the loaded sound.
    refresh(false, false, std::nullopt);
}

void DVUserPathNodeViewModel::refresh(bool, bool useSelectedNode, std::optional<data::ObjectId> nodeID)
{
    // The lock covers clearing, setting and reading as one step. Both fields must be in place
    // before results() is read, because the query it starts uses them to choose the path.
    std::lock_guard guard(lock());
    clearResults();
    m_currentViewNodeInUse = useSelectedNode;
    m_currentViewNodeID = nodeID;
    (void)results(); // the first read runs the first query
}
