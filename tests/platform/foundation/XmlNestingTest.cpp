// The nesting measure taken before a recursive XML parser runs: markup that can hide a closing tag from
// the measure must never let a deep document through.
#include "platform/foundation/XmlNesting.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <string>

using namespace foundation;

namespace {

std::string repeat(const std::string& piece, std::size_t times)
{
    std::string s;
    s.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) s += piece;
    return s;
}

} // namespace

TEST(XmlNesting, ClosingTagsHiddenInOtherMarkupDoNotLowerTheCount)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool within; // at a limit of 8
    };
    const std::string deep = repeat("<a>", 20);
    const Case cases[] = {
        {"balanced at the limit", repeat("<a>", 8) + repeat("</a>", 8), true},
        {"one past the limit", repeat("<a>", 9) + repeat("</a>", 9), false},
        {"many empty siblings", "<r>" + repeat("<a/><b x=\"1\" /><c></c>", 1000) + "</r>", true},
        {"plist with a doctype",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//X//DTD PLIST 1.0//EN\" "
         "\"http://x/PropertyList-1.0.dtd\">\n<plist><dict><key>k</key><array><string>"
         "a</string></array></dict></plist>",
         true},
        {"text with markup in comments and cdata", "<r><!-- <a><b><c><d> --><s><![CDATA[<x><y>]]></s></r>",
         true},
        {"closes in a cdata section", "<r><![CDATA[>" + repeat("</a>", 20) + "]]>" + deep, false},
        {"closes in a cdata section, no end", "<r><![CDATA[>" + repeat("</a>", 20) + deep, false},
        {"empty-tag ends in a comment", "<r><!-- " + repeat("/>", 20) + " -->" + deep, false},
        {"closes in a comment", "<r><!-- " + repeat("</a>", 20) + " -->" + deep, false},
        {"empty-tag end in a quoted value", repeat("<a x=\"/>\">", 20), false},
        {"closes in a quoted value", "<r x=\"> " + repeat("</a>", 20) + "\">" + deep, false},
        {"opens in a quoted value", "<r x=\"" + deep + "\">", false},
        {"closes in a processing instruction", "<r><?pi > " + repeat("</a>", 20) + " ?>" + deep, false},
        {"closes in a quoted instruction value", "<r><?xml v=\"?>" + repeat("</a>", 20) + "\" ?>" + deep,
         false},
        {"opens in a processing instruction", "<r><?pi >" + deep + "?>", false},
        {"closes in an internal subset",
         "<!DOCTYPE r [ <!ENTITY e \"x\"> " + repeat("</a>", 20) + " ]>" + deep, false},
        {"opens in an internal subset", "<!DOCTYPE r [ <!ELEMENT r ANY>" + deep + " ]><r/>", false},
        {"closes before anything opens", repeat("</a>", 20) + deep, false},
        {"unterminated tag", "<r><a", true},
        {"unterminated comment", "<r><!-- " + deep, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xmlNestingWithin(c.text, 8), c.within);
    }
}

// A settings file crafted this way used to pass the measure and overflow the stack in the library's reader.
TEST(XmlNesting, APropertyListHidingClosesInCdataIsRefusedNotParsed)
{
    const std::size_t levels = 200000;
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><string>"
        "<![CDATA[>" +
        repeat("</array>", levels) + "]]></string>" + repeat("<array>", levels) + repeat("</array>", levels) +
        "</array></plist>";
    Value out = Value("untouched");
    std::string error;
    EXPECT_FALSE(readPropertyList(text.data(), text.size(), out, &error));
    EXPECT_EQ(error, "property list nested too deeply");
    EXPECT_EQ(out, Value("untouched"));
}

// Constructs that never end widen what is read both ways; flat markup among them still passes.
TEST(XmlNesting, ManyUnterminatedConstructsInFlatMarkupPass)
{
    for (const std::string piece : {"<?a \"x\" ", "<![CDATA[ ", "<!D [ ", "<a \"", "<!x '"}) {
        SCOPED_TRACE(piece);
        const std::string text = "<r>" + repeat(piece, 200000) + ">";
        EXPECT_TRUE(xmlNestingWithin(text, 1000000));
    }
}
