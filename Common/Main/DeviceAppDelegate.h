#pragma once
// The application delegate of the device the program stands in for: the phone's for a phone profile, the
// tablet's otherwise, each over its device's root screen. Main thread.
#include "Common/Main/BaseAppDelegate.h"

#include "platform/ui/DeviceProfile.h"

#include <memory>

std::unique_ptr<BaseAppDelegate> makeDeviceAppDelegate(SessionMgr& session, ui::Window& window,
                                                       ui::Ref<ui::ViewController> content);

// The profile of the device setting's machine (the --device flag or the defaults key; else the tablet):
// the profile whose screen the machine has, else the tablet's or a 4.7-inch phone's by the machine's kind.
// The window takes its size from it unless a profile is named outright.
const ui::DeviceProfile& deviceSettingProfile();
