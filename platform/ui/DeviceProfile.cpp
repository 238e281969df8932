/*
 * Holds a fixed table of device profiles and the one in force, and picks a suffix from a profile's
 * screen size. The current profile lives in two slots: one handed out by reference for the main
 * thread, one copied out under a mutex for callers on other threads. setCurrent() writes both and
 * then updates the main screen.
 */
#include "platform/ui/DeviceProfile.h"

#include "platform/ui/Screen.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace ui {

const std::vector<DeviceProfile>& DeviceProfile::all()
{
    static const std::vector<DeviceProfile> profiles = {
        {"ipad", "iPad5,3", Idiom::Pad, {1024, 768}, 2, false, 0},
        {"ipadpro", "iPad6,8", Idiom::Pad, {1366, 1024}, 2, false, 0},
        {"iphone4s", "iPhone4,1", Idiom::Phone, {320, 480}, 2, false, 0},
        {"iphone5", "iPhone5,2", Idiom::Phone, {320, 568}, 2, false, 0},
        {"iphone6", "iPhone7,2", Idiom::Phone, {375, 667}, 2, false, 0},
        {"iphone6plus", "iPhone7,1", Idiom::Phone, {414, 736}, 3, false, 0},
    };
    return profiles;
}

const DeviceProfile& DeviceProfile::named(std::string_view name)
{
    for (const auto& p : all())
        if (p.name == name) return p;
    throw std::invalid_argument("unknown device profile \"" + std::string(name) + "\"");
}

namespace {
// Holds the first table entry until setCurrent() is called.
DeviceProfile& currentSlot()
{
    static DeviceProfile profile = DeviceProfile::all().front();
    return profile;
}
// The copy snapshot() reads; written only by setCurrent on the main thread.
std::mutex& snapshotMutex()
{
    static std::mutex m;
    return m;
}
DeviceProfile& snapshotSlot()
{
    static DeviceProfile profile = DeviceProfile::all().front();
    return profile;
}
} // namespace

const DeviceProfile& DeviceProfile::current()
{
    // The reference stays valid, but its contents change with the next setCurrent().
    return currentSlot();
}

DeviceProfile DeviceProfile::snapshot()
{
    std::lock_guard lock(snapshotMutex());
    return snapshotSlot();
}

void DeviceProfile::setCurrent(const DeviceProfile& profile)
{
    currentSlot() = profile;
    {
        std::lock_guard lock(snapshotMutex());
        snapshotSlot() = profile;
    }
    Screen::setMain({profile.screen, profile.scale});
}

std::string variantSuffix(const DeviceProfile& profile, const std::vector<std::string>& allowed)
{
    std::string want;
    // Taking the shorter side makes the result independent of orientation: 375 x 667 gives "6"
    // either way up.
    const double w = std::min(profile.screen.width, profile.screen.height);
    if (profile.isPad()) {
        if (std::max(profile.screen.width, profile.screen.height) > 1024) want = "Pro";
    } else if (w >= 414) {
        want = "6Plus";
    } else if (w >= 375) {
        want = "6";
    } else if (w >= 320) {
        want = "5";
    }
    // A suffix that is not allowed gives an empty string, with no step down to a smaller one: a
    // phone 414 wide with only "6" and "5" allowed gets none.
    if (want.empty() || std::find(allowed.begin(), allowed.end(), want) == allowed.end()) return {};
    return want;
}

} // namespace ui
