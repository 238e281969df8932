/*
 * Answers which device the program acts as, from three sources in falling priority: values set in
 * this process, the defaults key, and the current device profile. The machine name leads to a
 * model code and, when it overrides the profile, to a screen. The layout tests look only at the
 * screen and the model tests only at the name, so an explicit screen changes the former and leaves
 * the latter alone. The process-wide values sit behind one mutex, and each question is worked out
 * anew when asked.
 */
#include "Common/Additional/UIDevice+Platform.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/DeviceProfile.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace UIDevicePlatform {
namespace {

// The mutex guards both fields. An unset screen means that the machine name or the profile
// decides.
struct State
{
    std::mutex mutex;
    std::string machineName; // empty: ask the defaults
    std::optional<Screen> screen;
};

State& state()
{
    // A local static is built on first use, and the language makes that safe across threads.
    static State s;
    return s;
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// "iPhone7,2" -> 7; -1 when the name does not continue with a number after the prefix.
int majorAfter(std::string_view name, std::string_view prefix)
{
    if (!startsWith(name, prefix)) return -1;
    // Staying at -1 until a digit is seen keeps "no number" apart from a real 0. For "iPhone10,3"
    // the value goes 1, then 10, and stops at the comma; plain "iPhone" gives -1.
    int major = -1;
    for (std::size_t i = prefix.size(); i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
        major = (major < 0 ? 0 : major * 10) + (name[i] - '0');
    return major;
}

// The number after the first comma: 3 for "iPad5,3", and -1 when there is no comma or no digit
// after it.
int minorOf(std::string_view name)
{
    const auto comma = name.find(',');
    if (comma == std::string_view::npos) return -1;
    int minor = -1;
    for (std::size_t i = comma + 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
        minor = (minor < 0 ? 0 : minor * 10) + (name[i] - '0');
    return minor;
}

std::string machineNameFromDefaults();

// The machine name set by the flag or the defaults; empty when the profile's holds.
std::string overridingMachineName()
{
    {
        // The inner block ends the lock before the defaults are asked, so that lookup never runs
        // while the mutex is held.
        std::lock_guard lock(state().mutex);
        if (!state().machineName.empty()) return state().machineName;
    }
    return machineNameFromDefaults();
}

} // namespace

void setMachineName(std::string_view name)
{
    std::lock_guard lock(state().mutex);
    state().machineName = std::string(name);
}

// Order matters: exact names and numbered prefixes stand before the bare family prefixes, which
// would otherwise catch everything. "iPhone8,1" gives 31, while "iPhone8,4" has no rule of its own
// and falls through to 23.
int modelCodeForMachineName(std::string_view n)
{
    if (n == "iFPGA") return 27;
    if (n == "i386" || n == "x86_64") return 1;
    if (n == "iPhone1,1") return 5;
    if (n == "iPhone1,2") return 6;
    if (startsWith(n, "iPhone2")) return 7;
    if (startsWith(n, "iPhone3")) return 8;
    if (startsWith(n, "iPhone4")) return 9;
    if (startsWith(n, "iPhone5")) return 10;
    if (startsWith(n, "iPhone6")) return 28;
    if (n == "iPhone7,2") return 29;
    if (n == "iPhone7,1") return 30;
    if (n == "iPhone8,1") return 31;
    if (n == "iPhone8,2") return 32;
    if (startsWith(n, "iPod1")) return 11;
    if (startsWith(n, "iPod2")) return 12;
    if (startsWith(n, "iPod3")) return 13;
    if (startsWith(n, "iPod4")) return 14;
    if (startsWith(n, "iPod5")) return 33;
    if (startsWith(n, "iPad1")) return 15;
    if (startsWith(n, "iPad2")) return 16;
    if (startsWith(n, "iPad3")) return 17;
    if (startsWith(n, "iPad4")) return 18;
    if (startsWith(n, "iPad5")) return 34;
    if (startsWith(n, "iPad6")) return 19;
    if (startsWith(n, "iPhone")) return 23;
    if (startsWith(n, "iPod")) return 24;
    if (startsWith(n, "iPad")) return 25;
    if (startsWith(n, "AppleTV")) return 26;
    return 0;
}

// Tries the three families in turn. A name outside them, or one without a number such as plain
// "iPhone", reaches the last line and gets a 1024 x 768 tablet at scale 2.
Screen screenForMachineName(std::string_view n)
{
    const int minor = minorOf(n);
    if (const int major = majorAfter(n, "iPhone"); major >= 0) {
        // Phones are laid out in portrait.
        if (major <= 2) return {320, 480, 1, false};
        if (major <= 4) return {320, 480, 2, false};
        if (major <= 6) return {320, 568, 2, false};
        if (major == 7) return minor == 1 ? Screen{414, 736, 3, false} : Screen{375, 667, 2, false};
        if (major == 8) {
            if (minor == 2) return {414, 736, 3, false};
            if (minor == 4) return {320, 568, 2, false}; // the small model of that generation
            return {375, 667, 2, false};
        }
        if (major == 9)
            return (minor == 2 || minor == 4) ? Screen{414, 736, 3, false} : Screen{375, 667, 2, false};
        if (major == 10) {
            if (minor == 2 || minor == 5) return {414, 736, 3, false};
            if (minor == 3 || minor == 6) return {375, 812, 3, false};
            return {375, 667, 2, false};
        }
        return {375, 812, 3, false};
    }
    if (const int major = majorAfter(n, "iPod"); major >= 0) {
        if (major <= 3) return {320, 480, 1, false};
        if (major == 4) return {320, 480, 2, false};
        return {320, 568, 2, false};
    }
    if (const int major = majorAfter(n, "iPad"); major >= 0) {
        // Tablets are laid out in landscape.
        const double scale = (major == 1 || (major == 2 && minor <= 4)) ? 1 : 2;
        // These larger tablets return before the general case, the only one that uses the computed
        // scale. "iPad2,4" gets 1024 x 768 at scale 1, "iPad2,5" the same size at scale 2, and
        // "iPad7,3" gets 1112 x 834.
        if ((major == 6 && (minor == 7 || minor == 8)) || (major == 7 && (minor == 1 || minor == 2)) ||
            (major == 8 && minor >= 5))
            return {1366, 1024, 2, true};
        if (major == 7 && (minor == 3 || minor == 4)) return {1112, 834, 2, true};
        if (major == 8 && minor <= 4) return {1194, 834, 2, true};
        return {1024, 768, scale, true};
    }
    return {1024, 768, 2, true};
}

void setMainScreen(const Screen& screen)
{
    std::lock_guard lock(state().mutex);
    state().screen = screen;
}

void resetMainScreen()
{
    std::lock_guard lock(state().mutex);
    state().screen.reset();
}

// An explicit screen wins, then the screen of an overriding name, then the profile's own. The
// explicit one is copied out under the lock, so a later reset cannot affect the caller.
Screen mainScreen()
{
    {
        std::lock_guard lock(state().mutex);
        if (state().screen) return *state().screen;
    }
    if (const std::string name = overridingMachineName(); !name.empty()) return screenForMachineName(name);
    const ui::DeviceProfile profile = ui::DeviceProfile::snapshot();
    return {profile.screen.width, profile.screen.height, profile.scale, profile.isPad()};
}

// Follows the same order as mainScreen but ignores an explicit screen; the default name serves
// only when the profile has none either.
std::string platformName()
{
    if (std::string name = overridingMachineName(); !name.empty()) return name;
    std::string name = ui::DeviceProfile::snapshot().machineName;
    return name.empty() ? std::string(kDefaultMachineName) : name;
}

int platform()
{
    return modelCodeForMachineName(platformName());
}

float iosVersion()
{
    // strtof needs a terminated string, which a string_view does not promise, hence the copy.
    return std::strtof(std::string(kSystemVersion).c_str(), nullptr);
}

bool isPad()
{
    return mainScreen().padIdiom;
}

bool isPhone()
{
    return !isPad();
}

bool isPadPro()
{
    const Screen s = mainScreen();
    // The width is the long side because tablets are in landscape, so 1112, 1194 and 1366 pass and
    // 1024 does not.
    return s.padIdiom && s.width > 1024;
}

bool isTallPhoneScreen()
{
    const Screen s = mainScreen();
    return !s.padIdiom && s.height > 480;
}

// Also implies isTallPhoneScreen: a height of 667 passes both tests, 568 only the lower one.
bool isSuperTallPhoneScreen()
{
    const Screen s = mainScreen();
    return !s.padIdiom && s.height > 568;
}

bool isNormalWidthPhoneScreen()
{
    const Screen s = mainScreen();
    // Compares exactly, as isWidePhoneScreen does, so a profile width between the known ones, such
    // as 390, satisfies none of the three width tests.
    return !s.padIdiom && s.width == 320;
}

bool isWidePhoneScreen()
{
    const Screen s = mainScreen();
    return !s.padIdiom && s.width == 375;
}

bool isSuperWidePhoneScreen()
{
    const Screen s = mainScreen();
    return !s.padIdiom && s.width >= 414;
}

bool isPhone6()
{
    // 29 is the code modelCodeForMachineName gives "iPhone7,2"; the two must be changed together,
    // as must 30 and "iPhone7,1" below.
    return platform() == 29;
}

bool isPhone6Plus()
{
    return platform() == 30;
}

bool isiOS7()
{
    return iosVersion() >= 7;
}

bool isiOS8()
{
    return iosVersion() >= 8;
}

bool isiOS9()
{
    return iosVersion() >= 9;
}

bool isRetina()
{
    return mainScreen().scale > 1;
}

bool isSuperRetina()
{
    return mainScreen().scale >= 3;
}

namespace {
// Completes the declaration near the top; an absent key becomes an empty string, which callers
// read as "not overridden".
std::string machineNameFromDefaults()
{
    return foundation::UserDefaults::standard().stringForKey(kMachineNameDefaultsKey).value_or(std::string());
}
} // namespace

} // namespace UIDevicePlatform
