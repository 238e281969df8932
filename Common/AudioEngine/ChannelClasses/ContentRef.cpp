/*
 * Turns stored URI strings into objects of the calling thread's context and back again.
 */
#include "Common/AudioEngine/ChannelClasses/ContentRef.h"

#include "Common/Core/CoreData/CoreDataManager.h"
#include "platform/data/Context.h"

namespace contentref {

data::Object* resolve(const std::string& uri)
{
    if (uri.empty()) return nullptr;
    CoreDataManager& manager = CoreDataManager::sharedInstance();
    data::Context* context = manager.contextForCurrentThread();
    // A thread without a context yields null before any lookup is tried.
    return context != nullptr ? manager.getCDObjectForURL(uri, *context) : nullptr;
}

std::string uriOf(const data::Object* object)
{
    return object != nullptr ? object->uriRepresentation() : std::string();
}

} // namespace contentref
