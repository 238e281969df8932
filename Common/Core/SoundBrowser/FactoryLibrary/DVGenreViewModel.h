#pragma once
// The browser over factory and sound-pack content (never the user's own): genre lists restricted to genres
// with installed factory items of the browser's kind, item lists of one genre in sections by library, the
// pseudo-folders "All", "Expansions" and "Favorites", and the stack of levels leading to the sound loaded
// now, rebuilt from the remembered path or reused whenever the browser is shown.
//
// A folder row becomes the level it opens: its rows are filled in and the row itself is pushed, so the
// stack always reads as a path from the first level down. Levels pushed by the stack builders go without
// the forward notice; callers report a whole change with one rebuild or selection notice.

#include "Common/Core/SoundBrowser/DVBrowserViewModel.h"
#include "Common/Core/SoundBrowser/FactoryLibrary/DVGenreQueries.h"

#include <optional>
#include <string>

class CDExpansion;
class CDGenre;

class DVGenreViewModel : public DVCoreDataBaseViewModel
{
public:
    // The shared pseudo-folder markers (compared by identity in remembered paths).
    static const DVMetadata& allMarker();
    static const DVMetadata& expansionsMarker();
    static const DVMetadata& favoritesMarker();

    void refresh(bool force) override;
    void userDidFavoriteData(const DVNodePtr& row) override;

    // ---- what each concrete browser supplies ----
    virtual std::string rootTitle() const = 0;
    virtual std::string allTitle() const = 0;
    // Relationship from a genre or a pack to the browser's entity ("cdkit", ...): also the asset table.
    virtual std::string getKeyPath() const = 0;
    virtual DVBrowserItemCategory category() const = 0;
    virtual std::optional<DVStackPath> getSavedStackPath() = 0;
    virtual void clearSavedStackPath() = 0;
    virtual bool isSamplesModel() const { return false; }
    // Builds the first level, pushes it without notice and returns it.
    virtual DVNodePtr createTopMostStackInContext(data::Context& context);
    // The first level of genres that items point at directly (samples: root genres).
    virtual DVNodePtr createFirstLevelWithTitle(const std::string& title, data::Context& context);
    DVNodePtr createRow(const GroupedItem& item) override;

    // ---- level builders ----
    using ObjectID = std::optional<data::ObjectId>;
    DVNodePtr createTopGenreLevelWithTitle(const std::string& title, data::Context& context);
    DVNodePtr createMoreGenresFromGenreParent(const DVNodePtr& row, data::Context& context);
    DVNodePtr createItemsFromGenreParent(const DVNodePtr& row, const ObjectID& chosen,
                                         data::Context& context);
    DVNodePtr createItemsFromGenreParentWithGenre(CDGenre* genre, const ObjectID& chosen,
                                                  data::Context& context);
    DVNodePtr createItemsFromGenreParent(const data::ObjectId& genre, const DVNodePtr& level,
                                         const ObjectID& chosen, data::Context& context);
    DVNodePtr createGenreLevelFromParent(const DVNodePtr& row, const ObjectID& chosen,
                                         data::Context& context);
    // The level's parent: the linked one, else a new empty folder for the genre's super-genre (kept alive
    // in `keep`), linked to the level.
    DVNodePtr createGenreLevelFromChild(const DVNodePtr& level, data::Context& context, DVNodeList& keep);
    DVNodePtr createAllObjectsRow() const;
    DVNodePtr createAllObjectsChildren(const DVNodePtr& row, const ObjectID& chosen, data::Context& context);
    DVNodePtr createAllExpansionsRow() const;
    DVNodePtr createAllExpansionsChildren(const DVNodePtr& row, data::Context& context);
    DVNodePtr createExpansionRow(const genrequeries::NamedRow& pack) const;
    DVNodePtr createExpansionChildren(const DVNodePtr& row, CDExpansion* pack, const ObjectID& chosen,
                                      data::Context& context);
    DVNodePtr createAllFavoritesRow() const;
    DVNodePtr createAllFavoritesChildren(const DVNodePtr& row, const ObjectID& chosen,
                                         bool failOnMissingTarget, data::Context& context);
    DVNodePtr createChildrenForModelObject(data::Object* object, const DVNodePtr& row,
                                           data::Context& context);
    virtual DVNodePtr createChildrenForCustomMetadata(const DVNodePtr& row, bool failOnMissingTarget,
                                                      data::Context& context);

    // ---- stack builders ----
    void createAllStackLevelsForObject(data::Object* object, data::Context& context);
    bool createCustomStack(const DVStackPath& path, std::size_t startIndex, data::Context& context);
    void createFromCurrentStackLevel(data::Object* object, DVNodePtr level, data::Context& context);
    // True when the stack was rebuilt; otherwise *outPath holds the object's place on the top level (or
    // nothing).
    bool reuseStackLevelsForObject(data::Object* object, std::optional<DVIndexPath>* outPath,
                                   data::Context& context);
    bool reuseCustomStack(const DVStackPath& path, data::Object* object, bool* outRebuild,
                          std::optional<DVIndexPath>* outPath, data::Context& context);

protected:
    void performInitialQuery() override;
    DVNodePtr refreshDirtyData(const DVNodePtr& level, std::size_t index) override;
    const genrequeries::Queries& queries();
    ObjectID selectedObjectID(data::Context& context);
    // Raises the use count and date of the item in a save that nobody waits for.
    static void countUse(const data::ObjectId& id);

private:
    std::optional<genrequeries::Queries> m_queries;
    std::once_flag m_queriesOnce;
};
