// The content scanner on folder trees built in the sandbox: pack names, user, first-generation, factory and
// pack scans with their filters, relative paths and enumeration paths, completeness, and the counts.
#include "Common/Core/CoreData/FileParser.h"

#include "Common/Consts/ConstStrings.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/TextUtils.h"
#include "tests/support/ContentRootsEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fileparsertest {

namespace fs = std::filesystem;

namespace {

// The initialiser registers the environment before main starts, so its set-up precedes the tests.
// GoogleTest takes ownership of the pointer. The variable exists just to run this call.
[[maybe_unused]] testing::Environment* const kRoots =
    testing::AddGlobalTestEnvironment(new dvtest::ContentRootsEnvironment);

const ConstStrings& strings()
{
    return ConstStrings::sharedString();
}

using dvtest::freshRoots;
using dvtest::touch;

// Directory order is not specified, so listings are compared sorted. The argument is a copy: the
// caller's listing keeps its scan order, which the folder-before-contents check needs.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Asks for the instance at each call and keeps no reference, since releaseInstance drops the
// current one.
FileParser& scanner()
{
    return FileParser::instance();
}

} // namespace

// Names come from the top level of the user content root, minus dot entries and the three library
// folders. The list is filled by reloadData alone, here on a second thread that wakes the waiting
// test through the condition.
TEST(FileParser, PackNamesAreTheTopLevelEntriesOtherThanTheLibraries)
{
    freshRoots();
    // Drops names left by earlier tests, so the next line sees a scanner that has not loaded
    // anything.
    FileParser::releaseInstance();
    EXPECT_TRUE(scanner().expansionPackNames().empty()) << "nothing before the first reload";

    const fs::path user = strings().userContentPath();
    for (const char* folder :
         {"User Library", "Drumvale Library", "Drumvale 2 Library", "Pack A", "Pack B Library"})
        fs::create_directories(user / folder / "Kits");
    touch(user / ".DS_Store");
    touch(user / "stray.zip"); // not a folder, still reported
    touch(user / "Pack A" / "Kits" / "deep.dvlgrp");

    EXPECT_TRUE(scanner().expansionPackNames().empty()) << "names change only in reloadData";
    // The scanner gets a pointer to this local object, so it has to be taken back before the test
    // returns.
    FileParser::DataCondition condition;
    scanner().setDataCondition(&condition);
    std::thread background([] { scanner().reloadData(); });
    {
        std::unique_lock lock(condition.mutex);
        // The predicate is tested before the first wait. If the reload has finished by then, the
        // missed wake-up does no harm.
        condition.condition.wait(lock, [] { return !scanner().expansionPackNames().empty(); });
    }
    // Joining comes before the pointer is cleared, so the reload can no longer be using the
    // condition.
    background.join();
    scanner().setDataCondition(nullptr);

    // "Pack B Library" keeps its suffix, and deep.dvlgrp is missing because it is not at the top
    // level.
    const std::vector<std::string> want{"Pack A", "Pack B Library", "stray.zip"};
    EXPECT_EQ(sorted(scanner().expansionPackNames()), want);
    EXPECT_EQ(sorted(scanner().getExpansionPackNames()), want);
    EXPECT_FALSE(scanner().isDataRefreshing());
    EXPECT_EQ(FileParser::init(), nullptr);
}

