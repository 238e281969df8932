/*
 * Builds small music folders on disk, scans them with MusicLibrary and compares the songs, groups
 * and playlists that come out. The folders lie under DRUMVALE_ROOT, which must be set, and each
 * test empties its own folder first so that files from an earlier run cannot change the result.
 * The files are written before the library that reads them is constructed. The last test scans
 * nothing: it checks which folder is the default as more sources name one.
 */
#include "platform/media/MusicLibrary.h"

#include "platform/foundation/UserDefaults.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TaggedSong.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using dvtest::writeTaggedSong;

// Keeps the order of the items, so comparing the result checks sorting as well as membership.
std::vector<std::string> titles(const std::vector<media::MusicItem>& items)
{
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.title);
    return out;
}

} // namespace

TEST(MusicLibrary, IndexesTaggedSongsAndGroupsThem)
{
    const fs::path root = fs::path(std::getenv("DRUMVALE_ROOT")) / "Music";
    fs::remove_all(root);
    // "Band" and "band" differ only in case, as do the sorting of "Zebra" and "apple" if compared
    // by bytes, so these two songs test that case is ignored in both grouping and order.
    writeTaggedSong(root / "a.wav", "Zebra", "Band", "Alpha", "Rock", 2);
    writeTaggedSong(root / "b.wav", "apple", "band", "Alpha", "Rock", 1);
    writeTaggedSong(root / "sub" / "c.wav"); // no tags at all
    writeTaggedSong(root / "Other" / "d.wav", "Mid", "Solo", "Beta", "", 1);
    std::ofstream(root / "notes.txt") << "not a song";
    // The extension is that of a song but the content is not, so this file must be missing from
    // the songs just like the text file.
    std::ofstream(root / "broken.mp3") << "not audio either";
    // The playlist mixes a directive, line ends with and without a carriage return, relative
    // paths, an absolute path and a file that does not exist.
    std::ofstream(root / "Mix.m3u") << "#EXTM3U\nb.wav\r\nsub/c.wav\nmissing.wav\n"
                                    << (root / "a.wav").string() << "\n";

    const media::MusicLibrary library(root.string());
    // By bytes the capitals would come first, giving Mid, Zebra, apple, c. The song without tags
    // takes its title from the file name, without the extension.
    EXPECT_EQ(titles(library.songs()), (std::vector<std::string>{"apple", "c", "Mid", "Zebra"}));
    for (const media::MusicItem& song : library.songs()) {
        SCOPED_TRACE(song.title);
        EXPECT_NEAR(song.duration, 1.0, 0.01);
        EXPECT_GT(song.persistentId, 0u);
    }
    // Index 1 is "c" in the order checked above.
    const media::MusicItem& untagged = library.songs()[1];
    EXPECT_EQ(untagged.artist, "") << "no artist stays empty (the row shows Unknown Artist)";

    struct Case
    {
        media::MusicGrouping grouping;
        std::vector<std::string> names;
        std::vector<std::vector<std::string>> songs;
    };
    // Songs without the tag share a group with an empty name, which sorts first. An empty genre
    // counts as none, so "Mid" joins "c" there. The two spellings of the artist make one group,
    // shown as "band", the spelling in the tags of "apple".
    for (const Case& c : std::vector<Case>{
             {media::MusicGrouping::Albums, {"", "Alpha", "Beta"}, {{"c"}, {"apple", "Zebra"}, {"Mid"}}},
             {media::MusicGrouping::Artists, {"", "band", "Solo"}, {{"c"}, {"apple", "Zebra"}, {"Mid"}}},
             {media::MusicGrouping::Genres, {"", "Rock"}, {{"c", "Mid"}, {"apple", "Zebra"}}},
         }) {
        const auto groups = library.collections(c.grouping);
        // Must stop the test on a mismatch, because the loop uses the group's index to read the
        // expected names and songs.
        ASSERT_EQ(groups.size(), c.names.size());
        for (std::size_t i = 0; i < groups.size(); ++i) {
            SCOPED_TRACE(c.names[i]);
            EXPECT_EQ(groups[i].name, c.names[i]);
            EXPECT_EQ(titles(groups[i].items), c.songs[i]);
        }
    }
    const auto lists = library.playlists();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].name, "Mix");
    // The entries keep the playlist's own order, not the sorted one, and the missing file is
    // dropped without spoiling the rest.
    EXPECT_EQ(titles(lists[0].items), (std::vector<std::string>{"apple", "c", "Zebra"}));

    // Ids survive a new scan and tell songs apart.
    const media::MusicLibrary again(root.string());
    EXPECT_EQ(again.songs(), library.songs());
    EXPECT_NE(library.songs()[0].persistentId, library.songs()[1].persistentId);

    // A folder that does not exist gives an empty library.
    EXPECT_TRUE(media::MusicLibrary((root / "nowhere").string()).songs().empty());
}

