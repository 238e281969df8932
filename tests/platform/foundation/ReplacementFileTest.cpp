// Outputs replaced whole or not at all: a writer that fails or is killed half-way leaves the old file as
// it was and says what went wrong.
#include "platform/foundation/ReplacementFile.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Sandbox.h"
#include "tests/platform/foundation/FreshFolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace foundation;
namespace fs = std::filesystem;

namespace {

using foundationtest::freshFolder;

std::string textOf(const std::string& path)
{
    std::string text;
    EXPECT_TRUE(readFileText(path, text)) << path;
    return text;
}

// A folder on another file system than the sandbox, where the machine has one (a memory file system).
std::string otherFileSystemFolder(const std::string& sandbox)
{
    std::error_code ec;
    for (const char* candidate : {"/dev/shm", "/run/shm"}) {
        if (!fs::is_directory(candidate, ec) || ::access(candidate, W_OK) != 0) continue;
        struct stat a
        {
        }, b{};
        if (::stat(candidate, &a) == 0 && ::stat(sandbox.c_str(), &b) == 0 && a.st_dev != b.st_dev)
            return candidate;
    }
    return {};
}

} // namespace

// Each way to replace: the old contents go only when the new ones are complete, and nothing is left beside.
TEST(ReplacementFile, ReplacesWholeOnEveryPath)
{
    ASSERT_TRUE(createSandboxFolders());
    const std::string folder = freshFolder(tmpPath(), "replace-whole");
    const std::string other = otherFileSystemFolder(tmpPath());
    struct Case
    {
        const char* name;
        std::string source; // a file holding "new" (moved or copied)
    };
    std::vector<Case> cases{{"same folder", folder + "/source.bin"}};
    if (!other.empty())
        cases.push_back({"another file system", other + "/dv-replace-" + std::to_string(::getpid())});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder + "/out.wav";
        ASSERT_TRUE(writeFileAtomically(target, std::string_view("old")));
        ASSERT_TRUE(writeFileAtomically(c.source, std::string_view("new by copy")));
        std::string error;
        ASSERT_TRUE(replaceWithCopy(c.source, target, &error)) << error;
        EXPECT_EQ(textOf(target), "new by copy");
        ASSERT_TRUE(writeFileAtomically(c.source, std::string_view("new by move")));
        ASSERT_TRUE(moveReplacing(c.source, target, &error)) << error;
        EXPECT_EQ(textOf(target), "new by move");
        EXPECT_FALSE(fileExists(c.source));
        EXPECT_EQ(dvtest::namesIn(folder), std::vector<std::string>{"out.wav"});
    }
    ReplacementFile written(folder + "/out.wav");
    ASSERT_TRUE(writeFileAtomically(written.temporaryPath(), std::string_view("written")));
    ASSERT_TRUE(written.commit());
    EXPECT_EQ(textOf(folder + "/out.wav"), "written");
    {
        ReplacementFile dropped(folder + "/out.wav");
        ASSERT_TRUE(writeFileAtomically(dropped.temporaryPath(), std::string_view("dropped")));
    }
    EXPECT_EQ(textOf(folder + "/out.wav"), "written") << "an uncommitted replacement is discarded";
    EXPECT_EQ(dvtest::namesIn(folder), std::vector<std::string>{"out.wav"});
    if (other.empty()) GTEST_SKIP() << "no second file system to move across";
}

// A copy that cannot complete (here the file size limit, as a full disk would) keeps the old file, removes
// its temporary and names the cause; a copy killed half-way leaves the old file and nothing beside it.
TEST(ReplacementFile, AFailedOrKilledCopyKeepsTheOldFile)
{
    ASSERT_TRUE(createSandboxFolders());
    const std::string folder = freshFolder(tmpPath(), "replace-failed");
    const std::string target = folder + "/out.wav";
    const std::string source = tmpPath() + "/replace-failed-source.bin";
    ASSERT_TRUE(writeFileAtomically(source, std::string(1 << 20, 'x')));
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "failed");
        ASSERT_TRUE(writeFileAtomically(target, std::string_view("old")));
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
            rlimit limit{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::string error;
            const bool ok = replaceWithCopy(source, target, &error);
            (void)!::write(pipe[1], error.data(), error.size());
            ::_exit(ok ? 0 : 3);
        }
        ::close(pipe[1]);
        std::string error(256, '\0');
        const ssize_t n = ::read(pipe[0], error.data(), error.size());
        error.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        ::close(pipe[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(textOf(target) == "old");
        if (killed) {
            ASSERT_TRUE(WIFSIGNALED(status));
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 3);
            EXPECT_NE(error.find("cannot write " + target + ": File too large"), std::string::npos) << error;
        }
        EXPECT_EQ(dvtest::namesIn(folder), std::vector<std::string>{"out.wav"});
    }
}