// The same tree is scanned below both user roots, through the two entry points. User scans do not
// filter by extension: folders and files without one are listed as well.
TEST(FileParser, UserScansListEveryEntryButDotEntries)
{
    freshRoots();
    struct Case
    {
        const char* what;
        std::string root;
        bool legacy;
    };
    for (const Case& c : {Case{"user", strings().userContentPath(), false},
                          Case{"first generation", *strings().appGroupUserContentPath(), true}}) {
        SCOPED_TRACE(c.what);
        const fs::path kits = fs::path(c.root) / "User Library" / "Kits";
        // Seven entries arise below Kits. Without .hidden.dvlgrp and the folder .secret five
        // remain: A, House, B, "no extension" and C.
        touch(kits / "A.dvlgrp");
        touch(kits / "House" / "B.dvlgrp");
        touch(kits / "House" / "no extension");
        touch(kits / ".hidden.dvlgrp");
        touch(kits / ".secret" / "C.dvlgrp"); // the folder is skipped, its content is not

        std::string enumPath;
        bool complete = false;
        const auto result = c.legacy ? scanner().createLegacyUserDataForFolder("Kits", &enumPath, &complete)
                                     : scanner().createUserDataForFolder("Kits", &enumPath, &complete);
        // The result is a list of listings; a scan of one folder gives one, even when it is empty.
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(sorted(result[0]), (std::vector<std::string>{
                                         "User Library/Kits/.secret/C.dvlgrp", "User Library/Kits/A.dvlgrp",
                                         "User Library/Kits/House", "User Library/Kits/House/B.dvlgrp",
                                         "User Library/Kits/House/no extension"}));
        // The enumeration path is absolute, whereas the listed paths are relative to the root and
        // start with the library folder.
        EXPECT_EQ(enumPath, kits.string());
        EXPECT_TRUE(complete);
        const auto house = std::find(result[0].begin(), result[0].end(), "User Library/Kits/House");
        const auto inside = std::find(result[0].begin(), result[0].end(), "User Library/Kits/House/B.dvlgrp");
        EXPECT_LT(house, inside) << "a folder comes before its contents";

        // A missing category folder below a readable library folder is a complete, empty listing.
        const auto missing = scanner().createUserDataForFolder("Instruments", c.root, &enumPath, &complete);
        EXPECT_TRUE(missing.at(0).empty());
        EXPECT_TRUE(complete);
        // Five entries in Kits plus none in the missing Instruments folder: the count includes
        // folders, as the listing does.
        EXPECT_EQ(c.legacy ? scanner().countLegacyTypes({"Kits", "Instruments"})
                           : scanner().countUserFileTypes({"Kits", "Instruments"}),
                  5u);
    }

    // Without the library folder, or with a folder that cannot be read, the listing is not to be trusted.
    bool complete = true;
    // This overload takes the root as an argument. The flag starts out true, so a false can only
    // have been written by the scan.
    EXPECT_TRUE(
        scanner().createUserDataForFolder("Kits", "/nonexistent-root", nullptr, &complete).at(0).empty());
    EXPECT_FALSE(complete);
    // A folder that cannot be opened (here a link to itself, which even root cannot list).
    const fs::path loop = fs::path(strings().userContentPath()) / "User Library" / "Instruments";
    fs::create_directory_symlink(loop, loop);
    complete = true;
    EXPECT_TRUE(scanner().createUserDataForFolder("Instruments", nullptr, &complete).at(0).empty());
    EXPECT_FALSE(complete);
    fs::remove(loop);
    // Permission bits do not stop root, so the partial listing can be produced for other users
    // only.
    if (geteuid() != 0) { // root reads every folder
        const fs::path locked = fs::path(strings().userContentPath()) / "User Library" / "Kits" / "House";
        fs::permissions(locked, fs::perms::none);
        complete = true;
        const auto partial = scanner().createUserDataForFolder("Kits", nullptr, &complete);
        // Permissions go back before the checks, so the folder can be opened and deleted again
        // whatever they find.
        fs::permissions(locked, fs::perms::owner_all);
        EXPECT_FALSE(complete);
        // Of the five entries, B and "no extension" inside House cannot be read. House itself, A
        // and C remain.
        EXPECT_EQ(partial.at(0).size(), 3u);
    }
}

// A file copied into the library under a Latin-1 name whose UTF-8 form is longer than the file system
// takes gets that form cut before its extension at a character boundary, and is listed under it; a second
// one cut to the same name takes the next number.
TEST(FileParser, TheScanCutsAConvertedNameTooLongForTheFileSystem)
{
    freshRoots();
    const fs::path samples = fs::path(strings().userContentPath()) / "User Library" / "Samples";
    // In Latin-1 the names take 204 and 205 bytes with the extension. In UTF-8 each letter needs
    // two bytes, giving 404 and 406, too long where a name may have 255. Cut to the limit, both
    // become the same name.
    for (const std::size_t letters : {200, 201}) touch(samples / (std::string(letters, '\xe9') + ".wav"));

    const auto result = scanner().createUserDataForFolder("Samples");
    std::vector<std::string> names;
    // The folder is read after the scan, because the scan renames the files on disk and its
    // listing must match the new names.
    for (const auto& e : fs::directory_iterator(samples)) names.push_back(e.path().filename());
    std::vector<std::string> listed;
    for (const std::string& path : result.at(0)) listed.push_back(fs::path(path).filename());
    EXPECT_EQ(sorted(listed), sorted(names));
    ASSERT_EQ(names.size(), 2u);
    const auto limit = static_cast<std::size_t>(::pathconf(samples.c_str(), _PC_NAME_MAX));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // A cut through the middle of a two-byte letter would leave invalid UTF-8.
        EXPECT_TRUE(foundation::utf8::isValid(name));
        EXPECT_LE(name.size(), limit);
        EXPECT_TRUE(name.starts_with("\xc3\xa9\xc3\xa9") && name.ends_with(".wav"));
    }
    // One file has the plain name and the other " 1" before its extension. The loop above has
    // shown that the numbered name fits the limit too.
    EXPECT_EQ(
        std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(" 1.wav"); }),
        1);
}

