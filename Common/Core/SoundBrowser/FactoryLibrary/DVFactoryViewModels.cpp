/*
 * Gives the kit, instrument and sample browsers their root levels, their saved paths and their
 * reaction to a tapped row. A tap looks the row's object up in the managed context: a folder-like
 * row pushes a new level, while an asset is counted as used and handed to DVAssetLoader. The stack
 * path is taken before the load starts and stored in the matching DVFactoryBrowserState when it
 * succeeds, so the browser can find its way back to that item. The loading flag makes further taps
 * do nothing while it is set.
 */
#include "Common/Core/SoundBrowser/FactoryLibrary/DVFactoryViewModels.h"

#include "Common/AudioEngine/ChannelClasses/GroupInfo.h"
#include "Common/AudioEngine/ChannelClasses/MidiChannel.h"
#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDAsset.h"
#include "Common/Core/CoreData/CDGenre.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CoreDataManager.h"
#include "Common/Core/SoundBrowser/AssetLoader/DVAssetLoader.h"
#include "platform/foundation/TimeUtils.h"

namespace {

CoreDataManager& factoryManager()
{
    return CoreDataManager::sharedInstance();
}

} // namespace

// ---- kits ----

std::string DVFactoryKitsViewModel::allTitle() const
{
    return ConstStrings::sharedString().allKitsFolderName();
}

std::optional<DVStackPath> DVFactoryKitsViewModel::getSavedStackPath()
{
    if (groupInfo() == nullptr) return std::nullopt;
    return DVFactoryBrowserState::kits().selectionPathForGroup(groupInfo()->getGroupIndex());
}

// Storing an absent path removes the group's entry, and with it any channel paths the kit store
// holds for that group.
void DVFactoryKitsViewModel::clearSavedStackPath()
{
    if (groupInfo() != nullptr)
        DVFactoryBrowserState::kits().setSelectionPath(std::nullopt, groupInfo()->getGroupIndex());
}

data::Object* DVFactoryKitsViewModel::selectedObjectInContext(data::Context& context)
{
    if (groupInfo() == nullptr) return nullptr;
    // The templated lookup ends in a dynamic_cast, so a URI that names an object of another class
    // gives nullptr, just like an empty one.
    return objectForURI<CDKit>(groupInfo()->getKitURI(), context);
}

// The genre level comes from the base class; the pseudo folders are then put in front of its rows.
DVNodePtr DVFactoryKitsViewModel::createFirstLevelWithTitle(const std::string& title, data::Context& context)
{
    return withPseudoFolders(DVGenreViewModel::createFirstLevelWithTitle(title, context), context);
}

// Changes the given level in place and returns it; the level must not be null. The order is
// favourites, expansions, all, then genres, and the first two appear only when they would have
// content. With no favourites, one filled pack and 3 genres the level ends up with 1 + 1 + 3 = 5
// rows.
DVNodePtr DVFactoryKitsViewModel::withPseudoFolders(const DVNodePtr& level, data::Context& context)
{
    level->setItemType(DVBrowserItemTypeFactory);
    auto rows = std::make_unique<DVNodeList>();
    if (queries().favoriteCount(context) > 0) rows->push_back(createAllFavoritesRow());
    if (queries().anyPackWithItems(context)) rows->push_back(createAllExpansionsRow());
    rows->push_back(createAllObjectsRow());
    // Runs before the genres are added, so it sets the parent of the pseudo folders alone and
    // leaves the genre rows as they were.
    for (const DVNodePtr& row : *rows) row->setParentNode(level);
    if (const DVNodeList* genres = level->nodes()) rows->insert(rows->end(), genres->begin(), genres->end());
    // Must come after the copy above, because genres points into the list that this call replaces.
    level->setNodes(std::move(rows));
    return level;
}

void DVFactoryKitsViewModel::userDidSelectData(const DVNodePtr& row)
{
    // A tap during a running load is dropped, not queued.
    if (!row || isLoading()) return;
    selectRow(row);
}

// Rows with an identifier stand for database objects and rows without one for pseudo folders.
// Assets are loaded and leave the stack as it is; anything else opens as a level, and when no
// level could be made nothing is pushed.
void DVFactoryKitsViewModel::selectRow(const DVNodePtr& row)
{
    std::shared_ptr<data::Context> context = factoryManager().getManagedContext();
    if (!context) return;
    DVNodePtr level;
    if (row->metadataID()) {
        data::Object* object = context->existingObjectWithID(*row->metadataID());
        // The row can outlive its object: if the object has since been deleted the tap does
        // nothing.
        if (object == nullptr) return;
        if (dynamic_cast<CDAsset*>(object) != nullptr) {
            loadFromRow(row, object);
            return;
        }
        level = createChildrenForModelObject(object, row, *context);
    } else {
        level = createChildrenForCustomMetadata(row, false, *context);
    }
    if (level) pushResults(level);
}

