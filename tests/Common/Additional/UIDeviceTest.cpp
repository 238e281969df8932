/*
 * Checks how device predicates follow from a machine name, a replaced screen or the current
 * profile, and how memory figures come out of meminfo text and the live system. The platform tests
 * set shared state and then ask the predicates, so a test that changes the name, screen or profile
 * puts it back before it ends. The memory tests feed fixed text to the parser, hold live readings
 * against bounds and check the unit conversions with known byte counts.
 */
#include "Common/Additional/UIDevice+Memory.h"
#include "Common/Additional/UIDevice+Platform.h"
#include "platform/ui/DeviceProfile.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace UIDevicePlatform;

TEST(UIDevicePlatform, ScreenPredicatesFollowTheMachineName)
{
    struct Case
    {
        const char* machine;
        bool pad, padPro, tall, superTall, normalWidth, wide, superWide, retina, superRetina;
    };
    // The flags overlap: iPhone7,1 is tall, super tall, super wide and super retina at once. Of
    // the three width flags exactly one holds for a phone and none for a pad, and the pads are not
    // tall either. x86_64 counts as a retina pad that is not a Pro, and so does iPad6,3.
    const auto cases = std::to_array<Case>({
        // machine        pad    pro    tall   sTall  w320   w375   w414   retina sRetina
        {"iPhone1,1", false, false, false, false, true, false, false, false, false},
        {"iPhone4,1", false, false, false, false, true, false, false, true, false},
        {"iPhone5,2", false, false, true, false, true, false, false, true, false},
        {"iPhone6,2", false, false, true, false, true, false, false, true, false},
        {"iPhone7,2", false, false, true, true, false, true, false, true, false},
        {"iPhone7,1", false, false, true, true, false, false, true, true, true},
        {"iPhone8,4", false, false, true, false, true, false, false, true, false},
        {"iPhone9,2", false, false, true, true, false, false, true, true, true},
        {"iPod5,1", false, false, true, false, true, false, false, true, false},
        {"iPad2,1", true, false, false, false, false, false, false, false, false},
        {"iPad5,3", true, false, false, false, false, false, false, true, false},
        {"iPad6,7", true, true, false, false, false, false, false, true, false},
        {"iPad6,3", true, false, false, false, false, false, false, true, false},
        {"x86_64", true, false, false, false, false, false, false, true, false},
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        setMachineName(c.machine);
        EXPECT_EQ(isPad(), c.pad);
        EXPECT_EQ(isPhone(), !c.pad);
        EXPECT_EQ(isPadPro(), c.padPro);
        EXPECT_EQ(isTallPhoneScreen(), c.tall);
        EXPECT_EQ(isSuperTallPhoneScreen(), c.superTall);
        EXPECT_EQ(isNormalWidthPhoneScreen(), c.normalWidth);
        EXPECT_EQ(isWidePhoneScreen(), c.wide);
        EXPECT_EQ(isSuperWidePhoneScreen(), c.superWide);
        EXPECT_EQ(isRetina(), c.retina);
        EXPECT_EQ(isSuperRetina(), c.superRetina);
    }
    setMachineName("iPhone7,2");
    EXPECT_TRUE(isPhone6());
    EXPECT_FALSE(isPhone6Plus());
    setMachineName("iPhone7,1");
    EXPECT_TRUE(isPhone6Plus());
    // An empty name removes the override; without this, tests that run later in the same process
    // would still see an iPhone7,1.
    setMachineName("");
}

TEST(UIDevicePlatform, TheWindowHostsScreenWinsUntilReset)
{
    setMachineName("iPhone7,2");
    // The replaced screen outranks the machine name for the screen predicates: this 1366-point pad
    // screen turns an iPhone7,2 into a pad and a Pro.
    setMainScreen({1366, 1024, 2, true});
    EXPECT_TRUE(isPad());
    EXPECT_TRUE(isPadPro());
    EXPECT_EQ(platform(), 29); // the model code still follows the machine name
    // The name is still iPhone7,2 here, so dropping the screen brings back its 375-point phone
    // answers.
    resetMainScreen();
    EXPECT_TRUE(isPhone());
    EXPECT_TRUE(isWidePhoneScreen());
    setMachineName("");
}

TEST(UIDevicePlatform, TheDeviceIsTheCurrentProfileUnlessAMachineIsNamed)
{
    struct Case
    {
        const char* profile;
        const char* overridingMachine; // "" = none
        const char* machine;
        bool pad, padPro, superWide;
        double width;
    };
    const auto cases = std::to_array<Case>({
        {"ipad", "", "iPad5,3", true, false, false, 1024},
        {"ipadpro", "", "iPad6,8", true, true, false, 1366},
        {"iphone4s", "", "iPhone4,1", false, false, false, 320},
        {"iphone6plus", "", "iPhone7,1", false, false, true, 414},
        // --device names the machine for the device rules, whatever window the profile makes.
        {"iphone6plus", "iPad5,3", "iPad5,3", true, false, false, 1024},
        {"ipad", "iPhone7,2", "iPhone7,2", false, false, false, 375},
    });
    // Copied by value, since setCurrent below changes what current() gives and the starting
    // profile is needed at the end.
    const ui::DeviceProfile saved = ui::DeviceProfile::current();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " / " + c.overridingMachine);
        ui::DeviceProfile::setCurrent(ui::DeviceProfile::named(c.profile));
        setMachineName(c.overridingMachine);
        EXPECT_EQ(platformName(), c.machine);
        EXPECT_EQ(platform(), modelCodeForMachineName(c.machine));
        EXPECT_EQ(isPad(), c.pad);
        EXPECT_EQ(isPadPro(), c.padPro);
        EXPECT_EQ(isSuperWidePhoneScreen(), c.superWide);
        EXPECT_EQ(mainScreen().width, c.width);
    }
    setMachineName("");
    ui::DeviceProfile::setCurrent(saved);
}

