/*
 * Opens and closes the content store, hands out contexts by thread, and answers which library a
 * folder or object URI belongs to. The mutex guards the store pointer, the failure text and the
 * map of per-thread contexts; it is held just long enough to read or swap them, while opening and
 * closing a store happen outside it. Folder questions go through determinePath to a source type
 * and relative path, then to a library row. URI questions load the row in the calling thread's
 * context and look at its library.
 */
#include "Common/Core/CoreData/CoreDataManager.h"

#include "Common/Consts/ConstStrings.h"
#include "Common/Core/CoreData/CDAsset.h"
#include "Common/Core/CoreData/CDProject.h"
#include "Common/Core/CoreData/CDSample.h"
#include "Common/Core/CoreData/CDUserPathNode.h"
#include "Common/Core/CoreData/CoreDataModel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/RunLoop.h"

#include <utility>

CoreDataManager& CoreDataManager::sharedInstance()
{
    static CoreDataManager* instance = new CoreDataManager(); // lives for the whole process
    return *instance;
}

std::filesystem::path CoreDataManager::defaultStoreURL()
{
    return data::Store::defaultStorePath(CoreDataModel::kStoreName);
}

bool CoreDataManager::setupCoreDataStackWithStoreURL(const std::filesystem::path& url, bool* damaged)
{
    // The pass thread has to end before the store is taken away, since its batches save through
    // that store.
    stopPass();
    closeStore();
    std::string error;
    // Opened without the lock, so other threads asking for the store meanwhile get nullptr instead
    // of waiting. After a failure no store is set, because the old one is already closed.
    auto opened = data::Store::open(url, CoreDataModel::model(), &error, damaged);
    std::lock_guard lock(m_mutex);
    if (!opened) {
        foundation::logMessage("CoreDataManager: cannot open the content database: %s", error.c_str());
        m_storeUnavailableReason = error;
        return false;
    }
    m_storeUnavailableReason.clear();
    m_store = std::move(opened);
    return true;
}

std::string CoreDataManager::storeUnavailableReason() const
{
    std::lock_guard lock(m_mutex);
    return m_storeUnavailableReason;
}

void CoreDataManager::closeStore()
{
    std::shared_ptr<data::Store> closing;
    std::map<std::thread::id, std::shared_ptr<data::Context>> contexts;
    {
        std::lock_guard lock(m_mutex);
        closing = std::move(m_store);
        contexts = std::move(m_threadContexts);
        m_store.reset();
        // A moved-from map is only guaranteed to be valid, not empty, so it is cleared explicitly.
        m_threadContexts.clear();
    }
    // Released outside the lock: closing rolls back whatever the per-thread contexts left unsaved.
    contexts.clear();
    closing.reset();
}

std::shared_ptr<data::Store> CoreDataManager::store() const
{
    std::lock_guard lock(m_mutex);
    return m_store;
}

std::shared_ptr<data::Context> CoreDataManager::getManagedContext()
{
    auto current = store();
    if (!current) return nullptr;
    if (foundation::isMainThread()) return current->mainContext();
    return current->newPrivateContext();
}

struct CoreDataManager::ThreadExit
{
    // Runs as a thread_local destructor on the ending thread, so get_id() still names the thread
    // whose context must go. The manager is never deleted, so the call is valid however late a
    // thread ends.
    ~ThreadExit() { CoreDataManager::sharedInstance().releaseThreadContext(std::this_thread::get_id()); }
};

void CoreDataManager::releaseThreadContext(std::thread::id thread)
{
    std::shared_ptr<data::Context> leaving;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_threadContexts.find(thread);
        // closeStore may already have emptied the map.
        if (it == m_threadContexts.end()) return;
        leaving = std::move(it->second);
        m_threadContexts.erase(it);
    }
    // Destroyed outside the lock: it rolls back what the thread left unsaved and returns its connection.
    leaving.reset();
}

data::Context* CoreDataManager::contextForCurrentThread()
{
    auto current = store();
    if (!current) return nullptr;
    if (foundation::isMainThread()) return current->mainContext().get();
    // Short-lived worker threads would otherwise each leave an open connection behind for the store's life.
    thread_local ThreadExit releaseOnExit;
    // store() above takes and releases the same non-recursive mutex, so it must be called before
    // this lock, not under it.
    std::lock_guard lock(m_mutex);
    auto& slot = m_threadContexts[std::this_thread::get_id()];
    // A context left from a store that has since been replaced is exchanged here. The raw pointer
    // handed out stays valid because the map keeps the owner.
    if (!slot || &slot->store() != current.get()) slot = current->newPrivateContext();
    return slot.get();
}

