#include "io/src/utils/XmlArchive.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace xmlarchiveprinttest {

using dvtest::sandboxFile;
using dvtest::slurp;

// A document to write: each element sets some attributes before its children are written and some after
// (records do both), and may set a name twice.
struct Node
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> before;
    std::vector<std::pair<std::string, std::string>> after;
    std::vector<Node> children;
};

void writeThroughArchive(XmlArchive& parent, const Node& node)
{
    XmlArchive ar = parent.OpenChildElement(node.name.c_str());
    for (auto [name, value] : node.before) ar.Serialize(name.c_str(), value, "");
    for (const Node& child : node.children) writeThroughArchive(ar, child);
    for (auto [name, value] : node.after) ar.Serialize(name.c_str(), value, "");
}

std::string savedByArchive(const std::vector<Node>& top)
{
    const std::string path = sandboxFile("archive.xml");
    XmlArchive ar;
    ar.OpenWriteFile(path);
    for (const Node& node : top) writeThroughArchive(ar, node);
    EXPECT_TRUE(ar.CloseFile());
    return slurp(path);
}

void buildTiny(TiXmlNode& parent, const Node& node)
{
    auto element = std::make_unique<TiXmlElement>(node.name.c_str());
    for (const auto& [name, value] : node.before) element->SetAttribute(name.c_str(), value.c_str());
    for (const Node& child : node.children) buildTiny(*element, child);
    for (const auto& [name, value] : node.after) element->SetAttribute(name.c_str(), value.c_str());
    parent.LinkEndChild(element.release());
}

std::string savedByTinyXml(const std::vector<Node>& top)
{
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlNode* root = doc.LinkEndChild(new TiXmlElement("document"));
    for (const Node& node : top) buildTiny(*root, node);
    const std::string path = sandboxFile("tinyxml.xml");
    EXPECT_TRUE(doc.SaveFile(path.c_str()));
    return slurp(path);
}

TEST(XmlArchivePrint, ValuesAreEscapedAndQuotedAsTinyXmlPrintsThem)
{
    using namespace std::string_literals;
    const std::vector<std::string> values = {
        "",
        "plain text 0.5",
        "a&b<c>d",
        "say \"hi\"",
        "it's",
        "\"both\" 'quotes'",
        "tab\there\nline\rreturn\x01\x1f end",
        "\x7f and UTF-8 \xc3\xa9\xe2\x82\xac and a stray \xff",
        "&#x41; passes through",
        "&#x41 no semicolon",
        "ends with &#x",
        "ends with &#x4",
        "&#x\"<'>; quoted inside",
        "&#12; is decimal",
        "&amp; already escaped",
        "&",
        "&#",
        "cut\0 after the NUL"s,
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        const std::vector<Node> top = {{"r", {{"v", value}, {"w", "x"}}, {}, {}}};
        EXPECT_EQ(savedByArchive(top), savedByTinyXml(top));
    }
}

TEST(XmlArchivePrint, TreesPrintAsTinyXmlPrintsThem)
{
    struct Case
    {
        const char* what;
        std::vector<Node> top;
    };
    const Node leaf{"leaf", {{"a", "1"}}, {}, {}};
    const std::vector<Case> cases = {
        {"an empty document", {}},
        {"an element without attributes", {{"e", {}, {}, {}}}},
        {"a name set twice keeps its first place",
         {{"e", {{"a", "1"}, {"b", "2"}, {"a", "3"}}, {{"b", "4"}}, {}}}},
        {"attributes set after the children print before them",
         {{"g", {{"first", "1"}}, {{"last", "2"}}, {leaf, {"mid", {}, {{"x", "y"}}, {leaf}}, leaf}}}},
        {"siblings at the top", {leaf, leaf, {"other", {}, {}, {}}}},
        {"deep nesting",
         {{"a", {}, {}, {{"b", {}, {}, {{"c", {}, {}, {{"d", {{"q", "\"'"}}, {}, {leaf}}}}}}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(savedByArchive(c.top), savedByTinyXml(c.top));
    }
}

// Generated trees over an alphabet weighted towards what needs escaping; a fixed seed and integer draws
// make the same trees on every run.
Node generated(std::mt19937& rng, int depth)
{
    const auto pick = [&](std::size_t n) { return static_cast<int>(rng() % n); };
    static const char* const names[] = {"a", "b", "ticks", "name", "vel"};
    static const char* const pieces[] = {"x",   "0.5", "&", "<",  ">",  "\"",       "'",
                                         "&#x", "3F",  ";", "\n", "\t", "\xc3\xa9", " "};
    const auto text = [&] {
        std::string s;
        for (int i = pick(8); i > 0; --i) s += pieces[pick(std::size(pieces))];
        return s;
    };
    Node node;
    node.name = names[pick(std::size(names))];
    for (int i = pick(5); i > 0; --i) node.before.emplace_back(names[pick(std::size(names))], text());
    for (int i = pick(3); i > 0; --i) node.after.emplace_back(names[pick(std::size(names))], text());
    if (depth < 4)
        for (int i = pick(4); i > 0; --i) node.children.push_back(generated(rng, depth + 1));
    return node;
}

TEST(XmlArchivePrint, GeneratedTreesPrintAsTinyXmlPrintsThem)
{
    std::mt19937 rng(43);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<Node> top;
        for (int i = 0; i < 3; ++i) top.push_back(generated(rng, 0));
        EXPECT_EQ(savedByArchive(top), savedByTinyXml(top));
    }
}

} // namespace xmlarchiveprinttest
