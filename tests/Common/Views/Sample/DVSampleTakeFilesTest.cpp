// Erasing a take on a temporary user content root: sampling-history entries that a project file may carry
// ("../x.wav", absolute paths, links leaving the folder) delete nothing outside "Unsaved Recordings".
#include "Common/Views/Sample/DVSampleTakeFiles.h"
#include "Common/Consts/ConstStrings.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Checks the two functions that turn a history entry into a file and erase it, without a page or a
// sampler. SetUp() lays out a small tree with one real recording, files around the unsaved folder,
// and links and a directory inside it. The tests pass entries to resolveUnsavedTake() and
// eraseUnsavedTake(), then compare the disk with bystanders(), which must survive every call.
class SampleTakeFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both trees are cleared first because creating a link or using an old file from an
        // earlier test would spoil the start; unsaved() lies under root(), so it goes with it.
        fs::remove_all(root());
        fs::create_directories(unsaved());
        fs::remove_all(outside());
        fs::create_directories(outside() / "folder");
        touch(outside() / "passwd");
        touch(outside() / "folder" / "x.wav");
        touch(root() / "x.wav");
        touch(root() / "User Library" / "Kept.wav");
        touch(unsaved() / "Sample 1.wav");
        fs::create_symlink(outside() / "passwd", unsaved() / "Link.wav");
        fs::create_directory_symlink(outside() / "folder", unsaved() / "Linked");
        // A directory with a recording's extension, so that a check of the name alone would not be
        // enough to refuse it.
        fs::create_directory(unsaved() / "Folder.wav");
    }

    static fs::path root() { return ConstStrings::sharedString().userContentPath(); }
    static fs::path unsaved() { return root() / ConstStrings::sharedString().unsavedRecordingsPath(); }
    static fs::path outside() { return dvtest::sandboxFile("outside-the-content-root"); }
    static void touch(const fs::path& file)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "RIFF";
    }
    // Everything the erase must never reach.
    static std::vector<fs::path> bystanders()
    {
        // The links are listed as well as their targets, since erasing a link would leave its
        // target in place and go unnoticed.
        return {outside() / "passwd",    outside() / "folder" / "x.wav",
                root() / "x.wav",        root() / "User Library" / "Kept.wav",
                unsaved() / "Link.wav",  unsaved() / "Linked",
                unsaved() / "Folder.wav"};
    }
};

TEST_F(SampleTakeFilesTest, HostileHistoryEntriesDeleteNothingOutsideTheUnsavedFolder)
{
    const std::string folder = ConstStrings::sharedString().unsavedRecordingsPath();
    const struct
    {
        std::string entry;
        const char* why;
    } cases[] = {
        {"../x.wav", "climbs out of the content root"},
        {"x.wav", "lies in the content root"},
        {"User Library/Kept.wav", "lies in the library, not the unsaved folder"},
        {folder + "/../Kept.wav", "climbs out of the unsaved folder"},
        {folder + "/../../x.wav", "climbs out of the content root from the unsaved folder"},
        {"/etc/passwd", "is absolute"},
        {(outside() / "passwd").string(), "is absolute"},
        {folder + "/Link.wav", "is a link leaving the folder"},
        {folder + "/Linked/x.wav", "passes through a linked folder"},
        {folder + "/Folder.wav", "is a folder"},
        {folder, "is the unsaved folder itself"},
        {folder + "/Missing.wav", "names no file"},
        {"", "is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry + " " + c.why);
        // Resolving and erasing are asked separately, so an erase that skipped the resolver's
        // checks would show up here.
        EXPECT_FALSE(dvsampletakes::resolveUnsavedTake(c.entry));
        EXPECT_FALSE(dvsampletakes::eraseUnsavedTake(c.entry));
        for (const fs::path& kept : bystanders()) EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
    }
    // SetUp() does not create this file, so it is checked apart from the bystanders. The real
    // recording is checked too: a refused entry must not cost another take.
    EXPECT_TRUE(fs::exists("/etc/passwd"));
    EXPECT_TRUE(fs::exists(unsaved() / "Sample 1.wav"));
}

TEST_F(SampleTakeFilesTest, ARecordingInTheUnsavedFolderIsErased)
{
    const std::string folder = ConstStrings::sharedString().unsavedRecordingsPath();
    // The second entry holds a "." step, which stays inside the folder and so must be accepted,
    // unlike the ".." entries above.
    for (const std::string& entry : {folder + "/Sample 1.wav", folder + "/./Sample 2.wav"}) {
        SCOPED_TRACE(entry);
        // Both files are written anew on each pass, because the first pass erases Sample 1.
        touch(unsaved() / "Sample 1.wav");
        touch(unsaved() / "Sample 2.wav");
        // The path is taken before the erase, as an entry whose file is missing no longer
        // resolves.
        const auto file = dvsampletakes::resolveUnsavedTake(entry);
        ASSERT_TRUE(file);
        EXPECT_TRUE(dvsampletakes::eraseUnsavedTake(entry));
        EXPECT_FALSE(fs::exists(*file));
        EXPECT_FALSE(dvsampletakes::eraseUnsavedTake(entry)) << "a second erase finds nothing";
    }
    for (const fs::path& kept : bystanders()) EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
}

} // namespace
