// The locks of the data folder and the temporaries: a temporary stays held until its rename, whatever
// clears beside it, and on a file system that grants locks differently (LockRefusal.c, preloaded by the
// runs registered as foundation.LocksRefusedAs*) everything is still written, once, and nothing another
// process may use is cleared.
#include "platform/foundation/FileLock.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/ReplacementFile.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/TemporaryFiles.h"
#include "tests/platform/foundation/FreshFolder.h"
#include "tests/support/EndedProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace filelocktest {

// What runs just before the C library's rename (another process's clearing, in a test), and whether
// linkat answers as where there is no /proc: both for the tests that set them.
std::function<void(const std::string& to)>& beforeRename()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

bool& linkRefused()
{
    static bool refused = false;
    return refused;
}

} // namespace filelocktest

extern "C" int rename(const char* from, const char* to) noexcept
{
    using Call = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "rename"));
    if (const auto& hook = filelocktest::beforeRename()) hook(to);
    return real(from, to);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept
{
    using Call = int (*)(int, const char*, int, const char*, int);
    static const auto real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "linkat"));
    if (filelocktest::linkRefused()) {
        errno = ENOENT;
        return -1;
    }
    return real(fromFolder, from, toFolder, to, flags);
}

namespace filelocktest {
namespace {

namespace fs = std::filesystem;
using foundationtest::freshFolder;
using foundationtest::writeText;

// The refusal the preloaded library gives of a lock no one holds (0 when it grants them all: none is
// preloaded, or it only answers a held lock EACCES).
int refusal()
{
    const char* how = std::getenv("DV_LOCK_REFUSAL");
    if (how == nullptr) return 0;
    return std::strcmp(how, "EBADF") == 0 ? EBADF : std::strcmp(how, "ENOLCK") == 0 ? ENOLCK : 0;
}

// Every way the program replaces a file, each writing "new" over path.
struct Writer
{
    const char* name;
    std::function<bool(const std::string& path, std::string* error)> write;
};

std::vector<Writer> writers()
{
    const auto atomically = [](const std::string& path, std::string* error) {
        return foundation::writeFileAtomically(path, std::string_view("new"), error);
    };
    return {
        {"an atomic write through an unnamed file", atomically},
        {"an atomic write through a named temporary (no /proc)",
         [atomically](const std::string& path, std::string* error) {
             linkRefused() = true;
             const bool written = atomically(path, error);
             linkRefused() = false;
             return written;
         }},
        {"a replacement file",
         [](const std::string& path, std::string* error) {
             foundation::ReplacementFile replacement(path);
             writeText(replacement.temporaryPath(), "new");
             return replacement.commit(error);
         }},
        {"a replacing copy",
         [](const std::string& path, std::string* error) {
             const std::string from = path + "-source";
             writeText(from, "new");
             const bool copied = foundation::replaceWithCopy(from, path, error);
             fs::remove(from);
             return copied;
         }},
    };
}

// A clearing of the target's temporaries at the moment before each rename (as a mixdown started on the
// same data folder clears at its start) finds the temporary still held, and the write ends as written.
TEST(FileLock, ATemporaryIsHeldUntilItsRename)
{
    ASSERT_TRUE(foundation::createSandboxFolders());
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        const std::string folder = freshFolder("held-until-renamed");
        const std::string target = folder + "/song.dvlprj";
        writeText(target, "old");
        int cleared = 0;
        beforeRename() = [&](const std::string& to) {
            if (to == target) cleared += foundation::removeStaleTemporaryFiles(target);
        };
        std::string error;
        const bool written = writer.write(target, &error);
        beforeRename() = nullptr;
        EXPECT_TRUE(written) << error;
        EXPECT_EQ(cleared, 0) << "the clearing took the temporary before its rename";
        EXPECT_EQ(dvtest::slurp(target), "new");
        EXPECT_EQ(dvtest::namesIn(folder), std::vector<std::string>{"song.dvlprj"});
    }
}

// A temporary's name already taken (process ids repeat across process-id namespaces) is passed by with the
// next counter: the file there is neither written nor removed.
TEST(FileLock, ATemporaryNameAlreadyTakenIsPassedBy)
{
    ASSERT_TRUE(foundation::createSandboxFolders());
    const std::string folder = freshFolder("name-taken");
    const std::string target = folder + "/out.wav";
    // The counter's next values: the replacement's first two tries.
    const std::string probe = foundation::temporaryPathBeside(target);
    const std::size_t at = probe.rfind("-r") + 2;
    const unsigned next = static_cast<unsigned>(std::stoul(probe.substr(at))) + 1;
    const std::vector<std::string> taken = {probe.substr(0, at) + std::to_string(next),
                                            probe.substr(0, at) + std::to_string(next + 1)};
    for (const std::string& path : taken) writeText(path, "another's");
    {
        foundation::ReplacementFile replacement(target);
        for (const std::string& path : taken) EXPECT_NE(replacement.temporaryPath(), path);
        writeText(replacement.temporaryPath(), "new");
        std::string error;
        EXPECT_TRUE(replacement.commit(&error)) << error;
    }
    EXPECT_EQ(dvtest::slurp(target), "new");
    for (const std::string& path : taken) EXPECT_EQ(dvtest::slurp(path), "another's") << path;

    // Every name it tries taken: it names no temporary and fails as a failed making does, and neither the
    // target nor a file another made is written, renamed or removed.
    const std::string again = foundation::temporaryPathBeside(target);
    const unsigned first = static_cast<unsigned>(std::stoul(again.substr(again.rfind("-r") + 2))) + 1;
    std::vector<std::string> all;
    for (unsigned n = first; n < first + 8; ++n)
        all.push_back(again.substr(0, again.rfind("-r") + 2) + std::to_string(n));
    for (const std::string& path : all) writeText(path, "another's");
    {
        foundation::ReplacementFile replacement(target);
        EXPECT_EQ(replacement.temporaryPath(), "");
        std::string error;
        EXPECT_FALSE(replacement.commit(&error));
        EXPECT_EQ(error, "cannot make a temporary file beside " + target + ": " + std::strerror(EEXIST));
    }
    EXPECT_EQ(dvtest::slurp(target), "new");
    for (const std::string& path : all) EXPECT_EQ(dvtest::slurp(path), "another's") << path;
}

// The copies a replacement onto another disk leaves when killed between naming and renaming are cleared
// beside their output, those of exactly its name and form only, and only while nobody holds them.
TEST(FileLock, StaleCopiesBesideAnOutputAreClearedByItsNameOnly)
{
    ASSERT_TRUE(foundation::createSandboxFolders());
    const std::string folder = freshFolder("stale-copies");
    const std::string ended = std::to_string(dvtest::endedProcessId());
    const std::vector<std::string> names = {"out.wav.tmp-" + ended + "-r3", "out.wav.tmp-" + ended + "-3",
                                            "other.wav.tmp-" + ended + "-r3", "out.wav.tmp-" + ended + "-r3x",
                                            "out.wav"};
    for (const std::string& name : names) writeText(folder + "/" + name, "kept?");
    foundation::ReplacementFile writing(folder + "/out.wav");
    const std::string held = fs::path(writing.temporaryPath()).filename();

    EXPECT_TRUE(foundation::isReplacementFileNameOf(names[0], "out.wav"));
    EXPECT_FALSE(foundation::isReplacementFileNameOf(names[1], "out.wav"));
    EXPECT_EQ(foundation::removeStaleCopiesOf(folder + "/out.wav"), refusal() == ENOLCK ? 0 : 1);
    std::vector<std::string> left = {names.begin() + 1, names.end()};
    if (refusal() == ENOLCK) left.push_back(names[0]);
    left.push_back(held);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(dvtest::namesIn(folder), left);
}

// How a lock went, for the data folder's lock file and a folder: taken, held by another (answered
// EWOULDBLOCK, or EACCES as SMB answers it), or refused by the file system (logged once for the folder,
// with the reason).
TEST(FileLock, ALockTellsARefusalFromAnotherHolder)
{
    ASSERT_TRUE(foundation::createSandboxFolders());
    const std::string folder = freshFolder("lock-outcomes");
    const dvtest::LogCapture log;
    const foundation::FileLock first = foundation::FileLock::tryTake(folder + "/drumvale.lock", true);
    if (refusal() == ENOLCK) {
        EXPECT_EQ(first.outcome(), foundation::LockOutcome::NotSupported);
        EXPECT_EQ(first.refusal(), ENOLCK);
    } else {
        // Opened for writing: NFS grants that one.
        ASSERT_EQ(first.outcome(), foundation::LockOutcome::Taken);
        const foundation::FileLock second = foundation::FileLock::tryTake(folder + "/drumvale.lock", true);
        EXPECT_EQ(second.outcome(), foundation::LockOutcome::HeldByAnother);
        EXPECT_FALSE(second.held());
    }
    // A folder is opened for reading: where only descriptors open for writing are locked, it is refused.
    ASSERT_TRUE(foundation::createDirectories(folder + "/sub"));
    const foundation::FileLock sub = foundation::FileLock::tryTake(folder + "/sub");
    EXPECT_EQ(sub.outcome(),
              refusal() == 0 ? foundation::LockOutcome::Taken : foundation::LockOutcome::NotSupported);
    const foundation::FileLock missing = foundation::FileLock::tryTake(folder + "/none/x");
    EXPECT_EQ(missing.outcome(), foundation::LockOutcome::Missing);
    EXPECT_EQ(missing.refusal(), ENOENT);
    if (refusal() == 0) return;
    const std::string said = "The file system of " + folder + " does not lock there (" +
                             std::strerror(refusal()) + "): going on without locks there";
    EXPECT_TRUE(log.contains(said));
    int lines = 0;
    for (const std::string& line : log.lines())
        lines += line.find(folder + " does not lock") != std::string::npos;
    EXPECT_EQ(lines, 1) << "once for the folder";
}

// Where the file system does not lock folders (or anything), a temporary folder is made once and used;
// a file is written once; and clearing leaves what it cannot lock, since another process may use it.
// Where locks work, the same holds.
TEST(FileLock, TemporariesAreMadeOnceAndUsedWhereLocksAreRefused)
{
    ASSERT_TRUE(foundation::createSandboxFolders());
    const std::string folder = freshFolder("refused-locks");
    const std::string ended = std::to_string(dvtest::endedProcessId());
    const std::string leftover = folder + "/DVRender-" + ended + "-Ab12Cd";
    ASSERT_TRUE(foundation::createDirectories(leftover));

    const std::string made = foundation::makeTemporaryFolderInUse(folder, "DVRender-" + ended + "-");
    ASSERT_FALSE(made.empty()) << std::strerror(errno);
    EXPECT_EQ(dvtest::namesIn(folder).size(), 2u) << "one folder made, none left over";
    writeText(made + "/Song.wav", "rendering");
    EXPECT_EQ(foundation::removeUnusedTemporaryFolders(folder, "DVRender-"), refusal() == 0 ? 1 : 0);
    EXPECT_TRUE(fs::exists(made + "/Song.wav")) << "the folder in use stays";
    EXPECT_EQ(fs::exists(leftover), refusal() != 0) << "cleared only where it can be locked";
    foundation::releaseTemporaryFolder(made);

    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        const std::string files = freshFolder("refused-locks-files");
        std::string error;
        EXPECT_TRUE(writer.write(files + "/song.dvlprj", &error)) << error;
        EXPECT_EQ(dvtest::namesIn(files), std::vector<std::string>{"song.dvlprj"});
    }
    // A stale temporary this user may only read: never opened for writing, so never locked where only such
    // locks are granted, and left.
    const std::string files = freshFolder("refused-locks-stale");
    const std::string readOnly = files + "/song.dvlprj.tmp-" + ended + "-4";
    writeText(readOnly, "stale");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    if (::geteuid() == 0) return; // root may write it all the same
    EXPECT_EQ(foundation::removeStaleTemporaryFilesIn(files), refusal() == 0 ? 1 : 0);
}

} // namespace
} // namespace filelocktest
