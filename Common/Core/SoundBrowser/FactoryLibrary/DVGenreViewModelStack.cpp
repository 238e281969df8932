// The stack builders of the genre browser: building the whole stack for the loaded object, rebuilding a
// remembered path, reusing the levels that still lead to the object, and the refresh entry points.

#include "Common/Core/CoreData/CDAsset.h"
#include "Common/Core/CoreData/CDGenre.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/SoundBrowser/FactoryLibrary/DVGenreViewModel.h"
#include "platform/foundation/TimeUtils.h"

namespace {

// Gives null for a null object, for one that is not an asset and for an asset without a genre;
// callers treat all three alike.
CDGenre* genreOf(data::Object* object)
{
    auto* asset = dynamic_cast<CDAsset*>(object);
    return asset != nullptr ? asset->cdgenre() : nullptr;
}

std::optional<data::ObjectId> idOf(data::Object* object)
{
    if (object == nullptr) return std::nullopt;
    return object->objectID();
}

// The level's identity equals the path entry: an identifier by object, a marker by its text.
bool sameIdentity(const DVStackPathEntry& entry, const DVPlainTableCellData& level)
{
    // An id entry cannot match a level that has only a marker, and a null marker matches nothing.
    if (const auto* id = std::get_if<data::ObjectId>(&entry))
        return level.metadataID() && *level.metadataID() == *id;
    const auto& text = std::get<std::shared_ptr<const std::string>>(entry);
    return text && level.metadata() && *level.metadata() == *text;
}

} // namespace

void DVGenreViewModel::createAllStackLevelsForObject(data::Object* object, data::Context& context)
{
    // reuseStackLevelsForObject calls this with the lock already held, so the lock has to allow
    // the same thread to take it again.
    std::lock_guard guard(lock());
    createTopMostStackInContext(context);
    if (object == nullptr) return;
    if (std::optional<DVStackPath> saved = getSavedStackPath()) {
        // Starts at entry 1 because entry 0 is the first level, pushed just above. A failed
        // attempt can leave some levels behind: a path of four entries that breaks at index 3
        // leaves three levels, and two are popped before the genre route is tried.
        if (createCustomStack(*saved, 1, context)) return;
        while (stackCount() > 1) popResults(false);
    }
    createFromCurrentStackLevel(object, currentStack().front(), context);
}

// Replays a remembered path: each entry must be a row of the level on top, which is then opened
// and pushed so that the next entry is searched in it. On failure the levels pushed so far stay,
// and the caller has to clear them.
bool DVGenreViewModel::createCustomStack(const DVStackPath& path, std::size_t startIndex,
                                         data::Context& context)
{
    for (std::size_t i = startIndex; i < path.size(); ++i) {
        DVNodePtr top = results();
        if (!top) return false;
        DVNodePtr level;
        if (const auto* id = std::get_if<data::ObjectId>(&path[i])) {
            DVNodePtr row = top->nodeByMetadataID(*id);
            if (!row) return false;
            data::Object* object = context.existingObjectWithID(*id);
            if (object != nullptr) level = createChildrenForModelObject(object, row, context);
        } else {
            DVNodePtr row = top->nodeByMetadata(std::get<std::shared_ptr<const std::string>>(path[i]));
            if (!row) return false;
            level = createChildrenForCustomMetadata(row, true, context);
        }
        if (!level) {
            // The path is forgotten only when a row was found but could not be opened; a row that
            // is missing leaves it saved.
            clearSavedStackPath();
            return false;
        }
        pushResults(level, false);
    }
    return true;
}

