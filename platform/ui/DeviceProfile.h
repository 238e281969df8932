#pragma once
// The devices the program can stand in for: screen size in points, scale, idiom, force touch, the height of
// the on-screen keyboard (0 on a desktop keyboard) and the machine name the device rules read. One profile is
// current and is the whole device: making it current also sets the main screen (Screen.h). Main thread only,
// except snapshot().
#include "platform/ui/Geometry.h"

#include <string>
#include <string_view>
#include <vector>

namespace ui {

enum class Idiom { Phone, Pad };

struct DeviceProfile
{
    std::string name;        // "ipad", "ipadpro", "iphone4s", "iphone5", "iphone6", "iphone6plus"
    std::string machineName; // the hardware name the device answers with
    Idiom idiom = Idiom::Pad;
    Size screen; // points, in the orientation the interface uses
    double scale = 2;
    bool forceTouch = false;
    double keyboardHeight = 0;

    bool isPad() const { return idiom == Idiom::Pad; }
    // The short phones (480 points tall), which share the "5" variant with the taller 320-point ones but
    // close their layouts up.
    bool isShortPhone() const { return !isPad() && screen.height <= kShortPhoneHeight; }
    static constexpr double kShortPhoneHeight = 480;
    Rect bounds() const { return {{0, 0}, screen}; }

    // The six profiles, tablets first.
    static const std::vector<DeviceProfile>& all();
    // A profile by name; throws std::invalid_argument naming an unknown one.
    static const DeviceProfile& named(std::string_view name);
    static const DeviceProfile& current();
    // A copy of the current profile, for code off the main thread (the device rules). Any thread.
    static DeviceProfile snapshot();
    // Makes the profile current and sets the main screen to its size and scale.
    static void setCurrent(const DeviceProfile& profile);
};

// The layout variant suffix of the profile among those a screen names (`allowed`, "" is always allowed):
// "Pro" on a tablet wider than 1024 points, "6Plus" on a phone at least 414 points wide, "6" at 375 points,
// "5" at 320 points; otherwise "".
std::string variantSuffix(const DeviceProfile& profile, const std::vector<std::string>& allowed);

} // namespace ui
