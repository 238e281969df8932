#pragma once
// The phone root's files share these: the screens' slide and the notices before a screen or a tool panel
// shows. Main thread only.
#include "iphone/Views/RootViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"

#include <utility>

namespace phoneroot {

inline ui::AnimationOptions slide(bool animated)
{
    ui::AnimationOptions o;
    o.duration = animated ? RootViewController::kSlideDuration : 0;
    o.beginFromCurrentState = true;
    return o;
}

inline void postScreenWillChange(DVScreen s)
{
    foundation::Dictionary info;
    info.set(kDVPhoneNewScreenKey, static_cast<std::int64_t>(s));
    foundation::NotificationCenter::defaultCenter().post(kDVPhoneScreenWillChange, nullptr, {},
                                                         std::move(info));
}

inline void postToolOverlayWillShow()
{
    foundation::NotificationCenter::defaultCenter().post(kDVToolOverlayWillShow);
}

} // namespace phoneroot