// Raises the asset's load count and stamps the time, for instance from 4 to 5. It is called before
// the load begins, so a load that fails later is counted too. The asset is looked up again by
// identifier inside the block, because an object belongs to the context it was fetched from and
// the block works in its own.
void DVGenreViewModel::countUse(const data::ObjectId& id)
{
    std::shared_ptr<data::Store> store = factoryManager().store();
    if (!store) return;
    store->saveWithBlock([id](data::Context& context) {
        if (auto* asset = context.existingObjectWithID<CDAsset>(id)) {
            asset->setLoad_count(asset->load_count() + 1);
            asset->setLoad_date(foundation::timeIntervalSince1970());
        }
    });
}

void DVFactoryKitsViewModel::loadFromRow(const DVNodePtr& row, data::Object* object)
{
    auto* kit = dynamic_cast<CDKit*>(object);
    // Checked before the loading flag is set; leaving after that point would block all further
    // taps, since the completion that clears the flag would never be registered.
    if (kit == nullptr) return;
    setIsLoading(true);
    countUse(kit->objectID());
    // Taken now because the user may navigate while the load runs; the saved path has to be the
    // one that led to this kit.
    std::optional<DVStackPath> path = getResultsStackPath();
    auto self = std::static_pointer_cast<DVFactoryKitsViewModel>(shared_from_this());
    // Captured for the completion, so the path is filed under the group that was loaded even if
    // the model has been given another group meanwhile.
    GroupInfo* group = groupInfo();
    DVAssetLoader::loadKitID(
        kit->objectID(), group, kit->name(), [self, row, path, group](bool loaded, bool) {
            if (loaded) {
                if (group != nullptr)
                    DVFactoryBrowserState::kits().setSelectionPath(path, group->getGroupIndex());
                self->onBrowserSelectionChanged(row);
            } else {
                self->onBrowserLoadFailed();
            }
            // Cleared on success and on failure alike, so that the browser accepts taps again.
            self->setIsLoading(false);
        });
}

// ---- instruments ----

std::string DVFactoryInstrumentsViewModel::allTitle() const
{
    return ConstStrings::sharedString().allInstrumentsFolderName();
}

std::optional<DVStackPath> DVFactoryInstrumentsViewModel::getSavedStackPath()
{
    if (groupInfo() == nullptr) return std::nullopt;
    return DVFactoryBrowserState::instruments().selectionPathForGroup(groupInfo()->getGroupIndex());
}

void DVFactoryInstrumentsViewModel::clearSavedStackPath()
{
    if (groupInfo() != nullptr)
        DVFactoryBrowserState::instruments().setSelectionPath(std::nullopt, groupInfo()->getGroupIndex());
}

data::Object* DVFactoryInstrumentsViewModel::selectedObjectInContext(data::Context& context)
{
    if (groupInfo() == nullptr) return nullptr;
    // The URI comes from one channel of the group, the same getMidiChannel(-1) lookup the sample
    // browser uses, although the saved path is kept per group.
    return objectForURI<CDInstrument>(groupInfo()->getMidiChannel(-1)->getInstrumentURI(), context);
}

// Follows the same steps as the kit load: class check, loading flag, use count, path and group
// captured, then the result handled in the completion.
void DVFactoryInstrumentsViewModel::loadFromRow(const DVNodePtr& row, data::Object* object)
{
    auto* instrument = dynamic_cast<CDInstrument*>(object);
    if (instrument == nullptr) return;
    setIsLoading(true);
    countUse(instrument->objectID());
    std::optional<DVStackPath> path = getResultsStackPath();
    auto self = std::static_pointer_cast<DVFactoryInstrumentsViewModel>(shared_from_this());
    GroupInfo* group = groupInfo();
    DVAssetLoader::loadInstrumentID(instrument->objectID(), group, [self, row, path, group](bool loaded) {
        if (loaded) {
            if (group != nullptr)
                DVFactoryBrowserState::instruments().setSelectionPath(path, group->getGroupIndex());
            self->onBrowserSelectionChanged(row);
            // Queued after the selection notice, so the screen has marked the new row before it is
            // asked to preview the sound.
            self->onBrowserShouldPreviewCurrentChannel();
        } else {
            self->onBrowserLoadFailed();
        }
        self->setIsLoading(false);
    });
}