void DVGenreViewModel::createFromCurrentStackLevel(data::Object* object, DVNodePtr level,
                                                   data::Context& context)
{
    if (!level) {
        level = createFirstLevelWithTitle(rootTitle(), context);
        pushResults(level, false);
    }
    CDGenre* genre = genreOf(object);
    if (genre == nullptr) return; // nothing to lead to: the first level only
    const ObjectID chosen = idOf(object);
    // The usual case: the genre is listed on this level, so opening its row is enough.
    if (DVNodePtr row = level->nodeByMetadataID(genre->objectID())) {
        if (DVNodePtr opened = createGenreLevelFromParent(row, chosen, context)) pushResults(opened, false);
        return;
    }
    // Otherwise the way is built from the bottom up, climbing super-genres until one is listed on
    // the given level.
    DVNodePtr items = createItemsFromGenreParentWithGenre(genre, chosen, context);
    DVNodeList keep; // the parents made while climbing
    DVNodeList chain;
    DVNodePtr current = items;
    // The depth limit stops the climb if genres form a cycle.
    for (int depth = 0; !level->nodeByMetadataID(current->metadataID()) && depth < 64; ++depth) {
        if (!current->metadataID()) break;
        createGenreLevelFromChild(current, context, keep);
        // Inserting at the front keeps the chain in top-down order. Say the level lists Drums and
        // the item's genre is Kick, under Acoustic, under Drums: the chain grows from Kick to
        // Acoustic, Kick, and the climb stops at Drums. Drums is then opened first, followed by
        // Acoustic and Kick.
        chain.insert(chain.begin(), current);
        DVNodePtr parent = current->parentNodeRef();
        if (!parent) break;
        current = parent;
    }
    if (DVNodePtr row = level->nodeByMetadataID(current->metadataID()))
        if (DVNodePtr opened = createGenreLevelFromParent(row, chosen, context)) pushResults(opened, false);
    for (const DVNodePtr& entry : chain)
        if (DVNodePtr opened = createGenreLevelFromParent(entry, chosen, context)) pushResults(opened, false);
}

bool DVGenreViewModel::reuseStackLevelsForObject(data::Object* object, std::optional<DVIndexPath>* outPath,
                                                 data::Context& context)
{
    std::lock_guard guard(lock());
    *outPath = std::nullopt;
    if (stackCount() == 0) {
        createAllStackLevelsForObject(object, context);
        return true;
    }
    const ObjectID chosen = idOf(object);
    if (chosen) {
        // The object is already on the visible level, so the stack stays and only its place is
        // reported.
        if (auto place = results()->nodeIndexPathForMetadataID(chosen)) {
            *outPath = place;
            return false;
        }
    }
    if (std::optional<DVStackPath> saved = getSavedStackPath()) {
        bool rebuilt = false;
        if (reuseCustomStack(*saved, object, &rebuilt, outPath, context)) return rebuilt;
        // A failed reuse may have popped or pushed levels, so the stack is emptied before building
        // anew.
        clearResults();
        createAllStackLevelsForObject(object, context);
        return true;
    }
    CDGenre* genre = genreOf(object);
    while (stackCount() > 0) {
        if (genre != nullptr && results()->nodeByMetadataID(genre->objectID())) break;
        genre = genre != nullptr ? genre->supergenre() : nullptr;
        popResults(false);
        if (stackCount() == 0) return true;
    }
    DVNodePtr top = results();
    if (auto place = top->nodeIndexPathForMetadataID(chosen)) {
        top->setSelection(place->row, place->section);
        *outPath = place;
        return false;
    }
    // The level left on top lists the object's genre or one of its ancestors, so only the levels
    // below it are built.
    createFromCurrentStackLevel(object, top, context);
    return true;
}

// True means that the object was found on the top level, with outRebuild telling whether levels
// changed on the way. False means that the caller has to build the stack again.
bool DVGenreViewModel::reuseCustomStack(const DVStackPath& path, data::Object* object, bool* outRebuild,
                                        std::optional<DVIndexPath>* outPath, data::Context& context)
{
    std::lock_guard guard(lock());
    *outRebuild = false;
    const ObjectID chosen = idOf(object);
    const std::size_t n = path.size();
    if (n == 0 || n != stackCount()) return false;
    // Checks from the deepest level up to level 1; level 0 is the same first level for every path
    // and is not compared.
    for (std::size_t d = n - 1; d >= 1; --d) {
        if (auto place = results()->nodeIndexPathForMetadataID(chosen)) {
            *outPath = place;
            return true;
        }
        const DVNodeList stack = currentStack();
        // The entry at depth d is compared with the level at depth d (not the top again).
        if (d < stack.size() && sameIdentity(path[d], *stack[d])) continue;
        // A level can be dropped only while it is on top. With three levels, a mismatch at depth 2
        // pops one and checking goes on; if depth 2 matches and depth 1 does not, the matching
        // level is in the way and reuse is given up.
        if (stack.size() != d + 1) return false;
        popResults(false);
        *outRebuild = true;
    }
    if (stackCount() < n) {
        *outRebuild = true;
        // The count of remaining levels is also the index of the first path entry to reopen.
        if (!createCustomStack(path, stackCount(), context)) return false;
    }
    if (auto place = results()->nodeIndexPathForMetadataID(chosen)) {
        *outPath = place;
        return true;
    }
    // The whole path is open and still does not show the object, so it is no longer worth
    // remembering.
    clearSavedStackPath();
    return false;
}

