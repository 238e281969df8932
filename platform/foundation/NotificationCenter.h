#pragma once
// Named notifications delivered synchronously, on the posting thread, to every observer registered for
// the name (in registration order). Registration and removal are thread-safe and may happen during a
// delivery: an observer removed (by itself or by another observer) before its turn is not called; one
// added during a delivery gets the next post. An observer removed from another thread while a delivery
// is running may still be in that call.
#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// One notification: its name, the posting object (optional, compared by address for observer
// filters), an optional payload value and the user info.
struct Notification
{
    std::string name;
    const void* sender = nullptr;
    Value object;
    Dictionary userInfo;
};

using ObserverToken = std::uint64_t;
inline constexpr ObserverToken kInvalidObserverToken = 0;

class NotificationCenter
{
public:
    using Callback = std::function<void(const Notification&)>;

    // The process-wide centre.
    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Registers a callback for name (empty name = every notification). owner is an optional
    // non-owning key for removal by owner (usually `this`); sender, when set, limits delivery to
    // notifications posted by that object. any thread
    ObserverToken addObserver(std::string name, Callback callback, const void* owner = nullptr,
                              const void* sender = nullptr);
    // Removes one registration; unknown tokens are ignored. any thread
    void removeObserver(ObserverToken token);
    // Removes every registration of owner, or only those for name (and, when sender is given, for that
    // sender). Removing nothing is not an error. any thread
    void removeObserver(const void* owner, std::string_view name = {}, const void* sender = nullptr);
    // Number of live registrations for name (tests, diagnostics). any thread
    std::size_t observerCount(std::string_view name) const;

    // Delivers now, on this thread. any thread
    void post(const Notification& n);
    void post(std::string name, const void* sender = nullptr, Value object = {}, Dictionary userInfo = {});
    // Delivers on the main thread through the main run loop (common modes), after the tasks already
    // posted there. The centre must outlive that delivery (the default centre always does). any thread
    void postOnMainThread(Notification n);

private:
    struct Entry
    {
        ObserverToken token;
        std::string name;
        const void* owner;
        const void* sender;
        Callback callback;
        bool removed = false; // guarded by m_mutex
    };

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Entry>> m_entries;
    ObserverToken m_nextToken = 1;
};

} // namespace foundation
