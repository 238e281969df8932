#pragma once
// An instrument file of a library.

#include "Common/Core/CoreData/CDAsset.h"

#include <string_view>

class CDInstrument : public CDAsset
{
public:
    static constexpr std::string_view kEntityName = "CDInstrument";
    CDInstrument(data::Context& context, const data::ObjectId& id) : CDAsset(context, id, "cdinstrument") {}

    // As CDKit::kitForRelativePath, for instruments. any thread
    static CDInstrument* instrumentForRelativePath(std::string_view relPath, data::Context& context);
    static CDInstrument* instrumentForRelativePath(std::string_view relPath);
};
