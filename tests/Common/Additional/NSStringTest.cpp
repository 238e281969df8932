/*
 * Checks the string helpers with tables of inputs and expected results: time display, Base64, file
 * names made from free text, and cutting text at spaces. Each table loop traces its input, so a
 * failure names the row.
 */
#include "Common/Additional/NSString+DVAdditional.h"

#include "platform/foundation/PathUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace NSStringDVAdditional;

TEST(NSStringDVAdditional, TimeString)
{
    struct Case
    {
        double seconds;
        const char* want;
    };
    // Hundredths are cut, not rounded (59.999 gives 59.99), and minutes run on past an hour, so
    // 3600 seconds is 60:00.00. The sign goes in front of the whole string, and NaN or infinity
    // shows as zero.
    for (const Case& c : std::to_array<Case>({{0, "00:00.00"},
                                              {83.456, "01:23.45"},
                                              {59.999, "00:59.99"},
                                              {3600, "60:00.00"},
                                              {61.29, "01:01.29"},
                                              {7199.5, "119:59.50"},
                                              {-1.5, "-00:01.50"},
                                              {std::numeric_limits<double>::quiet_NaN(), "00:00.00"},
                                              {std::numeric_limits<double>::infinity(), "00:00.00"}})) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(timeString(c.seconds), c.want);
    }
}

TEST(NSStringDVAdditional, Base64)
{
    auto data = [](std::string_view s) { return foundation::Data(s.begin(), s.end()); };
    EXPECT_EQ(base64EncodeStringForData({}), "");
    EXPECT_EQ(base64EncodeStringForData(data("f")), "Zg==");
    EXPECT_EQ(base64EncodeStringForData(data("foobar")), "Zm9vYmFy");
    // The bits of FB FF split into 62, 63 and 60, which are "+", "/" and "8", so this row covers
    // the two characters that URL-style alphabets replace.
    EXPECT_EQ(base64EncodeStringForData({0xFB, 0xFF}), "+/8=");
}

TEST(NSStringDVAdditional, FileSystemAcceptableStringNeverLeavesItsFolder)
{
    using namespace std::string_literals;
    struct Case
    {
        std::string in;
        std::string want;
    };
    // Separators and control characters become "_", one per character: the two bytes C2 85 are a
    // single control character and give a single "_". Dots are replaced only when the whole name
    // is "." or ".."; "..." and ".hidden" stay.
    const Case cases[] = {
        {"My Kit", "My Kit"},
        {"a/b/c", "a_b_c"},
        {"/", "_"},
        {"..", "__"},
        {".", "_"},
        {"../etc/passwd", ".._etc_passwd"},
        {"...", "..."},
        {".hidden", ".hidden"},
        {"a\0b"s, "a_b"},
        {"line\nbreak\ttab\x7f", "line_break_tab_"},
        {"C1\xc2\x85here", "C1_here"},
        {"Caf\xc3\xa9 \xe2\x99\xaa", "Caf\xc3\xa9 \xe2\x99\xaa"},
        {"", ""},
    };
    const std::string folder = "/sandbox/Library/Drumvale/User Library/Kits";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string name = fileSystemAcceptableString(c.in);
        EXPECT_EQ(name, c.want);
        // An empty name adds no component, so the checks below do not apply.
        if (name.empty()) continue;
        // Appended to a folder, the name is exactly one more component of it.
        const auto parts = foundation::pathComponents(foundation::appendingPathComponent(folder, name));
        EXPECT_EQ(parts.back(), name);
        EXPECT_EQ(parts.size(), foundation::pathComponents(folder).size() + 1);
        EXPECT_NE(name, ".");
        EXPECT_NE(name, "..");
    }
}

TEST(NSStringDVAdditional, CutWithSubstringLength)
{
    using Pieces = std::vector<std::string>;
    struct Case
    {
        const char* text;
        int n;
        Pieces want;
    };
    // The cut falls at the last space among the first n characters, and that space is dropped.
    // With n = 8, "one two three four five" has a window of "one two ", giving "one two"; the next
    // window, "three fo", gives "three". Without a space in the window the rest stays whole. The
    // accented row shows that characters are counted, not bytes: six bytes would reach only the
    // first space.
    const Case cases[] = {
        {"aaaa bbbb cccc dddd", 10, {"aaaa bbbb", "cccc dddd"}},
        {"abcdefghijklmnopqrst", 10, {"abcdefghijklmnopqrst"}},
        {"short", 10, {"short"}},
        {"", 3, {""}},
        {"one two three four five", 8, {"one two", "three", "four", "five"}},
        {"ab cd", 5, {"ab", "cd"}},
        {"abcd ", 5, {"abcd"}},
        {" abcdef", 3, {"", "abcdef"}},
        {"a b", 1, {"a b"}}, // a one-character window never holds the space
        {"\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9",
         6,
         {"\xc3\xa9\xc3\xa9 \xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9"}},
        {"abc def", 0, {"abc def"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.n));
        const auto got = cutWithSubstringLength(std::string(c.text), c.n);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.want);
    }
    // No text gives no list, while the empty text above gives a list with one empty piece.
    EXPECT_FALSE(cutWithSubstringLength(std::nullopt, 10).has_value());
}
