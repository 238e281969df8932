/*
 * Checks the Value type and the property list reader and writer built on it. Trees are written as
 * XML or binary and read back, hand-written and damaged input is fed to the reader, and a tree
 * goes through a file in the sandbox. A value must come back equal, types included, and a refused
 * read or write must report an error and leave the output as it was.
 */
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Sandbox.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace foundation;

namespace {
// Builds a new tree on each call, so a test can compare what it read with a tree that shares
// nothing with it.
Value sampleTree()
{
    Dictionary inner{{"enabled", true}, {"ID", "Reverb"}};
    // Values picked to trip a format: an integer beyond 32 bits, text with XML's special
    // characters and non-ASCII letters, bytes 0 and 255, empty containers. The date is in whole
    // seconds because XML drops fractions, and there is no null because the writer refuses it.
    Dictionary root{
        {"bool", false},
        {"int", 42},
        {"negative", -7},
        {"big", std::int64_t{1} << 40},
        {"double", 0.25},
        {"string", "Grüße & <tags>"},
        {"empty", ""},
        {"data", Data{0, 1, 2, 255}},
        {"date", Date{123456789.0}},
        {"array", Array{1, "two", Array{}, inner}},
        {"dict", inner},
    };
    return Value(root);
}
} // namespace

TEST(Value, EqualityAndCopiesAreDeep)
{
    Value a = sampleTree();
    Value b = a;
    EXPECT_EQ(a, b);
    // Changes b two dictionaries down; if copies shared their inner containers, a would change
    // with it.
    b.getDictionary()->find("dict")->getDictionary()->set("enabled", false);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.getDictionary()->getDictionary("dict")->getBool("enabled"), true);
    EXPECT_NE(Value(1), Value(1.0)); // types must match
    EXPECT_EQ(Value(1).toDouble(), 1.0);
    // The fraction is cut off, not rounded: 2.9 gives 2.
    EXPECT_EQ(Value(2.9).toInteger(), 2);
    EXPECT_EQ(Value(true).toInteger(), 1);
    // Text is not parsed as a boolean; the conversion gives no value at all.
    EXPECT_FALSE(Value("1").toBool().has_value());
    EXPECT_TRUE(Value().isNull());
    // A missing key reads as null, so get alone cannot tell it from a stored null.
    EXPECT_EQ(Dictionary().get("missing"), Value());
}

TEST(PropertyList, RoundTripsXmlAndBinary)
{
    const Value tree = sampleTree();
    for (PlistFormat format : {PlistFormat::Xml, PlistFormat::Binary}) {
        SCOPED_TRACE(format == PlistFormat::Xml ? "xml" : "binary");
        Data bytes;
        ASSERT_TRUE(writePropertyList(tree, format, bytes));
        Value back;
        PlistFormat detected{};
        std::string error;
        // The reader is not told the format; it must recognise it from the bytes and report it.
        ASSERT_TRUE(readPropertyList(bytes, back, &error, &detected)) << error;
        EXPECT_EQ(detected, format);
        EXPECT_EQ(back, tree);
    }
}

TEST(PropertyList, XmlDatesKeepWholeSecondsBinaryKeepsFractions)
{
    const Value date = Date{100.5};
    Data xml, bin;
    ASSERT_TRUE(writePropertyList(Value(Array{date}), PlistFormat::Xml, xml));
    ASSERT_TRUE(writePropertyList(Value(Array{date}), PlistFormat::Binary, bin));
    Value fromXml, fromBin;
    ASSERT_TRUE(readPropertyList(xml, fromXml));
    ASSERT_TRUE(readPropertyList(bin, fromBin));
    // 100.5 comes back from XML as 100.0.
    EXPECT_EQ(fromXml, Value(Array{Date{100.0}}));
    EXPECT_EQ(fromBin, Value(Array{date}));
}

TEST(PropertyList, ReadsHandWrittenXml)
{
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<array>
  <dict><key>ID</key><string>Reverb</string><key>enabled</key><true/></dict>
  <integer>-3</integer>
  <real>1.5</real>
  <date>2001-01-02T00:00:00Z</date>
</array>
</plist>)";
    Value v;
    std::string error;
    ASSERT_TRUE(readPropertyList(xml.data(), xml.size(), v, &error)) << error;
    const Array* arr = v.getArray();
    ASSERT_NE(arr, nullptr);
    // The line breaks and indentation between the elements must not count as elements.
    ASSERT_EQ(arr->size(), 4u);
    EXPECT_EQ(*(*arr)[0].getDictionary()->getString("ID"), "Reverb");
    EXPECT_EQ((*arr)[1], Value(-3));
    EXPECT_EQ((*arr)[2], Value(1.5));
    // Dates count seconds from 2001-01-01T00:00:00Z, so one day later is 86400.
    EXPECT_EQ((*arr)[3], Value(Date{86400.0}));
}

