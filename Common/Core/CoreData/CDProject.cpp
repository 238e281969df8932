#include "Common/Core/CoreData/CDProject.h"

#include "Common/Core/CoreData/CDAssetAsbolutePath.h"
#include "Common/Core/CoreData/CDExpansion.h"

namespace {
struct Columns
{
    data::Column name{"cdproject", "name"};
    data::Column rel_path{"cdproject", "rel_path"};
    data::Column cdexpansion{"cdproject", "cdexpansion"};
};
const Columns& columns()
{
    static const Columns c;
    return c;
}
} // namespace

std::string CDProject::name() const
{
    return textValue(columns().name).value_or(std::string());
}
void CDProject::setName(std::string_view value)
{
    setTextValue(columns().name, value);
}
std::string CDProject::rel_path() const
{
    return textValue(columns().rel_path).value_or(std::string());
}
void CDProject::setRel_path(std::string_view value)
{
    setTextValue(columns().rel_path, value);
}
CDExpansion* CDProject::cdexpansion() const
{
    return static_cast<CDExpansion*>(toOneValue(columns().cdexpansion, CDExpansion::kEntityName));
}
void CDProject::setCdexpansion(CDExpansion* expansion)
{
    setToOneValue(columns().cdexpansion, expansion);
}
std::string CDProject::absolutePath() const
{
    return CDAssetAsbolutePath::absolutePathForExpansion(cdexpansion(), rel_path());
}
