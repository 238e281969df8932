/*
 * Checks the process-wide set of paths and names against values built separately from the sandbox
 * folders and literal strings. The tests read one shared instance through sharedString(), which is
 * made once per process and then reused. Making it also touches the disk, which one test checks,
 * while two others call the static backup-flag routine on folders of their own. The case that
 * depends on the app group folder needs a new instance for each setting, so it runs its bodies in
 * child processes and takes the verdict from their exit codes.
 */
#include "Common/Consts/ConstStrings.h"

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtils.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Appends the parts from left to right, each result being the base for the next one. With no parts
// the base comes back unchanged.
std::string under(const std::string& base, std::initializer_list<const char*> parts)
{
    std::string p = base;
    for (const char* s : parts) p = foundation::appendingPathComponent(p, s);
    return p;
}

} // namespace

TEST(ConstStrings, IsOneSharedInstanceAndInitRefuses)
{
    const auto logged = dvtest::capturedLog([] { EXPECT_EQ(ConstStrings::init(), nullptr); });
    // Stops the test here if nothing was logged, since logged[0] below would then read past the
    // end of an empty vector.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "ConstStrings is a singleton.  Use +sharedPath.");

    // Compares addresses, not contents: two equal copies would fail.
    EXPECT_EQ(&ConstStrings::sharedString(), &ConstStrings::sharedString());
}

TEST(ConstStrings, RootsComeFromTheSandbox)
{
    const ConstStrings& cs = ConstStrings::sharedString();
    EXPECT_EQ(cs.documentsPath(), foundation::documentsPath());
    EXPECT_EQ(cs.libraryPath(), foundation::libraryPath());
    EXPECT_EQ(cs.tmpPath(), foundation::tmpPath());
    EXPECT_EQ(cs.mainBundlePath(), foundation::resourcesPath());
    // Factory content is read straight from the bundle, while user content gets its own folder
    // below the library folder.
    EXPECT_EQ(cs.factoryContentPath(), cs.mainBundlePath());
    EXPECT_EQ(cs.userContentPath(), under(foundation::libraryPath(), {"Drumvale"}));
    // Only presence is checked for the group identifier, so its text can change without touching
    // this test.
    EXPECT_FALSE(cs.appGroupIdentifier().empty());
    EXPECT_FALSE(cs.socialAppID().has_value());
}

TEST(ConstStrings, ContentTreePaths)
{
    const ConstStrings& cs = ConstStrings::sharedString();
    const std::string user = cs.userContentPath();
    const std::string bundle = cs.mainBundlePath();
    const std::string lib = foundation::libraryPath();
    const std::string tmp = foundation::tmpPath();
    // The accessor's string is bound by reference, while the expected one is held by value because
    // under() returns a temporary.
    struct Case
    {
        const std::string& got;
        std::string want;
    };
    // Most rows expect a path below the bundle, library, tmp or user content folder, but the
    // recording and stream track rows expect a relative path that starts at "User Library". Two
    // pairs are easy to mix up: v2UserSamplePath ends in "My Samples" and userSamplePath in
    // "Samples", and the temporary project lies below the library folder, not below tmp.
    const Case cases[] = {
        {cs.v2UserSamplePath(), under(user, {"User Library", "My Samples"})},
        {cs.userKitPath(), under(user, {"User Library", "Kits"})},
        {cs.userSoundPath(), under(user, {"User Library", "Instruments"})},
        {cs.userProjectPath(), under(user, {"User Library", "Projects"})},
        {cs.userSamplePath(), under(user, {"User Library", "Samples"})},
        {cs.userRecordingTracksPath(), "User Library/Audio Tracks"},
        {cs.streamTrackPath(), "User Library/Audio Tracks"},
        {cs.unsavedRecordingsPath(), "User Library/Unsaved Recordings"},
        {cs.unsavedRecordingPathDVal1Import(), "User Library/Unsaved Recording"},
        {cs.metronomeFileName(), under(bundle, {"MetronomeTick.wav"})},
        {cs.tmpProjectPath(), under(lib, {"TmpProject"})},
        {cs.tmpProjectFileName(), under(lib, {"TmpProject", "tmpProject.dvlprj"})},
        {cs.sampleEditTempPath(), under(tmp, {"tempSample.wav"})},
        {cs.samplePreviewTempPath(), under(tmp, {"tempPreviewSample.wav"})},
        {cs.iTunesCachePath(), under(tmp, {"iTunesCache"})},
        {cs.appStoreFolderPath(), under(tmp, {"AppStoreDownload"})},
        {cs.appStoreCache(), under(lib, {"AppStoreCache"})},
        {cs.testPath(), under(tmp, {"index.xml"})},
        {cs.absFilePathToPasteBoardFile(), under(tmp, {"TheUserLibrary.zip"})},
        {cs.pasteBoardUnzipFolder(), under(tmp, {"PasteBoardUnzip"})},
        {cs.factorySamplePath(), under(bundle, {"Drumvale Library", "Samples"})},
        {cs.factoryKitPath(), under(bundle, {"Drumvale Library", "Kits"})},
        {cs.factorySoundPath(), under(bundle, {"Drumvale Library", "Instruments"})},
        {cs.factoryProjectPath(), under(bundle, {"Drumvale Library", "Projects"})},
        {cs.factory2SamplePath(), under(bundle, {"Drumvale 2 Library", "Samples"})},
        {cs.factory2KitPath(), under(bundle, {"Drumvale 2 Library", "Kits"})},
        {cs.factory2SoundPath(), under(bundle, {"Drumvale 2 Library", "Instruments"})},
        {cs.factory2ProjectPath(), under(bundle, {"Drumvale 2 Library", "Projects"})},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);

    // Shows the two forms side by side: the project path can be opened as it is, while the
    // recording path splits into just two components with no root in front, so it needs a base
    // folder first.
    EXPECT_TRUE(foundation::isAbsolutePath(cs.userProjectPath()));
    EXPECT_EQ(foundation::pathComponents(cs.userRecordingTracksPath()),
              (std::vector<std::string>{"User Library", "Audio Tracks"}));

    // The size must hold before the loop indexes the entries 0 to 3.
    ASSERT_EQ(cs.tmpStreamTrackAbsPath().size(), 4u);
    // File numbers start at one: i = 0 expects TMPAudioTrack1.wav and i = 3 expects
    // TMPAudioTrack4.wav. These are the absolute counterpart of the relative "User Library/Audio
    // Tracks" above, placed below the user content folder.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cs.tmpStreamTrackAbsPath()[i],
                  user + "/User Library/Audio Tracks/TMPAudioTrack" + std::to_string(i + 1) + ".wav");
}

