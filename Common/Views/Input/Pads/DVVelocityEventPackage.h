#pragma once
// The notifications the velocity page posts when a finger lands on its Live Play bar and when it lifts, and
// the package that carries the event inside them. The package is a copy of the slot, not a reference: a
// delivery that is ever queued still reads the values of the moment it was posted. The finger reference is
// not carried (it is only meaningful to the page that owns the slot). Main thread only.
#include "Common/Views/Input/Pads/DVVelocityEvent.h"
#include "platform/foundation/NotificationCenter.h"

#include <optional>
#include <string_view>

inline constexpr std::string_view kDVVelocityDidPressNotification = "DVVelocityDidPress";
inline constexpr std::string_view kDVVelocityDidUnpressNotification = "DVVelocityDidUnpress";
// The user-info key of the package.
inline constexpr std::string_view kDVVelocityEventPackageKey = "package";

class DVVelocityEventPackage
{
public:
    // An unposted notification with that name, no sender and the package of `event` under "package".
    static foundation::Notification notification(std::string_view name, const DVVelocityEvent& event);
    // The event a notification carries; none for a missing notification or one without a package.
    static std::optional<DVVelocityEvent> eventForNotification(const foundation::Notification* notification);

    static foundation::Dictionary toDictionary(const DVVelocityEvent& event);
    static std::optional<DVVelocityEvent> fromDictionary(const foundation::Dictionary& package);
};
