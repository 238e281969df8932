#pragma once
// A sample file of a library.

#include "Common/Core/CoreData/CDAsset.h"

#include <string_view>
#include <vector>

class CDSample : public CDAsset
{
public:
    static constexpr std::string_view kEntityName = "CDSample";
    CDSample(data::Context& context, const data::ObjectId& id) : CDAsset(context, id, "cdsample") {}

    // As CDKit::kitForRelativePath, for samples. any thread
    static CDSample* sampleForRelativePath(std::string_view relPath, data::Context& context);
    static CDSample* sampleForRelativePath(std::string_view relPath);
    // Every sample row with this path in any library, installed or not, in the conflict order; empty for
    // an empty path.
    static std::vector<CDSample*> allSamplesForRelativePath(std::string_view relPath, data::Context& context);
    static std::vector<CDSample*> allSamplesForRelativePath(std::string_view relPath);
};