TEST(UIDevicePlatform, SystemVersion)
{
    // 9.3 has no exact binary form, hence the comparison with a float tolerance. The three checks
    // below mean "at least that version", so 9.3 passes them all.
    EXPECT_FLOAT_EQ(iosVersion(), 9.3f);
    EXPECT_TRUE(isiOS7());
    EXPECT_TRUE(isiOS8());
    EXPECT_TRUE(isiOS9());
}

// Free is what a program can have: MemAvailable, which counts the caches the kernel gives back (on a
// desktop with a full page cache MemFree is a small part of it); kernels without that line give the same
// estimate from the cache lines, less the shared memory they include.
TEST(UIDeviceMemory, ParsesMeminfo)
{
    struct Case
    {
        const char* name;
        const char* text;
        double freeKB;
    };
    // Without MemAvailable the estimate is free plus buffers, cached and reclaimable, less shared:
    // 1,000,000 + 100,000 + 3,000,000 + 200,000 - 300,000 = 4,000,000 kB. Where shared exceeds the
    // caches, 100,000 - 500,000 counts as zero and the figure stays at 1,000,000. A reported
    // 9,000,000 is cut to the total of 8,000,000, so used memory comes out as 0.
    const Case cases[] = {
        {"available reported",
         "MemTotal: 8000000 kB\nMemFree: 2000000 kB\nMemAvailable: 5000000 kB\n"
         "Cached: 9000000 kB\n",
         5000000},
        {"full page cache", "MemTotal: 16000000 kB\nMemFree: 150000 kB\nMemAvailable: 12000000 kB\n",
         12000000},
        {"old kernel",
         "MemTotal: 8000000 kB\nMemFree: 1000000 kB\nBuffers: 100000 kB\nCached: 3000000 kB\n"
         "SReclaimable: 200000 kB\nShmem: 300000 kB\n",
         4000000},
        {"old kernel, shared memory beyond the caches",
         "MemTotal: 8000000 kB\nMemFree: 1000000 kB\n"
         "Cached: 100000 kB\nShmem: 500000 kB\n",
         1000000},
        {"old kernel, no cache lines", "MemTotal: 8000000 kB\nMemFree: 1000000 kB\n", 1000000},
        {"never above the total", "MemTotal: 8000000 kB\nMemFree: 1000000 kB\nMemAvailable: 9000000 kB\n",
         8000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = UIDeviceMemory::parseMeminfo(c.text);
        ASSERT_TRUE(f.has_value());
        EXPECT_DOUBLE_EQ(f->freeBytes, c.freeKB * 1024);
        // Used memory is the rest of the total, so the sum has to match exactly and not merely
        // within a tolerance.
        EXPECT_EQ(f->freeBytes + f->usedBytes, f->totalBytes);
    }

    // Refused as a whole, with no partial figures: a missing MemFree, a value that is no number, a
    // longer key that merely begins with MemTotal, and empty text.
    EXPECT_FALSE(UIDeviceMemory::parseMeminfo("MemTotal: 10 kB\n").has_value());
    EXPECT_FALSE(UIDeviceMemory::parseMeminfo("MemTotal: x kB\nMemFree: 1 kB\n").has_value());
    EXPECT_FALSE(UIDeviceMemory::parseMeminfo("MemTotalX: 10 kB\nMemFree: 1 kB\n").has_value());
    EXPECT_FALSE(UIDeviceMemory::parseMeminfo("").has_value());
}

// Every call reads the machine anew, and free and used memory move between two reads on a busy machine:
// only the total is compared between calls, the moving figures are checked against their bounds.
TEST(UIDeviceMemory, LiveFiguresAreConsistent)
{
    const double total = UIDeviceMemory::totalMemory();
    ASSERT_NE(total, UIDeviceMemory::kUnreadable);
    EXPECT_GT(total, 0);
    EXPECT_EQ(UIDeviceMemory::totalMemoryIfKnown(), total);
    // The device figure counts in millions of bytes, the total in units of 1,048,576, so a total
    // of 1,000 corresponds to about 1,048.6.
    EXPECT_NEAR(UIDeviceMemory::totalDeviceMemory(), total * 1048576.0 / 1e6, total * 0.05);
    for (const auto& figure : {UIDeviceMemory::freeMemoryIfKnown(), UIDeviceMemory::usedMemoryIfKnown()}) {
        ASSERT_TRUE(figure.has_value());
        EXPECT_GE(*figure, 0);
        EXPECT_LE(*figure, total);
    }
    // These variants return a plain number and signal failure by kUnreadable, where the optional
    // ones return no value.
    for (const double figure : {UIDeviceMemory::freeMemory(), UIDeviceMemory::usedMemory()}) {
        EXPECT_NE(figure, UIDeviceMemory::kUnreadable);
        EXPECT_LE(figure, total);
    }
}

// Byte counts beyond 32 bits keep their value, and the figures divide as designed: by 1024 twice for the
// page figures, by 1,000,000 for the device figure.
TEST(UIDeviceMemory, FiguresFromBytes)
{
    EXPECT_DOUBLE_EQ(UIDeviceMemory::toMegabytes(25600ull * 4096), 100.0);
    EXPECT_DOUBLE_EQ(UIDeviceMemory::toDeviceMegabytes(1000000000ull), 1000.0);
    EXPECT_DOUBLE_EQ(UIDeviceMemory::toMegabytes(6ull << 30), 6144.0);
    EXPECT_NEAR(UIDeviceMemory::toDeviceMegabytes(6ull << 30), 6442.45, 0.01);

    const auto f = UIDeviceMemory::parseMeminfo("MemTotal: 16777216 kB\nMemFree: 8388608 kB\n");
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->totalBytes, 16ull << 30);
    EXPECT_DOUBLE_EQ(UIDeviceMemory::toMegabytes(f->usedBytes) + UIDeviceMemory::toMegabytes(f->freeBytes),
                     UIDeviceMemory::toMegabytes(f->totalBytes));
    // Twenty nines exceed the largest unsigned 64-bit value, about 1.8e19; the parser has to
    // refuse such a number instead of wrapping it.
    EXPECT_FALSE(
        UIDeviceMemory::parseMeminfo("MemTotal: 99999999999999999999 kB\nMemFree: 1 kB\n").has_value());
}
