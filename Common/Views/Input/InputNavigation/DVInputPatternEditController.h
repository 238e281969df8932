#pragma once
// What the input pager needs of the pattern-edit panel that lies beneath each page on phones. The pattern
// edit menu implements it; the pager only frames its view, closes its sub-menus when the panel closes and
// tells it a group's new mode.
#include "platform/ui/ViewController.h"

#include <string>

class DVInputPatternEditController : public ui::ViewController
{
public:
    explicit DVInputPatternEditController(std::string layoutName = {})
        : ui::ViewController(std::move(layoutName))
    {}
    virtual void closeSubMenus() = 0;
    // The group's mode (0 pads, 1 keys, 2 audio input), stored without redrawing.
    virtual void setGroupModeNoUpdate(int mode) = 0;
};