TEST(ConstStrings, NamesAndExtensions)
{
    const ConstStrings& cs = ConstStrings::sharedString();
    // Each pair keeps a reference to the accessor's own string, so the accessors must return
    // references to strings that outlive the loop; a string returned by value would be gone before
    // the comparison. Some rows differ only in letter case, such as "wav" and "WAV" or "dvprj" and
    // "dVprj", and the display name "Drumvale 1 Library" differs from the folder name "Drumvale
    // Library".
    const std::pair<const std::string&, const char*> cases[] = {
        {cs.factoryLibraryFolderName(), "Drumvale Library"},
        {cs.factoryLibrary2FolderName(), "Drumvale 2 Library"},
        {cs.factoryLibraryDisplayFolderName(), "Drumvale 1 Library"},
        {cs.userLibraryFolderName(), "User Library"},
        {cs.dval1LibraryName(), "Drumvale 1 User Library"},
        {cs.dval2LibraryName(), "Drumvale 2 User Library"},
        {cs.sampleFolderName(), "Samples"},
        {cs.userSampleFolderName(), "My Samples"},
        {cs.kitFolderName(), "Kits"},
        {cs.soundFolderName(), "Instruments"},
        {cs.projectFolderName(), "Projects"},
        {cs.unsavedRecordingsFolderName(), "Unsaved Recordings"},
        {cs.unsavedRecordingFolderNameDVal1Import(), "Unsaved Recording"},
        {cs.allItemsMetadataObject(), "All"},
        {cs.allKitsFolderName(), "All Kits"},
        {cs.allInstrumentsFolderName(), "All Instruments"},
        {cs.expansionsFolderName(), "Expansions"},
        {cs.favoritesFolderName(), "Favorites"},
        {cs.zipPathExt(), "zip"},
        {cs.wavPathExt(), "wav"},
        {cs.WAVPathExt(), "WAV"},
        {cs.aacPathExt(), "m4a"},
        {cs.projectPathExtV2(), "dvlprj"},
        {cs.kitPathExtV2(), "dvlgrp"},
        {cs.soundPathExtV2(), "dvlsnd"},
        {cs.projectPathExt(), "dvprj"},
        {cs.ProjectPathExt(), "dVprj"},
        {cs.kitPathExt(), "dvgrp"},
        {cs.KitPathExt(), "dVgrp"},
        {cs.soundPathExt(), "dvsnd"},
        {cs.SoundPathExt(), "dVsnd"},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(ConstStrings, CreatesOnlyTheStoreCacheAndTagsIt)
{
    // Fetching the instance is the only action here; the folder checks below look at what its
    // construction left on disk.
    const ConstStrings& cs = ConstStrings::sharedString();
    EXPECT_TRUE(foundation::directoryExists(cs.appStoreCache()));
    // CACHEDIR.TAG is the conventional marker file by which backup tools recognise a cache folder
    // they may skip.
    EXPECT_TRUE(
        foundation::fileExists(foundation::appendingPathComponent(cs.appStoreCache(), "CACHEDIR.TAG")));
    // These two hold only while no earlier test in the same process has created the folders, so a
    // test that writes user content or a temporary project must clean up after itself.
    EXPECT_FALSE(foundation::fileExists(cs.userContentPath()));
    EXPECT_FALSE(foundation::fileExists(cs.tmpProjectPath()));
}

TEST(ConstStrings, BackupFlagOnAnExistingFolderKeepsItsContents)
{
    const std::string dir = foundation::appendingPathComponent(foundation::tmpPath(), "existing-cache");
    ASSERT_TRUE(foundation::createDirectories(dir));
    // A file with known text stands for the folder's earlier contents; reading back "keep" shows
    // that the folder was not emptied or recreated.
    const std::string file = foundation::appendingPathComponent(dir, "catalogue.plist");
    ASSERT_TRUE(foundation::writeFileAtomically(file, std::string_view("keep")));

    ConstStrings::setNoICloudBackupFlag(dir);
    ConstStrings::setNoICloudBackupFlag(dir); // twice: still one tag, nothing else touched

    std::string text;
    ASSERT_TRUE(foundation::readFileText(file, text));
    EXPECT_EQ(text, "keep");
    EXPECT_TRUE(foundation::fileExists(foundation::appendingPathComponent(dir, "CACHEDIR.TAG")));
}

TEST(ConstStrings, BackupFlagReportsAFolderThatCannotBeMade)
{
    // A regular file takes the place of the parent folder, so creating "sub" below it has to fail
    // whatever permissions the test runs with.
    const std::string blocker = foundation::appendingPathComponent(foundation::tmpPath(), "a-file");
    // The tmp folder may not exist yet when this test runs on its own, and the blocking file needs
    // it.
    ASSERT_TRUE(foundation::createDirectories(foundation::tmpPath()));
    ASSERT_TRUE(foundation::writeFileAtomically(blocker, std::string_view("x")));

    const auto logged = dvtest::capturedLog(
        [&] { ConstStrings::setNoICloudBackupFlag(foundation::appendingPathComponent(blocker, "sub")); });

    // The failed creation is logged first and the failed exclusion second, so the routine carries
    // on to its second report after the first error.
    ASSERT_EQ(logged.size(), 2u);
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test;
    // the rest of the message is left open.
    EXPECT_EQ(logged[0].rfind("Error: Unable to create directory: ", 0), 0u);
    EXPECT_EQ(logged[1].rfind("Error: Unable to exclude directory from backup: ", 0), 0u);
}

namespace {
// Ends a child process of a death test, removing the sandbox root that process made for itself.
[[noreturn]] void exitChild(bool ok)
{
    // Must come before std::exit, which does not return. The result travels as the exit status, 0
    // for ok, which is what ExitedWithCode(0) waits for.
    foundation::removeItem(foundation::sandboxRootPath());
    std::exit(ok ? 0 : 1);
}
} // namespace

// The shared instance is made once per process, so each case runs in a fresh process of its own.
TEST(ConstStrings, FirstGenerationContentFollowsTheSharedFolder)
{
    // In this style the child starts the test binary afresh instead of continuing from a fork, so
    // it does not inherit an instance that earlier tests have already made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The override has to be set before the first sharedString() call in the child, because the
    // instance is made at that call. Without a group folder both optional paths must be empty.
    EXPECT_EXIT(
        {
            foundation::setAppGroupPathOverride(std::nullopt);
            const ConstStrings& cs = ConstStrings::sharedString();
            const bool ok = !cs.appGroupLibraryPath() && !cs.appGroupUserContentPath();
            exitChild(ok);
        },
        testing::ExitedWithCode(0), "");
    // The second child runs these lines again on its way to its own body, so the group folder also
    // exists for the paths that process sees.
    const std::string group = foundation::tmpPath() + "/group";
    ASSERT_TRUE(foundation::createDirectories(group));
    // With a group folder the library path is that folder itself, and the user content is its
    // "Drumvale" subfolder.
    EXPECT_EXIT(
        {
            foundation::setAppGroupPathOverride(group);
            const ConstStrings& cs = ConstStrings::sharedString();
            const bool ok = cs.appGroupLibraryPath() == std::optional<std::string>(group) &&
                            cs.appGroupUserContentPath() == std::optional<std::string>(group + "/Drumvale");
            exitChild(ok);
        },
        testing::ExitedWithCode(0), "");
}
