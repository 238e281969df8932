/*
 * Checks which URL schemes count as claimed by a desktop entry and how a URL reaches the program
 * that opens it. The tests build their own surroundings under the temporary folder, desktop
 * entries in one and a logging shell script in another, and point the code at them through
 * environment variables. The guards that set those come before the calls to canOpenUrl and
 * openUrl, which depend on them.
 */
#include "platform/foundation/UrlOpener.h"
#include "tests/support/EnvGuard.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

using namespace foundation;

namespace {

// A failed ASSERT_TRUE returns from this helper alone: the calling test is marked failed but runs
// on.
void writeFile(const std::string& path, std::string_view text)
{
    ASSERT_TRUE(createDirectories(deletingLastPathComponent(path)));
    ASSERT_TRUE(writeFileAtomically(path, text));
}

} // namespace

TEST(UrlOpener, SchemesClaimedByDesktopEntries)
{
    const std::string base = appendingPathComponent(tmpPath(), "xdg");
    const std::string home = appendingPathComponent(base, "home");
    const std::string system = appendingPathComponent(base, "system");
    dvtest::EnvGuard dataHome("XDG_DATA_HOME", home);
    dvtest::EnvGuard dataDirs("XDG_DATA_DIRS", system + ":relative/ignored");

    // The scheme is the second item of the list, so MimeType has to be split at its semicolons.
    writeFile(home + "/applications/first.desktop",
              "[Desktop Entry]\nName=First\nExec=first %u\nMimeType=audio/wav;x-scheme-handler/drumvale;\n");
    // CRLF line ends, a missing last semicolon and capitals in the scheme must not keep this entry
    // from matching.
    writeFile(system + "/applications/vendor/second.desktop",
              "[Desktop Entry]\nName=Second\r\nMimeType=x-scheme-handler/DrumvaleMigrate\r\n");
    // Not a desktop entry, and a desktop entry that only mentions the scheme elsewhere.
    writeFile(home + "/applications/notes.txt", "MimeType=x-scheme-handler/drumvale2;\n");
    writeFile(home + "/applications/other.desktop", "[Desktop Entry]\nComment=x-scheme-handler/drumvale2\n");

    struct Case
    {
        const char* url;
        bool claimed;
    };
    const Case cases[] = {
        {"Drumvale://", true},          // scheme case does not matter
        {"drumvale://open?x=1", true},  //
        {"DrumvaleMigrate://", true},   // found in a sub-folder of a system folder
        {"Drumvale2://migrate", false}, // only in a file that is no desktop entry
        {"drumval://", false},          // a prefix is not the scheme
        {"no scheme at all", false},    {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(canOpenUrl(c.url), c.claimed);
    }
}

TEST(UrlOpener, RunsTheOpenerWithTheUrlAsItsOnlyArgument)
{
    const std::string base = appendingPathComponent(tmpPath(), "opener");
    const std::string script = base + "/opener.sh";
    const std::string log = base + "/opened.txt";
    // The script appends, so lines left by an earlier run would spoil the comparison below.
    removeItem(log);
    writeFile(script,
              "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"" + log + "\"\n[ \"$1\" != fail:// ]\n");
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    dvtest::EnvGuard opener("DRUMVALE_URL_OPENER", script);

    EXPECT_TRUE(openUrl("Drumvale2://migrate"));
    EXPECT_TRUE(openUrl("https://example.invalid/a;$(x)&b")); // no shell sees the text
    EXPECT_FALSE(openUrl("fail://"));                         // the opener's failure is reported
    EXPECT_FALSE(openUrl("--help"));                          // never passed on as an option
    EXPECT_FALSE(openUrl(""));

    std::string text;
    ASSERT_TRUE(readFileText(log, text));
    EXPECT_EQ(text, "1|Drumvale2://migrate\n1|https://example.invalid/a;$(x)&b\n1|fail://\n");
}

TEST(UrlOpener, MissingOpenerIsAFailure)
{
    dvtest::EnvGuard opener("DRUMVALE_URL_OPENER", "/nonexistent/opener");
    EXPECT_FALSE(openUrl("drumvale://"));
}
