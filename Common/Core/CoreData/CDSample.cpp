/*
 * Finds samples by relative path in two ways: the single winner, which CDAssetResolver picks, or
 * the full set of rows with that path. The second builds its own request and runs it directly in
 * the given context, not in a private one.
 */
#include "Common/Core/CoreData/CDSample.h"

#include "Common/Core/CoreData/CDAssetResolver.h"
#include "Common/Core/CoreData/CoreDataManager.h"

CDSample* CDSample::sampleForRelativePath(std::string_view relPath, data::Context& context)
{
    return dynamic_cast<CDSample*>(CDAssetResolver::resolve(kEntityName, relPath, context));
}

CDSample* CDSample::sampleForRelativePath(std::string_view relPath)
{
    data::Context* context = CoreDataManager::sharedInstance().contextForCurrentThread();
    return context != nullptr ? sampleForRelativePath(relPath, *context) : nullptr;
}

std::vector<CDSample*> CDSample::allSamplesForRelativePath(std::string_view relPath, data::Context& context)
{
    std::vector<CDSample*> samples;
    if (!CDAssetResolver::cleanRelPath(relPath)) return samples;
    // With nullopt the predicate has no condition on installed, so rows of libraries that are not
    // installed stay in.
    CDAssetResolver::FetchRequest request{kEntityName,
                                          CDAssetResolver::getRelPathPredicate(relPath, std::nullopt),
                                          CDAssetResolver::getConflictResolutionSortDescriptors()};
    // A limit of 0 means all rows. The cast holds since the request names this entity.
    for (const data::ObjectId& id : CDAssetResolver::executeFetch(request, context, 0))
        samples.push_back(static_cast<CDSample*>(context.objectForRow(id.entity, id.row)));
    return samples;
}

std::vector<CDSample*> CDSample::allSamplesForRelativePath(std::string_view relPath)
{
    data::Context* context = CoreDataManager::sharedInstance().contextForCurrentThread();
    return context != nullptr ? allSamplesForRelativePath(relPath, *context) : std::vector<CDSample*>{};
}
