#pragma once
// Keeps the song cache of music-library imports from filling the disk: deletes converted songs, each with
// its waveform cache file, until enough space is free. File-system work: main thread or a worker, not the
// render thread.
#include <cstdint>
#include <functional>
#include <string>

class DVITunesCacheManager
{
public:
    // Free space of the documents volume, in bytes.
    using FreeSpace = std::function<std::uint64_t()>;

    // Deletes cached songs until none is left.
    static void clearCache();
    // While the free space is below bytes, deletes cached songs one at a time; stops when none is left.
    static void shrinkCache(std::uint64_t bytes);
    // Deletes the first "wav" file in the folder's listing order, with its "wcd" file; true when one was.
    static bool deleteFirstCacheFile();
    // Before an import: deletes the least recently used imported songs (a "wav" file with its "wcd" file;
    // a "wcd" file is touched whenever its song is shown) until their total size is at most maxBytes. Songs
    // without a "wcd" file are not the cache's own finished imports and stay. The disk's free space plays
    // no part: on a small disk, a small cache is kept whole.
    static void trimCacheToSize(std::uint64_t maxBytes);
    static void trimCacheToSize(std::uint64_t maxBytes, const std::string& folder);
    // Marks a song's cache files as just used. songFile: its "wav" or "wcd" path.
    static void touchCachedSong(const std::string& songFile);

    // The same on a given folder and free-space source (tests, other caches).
    static void clearCache(const std::string& folder);
    static void shrinkCache(std::uint64_t bytes, const std::string& folder, const FreeSpace& freeSpace);
    static bool deleteFirstCacheFile(const std::string& folder);
};
