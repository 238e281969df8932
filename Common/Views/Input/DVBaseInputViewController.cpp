/*
 * Sets a new page's starting group: -1 without a layout, 0 with a named one.
 */
#include "Common/Views/Input/DVBaseInputViewController.h"

#include <utility>

DVBaseInputViewController::DVBaseInputViewController() : _groupIndex(-1) {}

DVBaseInputViewController::DVBaseInputViewController(std::string layoutName)
    : ui::ViewController(std::move(layoutName)), _groupIndex(0)
{}
