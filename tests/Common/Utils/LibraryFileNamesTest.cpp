// Names entering the user library: cutting a name to the file system's limit without splitting a character
// or losing its extension, and the search for a free name, which only a check finding nothing ends with a
// name.
#include "Common/Utils/LibraryFileNames.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(LibraryFileNames, ACutKeepsWholeCharactersAndTheExtension)
{
    const struct
    {
        std::string name;
        std::size_t limit;
        std::string want;
    } cases[] = {
        {"Kick.wav", 8, "Kick.wav"},
        {"Kick.wav", 7, "Kic.wav"},
        {"\xc3\xa9\xc3\xa9.wav", 7, "\xc3\xa9.wav"},             // not inside the second "é"
        {"\xe9\xbc\x93\xe9\xbc\x93.wav", 9, "\xe9\xbc\x93.wav"}, // nor inside a three-byte character
        {"abcdef", 4, "abcd"},                                   // no extension
        {"a.longextension", 6, "a.long"},                        // an extension that leaves no room
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " in " + std::to_string(c.limit));
        EXPECT_EQ(libraryfilenames::fittedName(c.name, c.limit), c.want);
    }
}

TEST(LibraryFileNames, OnlyANameNothingHasIsFree)
{
    const fs::path folder = fs::path(std::getenv("DRUMVALE_ROOT")) / "library-file-names";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "Kick.wav") << "x";
    fs::create_symlink(folder / "gone", folder / "Snare.wav");
    std::ofstream(folder / "file") << "x";
    fs::create_directory_symlink(folder / "loop", folder / "loop");
    // A name too long is cut to leave room for a number.
    const auto limit = static_cast<std::size_t>(::pathconf(folder.c_str(), _PC_NAME_MAX));
    const std::string cut = std::string(limit - libraryfilenames::kCounterRoom - 4, 'a') + ".wav";
    const struct
    {
        std::string folder, name, want;
        int error;
    } cases[] = {
        {"", "Tom.wav", "Tom.wav", 0},                // nothing there
        {"", "Kick.wav", "Kick 1.wav", 0},            // a file there
        {"", "Snare.wav", "Snare 1.wav", 0},          // a dangling link takes its name too
        {"not yet", "Tom.wav", "Tom.wav", 0},         // a folder still to be made
        {"file", "Tom.wav", "", ENOTDIR},             // neither free nor taken: the search ends
        {"loop", "Tom.wav", "", ELOOP},               // the same
        {"", std::string(300, 'a') + ".wav", cut, 0}, // too long
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + "/" + c.name);
        const libraryfilenames::FreeName got =
            libraryfilenames::freeName((folder / c.folder).string(), c.name);
        EXPECT_EQ(got.name, c.want);
        EXPECT_EQ(got.error, c.error);
    }
}
