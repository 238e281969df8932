#pragma once
// The user's music collection as the sound browser queries it: every audio file under the music folder,
// with the title, artist, album, genre and length from its tags (TagLib), grouped into albums, artists,
// genres and playlists (".m3u" files in the folder). Reads the file system: a worker or the main thread,
// never the render thread.
#include <cstdint>
#include <string>
#include <vector>

namespace media {

// One song.
struct MusicItem
{
    std::uint64_t persistentId = 0; // stable across runs: derived from the path within the music folder
    std::string path;               // absolute
    std::string title;              // the tag's, else the file name without its extension
    std::string artist;             // empty when the tags have none
    std::string album;
    std::string genre;
    double duration = 0.0; // seconds
    unsigned trackNumber = 0;

    bool operator==(const MusicItem&) const = default;
};

// A group of songs: one album, artist, genre or playlist.
struct MusicCollection
{
    std::string name; // the playlist's name, or the grouping value ("" when the songs have none)
    std::vector<MusicItem> items;
};

enum class MusicGrouping { Albums, Artists, Genres };

// The picture embedded in a song's tags (the front cover when there are several), as the file stores it
// (PNG or JPEG bytes); empty when there is none. MP3, WAV, FLAC, Ogg Vorbis and MP4/M4A.
std::vector<std::uint8_t> embeddedArtwork(const std::string& path);

class MusicLibrary
{
public:
    // The setting naming the music folder (an absolute path).
    static constexpr const char* kFolderDefaultsKey = "DVMusicLibraryFolder";
    // The music folder: the kFolderDefaultsKey setting, else an absolute path in the environment variable
    // DRUMVALE_MUSIC_DIR, else the desktop's music folder (XDG_MUSIC_DIR in user-dirs.dirs), else ~/Music.
    static std::string defaultFolder();

    // Indexes the folder at once (recursively; unreadable files are skipped).
    explicit MusicLibrary(std::string folder);

    const std::string& folder() const { return m_folder; }
    // Every song, by title (case-insensitive), then by path.
    const std::vector<MusicItem>& songs() const { return m_songs; }
    // One collection per album, artist or genre value, in name order (case-insensitive); albums keep
    // track order, the others title order. Songs without a value form one collection named "".
    std::vector<MusicCollection> collections(MusicGrouping grouping) const;
    // The ".m3u"/".m3u8" playlists of the folder, by name, with their songs that are in the library.
    std::vector<MusicCollection> playlists() const;

private:
    std::string m_folder;
    std::vector<MusicItem> m_songs;
};

} // namespace media