data::Object* CoreDataManager::getCDObjectForURL(std::string_view url, data::Context& context)
{
    if (url.empty()) return nullptr;
    const auto id = context.store().managedObjectIDForURIRepresentation(url);
    if (!id) return nullptr;
    return context.existingObjectWithID(*id);
}

bool CoreDataManager::determinePath(std::string_view folder, DVExpansionSourceType* outSourceType,
                                    std::string* outRelativePath) const
{
    if (outSourceType == nullptr) {
        foundation::logString("must specify outSourceType");
        return false;
    }
    const std::string path = foundation::standardizedPathSeparators(folder);
    // The first root that matches wins. When none does, both outputs keep the values the caller
    // gave them.
    for (const DVExpansionSourceType type :
         {DVExpansionSourceFactory, DVExpansionSourceUser, DVExpansionSourceAppGroup}) {
        const auto root = CDExpansion::absoluteRootPathForSource(type);
        if (!root || root->empty()) continue;
        const std::string base = foundation::standardizedPathSeparators(*root);
        // A plain prefix test would put ".../Drumvale2/x" below the root ".../Drumvale": the root must be the
        // whole path or be followed by a separator.
        std::string relative;
        if (path == base) {
            relative.clear();
        } else if (base == "/" && path.starts_with('/')) {
            // A root of "/" already ends in the separator, so the general test below would fail on
            // it: for "/a/b" it would look for a separator at index 1 and find "a". Here the
            // result is "a/b".
            relative = path.substr(1);
        } else if (path.size() > base.size() && path.starts_with(base) && path[base.size()] == '/') {
            // With base "/data/User" (10 characters) and path "/data/User/Kits/x", index 10 is the
            // separator and the rest from index 11 is "Kits/x".
            relative = path.substr(base.size() + 1);
        } else {
            continue;
        }
        *outSourceType = type;
        if (outRelativePath != nullptr) *outRelativePath = std::move(relative);
        return true;
    }
    return false;
}

CDExpansion* CoreDataManager::findExpansionForDirectory(std::string_view folder, data::Context& context)
{
    DVExpansionSourceType type = DVExpansionSourceFactory;
    std::string relative;
    if (!determinePath(folder, &type, &relative)) return nullptr;
    // For "User Library/Kits" only "User Library" is compared with rel_path. A folder that is the
    // root itself has no component and so belongs to no library.
    const auto components = foundation::pathComponents(relative);
    if (components.empty()) return nullptr;
    return context.fetchFirst<CDExpansion>(
        "SELECT id FROM cdexpansion WHERE source_type = ?1 AND rel_path = ?2 ORDER BY id LIMIT 1",
        static_cast<std::int64_t>(type), components.front());
}

bool CoreDataManager::isUserObjectForURL(std::string_view url)
{
    if (url.empty()) return false;
    data::Context* context = contextForCurrentThread();
    if (context == nullptr) return false;
    data::Object* object = getCDObjectForURL(url, *context);
    if (object == nullptr) return false;
    if (auto* asset = dynamic_cast<CDAsset*>(object)) {
        CDExpansion* expansion = asset->cdexpansion();
        return expansion != nullptr && expansion->user_created();
    }
    if (auto* project = dynamic_cast<CDProject*>(object)) {
        CDExpansion* expansion = project->cdexpansion();
        return expansion != nullptr && expansion->user_created();
    }
    return false;
}

bool CoreDataManager::isUserSampleAndSavedForURL(std::string_view url)
{
    if (url.empty()) return false;
    data::Context* context = contextForCurrentThread();
    if (context == nullptr) return false;
    auto* sample = dynamic_cast<CDSample*>(getCDObjectForURL(url, *context));
    if (sample == nullptr) return false;
    CDExpansion* expansion = sample->cdexpansion();
    if (expansion == nullptr || !expansion->user_created()) return false;
    CDUserPathNode* node = sample->cduserpathnode();
    CDUserPathNode* unsaved = getUnsavedRecordingsNodeInContext(*context);
    // Only a sample whose node sits directly in the unsaved recordings folder counts as unsaved.
    // One in a subfolder of it, or one without a node, is reported as saved.
    if (unsaved != nullptr && node != nullptr && node->cdsample() != nullptr && node->parent() == unsaved)
        return false;
    return true;
}