// A song file and a playlist named in Latin-1, as a folder copied from an old disk has them: the song
// plays from its path as it is, and the names shown (and given to what is imported from it) are UTF-8.
TEST(MusicLibrary, NamesThatAreNotUtf8AreShownInUtf8)
{
    const fs::path root = fs::path(std::getenv("DRUMVALE_ROOT")) / "Music-latin1";
    fs::remove_all(root);
    writeTaggedSong(root / "Caf\xe9 Kick.wav");
    writeTaggedSong(root / "Tagged \xe9.wav", "Tagged title");
    // The entry holds the same single byte as the file name on disk, so it has to be matched
    // before any conversion to UTF-8.
    std::ofstream(root / "D\xe9mo Mix.m3u") << "Caf\xe9 Kick.wav\n";

    const media::MusicLibrary library(root.string());
    // The letter is the one byte E9 in Latin-1 and the pair C3 A9 in UTF-8. The second song shows
    // its tag, so its file name plays no part.
    EXPECT_EQ(titles(library.songs()), (std::vector<std::string>{"Caf\xc3\xa9 Kick", "Tagged title"}));
    ASSERT_EQ(library.songs().size(), 2u);
    // The path keeps the byte E9; a converted path would name a file that is not on the disk.
    EXPECT_EQ(library.songs()[0].path, (root / "Caf\xe9 Kick.wav").string());
    const auto lists = library.playlists();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].name, "D\xc3\xa9mo Mix");
    EXPECT_EQ(titles(lists[0].items), std::vector<std::string>{"Caf\xc3\xa9 Kick"});
}

TEST(MusicLibrary, DefaultFolderFollowsTheSettingThenTheDesktop)
{
    const fs::path home = fs::path(std::getenv("DRUMVALE_ROOT")) / "home";
    fs::remove_all(home);
    fs::create_directories(home / ".config");
    dvtest::EnvGuard homeGuard("HOME", home.string());
    dvtest::EnvGuard config("XDG_CONFIG_HOME");
    // With this variable unset, the desktop's file is looked for in .config under HOME, where the
    // test writes it.
    unsetenv("XDG_CONFIG_HOME");
    dvtest::EnvGuard music("DRUMVALE_MUSIC_DIR");
    unsetenv("DRUMVALE_MUSIC_DIR");
    // Nothing names a folder yet, so the fallback is Music under HOME. Each later step adds a
    // source and leaves the earlier ones in place, so each result shows that the new source
    // outranks the others.
    EXPECT_EQ(media::MusicLibrary::defaultFolder(), (home / "Music").string());
    // The $HOME inside the value has to be replaced by the guarded HOME.
    std::ofstream(home / ".config" / "user-dirs.dirs") << "# dirs\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n";
    EXPECT_EQ(media::MusicLibrary::defaultFolder(), (home / "Musik").string());
    setenv("DRUMVALE_MUSIC_DIR", "/srv/music", 1);
    EXPECT_EQ(media::MusicLibrary::defaultFolder(), "/srv/music");
    foundation::UserDefaults::standard().setString(media::MusicLibrary::kFolderDefaultsKey, "/data/songs");
    EXPECT_EQ(media::MusicLibrary::defaultFolder(), "/data/songs");
    // The setting is stored outside this test's own objects, so it is removed to keep it from
    // deciding the folder in later tests.
    foundation::UserDefaults::standard().removeObjectForKey(media::MusicLibrary::kFolderDefaultsKey);
}