TEST(PropertyList, BadInputIsAnErrorAndLeavesOutputAlone)
{
    Data binary;
    ASSERT_TRUE(writePropertyList(sampleTree(), PlistFormat::Binary, binary));
    // The binary trailer stands at the end of the file, so cutting off the second half removes it.
    Data truncated(binary.begin(), binary.begin() + static_cast<std::ptrdiff_t>(binary.size() / 2));
    Data badTrailer = binary;
    // The last 26 bytes are the two size bytes and the three eight-byte numbers of the trailer;
    // all ones make them impossible.
    for (std::size_t i = binary.size() - 26; i < binary.size(); ++i) badTrailer[i] = 0xFF;

    // The last text is given its length, 8 + 3 = 11, because a plain C string would end at the
    // first NUL.
    const std::vector<std::string> texts = {
        "",
        "not a plist at all",
        "<plist><dict><key>a</key>",
        "<?xml version=\"1.0\"?><plist><integer>x</integer",
        std::string("bplist00\0\0\0", 11),
    };
    // Indices 0 to 4 are the texts, 5 is the truncated list and 6 the one with the bad trailer.
    for (std::size_t i = 0; i < texts.size() + 2; ++i) {
        SCOPED_TRACE(i);
        Value out = Value("untouched");
        std::string error;
        bool ok;
        if (i < texts.size())
            ok = readPropertyList(texts[i].data(), texts[i].size(), out, &error);
        else
            ok = readPropertyList(i == texts.size() ? truncated : badTrailer, out, &error);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(out, Value("untouched"));
    }
}

TEST(PropertyList, NulInsideABinaryKeyOrStringIsRefusedNotFatal)
{
    // A NUL cannot be written, so one found in a file is damage: refused, never cut short or fatal.
    for (const Value& v : {Value(Dictionary{{"aXb", 1}}), Value(Array{"aXb"})}) {
        Data bin;
        ASSERT_TRUE(writePropertyList(v, PlistFormat::Binary, bin));
        auto at = std::search(bin.begin(), bin.end(), std::begin("aXb"), std::end("aXb") - 1);
        ASSERT_NE(at, bin.end());
        // The match starts at the "a", so this turns the X into NUL and leaves every length and
        // offset valid.
        at[1] = 0;
        Value out;
        std::string error;
        EXPECT_FALSE(readPropertyList(bin, out, &error));
        EXPECT_FALSE(error.empty());
    }
    const std::string xml = "<plist><dict><key>a&#0;b</key><string>x</string></dict></plist>";
    Value out;
    EXPECT_FALSE(readPropertyList(xml.data(), xml.size(), out));
}

TEST(PropertyList, DamagedBytesNeverCrash)
{
    // Fixed-seed mutations of valid files: each read either succeeds or fails cleanly (ASan watches).
    std::mt19937 rng(2026);
    for (PlistFormat format : {PlistFormat::Xml, PlistFormat::Binary}) {
        Data base;
        ASSERT_TRUE(writePropertyList(sampleTree(), format, base));
        for (int i = 0; i < 3000; ++i) {
            Data d = base;
            for (int k = 0; k < 3; ++k) {
                const std::size_t pos = rng() % d.size();
                // The third change shortens the data about one time in four, keeping at least one
                // byte; otherwise it overwrites a byte like the first two.
                if (k == 2 && rng() % 4 == 0)
                    d.resize(pos + 1);
                else
                    d[pos] = static_cast<std::uint8_t>(rng());
            }
            Value v;
            // The result is ignored on purpose: a mutation may well leave a valid list.
            readPropertyList(d, v);
        }
    }
}

TEST(PropertyList, RefusesValuesItCannotHold)
{
    // A marker byte: a refused write must neither clear the output nor add to it.
    Data bytes{9};
    std::string error;
    EXPECT_FALSE(writePropertyList(Value(), PlistFormat::Xml, bytes, &error));
    // A null deep inside a container is refused like one at the top.
    EXPECT_FALSE(writePropertyList(Value(Array{1, Value()}), PlistFormat::Binary, bytes, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(bytes, Data{9});
}

TEST(PropertyList, FilesRoundTripAndMissingFileFails)
{
    // The documents folder has to exist before the file can be written into it.
    ASSERT_TRUE(createSandboxFolders());
    const std::string path = appendingPathComponent(documentsPath(), "roundtrip.plist");
    ASSERT_TRUE(writePropertyListFile(path, sampleTree(), PlistFormat::Xml));
    Value v;
    ASSERT_TRUE(readPropertyListFile(path, v));
    EXPECT_EQ(v, sampleTree());
    std::string error;
    EXPECT_FALSE(readPropertyListFile(path + ".missing", v, &error));
    EXPECT_FALSE(error.empty());
}
