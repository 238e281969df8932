/*
 * Checks how a status code is turned into four characters of text, and what is logged for a code
 * that is not zero. The codes are packed from text by fourCC, and the log lines are captured
 * around the call.
 */
#include "Common/Utils/OSStatusHelper.h"

#include "platform/foundation/Log.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The first character lands in the highest byte: "insz" is 0x696E737A, or 1768846202. The casts to
// unsigned bytes stop a negative char from spilling into the higher bytes.
std::int32_t fourCC(const char* s)
{
    return static_cast<std::int32_t>((std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint8_t(s[1]) << 16) |
                                     (std::uint8_t(s[2]) << 8) | std::uint8_t(s[3]));
}

std::vector<std::string> logged(const std::function<void()>& f)
{
    return dvtest::capturedLog(f);
}
} // namespace

TEST(OSStatusHelper, Text)
{
    EXPECT_EQ(OSStatusHelper::NSStringFromOSStatus(0), "noErr");
    EXPECT_EQ(OSStatusHelper::NSStringFromOSStatus(fourCC("insz")), "insz");
    EXPECT_EQ(OSStatusHelper::NSStringFromOSStatus(fourCC("!cat")), "!cat");
    EXPECT_EQ(OSStatusHelper::NSStringFromOSStatus(-50), "????"); // 0xFFFFFFCE: no printable byte
    // An octal escape ends after three digits, so the c is a character of its own and only the
    // byte 1 becomes a question mark.
    EXPECT_EQ(OSStatusHelper::NSStringFromOSStatus(fourCC("ab\001c")), "ab?c");
}

TEST(OSStatusHelper, Assert)
{
    EXPECT_TRUE(logged([] { OSStatusHelper::OSStatusAssert(0); }).empty());
    EXPECT_EQ(logged([] { OSStatusHelper::OSStatusAssert(fourCC("insz")); }),
              (std::vector<std::string>{"OSStatus failed. Error code = 1768846202, string value = insz",
                                        "Error description: Input Size Error"}));
    EXPECT_EQ(logged([] { OSStatusHelper::OSStatusAssert(-50); }),
              (std::vector<std::string>{"OSStatus failed. Error code = -50, string value = ????",
                                        "Error description: absent"}));
}
