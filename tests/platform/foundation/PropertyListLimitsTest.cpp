// What a property list refuses or must keep exactly: text that is not UTF-8, nesting deep enough to
// exhaust a recursive reader, and dates that must survive many binary write/read cycles unchanged.
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace foundation;

namespace {

// Appends the low `bytes` bytes of v, highest first: 1 in four bytes becomes 00 00 00 01. Higher
// bytes are dropped silently, so the value must fit the width.
void putBigEndian(Data& d, std::uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) d.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A binary list of `levels` arrays, each holding only the next; the innermost is empty.
Data nestedBinaryArrays(std::uint32_t levels)
{
    Data d{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint64_t> offsets;
    for (std::uint32_t i = 0; i < levels; ++i) {
        // Taken before the object is written, since the offset table points at each object's
        // marker byte. Three levels start at 8, 13 and 18, and the table follows at 19.
        offsets.push_back(d.size());
        if (i + 1 == levels) {
            // The high half of the marker means array and the low half is the element count: 0xA0
            // is empty, 0xA1 holds one.
            d.push_back(0xA0);
        } else {
            d.push_back(0xA1);
            // A reference is an object's index, not its position in the file. Four bytes are
            // needed because 200000 levels do not fit in two; the width must match the reference
            // size in the trailer.
            putBigEndian(d, i + 1, 4);
        }
    }
    const std::uint64_t table = d.size();
    for (std::uint64_t off : offsets) putBigEndian(d, off, 4);
    // The trailer is 32 bytes: six left at zero, the two sizes, then the object count, the index
    // of the top object and the position of the offset table, eight bytes each.
    d.insert(d.end(), 6, 0);
    d.push_back(4); // offset size
    d.push_back(4); // reference size
    putBigEndian(d, levels, 8);
    putBigEndian(d, 0, 8);
    putBigEndian(d, table, 8);
    return d;
}

// The XML twin of the list above: two levels give two opening tags, then two closing ones. Loops
// build both, so the depth costs the test itself no stack.
std::string nestedXmlArrays(std::size_t levels)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    for (std::size_t i = 0; i < levels; ++i) s += "<array>";
    for (std::size_t i = 0; i < levels; ++i) s += "</array>";
    return s + "</plist>";
}

} // namespace

TEST(PropertyListLimits, StringsAndKeysMustBeUtf8)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},
        {"\xC3\xA9t\xC3\xA9", true},    // été
        {"\xF0\x9F\xA5\x81 kit", true}, // a drum emoji (a UTF-16 surrogate pair in the binary form)
        {"\xE9t\xE9", false},           // Latin-1
        {"\xC0\xAF", false},            // overlong "/"
        {"\xED\xA0\x80", false},        // a surrogate
        {"abc\xE2\x82", false},         // cut short
        {"\xF4\x90\x80\x80", false},    // past U+10FFFF
    };
    for (const Case& c : cases) {
        for (PlistFormat format : {PlistFormat::Xml, PlistFormat::Binary}) {
            SCOPED_TRACE(std::string(c.text) + (format == PlistFormat::Xml ? " xml" : " binary"));
            // Each text is tried as an array element and as a dictionary key, since both positions
            // must be checked.
            for (const Value& v : {Value(Array{c.text}), Value(Dictionary{{c.text, 1}})}) {
                Data bytes;
                std::string error;
                // Bad text is refused on writing already, so for those cases there is nothing to
                // read back.
                ASSERT_EQ(writePropertyList(v, format, bytes, &error), c.valid) << error;
                if (!c.valid) {
                    EXPECT_FALSE(error.empty());
                    continue;
                }
                Value back;
                ASSERT_TRUE(readPropertyList(bytes, back, &error)) << error;
                EXPECT_EQ(back, v);
            }
        }
    }
}

TEST(PropertyListLimits, ReadingRefusesBytesThatAreNotUtf8)
{
    Data bin;
    // Plain ASCII words stand byte for byte in the binary form, so the search below can find them.
    ASSERT_TRUE(writePropertyList(Value(Dictionary{{"key", "value"}}), PlistFormat::Binary, bin));
    for (const char* word : {"key", "value"}) {
        Data bad = bin;
        // Only the first three letters are searched for, "key" and "val". Overwriting one byte
        // keeps all lengths and offsets right, so the text is the only thing wrong with the file.
        auto at = std::search(bad.begin(), bad.end(), word, word + 3);
        ASSERT_NE(at, bad.end());
        *at = 0xE9;
        Value out;
        std::string error;
        EXPECT_FALSE(readPropertyList(bad, out, &error)) << word;
        EXPECT_FALSE(error.empty());
    }
    const std::string xml = "<plist><array><string>\xE9t\xE9</string></array></plist>";
    Value out;
    EXPECT_FALSE(readPropertyList(xml.data(), xml.size(), out));
}

