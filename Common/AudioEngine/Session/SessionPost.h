#pragma once
// The session's one way to post its notifications (the names are in SessionNotifications.h).

#include "Common/AudioEngine/Session/SessionNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"

#include <utility>

namespace sessionpost {

// Posts a session notification: nil object, no userInfo, on the calling (main) thread.
inline void post(const char* name)
{
    foundation::NotificationCenter::defaultCenter().post(name);
}

// Posts a session notification whose user info holds "state" (a bool).
inline void postState(const char* name, bool state)
{
    foundation::Dictionary info;
    info["state"] = foundation::Value(state);
    foundation::NotificationCenter::defaultCenter().post(name, nullptr, {}, std::move(info));
}

} // namespace sessionpost
