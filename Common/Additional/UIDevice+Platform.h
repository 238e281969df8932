#pragma once
// Which kind of device the program stands in for: the hardware machine name, its model code, the interface
// idiom and the main screen. They follow the current device profile (ui::DeviceProfile), so a window or a
// headless host set up for a device is that device. The --device flag or the user-defaults key
// "DVDeviceMachineName" override the machine name, and with it the screen the device rules see.

#include <string>
#include <string_view>

namespace UIDevicePlatform {

// The machine name used when neither the flag nor the defaults name one: a 9.7-inch tablet (1024 x 768
// points, tablet layout, 60 voices).
inline constexpr std::string_view kDefaultMachineName = "iPad5,3";
// User-defaults key holding the machine name.
inline constexpr std::string_view kMachineNameDefaultsKey = "DVDeviceMachineName";
// The system version the program reports (the version tests such as isiOS9 compare with it).
inline constexpr std::string_view kSystemVersion = "9.3";

// The main screen in points as the interface presents it (tablets in landscape, phones in portrait).
struct Screen
{
    double width = 0;
    double height = 0;
    double scale = 1;
    bool padIdiom = false;

    bool operator==(const Screen&) const = default;
};

// Sets the machine name for this process; an empty name returns to the defaults key and then to the default.
// Main thread, before the interface is built.
void setMachineName(std::string_view name);

// The model code of a machine name; the first matching rule wins, unknown names give 0. Any thread.
int modelCodeForMachineName(std::string_view machineName);
// The screen a machine of that name has (unknown names: a tablet of the default's size).
Screen screenForMachineName(std::string_view machineName);

// An explicit main screen for the device rules (tests of one rule); until reset, the screen is the
// overriding machine name's, or else the current profile's. Main thread.
void setMainScreen(const Screen& screen);
void resetMainScreen();
Screen mainScreen();

// Instance methods of the design, on the one device there is. Any thread.
std::string platformName();
int platform();
float iosVersion();

// Class methods of the design. They read the main screen at the moment of the call.
bool isPad();
bool isPhone();
bool isPadPro();
bool isTallPhoneScreen();
bool isSuperTallPhoneScreen();
bool isNormalWidthPhoneScreen();
bool isWidePhoneScreen();
bool isSuperWidePhoneScreen();
bool isPhone6();
bool isPhone6Plus();
bool isiOS7();
bool isiOS8();
bool isiOS9();
bool isRetina();
bool isSuperRetina();

} // namespace UIDevicePlatform
