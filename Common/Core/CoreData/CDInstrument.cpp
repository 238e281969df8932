/*
 * Looks up an instrument by relative path through CDAssetResolver, either in a context the caller
 * passes or in the one CoreDataManager gives for the current thread.
 */
#include "Common/Core/CoreData/CDInstrument.h"

#include "Common/Core/CoreData/CDAssetResolver.h"
#include "Common/Core/CoreData/CoreDataManager.h"

CDInstrument* CDInstrument::instrumentForRelativePath(std::string_view relPath, data::Context& context)
{
    return dynamic_cast<CDInstrument*>(CDAssetResolver::resolve(kEntityName, relPath, context));
}

CDInstrument* CDInstrument::instrumentForRelativePath(std::string_view relPath)
{
    data::Context* context = CoreDataManager::sharedInstance().contextForCurrentThread();
    return context != nullptr ? instrumentForRelativePath(relPath, *context) : nullptr;
}
