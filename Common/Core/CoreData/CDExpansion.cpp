/*
 * Reads and writes the columns of a cdexpansion row through typed accessors, lists the rows that
 * point back at it, and maps its source type to a root folder. The accessors take their columns
 * from one shared set of descriptors and turn a missing value into an empty string, zero or false,
 * save for install_date, which stays absent. Relations are not held in the object: a query on the
 * row id fetches them at each call. The root lookup takes its paths from ConstStrings and ignores
 * rel_path.
 */
#include "Common/Core/CoreData/CDExpansion.h"

#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDInstrument.h"
#include "Common/Core/CoreData/CDKit.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataAssert.h"

namespace {
struct ExpansionColumns
{
    data::Column name{"cdexpansion", "name"};
    data::Column product_id{"cdexpansion", "product_id"};
    data::Column rel_path{"cdexpansion", "rel_path"};
    data::Column source_type{"cdexpansion", "source_type"};
    data::Column installed{"cdexpansion", "installed"};
    data::Column is_system{"cdexpansion", "is_system"};
    data::Column user_created{"cdexpansion", "user_created"};
    data::Column sort_rank{"cdexpansion", "sort_rank"};
    data::Column install_date{"cdexpansion", "install_date"};
};
// The static local is built at the first call, once even when threads race for it, and the
// accessors share it read-only from then on.
const ExpansionColumns& expansionColumns()
{
    static const ExpansionColumns c;
    return c;
}
} // namespace

std::string CDExpansion::name() const
{
    return textValue(expansionColumns().name).value_or(std::string());
}
void CDExpansion::setName(std::string_view value)
{
    setTextValue(expansionColumns().name, value);
}
std::string CDExpansion::product_id() const
{
    return textValue(expansionColumns().product_id).value_or(std::string());
}
void CDExpansion::setProduct_id(std::string_view value)
{
    setTextValue(expansionColumns().product_id, value);
}
std::string CDExpansion::rel_path() const
{
    return textValue(expansionColumns().rel_path).value_or(std::string());
}
void CDExpansion::setRel_path(std::string_view value)
{
    setTextValue(expansionColumns().rel_path, value);
}
std::uint32_t CDExpansion::source_type() const
{
    // A row without a value reads as 0, which equals DVExpansionSourceFactory, so it resolves to
    // the factory root.
    return static_cast<std::uint32_t>(integerValue(expansionColumns().source_type).value_or(0));
}
void CDExpansion::setSource_type(std::uint32_t value)
{
    setIntegerValue(expansionColumns().source_type, value);
}
bool CDExpansion::installed() const
{
    return integerValue(expansionColumns().installed).value_or(0) != 0;
}
void CDExpansion::setInstalled(bool value)
{
    setIntegerValue(expansionColumns().installed, value ? 1 : 0);
}
bool CDExpansion::is_system() const
{
    return integerValue(expansionColumns().is_system).value_or(0) != 0;
}
void CDExpansion::setIs_system(bool value)
{
    setIntegerValue(expansionColumns().is_system, value ? 1 : 0);
}
bool CDExpansion::user_created() const
{
    return integerValue(expansionColumns().user_created).value_or(0) != 0;
}
void CDExpansion::setUser_created(bool value)
{
    setIntegerValue(expansionColumns().user_created, value ? 1 : 0);
}
std::int32_t CDExpansion::sort_rank() const
{
    return static_cast<std::int32_t>(integerValue(expansionColumns().sort_rank).value_or(0));
}
void CDExpansion::setSort_rank(std::int32_t value)
{
    setIntegerValue(expansionColumns().sort_rank, value);
}
std::optional<double> CDExpansion::install_date() const
{
    return realValue(expansionColumns().install_date);
}
void CDExpansion::setInstall_date(std::optional<double> secondsSince1970)
{
    setRealValue(expansionColumns().install_date, secondsSince1970);
}

std::vector<CDKit*> CDExpansion::cdkit() const
{
    return managedObjectContext().fetchAll<CDKit>("SELECT id FROM cdkit WHERE cdexpansion = ?1 ORDER BY id",
                                                  objectID().row);
}
std::vector<CDInstrument*> CDExpansion::cdinstrument() const
{
    return managedObjectContext().fetchAll<CDInstrument>(
        "SELECT id FROM cdinstrument WHERE cdexpansion = ?1 ORDER BY id", objectID().row);
}
std::vector<CDSample*> CDExpansion::cdsample() const
{
    return managedObjectContext().fetchAll<CDSample>(
        "SELECT id FROM cdsample WHERE cdexpansion = ?1 ORDER BY id", objectID().row);
}
std::vector<CDUserPathNode*> CDExpansion::cduserpathnode() const
{
    // The tags live in a link table of node and expansion pairs, so the query selects the node
    // column to get the ids of the nodes.
    return managedObjectContext().fetchAll<CDUserPathNode>(
        "SELECT node FROM cduserpathnode_cdexpansionfilter WHERE expansion = ?1 ORDER BY node",
        objectID().row);
}

std::optional<std::string> CDExpansion::absoluteRootPath() const
{
    return absoluteRootPathForSource(expansionSourceType());
}

std::optional<std::string> CDExpansion::absoluteRootPathForSource(int sourceType)
{
    const ConstStrings& strings = ConstStrings::sharedString();
    switch (sourceType) {
    case DVExpansionSourceFactory:
        return strings.factoryContentPath();
    case DVExpansionSourceUser:
        return strings.userContentPath();
    case DVExpansionSourceAppGroup:
        return strings.appGroupUserContentPath();
    // Any value but 0, 1 and 2 ends here, for example 3 or a negative number. Where the assertion
    // lets execution go on, the caller gets nothing rather than a wrong root.
    default:
        CD_ASSERT(false, "unsupported expansion source type");
        return std::nullopt;
    }
}

CDExpansion* CDExpansion::expansionByProductId(std::string_view productId, data::Context& context)
{
    // Should two rows share a product_id, say ids 4 and 9, the sort makes 4 win at each call
    // instead of leaving the choice to the database.
    return context.fetchFirst<CDExpansion>(
        "SELECT id FROM cdexpansion WHERE product_id = ?1 ORDER BY id LIMIT 1", productId);
}

std::vector<data::SortDescriptor> CDExpansion::defaultSortDescriptors()
{
    // The flag is true for ascending. Ranks and names (10, B), (5, C), (10, A) come out as A, B,
    // C: the name only decides between equal ranks.
    return {{"sort_rank", false}, {"name", true}};
}
