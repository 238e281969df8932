/*
 * Keeps a list of observers and calls the matching ones on the thread that posts. Registration,
 * removal and the matching step in post all work on m_entries under m_mutex, but callbacks run
 * with the mutex free. List and running deliveries share each Entry through shared_ptr, and its
 * removed flag is how a removal reaches a delivery that has already chosen its targets.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>

namespace foundation {

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: observers in static objects may still remove themselves at exit.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserver(std::string name, Callback callback, const void* owner,
                                              const void* sender)
{
    auto entry = std::make_shared<Entry>();
    entry->name = std::move(name);
    entry->owner = owner;
    entry->sender = sender;
    entry->callback = std::move(callback);
    std::lock_guard lock(m_mutex);
    // Counting starts at 1, so no early token equals kInvalidObserverToken (0).
    entry->token = m_nextToken++;
    m_entries.push_back(entry);
    return entry->token;
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    std::lock_guard lock(m_mutex);
    auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->token == token; });
    if (it == m_entries.end()) return;
    (*it)->removed = true;
    m_entries.erase(it);
}

void NotificationCenter::removeObserver(const void* owner, std::string_view name, const void* sender)
{
    // Null is the owner of registrations made without one; matching on it would remove all of
    // those at once.
    if (owner == nullptr) return;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const std::shared_ptr<Entry>& e) {
        const bool match = e->owner == owner && (name.empty() || e->name == name) &&
                           (sender == nullptr || e->sender == sender);
        // Erasing from the list is not enough: a post under way may hold this entry in its own
        // snapshot and looks only at the flag.
        if (match) e->removed = true;
        return match;
    });
}

std::size_t NotificationCenter::observerCount(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->name == name; }));
}

void NotificationCenter::post(const Notification& n)
{
    // Callbacks may add or remove observers, which locks m_mutex again and changes m_entries, so
    // delivery walks this copy with the mutex released.
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& e : m_entries)
            if ((e->name.empty() || e->name == n.name) && (e->sender == nullptr || e->sender == n.sender))
                targets.push_back(e);
    }
    for (const auto& e : targets) {
        {
            // Checked just before the call: an earlier observer may have removed this one.
            std::lock_guard lock(m_mutex);
            if (e->removed) continue;
        }
        // The snapshot keeps the callback alive even if it removes itself while running.
        e->callback(n);
    }
}

void NotificationCenter::post(std::string name, const void* sender, Value object, Dictionary userInfo)
{
    Notification n;
    n.name = std::move(name);
    n.sender = sender;
    n.object = std::move(object);
    n.userInfo = std::move(userInfo);
    post(n);
}

void NotificationCenter::postOnMainThread(Notification n)
{
    RunLoop::main().post([this, n = std::move(n)] { post(n); });
}

} // namespace foundation