// ---- samples ----

int DVFactorySamplesViewModel::currentChannelNumber() const
{
    // Without a group the number is -1, and the path methods below then use -1 as their key
    // instead of returning early as the kit and instrument versions do.
    if (groupInfo() == nullptr) return -1;
    return groupInfo()->getMidiChannel(-1)->getChannelNumber();
}

std::optional<DVStackPath> DVFactorySamplesViewModel::getSavedStackPath()
{
    return DVFactoryBrowserState::samples().selectionPathForChannel(currentChannelNumber());
}

void DVFactorySamplesViewModel::clearSavedStackPath()
{
    DVFactoryBrowserState::samples().setSelectionPathForChannel(std::nullopt, currentChannelNumber());
}

data::Object* DVFactorySamplesViewModel::selectedObjectInContext(data::Context& context)
{
    if (groupInfo() == nullptr) return nullptr;
    return objectForURI<CDSample>(groupInfo()->getMidiChannel(-1)->getSampleURI(), context);
}

// The title passed in is ignored in favour of rootTitle(). Unlike the kit root, this level gets no
// expansions or all-items row, just a favourites row when there are favourites.
DVNodePtr DVFactorySamplesViewModel::createFirstLevelWithTitle(const std::string&, data::Context& context)
{
    DVNodePtr level = createTopGenreLevelWithTitle(rootTitle(), context);
    // Gives the root an identity. Without this marker getResultsStackPath() would stop at the
    // first level and return an empty path, unless the level had an identifier.
    level->setMetadata(std::make_shared<const std::string>(rootTitle()));
    level->setItemType(DVBrowserItemTypeFactory);
    if (queries().favoriteCount(context) > 0) {
        auto rows = std::make_unique<DVNodeList>();
        DVNodePtr favorites = createAllFavoritesRow();
        favorites->setParentNode(level);
        rows->push_back(favorites);
        if (const DVNodeList* genres = level->nodes())
            rows->insert(rows->end(), genres->begin(), genres->end());
        // Replaces the list that genres points into, so the rows have to be copied first. With no
        // favourites this block is skipped and the genre rows stay untouched.
        level->setNodes(std::move(rows));
    }
    return level;
}

DVNodePtr DVFactorySamplesViewModel::createChildrenForCustomMetadata(const DVNodePtr& row,
                                                                     bool failOnMissingTarget,
                                                                     data::Context& context)
{
    // Compares the marker texts, not the pointers, so a separately created marker with the same
    // text matches too. Any other marker gives nullptr, and the tap then pushes no level.
    if (!row || !row->metadata() || *row->metadata() != *favoritesMarker()) return nullptr;
    return DVGenreViewModel::createChildrenForCustomMetadata(row, failOnMissingTarget, context);
}

void DVFactorySamplesViewModel::userDidSelectData(const DVNodePtr& row)
{
    if (!row || isLoading()) return;
    std::shared_ptr<data::Context> context = factoryManager().getManagedContext();
    if (!context) return;
    DVNodePtr level;
    if (row->metadataID()) {
        // If the object no longer exists this is null, both casts below then fail, and the tap
        // ends without a new level.
        data::Object* object = context->existingObjectWithID(*row->metadataID());
        if (auto* sample = dynamic_cast<CDSample*>(object)) {
            setIsLoading(true);
            countUse(sample->objectID());
            std::optional<DVStackPath> path = getResultsStackPath();
            auto self = std::static_pointer_cast<DVFactorySamplesViewModel>(shared_from_this());
            DVAssetLoader::loadSampleID(sample->objectID(), groupInfo(), [self, row, path](bool loaded) {
                if (loaded) {
                    DVFactoryBrowserState::samples().setSelectionPathForChannel(path,
                                                                                self->currentChannelNumber());
                    self->onBrowserSelectionChanged(row);
                }
                self->onBrowserShouldPreviewCurrentChannel();
            });
            setIsLoading(false);
            return;
        }
        // A genre opens its sub-genres or samples; a pack row does not appear here.
        if (dynamic_cast<CDGenre*>(object) != nullptr)
            level = createGenreLevelFromParent(row, selectedObjectID(*context), *context);
    } else {
        level = createChildrenForCustomMetadata(row, false, *context);
    }
    // Reached by genre and favourites rows; a sample row has already returned above, so loading
    // one does not change the stack.
    if (level) pushResults(level);
}
