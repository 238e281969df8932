#pragma once
// The content-database reads of the factory browsers, for one asset table ("cdkit", "cdinstrument",
// "cdsample"). Genre lists ask per genre whether one installed factory item exists (a semi-join on the
// genre index) and never fetch items; item lists fetch only what the level shows, with the library of each
// item in the same row. Names sort by the case-folding collation.

#include "platform/data/Context.h"

#include <optional>
#include <string>
#include <vector>

namespace genrequeries {

struct NamedRow
{
    data::ObjectId id;
    std::string name;
};

struct ItemRow
{
    data::ObjectId id;
    std::string name;
    bool isFavorite = false;
    data::ObjectId expansion;
    std::string expansionName;
};

class Queries
{
public:
    // table: one of the three asset tables (fixed text of the model, never outside input).
    explicit Queries(std::string table);

    // Genres with at least one installed factory item, by name.
    std::vector<NamedRow> genresWithItems(data::Context& context) const;
    // The root genres of those, by name.
    std::vector<NamedRow> rootGenresWithItems(data::Context& context) const;
    // Sub-genres of a genre that have sub-genres of their own or an installed item, by name.
    std::vector<NamedRow> subGenres(data::Context& context, const data::ObjectId& genre) const;
    // Installed factory items of a genre: libraries of higher rank first, then by library and item name.
    std::vector<ItemRow> itemsOfGenre(data::Context& context, const data::ObjectId& genre) const;
    // Every installed factory item, by name.
    std::vector<ItemRow> allItems(data::Context& context) const;
    // Installed sound packs (not system, not user) holding at least one item, by name.
    std::vector<NamedRow> packsWithItems(data::Context& context) const;
    bool anyPackWithItems(data::Context& context) const;
    // Items of the library with that product id, by name.
    std::vector<ItemRow> itemsOfPack(data::Context& context, const std::string& productID) const;
    // Favourite items of installed libraries, by name.
    std::vector<ItemRow> favorites(data::Context& context) const;
    // The number of favourites, counted up to 2.
    std::int64_t favoriteCount(data::Context& context) const;

private:
    std::vector<ItemRow> items(data::Context& context, const std::string& sql, const std::string* text,
                               const data::ObjectId* id) const;
    std::vector<NamedRow> named(data::Context& context, const std::string& sql, int entity,
                                const data::ObjectId* id) const;

    std::string m_table;
    std::string m_entity; // entity name of the table
    std::string m_genres, m_rootGenres, m_subGenres, m_itemsOfGenre, m_all, m_packs, m_anyPack, m_pack,
        m_favorites, m_favoriteCount;
};

} // namespace genrequeries
