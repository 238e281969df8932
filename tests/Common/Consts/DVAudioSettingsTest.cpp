/*
 * Checks the two steps that turn a machine name into audio settings: the name gives a model code,
 * and the code gives buffer sizes and a voice limit. The first test passes names and codes
 * explicitly. The second uses the overloads without arguments, which follow the current machine
 * name, and so it has to set and clear process-wide state in a fixed order.
 */
#include "Common/Consts/DVAudioSettings.h"

#include "Common/Additional/UIDevice+Platform.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

TEST(DVAudioSettings, MachineNameToSettings)
{
    struct Case
    {
        const char* machine;
        int code, buffer, bluetooth, voices;
    };
    // Unrecognised names, the empty one included, get code 0 and still receive usable settings of
    // 256, 256 and 60. The rows also pin the exceptions: iPhone2,1 (code 7) is the only one with a
    // normal buffer of 1024, and iPad6,7 (code 19) the only one with 160 voices.
    const auto cases = std::to_array<Case>({
        {"iFPGA", 27, 256, 256, 60},      {"i386", 1, 256, 256, 60},
        {"x86_64", 1, 256, 256, 60},      {"iPhone1,1", 5, 256, 1024, 14},
        {"iPhone1,2", 6, 256, 1024, 14},  {"iPhone2,1", 7, 1024, 1024, 14},
        {"iPhone3,3", 8, 256, 1024, 14},  {"iPhone4,1", 9, 256, 1024, 14},
        {"iPhone5,2", 10, 256, 1024, 25}, {"iPhone6,2", 28, 256, 1024, 25},
        {"iPhone7,2", 29, 256, 256, 60},  {"iPhone7,1", 30, 256, 256, 60},
        {"iPhone7,3", 23, 256, 256, 60}, // the 7 and 8 generations are exact names
        {"iPhone8,1", 31, 256, 256, 60},  {"iPhone8,2", 32, 256, 256, 60},
        {"iPhone8,4", 23, 256, 256, 60},  {"iPhone9,1", 23, 256, 256, 60},
        {"iPod1,1", 11, 256, 1024, 14},   {"iPod2,1", 12, 256, 1024, 14},
        {"iPod3,1", 13, 256, 1024, 14},   {"iPod4,1", 14, 256, 1024, 14},
        {"iPod5,1", 33, 256, 1024, 14},   {"iPod7,1", 24, 256, 256, 60},
        {"iPad1,1", 15, 256, 1024, 14},   {"iPad2,5", 16, 256, 1024, 14},
        {"iPad3,4", 17, 256, 1024, 25},   {"iPad4,2", 18, 256, 256, 60},
        {"iPad5,3", 34, 256, 256, 60},    {"iPad6,7", 19, 256, 256, 160},
        {"iPad7,1", 25, 256, 256, 60},    {"AppleTV5,3", 26, 256, 256, 60},
        {"Pixel", 0, 256, 256, 60},       {"", 0, 256, 256, 60},
        {"iphone6,1", 0, 256, 256, 60}, // names are case-sensitive
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        // The computed code feeds the three getters, so a wrong code can make the later
        // expectations fail as well.
        const int code = UIDevicePlatform::modelCodeForMachineName(c.machine);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(DVAudioSettings::getBufferSize(code), c.buffer);
        EXPECT_EQ(DVAudioSettings::getBluetoothBufferSize(code), c.bluetooth);
        EXPECT_EQ(DVAudioSettings::getMaxVoices(code), c.voices);
    }
}

TEST(DVAudioSettings, FollowTheMachineNameSetting)
{
    auto& defaults = foundation::UserDefaults::standard();

    // Both sources of the name are cleared first, so that the built-in default is what shows; an
    // empty name counts as no override.
    UIDevicePlatform::setMachineName("");
    defaults.removeObjectForKey(UIDevicePlatform::kMachineNameDefaultsKey);
    EXPECT_EQ(UIDevicePlatform::platformName(), UIDevicePlatform::kDefaultMachineName);
    EXPECT_EQ(DVAudioSettings::getMaxVoices(), 60);

    // The stored name takes effect at once: iPad6,7 gives code 19 and therefore 160 voices.
    defaults.setString(UIDevicePlatform::kMachineNameDefaultsKey, "iPad6,7");
    EXPECT_EQ(UIDevicePlatform::platform(), 19);
    EXPECT_EQ(DVAudioSettings::getMaxVoices(), 160);

    UIDevicePlatform::setMachineName("iPhone2,1"); // the command line wins over the defaults
    EXPECT_EQ(UIDevicePlatform::platformName(), "iPhone2,1");
    EXPECT_EQ(DVAudioSettings::getBufferSize(), 1024);
    EXPECT_EQ(DVAudioSettings::getBluetoothBufferSize(), 1024);
    EXPECT_EQ(DVAudioSettings::getMaxVoices(), 14);

    // Clears both sources again, since they would otherwise leak into later tests in this process.
    UIDevicePlatform::setMachineName("");
    defaults.removeObjectForKey(UIDevicePlatform::kMachineNameDefaultsKey);
}
