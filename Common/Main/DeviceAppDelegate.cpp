#include "Common/Main/DeviceAppDelegate.h"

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