// A factory library can lie in the user root, in the bundle or in both, and the scan joins the two
// listings. Kick.WAV and Old.dVgrp show that the extension is matched without regard to case.
TEST(FileParser, FactoryAndPackScansKeepContentFilesOnly)
{
    freshRoots();
    const fs::path userCopy = fs::path(strings().userContentPath()) / "Drumvale 2 Library" / "Samples";
    const fs::path bundle = fs::path(strings().factoryContentPath()) / "Drumvale 2 Library" / "Samples";
    touch(userCopy / "Drums" / "Kick.WAV");
    touch(bundle / "Drums" / "Kick.WAV"); // present in both: listed twice
    touch(bundle / "Keys" / "Pad.m4a");
    touch(bundle / "Keys" / "Notes.txt");
    touch(bundle / "Keys" / ".Pad.wav");
    touch(bundle / "Song.dvlprj"); // projects are listed elsewhere

    std::string enumPath;
    const auto factory = scanner().createFactoryDataForFolder("Samples", "Drumvale 2 Library", &enumPath);
    // Left out are the text file, the dot file and the project. Folders are not listed either,
    // unlike in user scans.
    EXPECT_EQ(sorted(factory), (std::vector<std::string>{"Drumvale 2 Library/Samples/Drums/Kick.WAV",
                                                         "Drumvale 2 Library/Samples/Drums/Kick.WAV",
                                                         "Drumvale 2 Library/Samples/Keys/Pad.m4a"}));
    EXPECT_EQ(enumPath, bundle.string());
    // Only the user copy exists: the enumeration path still names the bundle folder.
    touch(fs::path(strings().userContentPath()) / "Drumvale Library" / "Kits" / "Old.dVgrp");
    EXPECT_EQ(scanner().createFactoryDataForFolder("Kits", "Drumvale Library", &enumPath),
              std::vector<std::string>{"Drumvale Library/Kits/Old.dVgrp"});
    EXPECT_EQ(enumPath, (fs::path(strings().factoryContentPath()) / "Drumvale Library" / "Kits").string());
    // One kit in Drumvale Library plus three samples in Drumvale 2 Library make 4. The file
    // present in both roots counts twice here as well.
    EXPECT_EQ(scanner().countFileTypes({"Kits", "Samples"}, {"Drumvale 2 Library", "Drumvale Library"}), 4u);

    const fs::path pack = fs::path(strings().userContentPath()) / "Deep House Library";
    for (const char* name : {"Kits/Deep Kit/Deep.dvlgrp", "Kits/Deep.dvsnd", "Kits/readme.pdf",
                             "Kits/.x.dvlgrp", "Samples/Bass/Sub.wav"})
        touch(pack / name);
    // A pack scan by its root folder, with the prefix expected on the listed paths and the number
    // of kits.
    struct Case
    {
        std::optional<std::string> root;
        std::string prefix;
        std::size_t kits;
    };
    for (const Case& c :
         {Case{"Deep House Library", "Deep House Library/Kits/", 2},
          Case{std::nullopt, "Deep House/Kits/", 0}}) { // the pack name as root: no such folder
        SCOPED_TRACE(c.prefix);
        // The root argument is read and then overwritten with the scanned path. A copy goes in
        // because the count below needs the original value.
        std::optional<std::string> io = c.root;
        const auto kits = scanner().createExPackDataForFolder("Kits", "Deep House", io);
        EXPECT_EQ(kits.size(), c.kits);
        for (const std::string& path : kits) EXPECT_EQ(path.rfind(c.prefix, 0), 0u) << path;
        ASSERT_TRUE(io.has_value());
        // The prefix without its last slash is the scanned folder. It is reported even when that
        // folder does not exist, as in the second case.
        EXPECT_EQ(*io, strings().userContentPath() + "/" + c.prefix.substr(0, c.prefix.size() - 1));
        // Two files in Kits, no Instruments folder and one sample make 3. The PDF and the dot file
        // do not count.
        EXPECT_EQ(scanner().countExpansionFileTypes({"Kits", "Instruments", "Samples"}, "Deep House", c.root),
                  c.kits == 0 ? 0u : 3u);
    }
}

} // namespace fileparsertest
