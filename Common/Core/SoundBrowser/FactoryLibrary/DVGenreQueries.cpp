/*
 * Builds the SQL for one asset table once, in the constructor, and then runs it on whichever data
 * context a caller passes in. There are two row shapes: five-column item rows, read by items(),
 * and id-and-name rows, read by named(). The public methods mostly pick a statement, the entity
 * its ids belong to and the value for ?1. Nothing but the names and the SQL text is kept between
 * calls, and the rows are copied into plain structs. The list of every item is the one sorted in
 * memory instead of by the database.
 */
#include "Common/Core/SoundBrowser/FactoryLibrary/DVGenreQueries.h"

#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDGenre.h"
#include "platform/data/Collation.h"

#include <algorithm>
#include <utility>

namespace genrequeries {

namespace {

// Any name but the two tested here counts as samples, so a further asset table needs its own line.
const char* entityForTable(const std::string& table)
{
    if (table == "cdkit") return "CDKit";
    if (table == "cdinstrument") return "CDInstrument";
    return "CDSample";
}

// The column order is a contract with items(), which reads item id, name, favourite flag, library
// id and library name by position. The inner join leaves out items without a library row. The text
// ends in a space so that a WHERE can follow directly.
std::string itemSelect(const std::string& t)
{
    return "SELECT a.id, a.name, a.is_favorite, e.id, e.name FROM " + t +
           " a JOIN cdexpansion e ON e.id = a.cdexpansion ";
}

} // namespace

// m_entity is worked out from m_table, not from the parameter, which has been moved from by then.
// This relies on m_table being declared before m_entity in the class.
Queries::Queries(std::string table) : m_table(std::move(table)), m_entity(entityForTable(m_table))
{
    const std::string& t = m_table;
    // EXISTS yields each genre once however many items it has, and the id settles the order of
    // equal names.
    m_genres = "SELECT g.id, g.name FROM cdgenre g WHERE EXISTS (SELECT 1 FROM " + t +
               " a JOIN cdexpansion e ON e.id = a.cdexpansion WHERE a.cdgenre = g.id AND e.user_created = 0 "
               "AND e.installed = 1) ORDER BY g.name COLLATE DVFOLD, g.id";
    // The root genres above every genre with an installed factory item (UNION ends a damaged cycle).
    m_rootGenres =
        "WITH RECURSIVE up(id, sup) AS (SELECT g.id, g.supergenre FROM cdgenre g WHERE EXISTS (SELECT 1 "
        "FROM " +
        t +
        " a JOIN cdexpansion e ON e.id = a.cdexpansion WHERE a.cdgenre = g.id AND e.user_created = 0 AND "
        "e.installed = 1) UNION SELECT p.id, p.supergenre FROM up JOIN cdgenre p ON p.id = up.sup) "
        "SELECT DISTINCT g.id, g.name FROM up JOIN cdgenre g ON g.id = up.id WHERE up.sup IS NULL "
        "ORDER BY g.name COLLATE DVFOLD, g.id";
    // Looks one level down only: a sub-genre with children of its own is kept without checking for
    // items beneath them.
    m_subGenres =
        "SELECT s.id, s.name FROM cdgenre s WHERE s.supergenre = ?1 AND (EXISTS (SELECT 1 FROM cdgenre c "
        "WHERE c.supergenre = s.id) OR EXISTS (SELECT 1 FROM " +
        t +
        " a JOIN cdexpansion e ON e.id = a.cdexpansion WHERE a.cdgenre = s.id AND e.installed = 1)) "
        "ORDER BY s.name COLLATE DVFOLD, s.id";
    // The library id in the sort keeps each library's items together even when two libraries share
    // a rank and a name.
    m_itemsOfGenre =
        itemSelect(t) +
        "WHERE e.user_created = 0 AND a.cdgenre = ?1 AND e.installed = 1 ORDER BY e.sort_rank DESC, "
        "e.name COLLATE DVFOLD, e.id, a.name COLLATE DVFOLD, a.id";
    // Sorted after the fetch, each name folded once (the whole list can hold every item of the kind).
    m_all = itemSelect(t) + "WHERE e.installed = 1 AND e.user_created = 0";
    // Shared by the pack list and the test for any pack, so that both agree on what counts as a
    // pack.
    const std::string packWhere = "FROM cdexpansion e WHERE e.installed = 1 AND e.user_created = 0 AND "
                                  "e.is_system = 0 AND EXISTS (SELECT 1 FROM " +
                                  t + " a WHERE a.cdexpansion = e.id)";
    m_packs = "SELECT e.id, e.name " + packWhere + " ORDER BY e.name COLLATE DVFOLD, e.id";
    m_anyPack = "SELECT e.id, e.name " + packWhere + " LIMIT 1";
    m_pack = itemSelect(t) + "WHERE e.product_id = ?1 ORDER BY a.name COLLATE DVFOLD, a.id";
    // User-created libraries are not excluded here, unlike in the list of all items.
    m_favorites =
        itemSelect(t) + "WHERE e.installed = 1 AND a.is_favorite = 1 ORDER BY a.name COLLATE DVFOLD, a.id";
    // Only 0, 1 or "more" matters to the callers: the count stops at two.
    m_favoriteCount =
        "SELECT COUNT(*) FROM (SELECT 1 FROM " + t +
        " a JOIN cdexpansion e ON e.id = a.cdexpansion WHERE a.is_favorite = 1 AND e.installed = 1 "
        "LIMIT 2)";
}

// Pass at most one of text and id, since both bind to ?1; with neither, the statement must have no
// parameter.
std::vector<ItemRow> Queries::items(data::Context& context, const std::string& sql, const std::string* text,
                                    const data::ObjectId* id) const
{
    const int entity = context.store().entityIndex(m_entity);
    const int expansion = context.store().entityIndex(CDExpansion::kEntityName);
    std::vector<ItemRow> out;
    data::Query q = context.query(sql);
    if (text != nullptr) q.bind(1, *text);
    if (id != nullptr) q.bind(1, id->row);
    while (q.step()) {
        ItemRow r;
        r.id = data::ObjectId{entity, q.int64(0), &context.store()};
        r.name = q.text(1);
        r.isFavorite = q.int64(2) != 0;
        r.expansion = data::ObjectId{expansion, q.int64(3), &context.store()};
        r.expansionName = q.text(4);
        out.push_back(std::move(r));
    }
    return out;
}

// The caller names the entity of the first column; a wrong index would make the ids point into
// another table.
std::vector<NamedRow> Queries::named(data::Context& context, const std::string& sql, int entity,
                                     const data::ObjectId* id) const
{
    std::vector<NamedRow> out;
    data::Query q = context.query(sql);
    if (id != nullptr) q.bind(1, id->row);
    while (q.step()) out.push_back(NamedRow{data::ObjectId{entity, q.int64(0), &context.store()}, q.text(1)});
    return out;
}

std::vector<NamedRow> Queries::genresWithItems(data::Context& context) const
{
    return named(context, m_genres, context.store().entityIndex(CDGenre::kEntityName), nullptr);
}

std::vector<NamedRow> Queries::rootGenresWithItems(data::Context& context) const
{
    return named(context, m_rootGenres, context.store().entityIndex(CDGenre::kEntityName), nullptr);
}

std::vector<NamedRow> Queries::subGenres(data::Context& context, const data::ObjectId& genre) const
{
    return named(context, m_subGenres, context.store().entityIndex(CDGenre::kEntityName), &genre);
}

std::vector<ItemRow> Queries::itemsOfGenre(data::Context& context, const data::ObjectId& genre) const
{
    return items(context, m_itemsOfGenre, nullptr, &genre);
}

std::vector<ItemRow> Queries::allItems(data::Context& context) const
{
    std::vector<ItemRow> rows = items(context, m_all, nullptr, nullptr);
    // Each folded name is paired with its row's position, so the sort swaps small pairs and folds
    // no name twice.
    std::vector<std::pair<std::u32string, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) keys.emplace_back(data::foldedKey(rows[i].name), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        // Equal folded names fall back to the row id: rows 7 and 3 with the same key come out as
        // 3, 7.
        return rows[a.second].id.row < rows[b.second].id.row;
    });
    std::vector<ItemRow> sorted;
    sorted.reserve(rows.size());
    // Rows may be moved out only after the sort, because its comparison still reads them.
    for (const auto& k : keys) sorted.push_back(std::move(rows[k.second]));
    return sorted;
}

std::vector<NamedRow> Queries::packsWithItems(data::Context& context) const
{
    return named(context, m_packs, context.store().entityIndex(CDExpansion::kEntityName), nullptr);
}

bool Queries::anyPackWithItems(data::Context& context) const
{
    return !named(context, m_anyPack, context.store().entityIndex(CDExpansion::kEntityName), nullptr).empty();
}

std::vector<ItemRow> Queries::itemsOfPack(data::Context& context, const std::string& productID) const
{
    return items(context, m_pack, &productID, nullptr);
}

std::vector<ItemRow> Queries::favorites(data::Context& context) const
{
    return items(context, m_favorites, nullptr, nullptr);
}

std::int64_t Queries::favoriteCount(data::Context& context) const
{
    data::Query q = context.query(m_favoriteCount);
    // With five favourites this returns 2, because the inner select stops there.
    return q.step() ? q.int64(0) : 0;
}

} // namespace genrequeries
