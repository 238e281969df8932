#include "io/src/utils/XmlArchive.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using dvtest::sandboxFile;
using dvtest::slurp;

// One record holding every kind of attribute, written as <r .../> under "document".
struct Sample
{
    float f = 0.0f;
    int i = 0;
    bool b = false;
    unsigned int u = 0;
    std::string s;
    std::wstring w;
    void Serialize(XmlArchive& ar, int)
    {
        ar.Serialize("f", f, -1.0f);
        ar.Serialize("i", i, -1);
        ar.Serialize("b", b, false);
        ar.Serialize("u", u, 7);
        ar.Serialize("s", s, "dflt");
        ar.Serialize("w", w, L"wide");
    }
};

std::string writeOne(Sample value)
{
    const std::string path = sandboxFile("one.xml");
    {
        XmlArchive ar;
        ar.OpenWriteFile(path);
        XmlArchive child = ar.OpenChildElement("r");
        value.Serialize(child, 0);
        child.CloseElement();
        EXPECT_TRUE(ar.CloseFile());
    }
    return slurp(path);
}

Sample readOne(const std::string& element)
{
    XmlArchive ar;
    EXPECT_TRUE(ar.OpenReadBuffer("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<document>" + element +
                                  "</document>"));
    Sample s{1.5f, 5, true, 9, "old", L"old"};
    XmlArchive child = ar.OpenChildElement("r");
    s.Serialize(child, 0);
    return s;
}

// Puts a locale with a decimal comma on this thread for a scope (built into the sandbox on first use).
class CommaLocale
{
public:
    CommaLocale()
    {
        const std::string dir = sandboxFile("locales");
        std::filesystem::create_directories(dir);
        const std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(dir + "/de_DE.UTF-8")) return;
        setenv("LOCPATH", dir.c_str(), 1);
        m_locale = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
        unsetenv("LOCPATH");
        if (m_locale != nullptr) m_old = uselocale(m_locale);
    }
    ~CommaLocale()
    {
        if (m_locale != nullptr) {
            uselocale(m_old);
            freelocale(m_locale);
        }
    }
    bool active() const
    {
        char text[16];
        std::snprintf(text, sizeof text, "%g", 0.5);
        return m_locale != nullptr && std::string(text) == "0,5";
    }

private:
    locale_t m_locale = nullptr;
    locale_t m_old = nullptr;
};

void checkNumberTable()
{
    struct FloatCase
    {
        float value;
        const char* text;
    };
    for (const FloatCase& c : std::to_array<FloatCase>({{0.8f, "0.8"},
                                                        {100.0f, "100"},
                                                        {1234567.0f, "1.23457e+06"},
                                                        {30.000002f, "30"},
                                                        {44.1f, "44.1"},
                                                        {6.4714923e-09f, "6.47149e-09"},
                                                        {-0.5f, "-0.5"},
                                                        {0.0f, "0"}})) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XmlArchive::formatFloat(c.value), c.text);
    }
    struct ParseCase
    {
        const char* text;
        bool parses;
        float value;
    };
    for (const ParseCase& c : std::to_array<ParseCase>({{"1e3", true, 1000.0f},
                                                        {"0.913814", true, 0.913814f},
                                                        {"12abc", true, 12.0f},
                                                        {" 2.5", true, 2.5f},
                                                        {"0,5", true, 0.0f}, // the comma ends the number
                                                        {"x", false, 0.0f},
                                                        {"", false, 0.0f}})) {
        SCOPED_TRACE(c.text);
        float v = 0.0f;
        EXPECT_EQ(XmlArchive::parseFloat(c.text, v), c.parses);
        if (c.parses) {
            EXPECT_FLOAT_EQ(v, c.value);
        }
    }

    Sample s{0.8f, -42, true, 4294967295u, "a&b<c>\"d'", L"x\\y"};
    const std::string file = writeOne(s);
    // TinyXML quotes a value holding a double quote with single quotes: part of the format.
    EXPECT_NE(
        file.find("<r f=\"0.8\" i=\"-42\" b=\"1\" u=\"-1\" s='a&amp;b&lt;c&gt;&quot;d&apos;' w=\"x/y\" />"),
        std::string::npos)
        << file;
    const Sample back = readOne("<r f=\"0.8\" i=\"-42\" b=\"1\" u=\"-1\" s=\"a&amp;b\" w=\"x/y\" />");
    EXPECT_FLOAT_EQ(back.f, 0.8f);
    EXPECT_EQ(back.i, -42);
    EXPECT_TRUE(back.b);
    EXPECT_EQ(back.u, 4294967295u);
    EXPECT_EQ(back.s, "a&b");
    EXPECT_EQ(back.w, L"x/y");
}

} // namespace

