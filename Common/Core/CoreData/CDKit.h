#pragma once
// A kit file of a library.

#include "Common/Core/CoreData/CDAsset.h"

#include <string_view>

class CDKit : public CDAsset
{
public:
    static constexpr std::string_view kEntityName = "CDKit";
    CDKit(data::Context& context, const data::ObjectId& id) : CDAsset(context, id, "cdkit") {}

    // The installed kit this content-relative path means, by the conflict order, in the given context
    // (which must belong to the calling thread); nullptr for an empty path or when no installed library
    // holds it. The lookup reads what is saved in the store. any thread
    static CDKit* kitForRelativePath(std::string_view relPath, data::Context& context);
    // The same in the calling thread's context.
    static CDKit* kitForRelativePath(std::string_view relPath);
};
