/*
 * Turns query rows into the nodes the browser shows: genre lists, item lists and the
 * pseudo-folders. A row to be opened goes through createChildrenForModelObject, which chooses by
 * the class of its object, or createChildrenForCustomMetadata, which chooses by its marker text.
 * The chosen builder fills that same row and hands it back as the next level, with nullptr meaning
 * that no level could be made. Pushing is left to the callers, except for the first level, which
 * createTopMostStackInContext pushes itself.
 */
#include "Common/Core/SoundBrowser/FactoryLibrary/DVGenreViewModel.h"

#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDAsset.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDGenre.h"

namespace {

DVMetadata marker(const std::string& text)
{
    return std::make_shared<const std::string>(text);
}

// Pseudo-folders pass no id and are recognised by the marker set on them afterwards.
DVNodePtr folderRow(const std::string& title, const std::optional<data::ObjectId>& id)
{
    DVNodePtr row = DVPlainTableCellData::createWithTitle(title);
    row->setIsFolder(true);
    row->setMetadataID(id);
    return row;
}

} // namespace

// The static is created on the first call and lives as long as the program, so every caller shares
// one pointer. The text is read once and does not follow later changes.
const DVMetadata& DVGenreViewModel::allMarker()
{
    static const DVMetadata value = marker(ConstStrings::sharedString().allItemsMetadataObject());
    return value;
}

const DVMetadata& DVGenreViewModel::expansionsMarker()
{
    static const DVMetadata value = marker(ConstStrings::sharedString().expansionsFolderName());
    return value;
}

const DVMetadata& DVGenreViewModel::favoritesMarker()
{
    static const DVMetadata value = marker(ConstStrings::sharedString().favoritesFolderName());
    return value;
}

// Built on first use because getKeyPath() is supplied by the concrete browser and cannot be called
// from this class's constructor. call_once lets several threads arrive here together and still
// builds the statements once.
const genrequeries::Queries& DVGenreViewModel::queries()
{
    std::call_once(m_queriesOnce, [this] { m_queries.emplace(getKeyPath()); });
    return *m_queries;
}

DVGenreViewModel::ObjectID DVGenreViewModel::selectedObjectID(data::Context& context)
{
    data::Object* object = selectedObjectInContext(context);
    if (object == nullptr) return std::nullopt;
    return object->objectID();
}

DVNodePtr DVGenreViewModel::createRow(const GroupedItem& item)
{
    DVNodePtr row = DVCoreDataBaseViewModel::createRow(item);
    row->setItemCategory(category());
    row->setItemType(DVBrowserItemTypeFactory);
    return row;
}

DVNodePtr DVGenreViewModel::createTopMostStackInContext(data::Context& context)
{
    // A virtual call, so each browser decides what its first level holds.
    DVNodePtr level = createFirstLevelWithTitle(rootTitle(), context);
    pushResults(level, false);
    return level;
}

// ---- genre levels ----

DVNodePtr DVGenreViewModel::createTopGenreLevelWithTitle(const std::string& title, data::Context& context)
{
    DVNodePtr level = DVPlainTableCellData::createWithTitle(title);
    level->setIsFolder(true);
    for (const genrequeries::NamedRow& g : queries().rootGenresWithItems(context))
        level->addCategoryNode(folderRow(g.name, g.id));
    return level;
}

DVNodePtr DVGenreViewModel::createFirstLevelWithTitle(const std::string& title, data::Context& context)
{
    DVNodePtr level = DVPlainTableCellData::createWithTitle(title);
    // The first level stands for no stored object, so its title serves as its identity.
    level->setMetadata(std::make_shared<const std::string>(title));
    level->setIsFolder(true);
    for (const genrequeries::NamedRow& g : queries().genresWithItems(context))
        level->addCategoryNode(folderRow(g.name, g.id));
    return level;
}

DVNodePtr DVGenreViewModel::createMoreGenresFromGenreParent(const DVNodePtr& row, data::Context& context)
{
    // Without an id there is no genre to query, and the row goes back unchanged. Otherwise rows
    // are appended to those already there, so filling the same row twice would double them.
    if (!row->metadataID()) return row;
    for (const genrequeries::NamedRow& g : queries().subGenres(context, *row->metadataID()))
        row->addCategoryNode(folderRow(g.name, g.id));
    return row;
}

