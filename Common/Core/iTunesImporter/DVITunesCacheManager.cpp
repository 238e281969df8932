/*
 * Deletes converted songs from a cache folder in pairs, a "wav" and the "wcd" with the same stem,
 * by one of three policies: everything, until enough disk space is free, or least recently used
 * down to a total size. The overloads without a folder forward to those that take one, passing the
 * iTunes cache path. File-system errors land in error codes, so a missing folder simply ends a
 * loop.
 */
#include "Common/Core/iTunesImporter/DVITunesCacheManager.h"

#include "Common/Consts/ConstStrings.h"
#include "Common/ProjectIO/FileHelper.h"

#include <algorithm>
#include <filesystem>
#include <vector>

void DVITunesCacheManager::clearCache()
{
    clearCache(ConstStrings::sharedString().iTunesCachePath());
}

void DVITunesCacheManager::shrinkCache(std::uint64_t bytes)
{
    shrinkCache(bytes, ConstStrings::sharedString().iTunesCachePath(),
                [] { return FileManagerHelper::getFreeDiskSpaceInBytes(); });
}

bool DVITunesCacheManager::deleteFirstCacheFile()
{
    return deleteFirstCacheFile(ConstStrings::sharedString().iTunesCachePath());
}

void DVITunesCacheManager::trimCacheToSize(std::uint64_t maxBytes)
{
    trimCacheToSize(maxBytes, ConstStrings::sharedString().iTunesCachePath());
}

void DVITunesCacheManager::trimCacheToSize(std::uint64_t maxBytes, const std::string& folder)
{
    namespace fs = std::filesystem;
    struct Song
    {
        fs::path wav;
        fs::path waveform;
        std::uint64_t bytes = 0;
        fs::file_time_type used;
    };
    std::vector<Song> songs;
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".wav") continue;
        Song song{it->path(), it->path(), 0, {}};
        song.waveform.replace_extension(".wcd");
        std::error_code e1, e2, e3;
        const std::uintmax_t wavBytes = fs::file_size(song.wav, e1);
        const std::uintmax_t wcdBytes = fs::file_size(song.waveform, e2);
        // The "wcd" time is the one touchCachedSong moves forward, so it stands for the song's
        // last use.
        song.used = fs::last_write_time(song.waveform, e3);
        if (e1 || e2 || e3) continue; // not a finished import of this cache
        song.bytes = wavBytes + wcdBytes;
        total += song.bytes;
        songs.push_back(std::move(song));
    }
    // Oldest first. With songs of 40, 30 and 50 bytes in that order and maxBytes 90, the total of
    // 120 drops to 80 after the first deletion and the loop stops.
    std::sort(songs.begin(), songs.end(), [](const Song& a, const Song& b) { return a.used < b.used; });
    for (const Song& song : songs) {
        if (total <= maxBytes) break;
        std::error_code e;
        // A song whose "wav" cannot be removed keeps its "wcd" and stays in the total, so newer
        // songs go in its place.
        if (!fs::remove(song.wav, e)) continue;
        fs::remove(song.waveform, e);
        total -= song.bytes;
    }
}

void DVITunesCacheManager::touchCachedSong(const std::string& songFile)
{
    namespace fs = std::filesystem;
    fs::path waveform = songFile;
    waveform.replace_extension(".wcd");
    std::error_code ec;
    fs::last_write_time(waveform, fs::file_time_type::clock::now(), ec);
}

void DVITunesCacheManager::clearCache(const std::string& folder)
{
    while (deleteFirstCacheFile(folder)) {}
}

void DVITunesCacheManager::shrinkCache(std::uint64_t bytes, const std::string& folder,
                                       const FreeSpace& freeSpace)
{
    // Free space is measured again before each deletion, not computed from file sizes.
    while (freeSpace() < bytes && deleteFirstCacheFile(folder)) {}
}

bool DVITunesCacheManager::deleteFirstCacheFile(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Each call lists the folder afresh and returns right after a deletion, so no iterator is
    // advanced over a folder this code has just changed.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != ".wav") continue;
        fs::path waveform = path;
        waveform.replace_extension(".wcd");
        if (!fs::remove(path, ec)) return false; // cannot delete: stop instead of looping on it
        fs::remove(waveform, ec);
        return true;
    }
    return false;
}
