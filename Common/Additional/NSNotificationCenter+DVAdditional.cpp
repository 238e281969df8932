/*
 * Registers and removes observers on the default notification centre, treating a null observer as
 * nothing to remove.
 */
#include "Common/Additional/NSNotificationCenter+DVAdditional.h"

#include <utility>

namespace NSNotificationCenterDVAdditional {

// The removal must come first: done after addObserver, it would also take away the new
// registration. It also needs name before the move below empties it. With a null observer,
// repeated calls add up.
foundation::ObserverToken removeAndAddObserver(const void* observer,
                                               foundation::NotificationCenter::Callback callback,
                                               std::string name, const void* object)
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    if (observer != nullptr)
        center.removeObserver(observer, name, object); // nullptr would match anonymous ones
    return center.addObserver(std::move(name), std::move(callback), observer, object);
}

void tryCatchRemoveObserver(const void* observer, std::string_view name)
{
    if (observer != nullptr) foundation::NotificationCenter::defaultCenter().removeObserver(observer, name);
}

} // namespace NSNotificationCenterDVAdditional