DVNodePtr DVGenreViewModel::createItemsFromGenreParent(const DVNodePtr& row, const ObjectID& chosen,
                                                       data::Context& context)
{
    if (!row->metadataID()) return nullptr;
    return createItemsFromGenreParent(*row->metadataID(), row, chosen, context);
}

// For a genre that has no row on the current level: makes a free-standing level, whose parent
// createGenreLevelFromChild can link later.
DVNodePtr DVGenreViewModel::createItemsFromGenreParentWithGenre(CDGenre* genre, const ObjectID& chosen,
                                                                data::Context& context)
{
    DVNodePtr level = DVPlainTableCellData::createWithTitle(genre->name());
    level->setMetadataID(genre->objectID());
    return createItemsFromGenreParent(genre->objectID(), level, chosen, context);
}

DVNodePtr DVGenreViewModel::createItemsFromGenreParent(const data::ObjectId& genre, const DVNodePtr& level,
                                                       const ObjectID& chosen, data::Context& context)
{
    std::vector<GroupedItem> items;
    // The query returns each library's items side by side, and that order is passed on to
    // groupResults() for the sections.
    for (genrequeries::ItemRow& r : queries().itemsOfGenre(context, genre))
        items.push_back(
            GroupedItem{r.id, std::move(r.name), r.isFavorite, r.expansion, std::move(r.expansionName)});
    level->setIsFolder(true);
    level->setIsContainSection(true);
    // The sections are replaced, not extended, so opening the same row again does not repeat its
    // items.
    level->setSection(std::make_unique<DVNodeList>(groupResults(items)));
    // Cleared first, so that no old selection remains when the chosen item is not in this genre.
    level->clearSelection();
    level->markSelection(chosen);
    return level;
}

DVNodePtr DVGenreViewModel::createGenreLevelFromParent(const DVNodePtr& row, const ObjectID& chosen,
                                                       data::Context& context)
{
    // A level that is already filled is reused without a query; only its selection moves to the
    // chosen item, or is dropped when the item is not there.
    if (row->hasRows()) {
        if (!row->markSelection(chosen)) row->clearSelection();
        return row;
    }
    if (!row->metadataID()) return nullptr;
    CDGenre* genre = context.existingObjectWithID<CDGenre>(*row->metadataID());
    if (genre == nullptr) return nullptr;
    // Samples walk down the genre tree: a genre with sub-genres opens to those, and one without
    // opens to its items. The other browsers go straight to the items.
    if (isSamplesModel() && !genre->subgenre().empty()) return createMoreGenresFromGenreParent(row, context);
    return createItemsFromGenreParent(row, chosen, context);
}

// The return value differs by case: an existing parent is returned as such, but after linking a
// new one the level itself comes back. Callers that climb should therefore read parentNodeRef()
// afterwards.
DVNodePtr DVGenreViewModel::createGenreLevelFromChild(const DVNodePtr& level, data::Context& context,
                                                      DVNodeList& keep)
{
    if (DVNodePtr parent = level->parentNodeRef()) return parent;
    if (!level->metadataID()) return level;
    CDGenre* genre = context.existingObjectWithID<CDGenre>(*level->metadataID());
    CDGenre* super = genre != nullptr ? genre->supergenre() : nullptr;
    // A root genre gets a parent with no title and no id, which marks the end of the climb.
    DVNodePtr parent =
        super != nullptr ? folderRow(super->name(), super->objectID()) : folderRow("", std::nullopt);
    keep.push_back(parent);
    level->setParentNode(parent);
    return level;
}

// ---- pseudo-folders ----

DVNodePtr DVGenreViewModel::createAllObjectsRow() const
{
    DVNodePtr row = folderRow(allTitle(), std::nullopt);
    row->setMetadata(allMarker());
    return row;
}

DVNodePtr DVGenreViewModel::createAllObjectsChildren(const DVNodePtr& row, const ObjectID& chosen,
                                                     data::Context& context)
{
    // Starts from an empty list, so reopening the folder shows current items without repeating the
    // old ones.
    row->setNodes(std::make_unique<DVNodeList>());
    for (genrequeries::ItemRow& r : queries().allItems(context))
        row->addCategoryNode(createRow(GroupedItem{r.id, std::move(r.name), r.isFavorite, r.expansion, {}}));
    row->markSelection(chosen);
    return row;
}