// glibc keeps the search path of a locale loaded through LOCPATH for the life of the process. The
// pattern matches the frame as either runtime names it (__argz_add_sep or argz_add_sep).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:argz_add_sep\n";
}

TEST(XmlArchive, NumberFormatsAreFixedInTheCLocale)
{
    checkNumberTable();
}

TEST(XmlArchive, NumberFormatsIgnoreADecimalCommaLocale)
{
    CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma could be built";
    checkNumberTable();
}

TEST(XmlArchive, MissingAndUnparsableAttributesGiveTheDefaults)
{
    struct Case
    {
        const char* element;
        float f;
        int i;
        bool b;
        unsigned u;
        const char* s;
    };
    for (const Case& c : std::to_array<Case>({
             {"<r />", -1.0f, -1, false, 7u, "dflt"},
             {"<r b=\"2\" i=\"12abc\" />", -1.0f, 12, true, 7u, "dflt"},
             {"<r b=\"x\" f=\"abc\" u=\"4294967295\" s=\"\" />", -1.0f, -1, false, 4294967295u, ""},
         })) {
        SCOPED_TRACE(c.element);
        const Sample s = readOne(c.element);
        EXPECT_EQ(s.f, c.f);
        EXPECT_EQ(s.i, c.i);
        EXPECT_EQ(s.b, c.b);
        EXPECT_EQ(s.u, c.u);
        EXPECT_EQ(s.s, c.s);
    }
    // An element that is not there leaves every value as it was.
    XmlArchive ar;
    ASSERT_TRUE(ar.OpenReadBuffer("<document><q /></document>"));
    Sample s{1.5f, 5, true, 9, "old", L"old"};
    XmlArchive missing = ar.OpenChildElement("r");
    EXPECT_FALSE(missing.IsValid());
    s.Serialize(missing, 0);
    EXPECT_EQ(s.i, 5);
    EXPECT_EQ(s.s, "old");
}

TEST(XmlArchive, ChildrenAttachInCloseOrderAndTheTopLevelTakesNoAttributes)
{
    const std::string path = sandboxFile("tree.xml");
    {
        XmlArchive ar;
        ar.OpenWriteFile(path);
        int ignored = 3;
        ar.Serialize("top", ignored, 0);
        {
            XmlArchive a = ar.OpenChildElement("a");
            int v = 1;
            a.Serialize("v", v, 0);
            v = 2;
            a.Serialize("w", v, 0);
            v = 3;
            a.Serialize("v", v, 0); // overwritten in place
            XmlArchive b = a.OpenChildElement("b");
        }
        std::vector<int> values{4, 5};
        ar.SerializeBasicVector("n", 0, values);
        EXPECT_FALSE(ar.OpenChildElement("c").GetNextSiblingElement("c").IsValid());
    }
    EXPECT_EQ(slurp(path), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                           "<document>\n"
                           "    <a v=\"3\" w=\"2\">\n"
                           "        <b />\n"
                           "    </a>\n"
                           "    <n value=\"4\" />\n"
                           "    <n value=\"5\" />\n"
                           "    <c />\n"
                           "</document>\n");
    XmlArchive in;
    ASSERT_TRUE(in.OpenReadFile(path));
    std::vector<int> values{9, 9, 9};
    in.SerializeBasicVector("n", 0, values);
    EXPECT_EQ(values, (std::vector<int>{4, 5}));
    in.SerializeBasicVector("none", 0, values);
    EXPECT_TRUE(values.empty());
}

TEST(XmlArchive, RefusesDocumentsItCannotUse)
{
    for (const char* text : {"", "<notdocument />", "<document>", "garbage", "<?xml version=\"1.0\" ?>"}) {
        SCOPED_TRACE(text);
        XmlArchive ar;
        EXPECT_FALSE(ar.OpenReadBuffer(text));
    }
    std::string deep = "<document>";
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    XmlArchive ar;
    EXPECT_FALSE(ar.OpenReadBuffer(deep)) << "nesting this deep is refused before the parser recurses";
    EXPECT_FALSE(ar.OpenReadFile(sandboxFile("does-not-exist.xml")));
}