// Copies killed at different points (the source is a pipe fed bit by bit, so each is cut off in the middle)
// leave the old file and nothing beside it: the copy has no name until it is complete.
TEST(ReplacementFile, KilledCopiesLeaveNothingBehind)
{
    ASSERT_TRUE(createSandboxFolders());
    const std::string folder = freshFolder(tmpPath(), "replace-killed");
    const std::string target = folder + "/out.wav";
    const std::string fifo = tmpPath() + "/replace-killed-source";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(writeFileAtomically(target, std::string_view("old")));
    for (const int chunks : {1, 4, 16}) {
        SCOPED_TRACE(chunks);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(replaceWithCopy(fifo, target) ? 0 : 3);
        const int feed = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(feed, 0);
        const std::string chunk(64 * 1024, 'n');
        for (int i = 0; i < chunks; ++i)
            ASSERT_EQ(::write(feed, chunk.data(), chunk.size()), ssize_t(chunk.size()));
        // The copy has taken in what was fed once the pipe is empty again.
        for (int waited = 0; waited < 5000; ++waited) {
            int pending = 0;
            if (::ioctl(feed, FIONREAD, &pending) == 0 && pending == 0) break;
            ::usleep(1000);
        }
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(feed);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(textOf(target), "old");
        EXPECT_EQ(dvtest::namesIn(folder), std::vector<std::string>{"out.wav"});
    }
    ::unlink(fifo.c_str());
}

// A new replacement of a file leaves whatever lies beside it: its target may be in a person's folder, where
// a file of a temporary's form may be theirs. The folder-wide sweep, for the program's own folders, takes
// what no writer holds, whatever process id its name carries; a replacement under way holds its own.
TEST(ReplacementFile, LeavesWhatLiesBesideItsTargetAndHoldsItsOwnTemporary)
{
    ASSERT_TRUE(createSandboxFolders());
    const std::string folder = freshFolder(tmpPath(), "replace-stale");
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string ended = std::to_string(child);
    const std::vector<std::string> leftovers = {
        "other.wav.tmp-" + ended + "-r0", "out.wav.tmp-" + ended + "-7", "out.wav.tmp-" + ended + "-r0"};
    for (const std::string& name : leftovers)
        ASSERT_TRUE(writeFileAtomically(folder + "/" + name, std::string_view("partial")));
    ReplacementFile replacement(folder + "/out.wav");
    const std::string own = replacement.temporaryPath().substr(folder.size() + 1);
    std::vector<std::string> all = leftovers;
    all.push_back(own);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(dvtest::namesIn(folder), all);
    EXPECT_EQ(removeStaleTemporaryFilesIn(folder), 3);
    EXPECT_EQ(dvtest::namesIn(folder), std::vector<std::string>{own});
}

// A file name long enough that "<name>.tmp-<pid>-<n>" would pass the 255 bytes a name may have (244 bytes
// and more, 82 CJK characters) is written, copied and moved across file systems like any other; its
// temporaries fit, and those a killed writer left are cleared as for a short name.
TEST(ReplacementFile, ReplacesFilesOfTheLongestNames)
{
    ASSERT_TRUE(createSandboxFolders());
    const std::string folder = freshFolder(tmpPath(), "replace-long");
    const std::string other = otherFileSystemFolder(tmpPath());
    std::string cjk;
    for (int i = 0; i < 82; ++i) cjk += "\xE9\xBC\x93"; // U+9F13, three bytes each
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    for (const std::string& name :
         {std::string(240, 'a') + ".wav", cjk, "x" + cjk + ".wav", std::string(255, 'b')}) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        const std::string target = folder + "/" + name;
        std::string error;
        ASSERT_TRUE(writeFileAtomically(target, std::string_view("old"), &error)) << error;
        const std::string stale = temporaryPrefix(target) + std::to_string(child) + "-r0";
        EXPECT_LE(lastPathComponent(stale).size(), 255u);
        ASSERT_TRUE(writeFileAtomically(stale, std::string_view("partial"), &error)) << error;
        {
            ReplacementFile written(target);
            EXPECT_LE(lastPathComponent(written.temporaryPath()).size(), 255u);
            ASSERT_TRUE(writeFileAtomically(written.temporaryPath(), std::string_view("written"), &error))
                << error;
            ASSERT_TRUE(written.commit(&error)) << error;
        }
        EXPECT_EQ(textOf(target), "written");
        const std::string source =
            (other.empty() ? folder : other) + "/dv-long-" + std::to_string(::getpid());
        ASSERT_TRUE(writeFileAtomically(source, std::string_view("copied")));
        ASSERT_TRUE(replaceWithCopy(source, target, &error)) << error;
        EXPECT_EQ(textOf(target), "copied");
        ASSERT_TRUE(writeFileAtomically(source, std::string_view("moved")));
        ASSERT_TRUE(moveReplacing(source, target, &error)) << error;
        EXPECT_EQ(textOf(target), "moved");
        // What the killed writer left is cleared where the program owns the folder, as for a short name.
        EXPECT_EQ(removeStaleTemporaryFiles(target), 1);
        EXPECT_EQ(dvtest::namesIn(folder), std::vector<std::string>{name});
        removeItem(target);
    }
    if (other.empty()) GTEST_SKIP() << "no second file system to move across";
}