DVNodePtr DVGenreViewModel::createAllExpansionsRow() const
{
    DVNodePtr row = folderRow(*expansionsMarker(), std::nullopt);
    row->setMetadata(expansionsMarker());
    row->setItemCategory(DVBrowserItemCategoryExpansion);
    return row;
}

DVNodePtr DVGenreViewModel::createAllExpansionsChildren(const DVNodePtr& row, data::Context& context)
{
    row->setNodes(std::make_unique<DVNodeList>());
    for (const genrequeries::NamedRow& pack : queries().packsWithItems(context))
        row->addCategoryNode(createExpansionRow(pack));
    return row;
}

DVNodePtr DVGenreViewModel::createExpansionRow(const genrequeries::NamedRow& pack) const
{
    // A pack named "Retro" is shown as "Retro Kits" in the kit browser.
    DVNodePtr row = DVPlainTableCellData::createWithTitle(pack.name + " " + rootTitle());
    row->setMetadataID(pack.id);
    row->setItemCategory(DVBrowserItemCategoryExpansion);
    row->setIsFolder(true);
    return row;
}

DVNodePtr DVGenreViewModel::createExpansionChildren(const DVNodePtr& row, CDExpansion* pack,
                                                    const ObjectID& chosen, data::Context& context)
{
    row->setNodes(std::make_unique<DVNodeList>());
    // Items are looked up by the pack's product id, not by its object id.
    for (genrequeries::ItemRow& r : queries().itemsOfPack(context, pack->product_id()))
        row->addCategoryNode(createRow(GroupedItem{r.id, std::move(r.name), r.isFavorite, r.expansion, {}}));
    row->markSelection(chosen);
    return row;
}

DVNodePtr DVGenreViewModel::createAllFavoritesRow() const
{
    DVNodePtr row = folderRow(*favoritesMarker(), std::nullopt);
    row->setMetadata(favoritesMarker());
    row->setIsFavoritesFolder(true);
    return row;
}

DVNodePtr DVGenreViewModel::createAllFavoritesChildren(const DVNodePtr& row, const ObjectID& chosen,
                                                       bool failOnMissingTarget, data::Context& context)
{
    row->setNodes(std::make_unique<DVNodeList>());
    for (genrequeries::ItemRow& r : queries().favorites(context))
        row->addCategoryNode(createRow(GroupedItem{r.id, std::move(r.name), r.isFavorite, r.expansion, {}}));
    row->clearSelection();
    const bool found = row->markSelection(chosen);
    // Fails only when an item is chosen, is not among the favourites and the caller insists on
    // finding it. createCustomStack insists, so a remembered path through Favorites is given up
    // once the loaded item is no longer a favourite. With nothing chosen, even an empty list is a
    // valid level.
    if (chosen && !found && failOnMissingTarget) return nullptr;
    return row;
}

DVNodePtr DVGenreViewModel::createChildrenForModelObject(data::Object* object, const DVNodePtr& row,
                                                         data::Context& context)
{
    const ObjectID chosen = selectedObjectID(context);
    if (dynamic_cast<CDGenre*>(object) != nullptr) {
        // Samples may have another genre level to show first; kits and instruments list the
        // genre's items at once.
        if (isSamplesModel()) return createGenreLevelFromParent(row, chosen, context);
        return createItemsFromGenreParent(row, chosen, context);
    }
    if (auto* pack = dynamic_cast<CDExpansion*>(object))
        return createExpansionChildren(row, pack, chosen, context);
    return nullptr;
}

DVNodePtr DVGenreViewModel::createChildrenForCustomMetadata(const DVNodePtr& row, bool failOnMissingTarget,
                                                            data::Context& context)
{
    if (!row || !row->metadata()) return nullptr;
    const std::string& text = *row->metadata();
    // Compares the text, not the pointer, so a separate string with the same content opens the
    // same folder.
    if (text == *allMarker()) return createAllObjectsChildren(row, selectedObjectID(context), context);
    if (text == *expansionsMarker()) return createAllExpansionsChildren(row, context);
    if (text == *favoritesMarker())
        return createAllFavoritesChildren(row, selectedObjectID(context), failOnMissingTarget, context);
    return nullptr;
}