// ---- queries and refresh ----

void DVGenreViewModel::performInitialQuery()
{
    setIsLoading(true);
    if (std::shared_ptr<data::Context> context = CoreDataManager::sharedInstance().getManagedContext()) {
        // Capturing by reference works because the call returns only after the block has finished.
        context->performAndWait(
            [&] { createAllStackLevelsForObject(selectedObjectInContext(*context), *context); });
    }
    setIsLoading(false);
}

void DVGenreViewModel::refresh(bool force)
{
    setIsLoading(true);
    std::shared_ptr<data::Context> context = CoreDataManager::sharedInstance().getManagedContext();
    if (!context) {
        setIsLoading(false);
        return;
    }
    // The block holds this pointer, so the model stays alive until it has run.
    auto self = std::static_pointer_cast<DVGenreViewModel>(shared_from_this());
    if (force) {
        // Emptied right away, so the old levels are not shown while the block waits for its turn.
        clearResults();
        context->perform([self, context] {
            {
                std::lock_guard guard(self->lock());
                // A reader may have rebuilt the first level meanwhile: start from nothing either way.
                self->clearResults();
                self->createAllStackLevelsForObject(self->selectedObjectInContext(*context), *context);
            }
            // Sent after the guard's scope has ended, so listeners do not run under the lock.
            self->onBrowserStackRebuild();
        });
    } else {
        context->perform([self, context] {
            std::optional<DVIndexPath> place;
            bool rebuilt = false;
            {
                std::lock_guard guard(self->lock());
                rebuilt = self->reuseStackLevelsForObject(self->selectedObjectInContext(*context), &place,
                                                          *context);
            }
            if (rebuilt)
                self->onBrowserStackRebuild();
            else
                self->onBrowserSelectionChangedWithIndexPath(place);
        });
    }
    setIsLoading(false);
}

DVNodePtr DVGenreViewModel::refreshDirtyData(const DVNodePtr&, std::size_t index)
{
    // Only the first level is rebuilt here; for a deeper one there is no replacement.
    if (index != 0) return nullptr;
    std::shared_ptr<data::Context> context = CoreDataManager::sharedInstance().getManagedContext();
    if (!context) return nullptr;
    DVNodePtr level;
    context->performAndWait([&] { level = createFirstLevelWithTitle(rootTitle(), *context); });
    return level;
}

void DVGenreViewModel::userDidFavoriteData(const DVNodePtr& row)
{
    if (!row || !row->metadataID()) return;
    std::shared_ptr<data::Store> store = CoreDataManager::sharedInstance().store();
    if (!store) return;
    bool firstLevelChanges = false;
    // The row already carries the new state, which is what gets saved.
    const bool favorite = row->isFavorite();
    const data::ObjectId id = *row->metadataID();
    store->saveWithBlockAndWait([&](data::Context& context) {
        // Has to be read before the flag is changed below, since the test needs the old count.
        const std::int64_t before = queries().favoriteCount(context);
        // The first level changes when the first favourite appears (0 before, now on) or the last
        // one goes (1 before, now off). From a count of 2 neither can happen, which is why
        // counting stops there.
        firstLevelChanges = (before == 0 && favorite) || (before == 1 && !favorite);
        if (auto* asset = context.existingObjectWithID<CDAsset>(id)) asset->setIs_favorite(favorite);
    });
    // Marked after the save has finished, so that a rebuild reads the new favourites.
    if (firstLevelChanges) markResultsDirty(0);
}
