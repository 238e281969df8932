// The audio clipboard as another program reads it: the WAV and its metadata travel together, a second
// copy replaces the first, and a failed copy keeps the previous clip.
#include "Common/Utils/DVAudioClipboard.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The same name gives the same path, so the second round of the loop below overwrites the source
// file of the first.
std::string writeFile(const std::string& name, const std::string& bytes)
{
    const std::string path = dvtest::sandboxFile(name);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

TEST(DVAudioClipboard, CopiesTravelWithTheirMetadataAndReplaceEachOther)
{
    const std::string folder = dvtest::sandboxFile("clipboard-roundtrip");
    // A folder left by an earlier run could hold a clip, and the first read has to find none.
    std::filesystem::remove_all(folder);
    DVAudioClipboard clipboard(folder);
    EXPECT_FALSE(clipboard.read()) << "an empty clipboard has no clip";

    struct Case
    {
        const char* title;
        const char* bytes;
        bool oneShot;
    };
    for (const Case& c : {Case{"Jam", "RIFF-first", true}, Case{"Jam 2", "RIFF-second", false}}) {
        SCOPED_TRACE(c.title);
        foundation::Dictionary meta;
        meta[DVAudioClipboard::kTitleKey] = c.title;
        meta["one shot"] = c.oneShot;
        meta["tempo"] = 120.0;
        ASSERT_TRUE(clipboard.write(writeFile("clip-source.wav", c.bytes), meta));
        const auto entry = clipboard.read();
        ASSERT_TRUE(entry);
        EXPECT_EQ(dvtest::slurp(entry->audioPath), c.bytes);
        // The title went in under kTitleKey and is looked up by its literal spelling, the one
        // another program would use.
        EXPECT_EQ(entry->metadata.find("filetitle")->stringOr(""), c.title);
        // The metadata passed in has no sender, so write has to add it.
        EXPECT_EQ(entry->metadata.find("sender")->stringOr(""), "Drumvale");
        // The fallback is the opposite of the expected value, so a value that is not readable as a
        // bool fails the check.
        EXPECT_EQ(entry->metadata.find("one shot")->boolOr(!c.oneShot), c.oneShot);
        EXPECT_DOUBLE_EQ(entry->metadata.find("tempo")->doubleOr(0), 120.0);
    }

    EXPECT_FALSE(clipboard.write(dvtest::sandboxFile("no-such.wav"), {}));
    const auto kept = clipboard.read();
    ASSERT_TRUE(kept);
    EXPECT_EQ(dvtest::slurp(kept->audioPath), "RIFF-second");
    EXPECT_EQ(kept->metadata.find("filetitle")->stringOr(""), "Jam 2");
}
