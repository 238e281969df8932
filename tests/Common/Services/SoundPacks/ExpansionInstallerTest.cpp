/*
 * Drives ExpansionPackInstaller over real zip files in the download folder and checks the
 * resulting folder tree and the delegate calls. Archives are written with putArchive(), then
 * runPass() starts the installer and waits, and only after that do the tests read InstallLog and
 * the disk. The product ID reported is the archive's file name without .zip. One test covers
 * accepted layouts and replacement; the other runs a table of crafted archives, each with a good
 * one beside it.
 */
#include "Common/Services/SoundPacks/ExpansionPackInstaller.h"

#include "SoundPackFixture.h"
#include "platform/foundation/FileUtils.h"
#include "platform/zip/ZipWriter.h"

#include <gtest/gtest.h>

namespace soundpacks {
namespace {

// Hears the installer (on its thread).
class InstallLog : public ExpansionPackInstallerDelegate
{
public:
    void productInstalled(const std::string& productID, std::uint64_t sizeOnDisk) override
    {
        std::lock_guard lock(mutex);
        installed.emplace_back(productID, sizeOnDisk);
    }
    void productInstallFailed(const std::string& productID, const std::string&) override
    {
        std::lock_guard lock(mutex);
        failed.push_back(productID);
    }
    void installerCompleted() override { ++completed; }

