// Atomic file replacement when the writer dies half-way, and the clean-up of what older writers left.
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/ReplacementFile.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/platform/foundation/FreshFolder.h"
#include "tests/support/EndedProcess.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace foundation;
using foundationtest::freshFolder;

TEST(AtomicWrite, AWriterKilledHalfWayLeavesOnlyTheOldFile)
{
    const std::string folder = freshFolder("killed-writer");
    const std::string path = folder + "/settings.plist";
    ASSERT_TRUE(writeFileAtomically(path, std::string_view("old")));

    // The size limit and the signal action are set in a forked child, so they end with it and the
    // test process keeps writing without a limit.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Past 4 KiB the kernel kills the writer (SIGXFSZ's default action), as a crash would mid-write.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // 1 MiB is 256 times the 4096-byte limit, so the write cannot finish before the signal
        // comes.
        const std::string big(1 << 20, 'x');
        writeFileAtomically(path, big);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that got through the write would reach _exit(0) and count as exited, so a signalled
    // end shows that it died inside the write.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

    EXPECT_EQ(dvtest::namesIn(folder), std::vector<std::string>{"settings.plist"});
    std::string text;
    ASSERT_TRUE(readFileText(path, text));
    EXPECT_EQ(text, "old");
}

TEST(AtomicWrite, LoadingSettingsRemovesTemporariesOfEndedWriters)
{
    ASSERT_TRUE(createSandboxFolders());
    const std::string folder = freshFolder("stale-temporaries");
    const std::string path = folder + "/prefs.plist";
    const std::string ended = std::to_string(dvtest::endedProcessId());
    // A writer still at work holds its temporary, whatever process id its name carries.
    ReplacementFile running(path);
    const std::string runningName = running.temporaryPath().substr(folder.size() + 1);
    // Only the first two names join this target to an ended process. The third belongs to another
    // target, and the fourth has "x" where the process id stands.
    for (const std::string& name : {"prefs.plist.tmp-" + ended + "-0", "prefs.plist.tmp-" + ended + "-17",
                                    "other.plist.tmp-" + ended + "-0", std::string("prefs.plist.tmp-x-1")})
        ASSERT_TRUE(writeFileAtomically(folder + "/" + name, std::string_view("partial")));

    // Constructing the defaults is what clears the folder: of five files the two stale ones go,
    // and the one held by running stays although it has the same target.
    UserDefaults defaults(path);
    std::vector<std::string> expected = {"other.plist.tmp-" + ended + "-0", runningName,
                                         "prefs.plist.tmp-x-1"};
    // Vectors compare position by position, so the expected names are sorted first.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dvtest::namesIn(folder), expected);
}
