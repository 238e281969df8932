#pragma once

#include "platform/foundation/NotificationCenter.h"

namespace sessionpost {

// Posts a session notification: nil object, no userInfo, on the calling (main) thread.
inline void post(const char* name)
{
    foundation::NotificationCenter::defaultCenter().post(name);
}

} // namespace sessionpost
