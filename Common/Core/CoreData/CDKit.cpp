/*
 * Finds the kit for a relative path by handing the search to CDAssetResolver; the overload without
 * a context returns nullptr when the current thread has none.
 */
#include "Common/Core/CoreData/CDKit.h"

#include "Common/Core/CoreData/CDAssetResolver.h"
#include "Common/Core/CoreData/CoreDataManager.h"

CDKit* CDKit::kitForRelativePath(std::string_view relPath, data::Context& context)
{
    return dynamic_cast<CDKit*>(CDAssetResolver::resolve(kEntityName, relPath, context));
}

CDKit* CDKit::kitForRelativePath(std::string_view relPath)
{
    data::Context* context = CoreDataManager::sharedInstance().contextForCurrentThread();
    return context != nullptr ? kitForRelativePath(relPath, *context) : nullptr;
}
