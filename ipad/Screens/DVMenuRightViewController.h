#pragma once
// The tablet menu's content panel: an empty dark panel the list puts its pages into. Main thread only.
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

class DVMenuRightViewController : public ui::ViewController
{
public:
    static constexpr const char* kLayoutName = "DVMenuRightViewController";
    static constexpr double kWidth = 576;
    static void registerLayout();

    DVMenuRightViewController();
};
