/*
 * Walks the music folder once at construction, reads each audio file's tags into a list sorted by
 * title, and answers the grouping queries from that list. Playlists are the exception: their files
 * are read from disk at each call and matched against the songs indexed earlier. Text comparisons
 * go through one lower-casing helper, so sorting and grouping agree on which names are equal.
 */
#include "platform/media/MusicLibrary.h"

#include "platform/foundation/TextUtils.h"
#include "platform/foundation/UserDefaults.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace media {

namespace fs = std::filesystem;

namespace {

// Entries must be lower case and include the dot, because the extension is lowered before the
// lookup. Other files are passed over without being opened by TagLib.
const std::set<std::string> kAudioExtensions = {".mp3", ".m4a", ".aac",  ".flac", ".ogg", ".oga", ".opus",
                                                ".wav", ".aif", ".aiff", ".wma",  ".ape", ".wv",  ".mpc"};

// Works on single bytes, so accented letters in UTF-8 do not match across case. The lambda takes
// unsigned char because std::tolower is undefined for negative values.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::uint64_t fnv1a(const std::string& text)
{
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h & 0x7fffffffffffffffull; // positive as a signed 64-bit number too
}

bool byTitle(const MusicItem& a, const MusicItem& b)
{
    const std::string la = lower(a.title), lb = lower(b.title);
    // The path breaks ties, so songs with equal titles keep the same order whatever order the
    // folder was walked in.
    return la != lb ? la < lb : a.path < b.path;
}

// The value of KEY="..." in user-dirs.dirs, with $HOME expanded.
std::string xdgUserDir(const std::string& key)
{
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const fs::path file = (config != nullptr && config[0] == '/')
                              ? fs::path(config) / "user-dirs.dirs"
                              : fs::path(home != nullptr ? home : "/") / ".config/user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=\"", 0) != 0 || line.back() != '"') continue;
        std::string value = line.substr(key.size() + 2, line.size() - key.size() - 3);
        if (value.rfind("$HOME", 0) == 0) value = std::string(home != nullptr ? home : "") + value.substr(5);
        return value;
    }
    return {};
}

} // namespace

std::string MusicLibrary::defaultFolder()
{
    // A candidate that is not an absolute path is passed over for the next one, not resolved
    // against the working directory.
    if (const auto setting = foundation::UserDefaults::standard().stringForKey(kFolderDefaultsKey);
        setting && !setting->empty() && setting->front() == '/')
        return *setting;
    if (const char* dir = std::getenv("DRUMVALE_MUSIC_DIR"); dir != nullptr && dir[0] == '/') return dir;
    if (std::string xdg = xdgUserDir("XDG_MUSIC_DIR"); !xdg.empty() && xdg.front() == '/') return xdg;
    const char* home = std::getenv("HOME");
    return (fs::path(home != nullptr ? home : "/") / "Music").string();
}

MusicLibrary::MusicLibrary(std::string folder) : m_folder(std::move(folder))
{
    std::error_code ec;
    // A folder that cannot be opened sets ec and leaves the library empty. Calls in the body may
    // set ec too, but increment() resets it before the condition is tested, so only a failed step
    // ends the walk. Links to directories are not followed.
    for (fs::recursive_directory_iterator it(m_folder, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || kAudioExtensions.count(lower(it->path().extension().string())) == 0)
            continue;
        const std::string path = it->path().string();
        TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Average);
        // Not audio TagLib can read, or nothing to play (TagLib takes any bytes for a possible MPEG file).
        if (file.isNull() || file.audioProperties() == nullptr ||
            file.audioProperties()->lengthInMilliseconds() <= 0)
            continue;
        MusicItem item;
        item.path = path;
        // The id comes from the path relative to the folder, so moving the whole folder keeps it,
        // while renaming or moving a song inside the folder changes it.
        item.persistentId = fnv1a(fs::relative(it->path(), m_folder, ec).string());
        if (const TagLib::Tag* tag = file.tag()) {
            item.title = tag->title().to8Bit(true);
            item.artist = tag->artist().to8Bit(true);
            item.album = tag->album().to8Bit(true);
            item.genre = tag->genre().to8Bit(true);
            item.trackNumber = tag->track();
        }
        // A file name from an old disk may not be UTF-8; the title it gives is shown and named after.
        if (item.title.empty())
            item.title = foundation::utf8::fromUtf8OrWindows1252(it->path().stem().string());
        item.duration = static_cast<double>(file.audioProperties()->lengthInMilliseconds()) / 1000.0;
        m_songs.push_back(std::move(item));
    }
    std::sort(m_songs.begin(), m_songs.end(), byTitle);
}

std::vector<MusicCollection> MusicLibrary::collections(MusicGrouping grouping) const
{
    std::map<std::string, MusicCollection> groups; // keyed by the lower-case value, so case variants join
    for (const MusicItem& item : m_songs) {
        const std::string& value = grouping == MusicGrouping::Albums    ? item.album
                                   : grouping == MusicGrouping::Artists ? item.artist
                                                                        : item.genre;
        MusicCollection& group = groups[lower(value)];
        // The first song in title order gives the group its spelling: if "ROCK" comes before
        // "Rock", both land in a group named "ROCK".
        if (group.items.empty()) group.name = value;
        group.items.push_back(item);
    }
    std::vector<MusicCollection> result;
    for (auto& [key, group] : groups) {
        if (grouping == MusicGrouping::Albums)
            std::stable_sort(
                group.items.begin(), group.items.end(),
                [](const MusicItem& a, const MusicItem& b) { return a.trackNumber < b.trackNumber; });
        result.push_back(std::move(group));
    }
    return result;
}

std::vector<MusicCollection> MusicLibrary::playlists() const
{
    std::map<std::string, const MusicItem*> byPath;
    // Both sides of the lookup are made canonical, so an entry such as "../a.mp3" or one through a
    // link finds its song. The pointers stay valid because m_songs does not change here.
    for (const MusicItem& item : m_songs) byPath[fs::weakly_canonical(item.path).string()] = &item;
    std::vector<MusicCollection> result;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(m_folder, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        const std::string ext = lower(it->path().extension().string());
        if (!it->is_regular_file(ec) || (ext != ".m3u" && ext != ".m3u8")) continue;
        MusicCollection list;
        list.name = foundation::utf8::fromUtf8OrWindows1252(it->path().stem().string());
        std::ifstream in(it->path());
        std::string line;
        while (std::getline(in, line)) {
            // getline leaves the carriage return of Windows line ends, which would otherwise
            // become part of the file name.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line.front() == '#') continue;
            fs::path entry(line);
            // Relative entries count from the playlist's own folder, not from the music folder.
            if (entry.is_relative()) entry = it->path().parent_path() / entry;
            const auto found = byPath.find(fs::weakly_canonical(entry, ec).string());
            // Songs keep the playlist's order, and one listed twice appears twice. A playlist with
            // no match is still returned, with no items.
            if (found != byPath.end()) list.items.push_back(*found->second);
        }
        result.push_back(std::move(list));
    }
    std::sort(result.begin(), result.end(), [](const MusicCollection& a, const MusicCollection& b) {
        return lower(a.name) < lower(b.name);
    });
    return result;
}

} // namespace media
