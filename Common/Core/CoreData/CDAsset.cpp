/*
 * Gives kits, instruments and samples one set of accessors over three tables. Each object carries
 * its table name, columns() turns that into a shared set of column descriptions, and the getters
 * and setters hand these to the value helpers of data::Object. The link to a user folder node is
 * the exception: it is stored in cduserpathnode, so it is read and changed with SQL of its own.
 */
#include "Common/Core/CoreData/CDAsset.h"

#include "Common/Core/CoreData/CDAssetAsbolutePath.h"
#include "Common/Core/CoreData/CDExpansion.h"
#include "Common/Core/CoreData/CDGenre.h"
#include "Common/Core/CoreData/CDUserPathNode.h"

#include <cstring>

// The node table names its link column after the asset's table, so one string serves both as the
// table of the columns and as the column in nodeSelect.
struct CDAsset::Columns
{
    explicit Columns(const char* table)
        : name(table, "name"), rel_path(table, "rel_path"), is_favorite(table, "is_favorite"),
          load_count(table, "load_count"), load_date(table, "load_date"), cdexpansion(table, "cdexpansion"),
          cdgenre(table, "cdgenre"), nodeSelect(std::string("SELECT id FROM cduserpathnode WHERE ") + table +
                                                " = ?1 ORDER BY id LIMIT 1")
    {}
    data::Column name, rel_path, is_favorite, load_count, load_date, cdexpansion, cdgenre;
    std::string nodeSelect;
};

// Only the pointer is kept, so the table name must outlive the object, as a string literal does.
CDAsset::CDAsset(data::Context& context, const data::ObjectId& id, const char* table)
    : data::Object(context, id), m_table(table)
{}

// Each set is built once and shared by all objects of its table. The names are compared by
// content, not by pointer; a name that is neither cdkit nor cdinstrument is treated as cdsample.
const CDAsset::Columns& CDAsset::columns() const
{
    static const Columns kit("cdkit");
    static const Columns instrument("cdinstrument");
    static const Columns sample("cdsample");
    if (std::strcmp(m_table, "cdkit") == 0) return kit;
    if (std::strcmp(m_table, "cdinstrument") == 0) return instrument;
    return sample;
}

std::string CDAsset::name() const
{
    return textValue(columns().name).value_or(std::string());
}
void CDAsset::setName(std::string_view value)
{
    setTextValue(columns().name, value);
}
std::string CDAsset::rel_path() const
{
    return textValue(columns().rel_path).value_or(std::string());
}
void CDAsset::setRel_path(std::string_view value)
{
    setTextValue(columns().rel_path, value);
}
bool CDAsset::is_favorite() const
{
    return integerValue(columns().is_favorite).value_or(0) != 0;
}
void CDAsset::setIs_favorite(bool value)
{
    setIntegerValue(columns().is_favorite, value ? 1 : 0);
}
std::int64_t CDAsset::load_count() const
{
    return integerValue(columns().load_count).value_or(0);
}
void CDAsset::setLoad_count(std::int64_t value)
{
    setIntegerValue(columns().load_count, value);
}
std::optional<double> CDAsset::load_date() const
{
    return realValue(columns().load_date);
}
void CDAsset::setLoad_date(std::optional<double> secondsSince1970)
{
    setRealValue(columns().load_date, secondsSince1970);
}

// The cast relies on toOneValue being asked for the CDExpansion entity; the column and the entity
// name must be changed together.
CDExpansion* CDAsset::cdexpansion() const
{
    return static_cast<CDExpansion*>(toOneValue(columns().cdexpansion, CDExpansion::kEntityName));
}
void CDAsset::setCdexpansion(CDExpansion* expansion)
{
    setToOneValue(columns().cdexpansion, expansion);
}
CDGenre* CDAsset::cdgenre() const
{
    return static_cast<CDGenre*>(toOneValue(columns().cdgenre, CDGenre::kEntityName));
}
void CDAsset::setCdgenre(CDGenre* genre)
{
    setToOneValue(columns().cdgenre, genre);
}

CDUserPathNode* CDAsset::cduserpathnode() const
{
    return managedObjectContext().fetchFirst<CDUserPathNode>(columns().nodeSelect, objectID().row);
}

// Clears the old links before setting the new one, since the reverse order would wipe the new link
// too. A null node just detaches the asset, and nothing changes when the write cannot begin. The
// column name is spliced into the SQL because identifiers cannot be bound; the row id is bound.
void CDAsset::setCduserpathnode(CDUserPathNode* node)
{
    data::Context& context = managedObjectContext();
    if (!context.beginWrite()) return;
    // One-to-one: the asset leaves any node that held it before.
    const std::string clear =
        std::string("UPDATE cduserpathnode SET ") + m_table + " = NULL WHERE " + m_table + " = ?1";
    if (!context.query(clear).bindAll(objectID().row).execute()) context.markFailed();
    if (node != nullptr) node->setAsset(this);
}

std::string CDAsset::absolutePath() const
{
    return CDAssetAsbolutePath::absolutePathForExpansion(cdexpansion(), rel_path());
}