TEST(XmlArchive, AFailedSaveKeepsTheOldFileAndAnswersFalse)
{
    const std::string path = sandboxFile("keep.xml");
    {
        std::ofstream(path) << "old contents";
    }
    XmlArchive ar;
    ar.OpenWriteFile(sandboxFile("no-such-folder/keep.xml"));
    EXPECT_FALSE(ar.CloseFile());
    XmlArchive ok;
    ok.OpenWriteFile(path);
    EXPECT_TRUE(ok.CloseFile());
    EXPECT_EQ(slurp(path), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<document />\n");
    for (const auto& entry : std::filesystem::directory_iterator(std::getenv("DRUMVALE_ROOT")))
        EXPECT_EQ(entry.path().filename().string().rfind(".dvsave-", 0), std::string::npos)
            << "no temporary left";
}

// Empty-element ends inside comments once counted as element ends: a well-formed document with enough of
// them let a deep nesting through to the recursive parser. Markup in comments and quoted values that is
// not nesting keeps its document readable.
TEST(XmlArchive, NestingHiddenBehindCommentsIsRefusedWhileHarmlessMarkupReads)
{
    std::string hidden = "<?xml version=\"1.0\" ?><document><!-- ";
    for (int i = 0; i < 100000; ++i) hidden += "/>";
    hidden += " -->";
    for (int i = 0; i < 100000; ++i) hidden += "<a>";
    for (int i = 0; i < 100000; ++i) hidden += "</a>";
    hidden += "</document>";
    XmlArchive deep;
    EXPECT_FALSE(deep.OpenReadBuffer(hidden));

    const std::string harmless = "<?xml version=\"1.0\" ?><!-- <a><b> /> --><document><project name=\"x/>y\" "
                                 "note='&gt;'><!-- </project> --></project></document>";
    XmlArchive in;
    ASSERT_TRUE(in.OpenReadBuffer(harmless));
    XmlArchive project = in.OpenChildElement("project");
    ASSERT_TRUE(project.IsValid());
    std::string name;
    project.Serialize("name", name, "");
    EXPECT_EQ(name, "x/>y");
}

// Crafted projects: markup a lenient reader ends early must not hide the depth after it, and a document
// cut inside a UTF-8 sequence must not send the parser past its end. Each is refused before TinyXML runs.
TEST(XmlArchive, CraftedDocumentsAreRefusedBeforeTheParserRuns)
{
    std::string deep;
    for (int i = 0; i < 50000; ++i) deep += "<a>";
    for (int i = 0; i < 50000; ++i) deep += "</a>";
    const std::string head = "<?xml version=\"1.0\" ?><document>";
    const std::string cases[] = {
        head + "<t a=\"><!--\"/>" + deep + "</document>",
        head + "<t><![CDATA[><!--]]></t>" + deep + "</document>",
        head + "<?x > <!-- ?>" + deep + "</document>",
        head + "<t a='>'/>" + deep + "</document>",
        "<!DOCTYPE document [<!ENTITY e \"<a>\">]>" + head + deep + "</document>",
        head + "\xE2",
        head + "<project name=\"\xF0\x9F",
        head + "<proj\xC3",
        head + "<!-- \xE2\x82",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        // An exact-size copy, so that a read past the end lands outside the allocation.
        const std::string exact(text.data(), text.size());
        XmlArchive ar;
        EXPECT_FALSE(ar.OpenReadBuffer(exact));
    }
}

// A save killed half-way leaves the old document and nothing beside it; opening a document clears what saves
// of the earlier unnamed form left beside it once old. Files of the named form it leaves alone: a document
// may be opened from a person's folder, where such a file may be theirs (the program's own folders are
// cleared at start-up).
TEST(XmlArchive, InterruptedSavesLeaveNothingBehind)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(sandboxFile("interrupted-saves"));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string path = (folder / "song.dvlprj").string();
    {
        XmlArchive ar;
        ar.OpenWriteFile(path);
        ASSERT_TRUE(ar.CloseFile());
    }
    const std::string old = slurp(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        XmlArchive ar;
        ar.OpenWriteFile(path);
        std::vector<int> many(100000, 12345);
        ar.SerializeBasicVector("n", 0, many);
        ar.CloseFile();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was to be killed by the size limit";
    EXPECT_EQ(slurp(path), old);

    const pid_t ended = [] {
        const pid_t p = ::fork();
        if (p == 0) ::_exit(0);
        ::waitpid(p, nullptr, 0);
        return p;
    }();
    const std::string running = "song.dvlprj.tmp-" + std::to_string(::getpid()) + "-0";
    for (const std::string& name : {"song.dvlprj.tmp-" + std::to_string(ended) + "-3", running,
                                    std::string(".dvsave-old123"), std::string(".dvsave-new123")})
        std::ofstream(folder / name) << "partial";
    fs::last_write_time(folder / ".dvsave-old123", fs::file_time_type::clock::now() - std::chrono::hours(2));
    XmlArchive in;
    EXPECT_TRUE(in.OpenReadFile(path));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {".dvsave-new123", "song.dvlprj",
                                         "song.dvlprj.tmp-" + std::to_string(ended) + "-3", running};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}
