/*
 * Wraps a cdproject row: name and rel_path as text, with a missing value read as an empty string,
 * and a link to the library that holds the project. The full path is not a column but is worked
 * out from that link and rel_path.
 */
#include "Common/Core/CoreData/CDProject.h"

#include "Common/Core/CoreData/CDAssetAsbolutePath.h"
#include "Common/Core/CoreData/CDExpansion.h"

namespace {
struct ProjectColumns
{
    data::Column name{"cdproject", "name"};
    data::Column rel_path{"cdproject", "rel_path"};
    data::Column cdexpansion{"cdproject", "cdexpansion"};
};
const ProjectColumns& projectColumns()
{
    static const ProjectColumns c;
    return c;
}
} // namespace

std::string CDProject::name() const
{
    return textValue(projectColumns().name).value_or(std::string());
}
void CDProject::setName(std::string_view value)
{
    setTextValue(projectColumns().name, value);
}
std::string CDProject::rel_path() const
{
    return textValue(projectColumns().rel_path).value_or(std::string());
}
void CDProject::setRel_path(std::string_view value)
{
    setTextValue(projectColumns().rel_path, value);
}
CDExpansion* CDProject::cdexpansion() const
{
    return static_cast<CDExpansion*>(toOneValue(projectColumns().cdexpansion, CDExpansion::kEntityName));
}
void CDProject::setCdexpansion(CDExpansion* expansion)
{
    setToOneValue(projectColumns().cdexpansion, expansion);
}
std::string CDProject::absolutePath() const
{
    // Put together anew at each call, so a changed library or rel_path shows in the next result.
    return CDAssetAsbolutePath::absolutePathForExpansion(cdexpansion(), rel_path());
}
