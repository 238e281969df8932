/*
 * Chooses by device in two separate ways. makeDeviceAppDelegate() goes by the idiom of the current
 * profile, while deviceSettingProfile() turns the machine name into a screen and looks for a named
 * profile that matches it.
 */
#include "Common/Main/DeviceAppDelegate.h"

#include "Common/Additional/UIDevice+Platform.h"
#include "Common/Main/AppDelegatePad.h"
#include "Common/Main/AppDelegatePhone.h"
#include "platform/ui/DeviceProfile.h"

std::unique_ptr<BaseAppDelegate> makeDeviceAppDelegate(SessionMgr& session, ui::Window& window,
                                                       ui::Ref<ui::ViewController> content)
{
    if (ui::DeviceProfile::current().idiom == ui::Idiom::Phone)
        return std::make_unique<AppDelegatePhone>(session, window, std::move(content));
    return std::make_unique<AppDelegatePad>(session, window, std::move(content));
}

const ui::DeviceProfile& deviceSettingProfile()
{
    const UIDevicePlatform::Screen screen =
        UIDevicePlatform::screenForMachineName(UIDevicePlatform::platformName());
    for (const char* name : {"ipad", "ipadpro", "iphone4s", "iphone5", "iphone6", "iphone6plus"}) {
        const ui::DeviceProfile& profile = ui::DeviceProfile::named(name);
        // The kind and both dimensions must match exactly. The first name in the list that matches
        // wins, so the order decides between profiles of equal size.
        if (profile.isPad() == screen.padIdiom && profile.screen.width == screen.width &&
            profile.screen.height == screen.height)
            return profile;
    }
    return ui::DeviceProfile::named(screen.padIdiom ? "ipad" : "iphone6");
}
