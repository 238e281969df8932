// The nesting measure taken before a recursive XML parser runs: no construct may hide a deep document
// from it, and what we and the libraries write must pass.
#include "platform/foundation/XmlNesting.h"
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace foundation;

namespace {

std::string repeat(const std::string& piece, std::size_t times)
{
    std::string s;
    s.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) s += piece;
    return s;
}

// Turns a result into a word so that a failed EXPECT_STREQ prints something readable.
const char* name(XmlNesting n)
{
    return n == XmlNesting::Within ? "Within" : n == XmlNesting::TooDeep ? "TooDeep" : "Refused";
}

} // namespace

TEST(XmlNesting, MeasuresWhatTheLibrariesWrite)
{
    struct Case
    {
        const char* name;
        std::string text;
        XmlNesting expected; // at a limit of 8
    };
    // An empty element counts as a level of its own: seven open elements plus one empty one make 8
    // and pass, eight plus one make 9 and do not. Siblings do not add up, so 3000 of them inside
    // one root stay at depth 2. Surplus closing tags earn no credit: were the count to drop to
    // -20, the 20 opening tags after them would end at 0 and seem shallow. Refused is not limited
    // to malformed text: a greater-than sign in a single-quoted value is legal XML, yet it is
    // turned away.
    const Case cases[] = {
        {"balanced at the limit", repeat("<a>", 8) + repeat("</a>", 8), XmlNesting::Within},
        {"one past the limit", repeat("<a>", 9) + repeat("</a>", 9), XmlNesting::TooDeep},
        {"empty element at the limit", repeat("<a>", 7) + "<b/>" + repeat("</a>", 7), XmlNesting::Within},
        {"empty element past the limit", repeat("<a>", 8) + "<b x=\"1\"/>" + repeat("</a>", 8),
         XmlNesting::TooDeep},
        {"many empty siblings", "<r>" + repeat("<a/><b x=\"1\" /><c></c>", 1000) + "</r>",
         XmlNesting::Within},
        {"plist with a declaration and a doctype",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//X//DTD PLIST 1.0//EN\" "
         "\"http://x/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict><key>k</key><array><string>"
         "a &lt; b &amp;&gt; c</string><true/></array></dict></plist>\n",
         XmlNesting::Within},
        {"single-quoted declaration", "<?xml version='1.0' encoding='UTF-8'?><r a='x\"'/>",
         XmlNesting::Refused},
        {"single-quoted declaration, plain values", "<?xml version='1.0'?>\r\n<r a='x'>t</r>",
         XmlNesting::Within},
        {"markup in comments and cdata", "<r><!-- <a><b><c><d> --><s><![CDATA[<x><y>]]></s></r>",
         XmlNesting::Within},
        {"greater-than in a double-quoted value", "<r a=\"x/>y\" b='it'/>", XmlNesting::Within},
        {"greater-than in a single-quoted value", "<r a='x>y'/>", XmlNesting::Refused},
        {"text with quotes and greater-than", "<r>a > b \"c\" 'd'</r>", XmlNesting::Within},
        {"multi-byte names and text", "<r\xC3\xA9 n\xC3\xA9=\"\xE2\x82\xAC\">\xF0\x9F\x8E\xB5</r\xC3\xA9>",
         XmlNesting::Within},
        {"closes before anything opens", repeat("</a>", 20) + repeat("<a>", 20), XmlNesting::TooDeep},
        {"unterminated tag", "<r><a", XmlNesting::Refused},
        {"unterminated comment", "<r><!-- x", XmlNesting::Refused},
        {"unterminated cdata", "<r><![CDATA[ x", XmlNesting::Refused},
        {"unquoted attribute", "<r a=1/>", XmlNesting::Refused},
        {"attributes without space", "<r a=\"1\"b=\"2\"/>", XmlNesting::Refused},
        {"element declaration outside a doctype", "<!ELEMENT r ANY><r/>", XmlNesting::Refused},
        {"cut UTF-8 sequence at the end", "<r>\xE2\x82", XmlNesting::Refused},
        {"stray continuation byte", "<r>\x80</r>", XmlNesting::Refused},
        {"lead byte swallowing a tag", "<r>\xF0<a></a></r>", XmlNesting::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(name(measureXmlNesting(c.text, 8)), name(c.expected));
    }
}

// Every construct a lenient reader may end early or not see, holding every payload that could mislead it,
// alone or inside another: with a deep run after it, the measure never answers Within.
TEST(XmlNesting, NoConstructHidesTheDepthThatFollows)
{
    // Mostly delimiters that end or begin some other construct, plus tags that would shift the
    // count if they were taken for markup. The run of 21 closing tags would cancel the whole deep
    // run if it were counted below zero.
    const std::vector<std::string> payloads = {
        ">",
        "><!--",
        "<!--",
        "-->",
        "/>",
        "\"",
        "'",
        "]]>",
        "?>",
        "</a>",
        "<a>",
        "]>",
        "[",
        "\">\"",
        "'>'",
        "\"'\"",
        "<![CDATA[",
        "<?x ?>",
        "</a>" + repeat("</a>", 20),
        "<t a=\"><!--\"/>",
    };
    // Opening and closing halves of each construct; a payload is placed between them, either
    // directly or inside a second wrapper.
    const std::vector<std::pair<std::string, std::string>> wrappers = {
        {"<t a=\"", "\"/>"},   {"<t a='", "'/>"},       {"<t><![CDATA[", "]]></t>"},
        {"<!--", "-->"},       {"<?x ", " ?>"},         {"<?xml v=\"", "\" ?>"},
        {"<!DOCTYPE r ", ">"}, {"<!DOCTYPE r [", "]>"}, {"<!DOCTYPE r SYSTEM \"", "\">"},
        {"<!x ", ">"},
    };
    // Twenty levels against a limit of 8, so a measure that sees this run cannot answer Within.
    const std::string deep = repeat("<a>", 20) + repeat("</a>", 20);
    std::vector<std::string> constructs;
    // Ten wrappers with 20 payloads, each used alone and inside each of the ten wrappers, make 10
    // * 20 * 11 = 2200 constructs.
    for (const auto& [open, close] : wrappers) {
        for (const std::string& payload : payloads) {
            constructs.push_back(open + payload + close);
            for (const auto& [innerOpen, innerClose] : wrappers)
                constructs.push_back(open + innerOpen + payload + innerClose + close);
        }
    }
    for (const std::string& construct : constructs) {
        // Tries each construct at the very start of the document and again inside an open root, as
        // a reader may treat the two places differently.
        for (const std::string& before : {std::string(), std::string("<r>")}) {
            const std::string text = before + construct + deep;
            SCOPED_TRACE(text);
            // Many of these texts are malformed, so TooDeep and Refused are both right; only
            // Within would mean that the deep run went unseen.
            EXPECT_NE(measureXmlNesting(text, 8), XmlNesting::Within);
        }
    }
}

// The shapes of crafted settings files that used to pass the measure and overflow the stack in the
// library's reader: each is refused with its reason, and nothing is read.
TEST(XmlNesting, CraftedPropertyListsAreRefusedNotParsed)
{
    const std::size_t levels = 50000;
    const std::string deep = repeat("<array>", levels) + repeat("</array>", levels);
    // Leaves plist and array open, which is why each text below ends by closing those two.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>";
    struct Case
    {
        const char* name;
        std::string text;
        const char* error;
    };
    // The message tells the two refusals apart: text the measure will not accept is reported as
    // not valid, text it can follow as nested too deeply. CDATA is legal and can be followed, so
    // the markup inside it is skipped and the depth after it is still found. In the fourth case,
    // 50000 closing tags inside CDATA must not be set off against the 50000 arrays that follow.
    const Case cases[] = {
        {"comment opened in a quoted value", head + "<t a=\"><!--\"/>" + deep + "</array></plist>",
         "not a valid XML property list"},
        {"comment opened in cdata", head + "<string><![CDATA[><!--]]></string>" + deep + "</array></plist>",
         "property list nested too deeply"},
        {"comment opened in an instruction", head + "<?x > <!-- ?>" + deep + "</array></plist>",
         "not a valid XML property list"},
        {"closes hidden in cdata",
         head + "<string><![CDATA[>" + repeat("</array>", levels) + "]]></string>" + deep +
             "</array></plist>",
         "property list nested too deeply"},
        {"plainly deep", head + deep + "</array></plist>", "property list nested too deeply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recognizable start value, so that the last check can show that a failed read leaves
        // the output alone.
        Value out = Value("untouched");
        std::string error;
        EXPECT_FALSE(readPropertyList(c.text.data(), c.text.size(), out, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(out, Value("untouched"));
    }
}

TEST(XmlNesting, ThePropertyListWriterOutputPasses)
{
    // Holds every character that XML gives a meaning to, so the writer's escaping has to get
    // through the measure as well.
    const Array inner{Value(std::string("a <b> & \"c\" 'd'")), Value(1.5), Value(true)};
    Dictionary dict;
    dict.set("name \xE2\x82\xAC", Value(inner));
    // Three arrays inside the dictionary inside the plist element make five levels, well below the
    // limit of 8 used here.
    dict.set("nested", Value(Array{Value(Array{Value(Array{})})}));
    Data xml;
    ASSERT_TRUE(writePropertyList(Value(dict), PlistFormat::Xml, xml));
    const std::string text(xml.begin(), xml.end());
    EXPECT_STREQ(name(measureXmlNesting(text, 8)), "Within");
    Value back;
    ASSERT_TRUE(readPropertyList(xml, back));
    // Passing the measure is not enough: the text must also read back to an equal value, with the
    // multi-byte key and the empty array intact.
    EXPECT_EQ(back, Value(dict));
}
