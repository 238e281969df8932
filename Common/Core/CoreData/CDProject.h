#pragma once
// A project file of a library. Nothing indexes projects yet, so the table stays empty.

#include "platform/data/Context.h"

#include <string>
#include <string_view>

class CDExpansion;

class CDProject : public data::Object
{
public:
    static constexpr std::string_view kEntityName = "CDProject";
    CDProject(data::Context& context, const data::ObjectId& id) : data::Object(context, id) {}

    std::string name() const;
    void setName(std::string_view value);
    std::string rel_path() const;
    void setRel_path(std::string_view value);
    CDExpansion* cdexpansion() const;
    void setCdexpansion(CDExpansion* expansion);

    // The library's root folder joined with rel_path.
    std::string absolutePath() const;
};