TEST(PropertyListLimits, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    struct Case
    {
        std::uint32_t levels;
        bool readable;
    };
    // The limit lies somewhere from 200 up to 299 levels; the exact figure is left open.
    for (const Case c : {Case{200, true}, Case{300, false}, Case{100000, false}, Case{200000, false}}) {
        SCOPED_TRACE(c.levels);
        const Data bin = nestedBinaryArrays(c.levels);
        const std::string xml = nestedXmlArrays(c.levels);
        Value out = Value("untouched");
        std::string error;
        EXPECT_EQ(readPropertyList(bin, out, &error), c.readable) << error;
        EXPECT_EQ(readPropertyList(xml.data(), xml.size(), out, &error), c.readable) << error;
        if (!c.readable) {
            // One check covers both readers: a refused read must not touch the output.
            EXPECT_EQ(out, Value("untouched"));
        }
    }
}

TEST(PropertyListLimits, ReferenceCyclesAndSharedContainersEndCleanly)
{
    // Object 0 is an array holding itself: a reader following references would never return.
    Data cycle{'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xA1, 0x00, 0x08};
    cycle.insert(cycle.end(), 6, 0);
    cycle.insert(cycle.end(), {1, 1});
    // One object, the top one is object 0, and the table is at 10: eight header bytes, the marker
    // at 8, its reference at 9.
    putBigEndian(cycle, 1, 8);
    putBigEndian(cycle, 0, 8);
    putBigEndian(cycle, 10, 8);
    Value out;
    EXPECT_FALSE(readPropertyList(cycle, out));

    // 60 levels of arrays that hold the next level twice: 2^60 leaves if expanded.
    Data shared{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint64_t> offsets;
    // Object i sits at 8 + 3i and names object i + 1 twice. The last object is at 188 and the
    // table at 189, so one-byte offsets suffice.
    for (std::uint8_t i = 0; i < 60; ++i) {
        offsets.push_back(shared.size());
        shared.insert(shared.end(),
                      {0xA2, static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(i + 1)});
    }
    offsets.push_back(shared.size());
    // The shared leaf at the bottom is the value true.
    shared.push_back(0x09);
    const std::uint64_t table = shared.size();
    for (std::uint64_t off : offsets) putBigEndian(shared, off, 1);
    shared.insert(shared.end(), 6, 0);
    shared.insert(shared.end(), {1, 1});
    putBigEndian(shared, offsets.size(), 8);
    putBigEndian(shared, 0, 8);
    putBigEndian(shared, table, 8);
    // There is no cycle here, and 60 levels are fewer than the 200 accepted above, so neither a
    // cycle check nor that depth limit alone would refuse this list.
    EXPECT_FALSE(readPropertyList(shared, out));
}

TEST(PropertyListLimits, BinaryDatesSurviveRepeatedCycles)
{
    const double dates[] = {0.0,          0.5,         12.345678,    -1.767594,
                            -0.25,        -0.000001,   86400.999999, 1234567890.1234,
                            -978307200.5, 2.0e9 + 0.7, -2.0e9 - 0.3};
    for (double t : dates) {
        SCOPED_TRACE(t);
        Value v = Value(Array{Date{t}});
        // Each cycle writes what the last one read, so a rounding error that repeats would add up.
        // The tolerance below is just over half a microsecond: drifting by a whole one fails.
        for (int cycle = 0; cycle < 10; ++cycle) {
            Data bin;
            ASSERT_TRUE(writePropertyList(v, PlistFormat::Binary, bin));
            ASSERT_TRUE(readPropertyList(bin, v));
        }
        const Date* back = (*v.getArray())[0].getDate();
        ASSERT_NE(back, nullptr);
        // Binary keeps microseconds: the value is the nearest microsecond, and stays there.
        EXPECT_NEAR(back->secondsSinceReferenceDate, std::round(t * 1e6) / 1e6, 1e-6 * 0.51);
    }
}
