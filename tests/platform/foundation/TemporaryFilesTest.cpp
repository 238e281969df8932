#include "platform/foundation/TemporaryFiles.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/ReplacementFile.h"
#include "platform/foundation/Sandbox.h"
#include "tests/platform/foundation/FreshFolder.h"
#include "tests/support/EndedProcess.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace temporaryfilestest {
namespace {

namespace fs = std::filesystem;
using foundationtest::freshFolder;
using foundationtest::writeText;

// Only the exact forms the program writes are temporaries; names that merely look like them are not.
TEST(TemporaryFiles, OnlyTheExactFormsAreTemporaries)
{
    struct Case
    {
        const char* name;
        bool file;   // isTemporaryFileName
        bool folder; // isTemporaryFolderName(name, "DVRender-")
    };
    const Case cases[] = {
        {"song.dvlprj.tmp-4000001-3", true, false},
        {"mix.wav.tmp-4000002-r12", true, false},
        {"a.tmp-1.tmp-2-0", true, false},
        {"x.dvlprj.tmp-4000001-backup", false, false},
        {"song.wav.tmp-4000000-notes.txt", false, false},
        {"song.wav.tmp-4000000-3.wav", false, false},
        {"song.wav.tmp-4000000-r", false, false},
        {"song.wav.tmp--3", false, false},
        {"song.wav.tmp-x1-3", false, false},
        {".tmp-4000000-3", false, false},
        {"DVRender-4000000-Ab12Cd", false, true},
        {"DVRender-4000000-Ab12C", false, false},
        {"DVRender-4000000-Ab12Cd-old", false, false},
        {"DVRender-x4000000-Ab12Cd", false, false},
        {"DVRender--Ab12Cd", false, false},
        {"DVRender-4000000-Ab.2Cd", false, false},
        {"DVExport-4000000-Ab12Cd", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(foundation::isTemporaryFileName(c.name), c.file);
        EXPECT_EQ(foundation::isTemporaryFolderName(c.name, "DVRender-"), c.folder);
    }
    EXPECT_TRUE(foundation::isTemporaryFileNameOf("out.wav.tmp-12-r0", "out.wav"));
    EXPECT_FALSE(foundation::isTemporaryFileNameOf("other.wav.tmp-12-r0", "out.wav"));
    EXPECT_FALSE(foundation::isTemporaryFileNameOf("out.wav.tmp-12-notes", "out.wav"));
}

// A temporary folder is cleared when no process holds it, whatever process id its name carries: one held
// by a running process whose id is not one this process can see (as from another process-id namespace:
// here an ended process's id) stays; the folder of a process that ended goes, and so does the first once
// released; what merely looks like one stays.
TEST(TemporaryFiles, AFolderGoesOnlyWhenNoProcessHoldsIt)
{
    ASSERT_TRUE(foundation::createSandboxFolders());
    const std::string folder = freshFolder("temporary-folders");
    const std::string ended = std::to_string(dvtest::endedProcessId());
    const std::string held = foundation::makeTemporaryFolderInUse(folder, "DVRender-" + ended + "-");
    ASSERT_FALSE(held.empty());
    writeText(held + "/Song.wav", "rendering");

    const pid_t child = ::fork();
    if (child == 0) {
        const std::string made = foundation::makeTemporaryFolderInUse(folder, "DVRender-4000000-");
        writeText(made + "/Song.wav", "partial");
        ::_exit(made.empty() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> left;
    for (const std::string& name : dvtest::namesIn(folder))
        if (name != fs::path(held).filename()) left.push_back(name);
    ASSERT_EQ(left.size(), 1u);
    const std::string leftover = folder + "/" + left.front();

    const std::vector<std::string> lookalikes = {folder + "/DVRender-" + ended + "-abc",
                                                 folder + "/DVRender-" + ended + "-abcdef-notes"};
    for (const std::string& path : lookalikes) ASSERT_TRUE(foundation::createDirectories(path));
    writeText(folder + "/DVRender-" + ended + "-Zz99Yy", "a file, not a folder");

    EXPECT_EQ(foundation::removeUnusedTemporaryFolders(folder, "DVRender-"), 1);
    EXPECT_TRUE(fs::exists(held + "/Song.wav"));
    EXPECT_FALSE(fs::exists(leftover));
    for (const std::string& path : lookalikes) EXPECT_TRUE(fs::is_directory(path)) << path;
    EXPECT_TRUE(fs::is_regular_file(folder + "/DVRender-" + ended + "-Zz99Yy"));

    foundation::releaseTemporaryFolder(held);
    EXPECT_EQ(foundation::removeUnusedTemporaryFolders(folder, "DVRender-"), 1);
    EXPECT_FALSE(fs::exists(held));
}

// The same for temporary files: one being written (a replacement under way, here under an ended process's
// id) stays, one nobody holds goes; a person's files that look like temporaries stay.
TEST(TemporaryFiles, AFileGoesOnlyWhenNoWriterHoldsIt)
{
    ASSERT_TRUE(foundation::createSandboxFolders());
    const std::string folder = freshFolder("temporary-files");
    const std::string ended = std::to_string(dvtest::endedProcessId());
    foundation::ReplacementFile replacement(folder + "/out.wav");
    const std::string held = folder + "/out.wav.tmp-" + ended + "-r0";
    ASSERT_EQ(::rename(replacement.temporaryPath().c_str(), held.c_str()), 0);
    const std::vector<std::string> stay = {"out.wav.tmp-" + ended + "-r0",
                                           "song.wav.tmp-" + ended + "-notes.txt",
                                           "x.dvlprj.tmp-" + ended + "-backup", "song.wav"};
    for (const std::string& name : {"x.dvlprj.tmp-" + ended + "-3", "song.wav.tmp-" + ended + "-r1",
                                    "song.wav.tmp-" + ended + "-notes.txt",
                                    "x.dvlprj.tmp-" + ended + "-backup", std::string("song.wav")})
        writeText(folder + "/" + name, "kept?");

    EXPECT_EQ(foundation::removeStaleTemporaryFiles(folder + "/song.wav"), 1);
    EXPECT_EQ(foundation::removeStaleTemporaryFilesIn(folder), 1);
    std::vector<std::string> expected = stay;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dvtest::namesIn(folder), expected);
    replacement.discard();
    EXPECT_EQ(foundation::removeStaleTemporaryFilesIn(folder), 1) << "no longer held";
}

} // namespace
} // namespace temporaryfilestest