    // Guards the two vectors while the installer's thread appends. The tests read them without it,
    // which holds only because runPass() has returned by then; completed is atomic and needs no
    // lock.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::uint64_t>> installed;
    std::vector<std::string> failed;
    std::atomic<int> completed{0};
};

class ExpansionInstallerTest : public SoundPackTest
{
protected:
    void putArchive(const std::string& fileName, const std::string& bytes)
    {
        ASSERT_TRUE(foundation::writeFileAtomically(folders().downloadFolder + "/" + fileName, bytes));
    }
    void runPass(ExpansionPackInstaller& installer)
    {
        installer.doInstall();
        // doInstall() leaves the work to the installer's thread, so checks made before this wait
        // would race with it.
        installer.waitUntilIdle();
    }
    // Builds one ordinary pack entry plus the single entry that kind selects, so a refusal can be
    // traced to that entry. The zip is built beside the staging folder, not in it, then read into
    // memory and deleted, so it does not disturb the later count of staging entries. A kind not
    // listed here adds nothing.
    std::string hostileZip(const std::string& kind)
    {
        const std::string path = folders().stagingFolder + "-build.zip";
        zip::ZipWriter w;
        EXPECT_TRUE(w.create(path));
        w.addText("Evil Pack/Projects/p.dvlprj", "ok");
        if (kind == "parent") w.addText("../../escaped.txt", "evil");
        if (kind == "absolute")
            w.addText(fs::path(folders().userContentPath).string() + "/escaped.txt", "evil");
        if (kind == "link") w.addSymlink("Evil Pack/Samples", "/");
        if (kind == "reserved") w.addText("User Library/Kits/planted.dvlgrp", "evil");
        EXPECT_TRUE(w.close());
        std::string bytes;
        foundation::readFileText(path, bytes);
        fs::remove(path);
        return bytes;
    }
};

TEST_F(ExpansionInstallerTest, InstallsPackRootsWrappersAndReplacementsInSortedOrder)
{
    InstallLog log;
    ExpansionPackInstaller installer(folders(), nullptr);
    installer.setDelegate(&log);
    const fs::path user = folders().userContentPath;

    runPass(installer);
    EXPECT_EQ(log.completed.load(), 1) << "an empty download folder completes at once";

    // A root holding only Kits; a wrapper around the pack folder with a __MACOSX tree beside it.
    putArchive("com.drumvale.kits.zip", makeZip({{"Kit Pack/Kits/K/k.dvlgrp", "kit"}}));
    putArchive("com.drumvale.wrapped.zip", makeZip({{"__MACOSX/Wrapped Pack/._x", "junk"},
                                                    {"download/Wrapped Pack/Samples/s.wav", "wav"},
                                                    {"download/Wrapped Pack/Projects/p.dvlprj", "prj"}}));
    // The empty pass above already counted one completion, so the counter starts over; installing
    // two packs must then add exactly one.
    log.completed = 0;
    runPass(installer);
    ASSERT_EQ(log.installed.size(), 2u);
    EXPECT_EQ(log.installed[0].first, "com.drumvale.kits");
    EXPECT_EQ(log.installed[1].first, "com.drumvale.wrapped");
    EXPECT_GT(log.installed[1].second, 0u);
    EXPECT_TRUE(fs::exists(user / "Kit Pack/Kits/K/k.dvlgrp"));
    EXPECT_TRUE(fs::exists(user / "Wrapped Pack/Samples/s.wav"));
    EXPECT_FALSE(fs::exists(user / "download"));
    EXPECT_FALSE(fs::exists(user / "__MACOSX"));
    EXPECT_EQ(log.completed.load(), 1) << "the follow-up pass found the folder empty";
    EXPECT_EQ(entriesIn(folders().downloadFolder), 0u);
    EXPECT_EQ(entriesIn(folders().stagingFolder), 0u);

    // A new version replaces the old tree: no stale file survives.
    putArchive("com.drumvale.kits.zip", makeZip({{"Kit Pack/Kits/K2/k2.dvlgrp", "kit 2"}}));
    runPass(installer);
    EXPECT_TRUE(fs::exists(user / "Kit Pack/Kits/K2/k2.dvlgrp"));
    EXPECT_FALSE(fs::exists(user / "Kit Pack/Kits/K/k.dvlgrp"));
    // Searching for the name as a substring also catches a leftover that carries a suffix.
    for (const auto& e : fs::directory_iterator(user))
        EXPECT_EQ(e.path().filename().string().find(".Kit Pack.replaced"), std::string::npos);
}

TEST_F(ExpansionInstallerTest, HostileArchivesAreRefusedWithNothingChangedOutsideStaging)
{
    const fs::path user = folders().userContentPath;
    fs::create_directories(user / "User Library/Kits");
    foundation::writeFileAtomically((user / "User Library/Kits/mine.dvlgrp").string(), std::string("mine"));
    // Taken after the user's own folder is made, so that folder is included; every round must come
    // back to this number.
    const std::size_t userEntriesBefore = entriesIn(user);

    struct Case
    {
        const char* kind;
        const char* fileName;
        // Says whether productInstallFailed() is expected. The last three cases expect no such
        // call, yet their archive must still leave the download folder.
        bool reportsFailure;
    };
    for (const Case& c : std::vector<Case>{{"parent", "com.drumvale.a.zip", true},
                                           {"absolute", "com.drumvale.b.zip", true},
                                           {"link", "com.drumvale.c.zip", true},
                                           {"damaged", "com.drumvale.d.zip", true},
                                           {"reserved", "com.drumvale.e.zip", false},
                                           {"parent", "bad name.zip", false},
                                           {"parent", "notes.txt", false}}) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.fileName);
        InstallLog log;
        ExpansionPackInstaller installer(folders(), nullptr);
        installer.setDelegate(&log);
        putArchive(c.fileName,
                   std::string(c.kind) == "damaged" ? std::string("PK\3\4 broken") : hostileZip(c.kind));
        // A good archive behind the hostile one is still installed: nothing blocks the queue.
        putArchive("com.drumvale.z.zip", makeZip({{"Good Pack/Projects/p.dvlprj", "p"}}));
        runPass(installer);
        EXPECT_EQ(log.failed.size(), c.reportsFailure ? 1u : 0u);
        ASSERT_FALSE(log.installed.empty());
        // Looks at the last entry and not the first, since a pack from the case's own archive may
        // be reported ahead of it.
        EXPECT_EQ(log.installed.back().first, "com.drumvale.z");
        EXPECT_EQ(entriesIn(folders().downloadFolder), 0u) << "refused archives are deleted";
        EXPECT_EQ(entriesIn(folders().stagingFolder), 0u);
        EXPECT_FALSE(fs::exists(user / "escaped.txt"));
        // From a staging folder /a/b/s, the entry ../../escaped.txt would land at /a/escaped.txt,
        // which is the path checked here.
        EXPECT_FALSE(
            fs::exists(fs::path(folders().stagingFolder).parent_path().parent_path() / "escaped.txt"));
        EXPECT_FALSE(fs::exists(user / "User Library/Kits/planted.dvlgrp"));
        EXPECT_FALSE(fs::is_symlink(user / "Evil Pack/Samples"));
        // Both folders go so that the next round starts from the same tree. remove_all() on a
        // folder that was never made is no error.
        fs::remove_all(user / "Good Pack");
        fs::remove_all(user / "Evil Pack");
        EXPECT_EQ(entriesIn(user), userEntriesBefore);
    }
}

} // namespace
} // namespace soundpacks
