#pragma once
// Conveniences for observers that must be registered once however often a screen sets itself up. Both act
// on the default notification centre. Any thread.

#include "platform/foundation/NotificationCenter.h"

#include <string>
#include <string_view>

namespace NSNotificationCenterDVAdditional {

// Removes the observer's registrations for that name (and that sender, when one is given), then registers
// the callback, so the observer is registered exactly once.
foundation::ObserverToken removeAndAddObserver(const void* observer,
                                               foundation::NotificationCenter::Callback callback,
                                               std::string name, const void* object = nullptr);

// Removes the observer's registrations for that name, whatever their sender; removing nothing is fine.
void tryCatchRemoveObserver(const void* observer, std::string_view name);

} // namespace NSNotificationCenterDVAdditional
