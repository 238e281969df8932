#pragma once
// The application delegate of the device the program stands in for: the phone's for a phone profile, the
// tablet's otherwise. Main thread.
#include "Common/Main/BaseAppDelegate.h"

#include <memory>

std::unique_ptr<BaseAppDelegate> makeDeviceAppDelegate(SessionMgr& session, ui::Window& window,
                                                       ui::Ref<ui::ViewController> content);
